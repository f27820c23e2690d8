#include "archive/diz_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ascii.h"

namespace {

struct ArchiveCloser {
  void operator()(archive* handle) const { archive_read_free(handle); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveCloser>;

// Only the archive formats, and only the filters libarchive decodes in
// process: no "raw" or "empty" format that takes any file for an archive,
// no mtree (whose entries name host files), no filter that runs a program.
ArchiveReader NewReader() {
  ArchiveReader reader(archive_read_new());
  if (!reader) return reader;
  archive* a = reader.get();
  archive_read_support_format_zip(a);
  archive_read_support_format_7zip(a);
  archive_read_support_format_rar(a);
  archive_read_support_format_rar5(a);
  archive_read_support_format_lha(a);
  archive_read_support_format_cab(a);
  archive_read_support_format_tar(a);
  archive_read_support_format_cpio(a);
  // Without its library a filter would fall back on an outside program.
  archive_read_support_filter_compress(a);
  if (archive_zlib_version()) archive_read_support_filter_gzip(a);
  if (archive_bzlib_version()) archive_read_support_filter_bzip2(a);
  if (archive_liblzma_version()) {
    archive_read_support_filter_xz(a);
    archive_read_support_filter_lzma(a);
    archive_read_support_filter_lzip(a);
  }
  if (archive_libzstd_version()) archive_read_support_filter_zstd(a);
  return reader;
}

// The bytes of a file, read with pread() from an offset of our own, or of
// a buffer in memory.
struct Source {
  int Descriptor = -1;  // -1: Memory
  std::string_view Memory;
  int64_t Size = 0;
  int64_t Offset = 0;
  int ReadErrno = 0;
  std::vector<char> Buffer;
};

constexpr size_t kBlockSize = 64 * 1024;

la_ssize_t ReadFile(archive* a, void* data, const void** block) {
  auto* source = static_cast<Source*>(data);
  if (source->Descriptor < 0) {
    int64_t left = std::max<int64_t>(0, source->Size - source->Offset);
    size_t n = static_cast<size_t>(std::min<int64_t>(left, int64_t{kBlockSize}));
    *block = source->Memory.data() + (left ? source->Offset : 0);
    source->Offset += static_cast<int64_t>(n);
    return static_cast<la_ssize_t>(n);
  }
  ssize_t n;
  do n = pread(source->Descriptor, source->Buffer.data(), source->Buffer.size(), source->Offset);
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    source->ReadErrno = errno;
    archive_set_error(a, errno, "read error");
    return -1;
  }
  source->Offset += n;
  *block = source->Buffer.data();
  return n;
}

la_int64_t SkipFile(archive*, void* data, la_int64_t request) {
  auto* source = static_cast<Source*>(data);
  int64_t skipped = std::max<int64_t>(0, std::min(request, source->Size - source->Offset));
  source->Offset += skipped;
  return skipped;
}

la_int64_t SeekFile(archive* a, void* data, la_int64_t offset, int whence) {
  auto* source = static_cast<Source*>(data);
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? source->Offset : source->Size;
  if (offset > INT64_MAX - base || base + offset < 0) {
    archive_set_error(a, EINVAL, "seek out of range");
    return ARCHIVE_FATAL;
  }
  source->Offset = base + offset;
  return source->Offset;
}

// libarchive's errno for a file no format bid on (its ARCHIVE_ERRNO_FILE_FORMAT,
// which it keeps private: EILSEQ where EFTYPE is missing, as on Linux).
constexpr int kUnknownFormat = EILSEQ;

enum class MemberKind { Other, DescSdi, FileIdDiz };

// Only a member at the archive's root counts: one in a folder describes
// something packed inside, not the archive.
MemberKind KindOf(archive_entry* entry) {
  if (archive_entry_filetype(entry) != AE_IFREG) return MemberKind::Other;
  const char* pathname = archive_entry_pathname(entry);
  if (!pathname) return MemberKind::Other;
  std::string_view name(pathname);
  while (name.starts_with("./")) name.remove_prefix(2);
  std::string upper = AsciiUpper(name);
  if (upper == "FILE_ID.DIZ") return MemberKind::FileIdDiz;
  if (upper == "DESC.SDI") return MemberKind::DescSdi;
  return MemberKind::Other;
}

std::string ErrorText(archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "unknown error";
}

// What a failed call of libarchive means: our own read failed, or the
// archive cannot be read (damaged, truncated, its headers encrypted), or,
// for a member's data, the member is encrypted.
void Failure(DizReading& reading, archive* a, const Source* source, const std::string& path,
             bool memberData = false) {
  if (source && source->ReadErrno) {
    reading.Status = DizStatus::Unreadable;
    reading.Failure = Error{source->ReadErrno, path, Step::Read};
    return;
  }
  reading.Status = memberData && archive_read_has_encrypted_entries(a) > 0 ? DizStatus::Encrypted
                                                                           : DizStatus::Broken;
  reading.Reason = ErrorText(a);
}

// The member's bytes, within the bound; its outcome in `reading`.
void ReadMember(DizReading& reading, archive* a, archive_entry* entry, const Source* source,
                const std::string& path) {
  reading.Member = archive_entry_pathname(entry);
  if (archive_entry_is_data_encrypted(entry)) {
    reading.Status = DizStatus::Encrypted;
    reading.Reason = "the member is encrypted";
    return;
  }
  if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > int64_t{kMaxDizBytes}) {
    reading.Status = DizStatus::TooLarge;
    return;
  }
  char block[8192];
  for (;;) {
    la_ssize_t n = archive_read_data(a, block, sizeof block);
    if (n == 0) break;
    if (n < 0) {
      Failure(reading, a, source, path, true);
      reading.Text.clear();
      return;
    }
    // The stored size can lie: the bound holds for what inflates.
    if (reading.Text.size() + static_cast<size_t>(n) > kMaxDizBytes) {
      reading.Status = DizStatus::TooLarge;
      reading.Text.clear();
      return;
    }
    reading.Text.append(block, static_cast<size_t>(n));
  }
  reading.Status = DizStatus::Described;
}

void SetFormat(DizReading& reading, archive* a) {
  if (const char* name = archive_format_name(a)) reading.Format = name;
}

// Headers in order until FILE_ID.DIZ; a DESC.SDI met on the way is kept
// for the case that none follows.
DizReading Search(archive* a, const Source* source, const std::string& path) {
  DizReading reading;
  if (archive_read_open1(a) != ARCHIVE_OK) {
    if (archive_errno(a) == kUnknownFormat && !(source && source->ReadErrno)) {
      reading.Status = DizStatus::NotArchive;
      return reading;
    }
    Failure(reading, a, source, path);
    return reading;
  }
  DizReading fallback;
  bool haveFallback = false;
  reading.Status = DizStatus::NoDescription;
  for (size_t headers = 0;; ++headers) {
    if (headers == kMaxArchiveMembers) {
      reading.Status = DizStatus::TooManyMembers;
      break;
    }
    archive_entry* entry = nullptr;
    int result = archive_read_next_header(a, &entry);
    if (result == ARCHIVE_EOF) break;
    SetFormat(reading, a);
    if (result < ARCHIVE_WARN) {
      Failure(reading, a, source, path);
      return reading;
    }
    MemberKind kind = KindOf(entry);
    if (kind == MemberKind::FileIdDiz) {
      std::string format = reading.Format;
      reading = DizReading{};
      reading.Format = format;
      ReadMember(reading, a, entry, source, path);
      return reading;
    }
    if (kind == MemberKind::DescSdi && !haveFallback) {
      haveFallback = true;
      fallback.Format = reading.Format;
      ReadMember(fallback, a, entry, source, path);
      // A member whose data cannot be read leaves the archive unreadable.
      if (fallback.Status == DizStatus::Broken || fallback.Status == DizStatus::Unreadable)
        return fallback;
    }
  }
  if (haveFallback) return fallback;
  return reading;
}

DizReading Read(Source& source, const std::string& path) {
  ArchiveReader reader = NewReader();
  if (!reader) {
    DizReading reading;
    reading.Status = DizStatus::Broken;
    reading.Reason = "out of memory";
    return reading;
  }
  archive* a = reader.get();
  archive_read_set_read_callback(a, ReadFile);
  archive_read_set_skip_callback(a, SkipFile);
  archive_read_set_seek_callback(a, SeekFile);
  archive_read_set_callback_data(a, &source);
  return Search(a, &source, path);
}

}  // namespace

