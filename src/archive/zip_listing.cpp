#include "archive/zip_listing.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <string_view>

#include "platform/clock.h"
#include "platform/termination.h"
#include "platform/write_all.h"

namespace {

// Written with zlib itself rather than libarchive's writer: libarchive ends
// the process when an allocation of its own fails, and a run out of memory
// must fail as any run does. Every size is known to fit the classic ZIP
// fields (a listing of 4 GiB or more is refused), so there is no ZIP64.
constexpr size_t kBlock = 64 * 1024;
constexpr uint64_t kZipLimit = std::numeric_limits<uint32_t>::max();
constexpr uint16_t kVersion = 20;                  // deflate
constexpr uint16_t kMadeOnUnix = 3 << 8 | kVersion;
constexpr uint32_t kRegularFile = 0100644u << 16;  // external attributes, as unzip reads them

void Put16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8 & 0xFF);
}
void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// What the local header and the central directory say of a member.
struct Member {
  std::string Name;
  uint64_t Offset = 0;  // of its local header, from the ZIP's start
  uint32_t Crc = 0;
  uint64_t Packed = 0;
  uint64_t Size = 0;
};

// The extended timestamp (0x5455): the modification time in UTC seconds.
std::string TimeField(time_t moment) {
  std::string field;
  Put16(field, 0x5455);
  Put16(field, 5);
  field += '\x01';
  Put32(field, static_cast<uint32_t>(moment));
  return field;
}

// The fields from "version needed" to the extra field's length, which the
// local header and the central directory share.
std::string CommonFields(const Member& member, uint32_t dosStamp, size_t extra) {
  std::string fields;
  Put16(fields, kVersion);
  Put16(fields, 0);  // flags: sizes in the header, names in ASCII
  Put16(fields, Z_DEFLATED);
  Put16(fields, dosStamp & 0xFFFF);
  Put16(fields, dosStamp >> 16);
  Put32(fields, member.Crc);
  Put32(fields, static_cast<uint32_t>(member.Packed));
  Put32(fields, static_cast<uint32_t>(member.Size));
  Put16(fields, static_cast<uint32_t>(member.Name.size()));
  Put16(fields, static_cast<uint32_t>(extra));
  return fields;
}

// The ZIP being written: where it is, and the first failure.
struct ZipOutput {
  int Descriptor = -1;
  uint64_t Start = 0;    // the descriptor's offset when the ZIP began
  uint64_t Written = 0;  // bytes of the ZIP so far
  Error Failure;
  const std::string* Path = nullptr;
  time_t Moment = 0;
  uint32_t DosStamp = 0;
};

bool Fail(ZipOutput& zip, int errorNumber) {
  if (!Failed(zip.Failure)) zip.Failure = Error{errorNumber, *zip.Path, Step::Write};
  return false;
}

bool Emit(ZipOutput& zip, const void* bytes, size_t size) {
  if (Failed(zip.Failure)) return false;
  if (int error = WriteAll(zip.Descriptor, bytes, size)) return Fail(zip, error);
  zip.Written += size;
  return zip.Written < kZipLimit || Fail(zip, EFBIG);
}

bool Emit(ZipOutput& zip, std::string_view bytes) { return Emit(zip, bytes.data(), bytes.size()); }

std::string LocalHeader(const ZipOutput& zip, const Member& member) {
  std::string extra = TimeField(zip.Moment);
  std::string header;
  Put32(header, 0x04034b50);
  header += CommonFields(member, zip.DosStamp, extra.size());
  return header + member.Name + extra;
}

// The local header's CRC and sizes, once the member's data is written.
bool PatchLocalHeader(ZipOutput& zip, const Member& member) {
  std::string fields;
  Put32(fields, member.Crc);
  Put32(fields, static_cast<uint32_t>(member.Packed));
  Put32(fields, static_cast<uint32_t>(member.Size));
  off_t at = static_cast<off_t>(zip.Start + member.Offset + 14);
  for (size_t done = 0; done < fields.size();) {
    ssize_t n = pwrite(zip.Descriptor, fields.data() + done, fields.size() - done,
                       at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail(zip, n < 0 ? errno : EIO);
    done += static_cast<size_t>(n);
  }
  return true;
}

// One member: its bytes come from `next` (a block at a time, false at a
// failure of its own), deflated as they come.
template <typename NextBlock>
bool WriteMember(ZipOutput& zip, Member& member, NextBlock next) {
  member.Offset = zip.Written;
  if (!Emit(zip, LocalHeader(zip, member))) return false;
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                   Z_DEFAULT_STRATEGY) != Z_OK)
    return Fail(zip, ENOMEM);
  std::unique_ptr<Bytef[]> out(new (std::nothrow) Bytef[kBlock]);
  bool ok = out != nullptr || Fail(zip, ENOMEM);
  uLong crc = crc32(0, nullptr, 0);
  std::string_view block;
  int flush = Z_NO_FLUSH;
  while (ok && flush != Z_FINISH) {
    ok = next(block);
    if (!ok) break;
    flush = block.empty() ? Z_FINISH : Z_NO_FLUSH;
    // (crc32 of a null block would start the sum again.)
    if (!block.empty())
      crc = crc32(crc, reinterpret_cast<const Bytef*>(block.data()),
                  static_cast<uInt>(block.size()));
    member.Size += block.size();
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
    stream.avail_in = static_cast<uInt>(block.size());
    do {
      stream.next_out = out.get();
      stream.avail_out = kBlock;
      deflate(&stream, flush);  // cannot fail with a stream set up as here
      ok = Emit(zip, out.get(), kBlock - stream.avail_out);
    } while (ok && stream.avail_out == 0);
  }
  member.Packed = stream.total_out;
  member.Crc = static_cast<uint32_t>(crc);
  deflateEnd(&stream);
  return ok && PatchLocalHeader(zip, member);
}

