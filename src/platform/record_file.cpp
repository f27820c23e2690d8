#include "platform/record_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

int OpenRecordFile(FileSystem& fs, std::string_view dosName, uint32_t recordSize,
                   RecordFile& file) {
  file = RecordFile{};
  file.recordSize = recordSize;
  OpenedInput input;
  int code = OpenForReading(fs, dosName, input);
  file.failure = code == kDosReadFault ? input.failure
                                        : ReadFailure{std::string(dosName), input.hostPath, 0};
  if (input.fd < 0) return code;
  struct stat info {};
  if (fstat(input.fd, &info) != 0) {
    file.failure.errorNumber = errno;
    NoteReadFailure(fs.failure, file.failure);
    close(input.fd);
    return kDosReadFault;
  }
  file.fd = input.fd;
  file.size = static_cast<uint64_t>(info.st_size);
  file.faultAtRead = InjectedReadFault(input.hostPath);
  return code;
}

uint64_t RecordCount(const RecordFile& file) {
  if (file.fd < 0 || file.recordSize == 0) return 0;
  return file.size / file.recordSize;
}

bool ReadRecord(RecordFile& file, uint64_t index, void* out) {
  if (index >= RecordCount(file)) return false;
  char* target = static_cast<char*>(out);
  size_t done = 0;
  off_t offset = static_cast<off_t>(index * file.recordSize);
  while (done < file.recordSize) {
    ++file.reads;
    ssize_t got = file.reads == file.faultAtRead
                      ? (errno = EIO, -1)
                      : pread(file.fd, target + done, file.recordSize - done,
                              offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) file.failure.errorNumber = errno;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

bool PeekRecord(const RecordFile& file, uint64_t index, void* out) {
  if (index >= RecordCount(file)) return false;
  ssize_t got;
  do got = pread(file.fd, out, file.recordSize, static_cast<off_t>(index * file.recordSize));
  while (got < 0 && errno == EINTR);
  return got == static_cast<ssize_t>(file.recordSize);
}

void CloseRecordFile(RecordFile& file) {
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
  file.size = 0;
}