DizReading ReadDiz(const Fd& file, const std::string& path) {
  struct stat status {};
  if (fstat(file.Get(), &status) != 0) {
    DizReading reading;
    reading.Status = DizStatus::Unreadable;
    reading.Failure = Error{errno, path, Step::Read};
    return reading;
  }
  if (!S_ISREG(status.st_mode)) return DizReading{};
  Source source;
  if (status.st_size <= static_cast<off_t>(kBlockSize)) {
    // A small archive (most uploads' DIZ carriers) is read in one call, not
    // once for each seek of its reader.
    std::string bytes(static_cast<size_t>(status.st_size), '\0');
    size_t got = 0;
    while (got < bytes.size()) {
      ssize_t n = pread(file.Get(), bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        DizReading reading;
        reading.Status = DizStatus::Unreadable;
        reading.Failure = Error{errno, path, Step::Read};
        return reading;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    source.Memory = bytes;
    source.Size = static_cast<int64_t>(got);
    return Read(source, path);
  }
  source.Descriptor = file.Get();
  source.Size = static_cast<int64_t>(status.st_size);
  source.Buffer.resize(kBlockSize);
  return Read(source, path);
}

DizReading ReadDiz(const std::string& path) {
  // Non-blocking: a FIFO in a download directory must not hold the reader.
  Fd file = OpenPath(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (!file.IsOpen()) {
    DizReading reading;
    reading.Status = DizStatus::Unreadable;
    reading.Failure = Error{errno, path, Step::Open};
    return reading;
  }
  return ReadDiz(file, path);
}

DizReading ReadDizFromMemory(std::string_view bytes) {
  Source source;
  source.Memory = bytes;
  source.Size = static_cast<int64_t>(bytes.size());
  return Read(source, "");
}

const char* DizStatusName(DizStatus status) {
  switch (status) {
    case DizStatus::NotArchive: return "not an archive";
    case DizStatus::Described: return "described";
    case DizStatus::NoDescription: return "no description";
    case DizStatus::TooManyMembers: return "too many members";
    case DizStatus::TooLarge: return "description too large";
    case DizStatus::Encrypted: return "encrypted";
    case DizStatus::Broken: return "broken";
    case DizStatus::Unreadable: return "unreadable";
  }
  return "?";
}