bool WriteCentralDirectory(ZipOutput& zip, const std::vector<Member>& members) {
  uint64_t start = zip.Written;
  std::string extra = TimeField(zip.Moment);
  std::string directory;
  for (const Member& member : members) {
    Put32(directory, 0x02014b50);
    Put16(directory, kMadeOnUnix);
    directory += CommonFields(member, zip.DosStamp, extra.size());
    Put16(directory, 0);  // comment
    Put16(directory, 0);  // disk
    Put16(directory, 0);  // internal attributes: binary
    Put32(directory, kRegularFile);
    Put32(directory, static_cast<uint32_t>(member.Offset));
    directory += member.Name + extra;
  }
  std::string end;
  Put32(end, 0x06054b50);
  Put16(end, 0);
  Put16(end, 0);
  Put16(end, static_cast<uint32_t>(members.size()));
  Put16(end, static_cast<uint32_t>(members.size()));
  Put32(end, static_cast<uint32_t>(directory.size()));
  Put32(end, static_cast<uint32_t>(start));
  Put16(end, 0);  // comment
  return Emit(zip, directory) && Emit(zip, end);
}

std::string Cut(std::string line) {
  if (line.size() > kDizWidth) line.resize(kDizWidth);
  return line;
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
  if (static_cast<uint64_t>(status.st_size) >= kZipLimit)
    return Error{EFBIG, outputPath, Step::Write};
  std::string diz;
  for (const std::string& line : ListingZipDizLines(facts)) diz += line + "\r\n";

  ZipOutput zip;
  zip.Descriptor = output.Get();
  off_t start = lseek(output.Get(), 0, SEEK_CUR);
  zip.Start = start > 0 ? static_cast<uint64_t>(start) : 0;
  zip.Path = &outputPath;
  zip.Moment = facts.Moment;
  zip.DosStamp = DosStampFromTime(facts.Moment);

  std::vector<Member> members(2);
  members[0].Name = facts.MemberName;
  members[1].Name = "FILE_ID.DIZ";
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBlock]);
  if (!buffer) return Error{ENOMEM, outputPath, Step::Write};
  Error readFailure;
  uint64_t read = 0;
  const uint64_t size = static_cast<uint64_t>(status.st_size);
  auto nextOfListing = [&](std::string_view& block) {
    block = {};
    if (read == size) return true;
    // A big listing takes seconds to deflate: a stop is not kept waiting.
    if (RunMustStop()) return Fail(zip, EINTR);
    ssize_t n;
    do {
      n = pread(listing.Get(), buffer.get(),
                static_cast<size_t>(std::min<uint64_t>(kBlock, size - read)),
                static_cast<off_t>(read));
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      // A listing that shrank under us would give a ZIP that lies.
      readFailure = Error{n < 0 ? errno : EIO, listingPath, Step::Read};
      return false;
    }
    read += static_cast<uint64_t>(n);
    block = std::string_view(buffer.get(), static_cast<size_t>(n));
    return true;
  };
  bool dizGiven = false;
  auto nextOfDiz = [&](std::string_view& block) {
    block = dizGiven ? std::string_view() : std::string_view(diz);
    dizGiven = true;
    return true;
  };
  if (WriteMember(zip, members[0], nextOfListing) && WriteMember(zip, members[1], nextOfDiz))
    WriteCentralDirectory(zip, members);
  if (Failed(readFailure)) return readFailure;
  return zip.Failure;
}

bool PackListingFile(const OutputFile& listing, OutputFile& zip, const ListingZipFacts& facts) {
  if (!OutputFailed(zip) && zip.Fd.IsOpen()) {
    // The lock's descriptor is the temporary's own open file: no name is
    // looked up again.
    Error error = WriteListingZip(zip.Fd, zip.Where, listing.Temporary.Lock, listing.Where, facts);
    if (Failed(error)) zip.Failure = error;
    // As memory running out anywhere else: the run says so, not a write.
    if (error.Errno == ENOMEM) NoteOutOfMemory();
  }
  return FinishOutputFile(zip);
}
