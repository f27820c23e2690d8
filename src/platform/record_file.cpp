/*
 * Serves fixed-size records by index, from memory when the whole file was loaded at the open and
 * by pread otherwise. The open must come first, since it sets the record size, the file size and
 * the names that a later failure reports. ReadRecord counts its reads and keeps the failure, while
 * PeekRecord changes nothing.
 */
#include "platform/record_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/write_all.h"

namespace {

// Files up to this size are read whole at the open.
constexpr uint64_t kWholeFileLimit = uint64_t{16} << 20;

// The whole file into file.Bytes; left empty when it cannot be had, for
// the reads to meet what there is to meet, in order.
void ReadWhole(RecordFile& file) {
  // An injected fault keeps Bytes empty, so that ReadRecord takes the pread path, where the fault
  // is raised.
  if (file.Size > kWholeFileLimit || file.FaultAtRead != 0) return;
  std::vector<char> bytes(file.Size);
  if (ReadAllAt(file.Fd.Get(), bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
    return;
  file.Bytes = std::move(bytes);
}

}  // namespace

int OpenRecordFile(FileSystem& fs, std::string_view dosName, uint32_t recordSize,
                   RecordFile& file) {
  file = RecordFile{};
  file.RecordSize = recordSize;
  OpenedInput input;
  int code = OpenForReading(fs, dosName, input);
  // With errno 0 this only stores the names, so a later failed read need fill in just Errno and
  // What.
  file.Failure = code == kDosReadFault ? input.Failure
                                        : MakeReadFailure(dosName, input.HostPath, 0);
  if (!input.Fd.IsOpen()) return code;
  struct stat info {};
  if (fstat(input.Fd.Get(), &info) != 0) {
    file.Failure.Errno = errno;
    KeepFirst(fs.Failure, file.Failure);
    return kDosReadFault;
  }
  file.Fd = std::move(input.Fd);
  file.Size = static_cast<uint64_t>(info.st_size);
  file.FaultAtRead = InjectedReadFault(input.HostPath);
  ReadWhole(file);
  return code;
}

uint64_t RecordCount(const RecordFile& file) {
  if (!file.Fd.IsOpen() || file.RecordSize == 0) return 0;
  // Division drops a partial tail: 1000 bytes in records of 128 give 7, and the last 104 bytes are
  // ignored.
  return file.Size / file.RecordSize;
}

bool ReadRecord(RecordFile& file, uint64_t index, void* out) {
  if (index >= RecordCount(file)) return false;
  char* target = static_cast<char*>(out);
  if (!file.Bytes.empty()) {
    ++file.Reads;
    std::memcpy(target, file.Bytes.data() + index * file.RecordSize, file.RecordSize);
    return true;
  }
  size_t done = 0;
  off_t offset = static_cast<off_t>(index * file.RecordSize);
  while (done < file.RecordSize) {
    ++file.Reads;
    // Reads counts pread calls, not records: a short or interrupted read uses up another number.
    ssize_t got = file.Reads == file.FaultAtRead
                      ? (errno = EIO, -1)
                      : pread(file.Fd.Get(), target + done, file.RecordSize - done,
                              offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      file.Failure.Errno = errno;
      file.Failure.What = Step::Read;
    }
    // End of file (0) also returns false but leaves Failure alone, which lets the caller tell a
    // shrunken file from an error.
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

bool PeekRecord(const RecordFile& file, uint64_t index, void* out) {
  if (index >= RecordCount(file)) return false;
  if (!file.Bytes.empty()) {
    std::memcpy(out, file.Bytes.data() + index * file.RecordSize, file.RecordSize);
    return true;
  }
  ssize_t got;
  do got = pread(file.Fd.Get(), out, file.RecordSize, static_cast<off_t>(index * file.RecordSize));
  while (got < 0 && errno == EINTR);
  // Unlike ReadRecord, a short read is not continued; it counts as not available.
  return got == static_cast<ssize_t>(file.RecordSize);
}

void CloseRecordFile(RecordFile& file) {
  file.Fd.Reset();
  file.Size = 0;
  std::vector<char>().swap(file.Bytes);
}
