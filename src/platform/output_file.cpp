#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/cp437.h"
#include "platform/dos_path.h"
#include "platform/lookup_trace.h"
#include "platform/output_commit.h"
#include "platform/write_all.h"

namespace {

constexpr size_t kBufferSize = 1 << 20;

void Fail(OutputFile& file, const char* step, int errorNumber) {
  if (file.failed) return;
  file.failed = true;
  file.failedStep = step;
  file.errorNumber = errorNumber;
}

void Flush(OutputFile& file) {
  if (file.failed || file.buffer.empty()) return;
  int errorNumber = WriteAll(file.fd, file.buffer.data(), file.buffer.size());
  if (errorNumber != 0) Fail(file, "write", errorNumber);
  file.buffer.clear();
}

mode_t DefaultMode() {
  mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// Follows a chain of symlinks to the path it ends at, which may not exist
// yet; the path itself when it is no link.
bool FollowLinks(std::string& path, int& errorNumber) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    std::string link(static_cast<size_t>(info.st_size) + 256, '\0');
    ssize_t length = readlink(path.c_str(), link.data(), link.size());
    if (length < 0) {
      errorNumber = errno;
      return false;
    }
    link.resize(static_cast<size_t>(length));
    if (link.empty() || link[0] != '/') {
      size_t slash = path.find_last_of('/');
      link = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + link;
    }
    path = link;
  }
  errorNumber = ELOOP;
  return false;
}

}  // namespace

bool ResolveOutputPath(FileSystem& fs, std::string_view dosName, std::string& hostPath,
                       int& errorNumber) {
  CachedDirectory* parent = nullptr;
  std::string last;
  int code = ResolveParent(fs, dosName, parent, last);
  if (code != kDosOk) {
    int error = fs.cache.lastProblem.errorNumber;
    errorNumber = code == kDosPathNotFound ? ENOENT : error ? error : EACCES;
    return false;
  }
  if (last.empty()) {
    errorNumber = EISDIR;
    return false;
  }
  const DirEntry* entry = LookupEntry(*parent, last);
  hostPath = JoinHostPath(parent->hostPath, entry ? entry->name : last);
  if (!FollowLinks(hostPath, errorNumber)) return false;
  struct stat existing {};
  if (stat(hostPath.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
    errorNumber = S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  return true;
}

bool CreateOutputFile(FileSystem& fs, std::string_view dosName, OutputFile& file) {
  file = OutputFile{};
  file.name = std::string(dosName);
  int errorNumber = 0;
  if (!ResolveOutputPath(fs, dosName, file.targetPath, errorNumber)) {
    if (file.targetPath.empty()) {
      LookupTrace trace = TraceDosName(fs, dosName, LookFor::File);
      file.where = trace.hostPath.empty() ? trace.drive : trace.hostPath;
    } else {
      file.where = AbsoluteHostPath(file.targetPath);
      file.targetPath.clear();  // no listing can be made there
    }
    Fail(file, "create", errorNumber);
    return false;
  }
  file.where = AbsoluteHostPath(file.targetPath);
  mode_t mode = DefaultMode();
  struct stat existing {};
  bool replacing = stat(file.targetPath.c_str(), &existing) == 0;
  if (replacing) mode = existing.st_mode & 07777;
  if (!CreateTemporaryFile(file.targetPath, mode, file.temporary, file.fd, errorNumber)) {
    Fail(file, "create", errorNumber);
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
  if (file.mirror) WriteOutputLine(*file.mirror, line);
  if (file.failed || file.fd < 0) return;
  if (file.utf8Lines) {
    AppendCp437AsUtf8(file.buffer, line);
    file.buffer += '\n';
  } else {
    file.buffer.append(line);
    file.buffer.append("\r\n");
  }
  if (file.buffer.size() >= kBufferSize) Flush(file);
}

void WriteOutputText(OutputFile& file, std::string_view text) {
  if (file.failed || file.fd < 0) return;
  file.buffer.append(text);
  if (file.buffer.size() >= kBufferSize) Flush(file);
}

bool CreateFileInDirectory(const std::string& directory, std::string_view name,
                           OutputFile& file) {
  file = OutputFile{};
  file.name = std::string(name);
  file.targetPath = JoinHostPath(directory, file.name);
  file.fd = open(file.targetPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                 DefaultMode());
  if (file.fd < 0) {
    Fail(file, "create", errno);
    return false;
  }
  file.buffer.reserve(kBufferSize + 512);
  return true;
}

bool FinishOutputFile(OutputFile& file) {
  if (file.fd < 0) return !file.failed && !file.temporary.path.empty();
  Flush(file);
  if (!file.failed && fsync(file.fd) != 0) Fail(file, "write", errno);
  if (close(file.fd) != 0) Fail(file, "write", errno);
  file.fd = -1;
  if (file.failed) {
    RemoveTemporary(file.temporary);
    return false;
  }
  return true;
}

CommitOutput CommitEntryOf(const OutputFile& file) {
  return CommitOutput{file.temporary.path, file.targetPath, false};
}

bool CommitOutputFile(OutputFile& file) {
  if (!FinishOutputFile(file)) return false;
  CommitError error;
  if (!CommitOutputs({CommitEntryOf(file)}, error)) {
    Fail(file, "replace", error.errorNumber);
    if (error.oldKept) RemoveTemporary(file.temporary);
    ReleaseTemporary(file.temporary);
    return false;
  }
  ReleaseTemporary(file.temporary);
  return true;
}

void AbandonOutputFile(OutputFile& file) {
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
  RemoveTemporary(file.temporary);
  file.buffer.clear();
}

std::string DescribeOutputFailure(const OutputFile& file) {
  const char* verb = file.failedStep == "create"    ? "cannot create "
                     : file.failedStep == "replace" ? "cannot replace "
                                                    : "cannot write ";
  std::string text = verb + file.name;
  if (!file.where.empty()) text += " (" + file.where + ")";
  text += ": ";
  text += std::strerror(file.errorNumber);
  bool denied = file.errorNumber == EACCES || file.errorNumber == EPERM || file.errorNumber == EROFS;
  if (denied && !file.targetPath.empty()) {
    // The listing is made beside its target and renamed over it.
    size_t slash = file.where.find_last_of('/');
    std::string directory = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : file.where.substr(0, slash);
    text += "; the directory " + directory + " must be writable";
  }
  return text;
}
