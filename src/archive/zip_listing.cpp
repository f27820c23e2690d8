#include "archive/zip_listing.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string_view>

#include "platform/clock.h"
#include "platform/write_all.h"

namespace {

struct WriterCloser {
  void operator()(archive* handle) const { archive_write_free(handle); }
};
using ArchiveWriter = std::unique_ptr<archive, WriterCloser>;
struct EntryCloser {
  void operator()(archive_entry* entry) const { archive_entry_free(entry); }
};
using ArchiveEntry = std::unique_ptr<archive_entry, EntryCloser>;

struct Sink {
  int Descriptor;
  int WriteErrno = 0;
};

la_ssize_t WriteOut(archive* a, void* data, const void* bytes, size_t size) {
  auto* sink = static_cast<Sink*>(data);
  if (int error = WriteAll(sink->Descriptor, bytes, size)) {
    sink->WriteErrno = error;
    archive_set_error(a, error, "write error");
    return -1;
  }
  return static_cast<la_ssize_t>(size);
}

std::string Cut(std::string line) {
  if (line.size() > kDizWidth) line.resize(kDizWidth);
  return line;
}

// A regular file of the given size, owned by nobody in particular, with
// only its modification time set.
ArchiveEntry NewMember(const std::string& name, int64_t size, time_t moment) {
  ArchiveEntry entry(archive_entry_new());
  if (!entry) return entry;
  archive_entry_set_pathname(entry.get(), name.c_str());
  archive_entry_set_filetype(entry.get(), AE_IFREG);
  archive_entry_set_perm(entry.get(), 0644);
  archive_entry_set_size(entry.get(), size);
  archive_entry_set_mtime(entry.get(), moment, 0);
  return entry;
}

// What failed: our write, our read of the listing, or libarchive itself.
Error Failure(const Sink& sink, int readErrno, const std::string& outputPath,
              const std::string& listingPath) {
  if (readErrno) return Error{readErrno, listingPath, Step::Read};
  return Error{sink.WriteErrno ? sink.WriteErrno : EIO, outputPath, Step::Write};
}

}  // namespace

std::vector<std::string> ListingZipDizLines(const ListingZipFacts& facts) {
  std::vector<std::string> lines;
  if (!facts.BoardName.empty()) lines.push_back(Cut(facts.BoardName));
  lines.push_back(Cut(facts.Title + " (" + facts.MemberName + ")"));
  ClockReading t = ClockFromTime(facts.Moment);
  char date[32];
  snprintf(date, sizeof date, "%04d-%02d-%02d", t.Year, t.Month, t.Day);
  lines.push_back(Cut(std::string("Made ") + date));
  lines.push_back(Cut(std::to_string(facts.Files) + " files, " + std::to_string(facts.KiloBytes) +
                      " KB"));
  return lines;
}

Error WriteListingZip(const Fd& output, const std::string& outputPath, const Fd& listing,
                      const std::string& listingPath, const ListingZipFacts& facts) {
  struct stat status {};
  if (fstat(listing.Get(), &status) != 0) return Error{errno, listingPath, Step::Read};
  std::string diz;
  for (const std::string& line : ListingZipDizLines(facts)) diz += line + "\r\n";

  Sink sink{output.Get()};
  int readErrno = 0;
  ArchiveWriter writer(archive_write_new());
  if (!writer) return Error{ENOMEM, outputPath, Step::Write};
  archive* a = writer.get();
  // Whole blocks, the last one not padded: the file is exactly the ZIP.
  if (archive_write_set_format_zip(a) != ARCHIVE_OK ||
      archive_write_zip_set_compression_deflate(a) != ARCHIVE_OK ||
      archive_write_set_bytes_per_block(a, 64 * 1024) != ARCHIVE_OK ||
      archive_write_set_bytes_in_last_block(a, 1) != ARCHIVE_OK ||
      archive_write_open2(a, &sink, nullptr, WriteOut, nullptr, nullptr) != ARCHIVE_OK)
    return Failure(sink, readErrno, outputPath, listingPath);

  ArchiveEntry member = NewMember(facts.MemberName, status.st_size, facts.Moment);
  if (!member || archive_write_header(a, member.get()) != ARCHIVE_OK)
    return Failure(sink, readErrno, outputPath, listingPath);
  std::unique_ptr<char[]> block(new char[64 * 1024]);
  int64_t written = 0;
  while (written < status.st_size) {
    ssize_t n = pread(listing.Get(), block.get(), 64 * 1024, written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A listing that shrank under us would give a ZIP that lies.
      readErrno = n < 0 ? errno : EIO;
      return Failure(sink, readErrno, outputPath, listingPath);
    }
    if (archive_write_data(a, block.get(), static_cast<size_t>(n)) != n)
      return Failure(sink, readErrno, outputPath, listingPath);
    written += n;
  }

  ArchiveEntry dizMember = NewMember("FILE_ID.DIZ", static_cast<int64_t>(diz.size()), facts.Moment);
  if (!dizMember || archive_write_header(a, dizMember.get()) != ARCHIVE_OK ||
      archive_write_data(a, diz.data(), diz.size()) != static_cast<la_ssize_t>(diz.size()) ||
      archive_write_close(a) != ARCHIVE_OK)
    return Failure(sink, readErrno, outputPath, listingPath);
  return Error{};
}

bool PackListingFile(const OutputFile& listing, OutputFile& zip, const ListingZipFacts& facts) {
  if (!OutputFailed(zip) && zip.Fd.IsOpen()) {
    // The lock's descriptor is the temporary's own open file: no name is
    // looked up again.
    Error error = WriteListingZip(zip.Fd, zip.Where, listing.Temporary.Lock, listing.Where, facts);
    if (Failed(error)) zip.Failure = error;
  }
  return FinishOutputFile(zip);
}
