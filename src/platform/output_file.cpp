#include "platform/output_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_path.h"

namespace {

constexpr size_t kBufferSize = 1 << 20;

void Fail(OutputFile& file, const char* step, int errorNumber) {
  if (file.failed) return;
  file.failed = true;
  file.failedStep = step;
  file.errorNumber = errorNumber;
}

bool WriteAll(int fd, const char* data, size_t size, int& errorNumber) {
  while (size > 0) {
    ssize_t done = write(fd, data, size);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) {
      errorNumber = errno;
      return false;
    }
    data += done;
    size -= static_cast<size_t>(done);
  }
  return true;
}

void Flush(OutputFile& file) {
  if (file.failed || file.buffer.empty()) return;
  int errorNumber = 0;
  if (!WriteAll(file.fd, file.buffer.data(), file.buffer.size(), errorNumber))
    Fail(file, "write", errorNumber);
  file.buffer.clear();
}

mode_t DefaultMode() {
  mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

bool CreateOutputFile(FileSystem& fs, std::string_view dosName, OutputFile& file) {
  file = OutputFile{};
  file.name = std::string(dosName);
  CachedDirectory* parent = nullptr;
  std::string last;
  int code = ResolveParent(fs, dosName, parent, last);
  if (code != kDosOk) {
    Fail(file, "create", code == kDosPathNotFound ? ENOENT : EACCES);
    return false;
  }
  if (last.empty()) {
    Fail(file, "create", EISDIR);
    return false;
  }
  mode_t mode = DefaultMode();
  struct stat existing {};
  bool replacing = false;
  std::string targetName = last;
  if (const DirEntry* entry = LookupEntry(*parent, last)) {
    if (fstatat(parent->fd, entry->name.c_str(), &existing, 0) == 0) {
      if (!S_ISREG(existing.st_mode)) {
        Fail(file, "create", S_ISDIR(existing.st_mode) ? EISDIR : EINVAL);
        return false;
      }
      replacing = true;
      targetName = entry->name;
      mode = existing.st_mode & 07777;
    }
  }
  file.targetPath = JoinHostPath(parent->hostPath, targetName);
  std::string pattern = JoinHostPath(parent->hostPath, "." + targetName + ".XXXXXX");
  file.fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (file.fd < 0) {
    Fail(file, "create", errno);
    return false;
  }
  file.tempPath = pattern;
  if (fchmod(file.fd, mode) != 0) {
    Fail(file, "create", errno);
    AbandonOutputFile(file);
    return false;
  }
  // Keep the owner of a replaced listing where we may (when run as root).
  if (replacing) {
    int ignored = fchown(file.fd, existing.st_uid, existing.st_gid);
    (void)ignored;
  }
  file.buffer.reserve(kBufferSize + 512);
  return true;
}

void WriteOutputLine(OutputFile& file, std::string_view line) {
  if (file.failed || file.fd < 0) return;
  file.buffer.append(line);
  file.buffer.append("\r\n");
  if (file.buffer.size() >= kBufferSize) Flush(file);
}

bool FinishOutputFile(OutputFile& file) {
  if (file.fd < 0) return !file.failed && !file.tempPath.empty();
  Flush(file);
  if (!file.failed && fsync(file.fd) != 0) Fail(file, "write", errno);
  if (close(file.fd) != 0) Fail(file, "write", errno);
  file.fd = -1;
  if (file.failed) {
    unlink(file.tempPath.c_str());
    file.tempPath.clear();
    return false;
  }
  return true;
}

bool CommitOutputFile(OutputFile& file) {
  if (!FinishOutputFile(file)) return false;
  if (rename(file.tempPath.c_str(), file.targetPath.c_str()) != 0) {
    Fail(file, "replace", errno);
    unlink(file.tempPath.c_str());
    file.tempPath.clear();
    return false;
  }
  file.tempPath.clear();
  return true;
}

void AbandonOutputFile(OutputFile& file) {
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
  if (!file.tempPath.empty()) unlink(file.tempPath.c_str());
  file.tempPath.clear();
  file.buffer.clear();
}

std::string DescribeOutputFailure(const OutputFile& file) {
  std::string verb = file.failedStep == "create" ? "cannot create " : "cannot write ";
  return verb + file.name + ": " + std::strerror(file.errorNumber);
}
