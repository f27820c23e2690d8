#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/cp437.h"
#include "platform/dos_path.h"
#include "platform/file_mode.h"
#include "platform/lookup_trace.h"
#include "platform/output_commit.h"
#include "platform/side_by_side.h"
#include "platform/termination.h"
#include "platform/write_all.h"

namespace {

constexpr size_t kBufferSize = 1 << 20;

void Fail(OutputFile& file, const char* step, int errorNumber) {
  if (file.Failed) return;
  file.Failed = true;
  file.FailedStep = step;
  file.ErrorNumber = errorNumber;
}

// The listing's bytes as its UTF-8 copy has them: each line translated,
// its CR LF made LF. The bytes end at a line's end.
void TranslateChunk(std::string_view chunk, std::string& out) {
  out.clear();
  while (!chunk.empty()) {
    size_t end = chunk.find('\n');
    std::string_view line = chunk.substr(0, end);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    AppendCp437AsUtf8(out, line);
    if (end == std::string_view::npos) break;
    out += '\n';
    chunk.remove_prefix(end + 1);
  }
}

// Runs on the mirror's thread: only the job and the mirror's buffer and
// descriptor are touched there until it is joined.
void WriteChunk(OutputFile& mirror) {
  TranslateChunk(mirror.Job.Chunk, mirror.Buffer);
  mirror.Job.ErrorNumber = WriteAll(mirror.Fd, mirror.Buffer.data(), mirror.Buffer.size());
  mirror.Buffer.clear();
}

void TakeMirrorError(OutputFile& mirror) {
  if (mirror.Job.ErrorNumber != 0) Fail(mirror, "write", mirror.Job.ErrorNumber);
  mirror.Job.ErrorNumber = 0;
}

void JoinMirror(OutputFile& mirror) {
  if (!mirror.Job.Thread.joinable()) return;
  mirror.Job.Thread.join();
  TakeMirrorError(mirror);
}

void HandToMirror(OutputFile& mirror, std::string_view bytes) {
  JoinMirror(mirror);
  if (mirror.Failed || mirror.Fd < 0) return;
  mirror.Job.Chunk.assign(bytes);
  try {
    // The termination handler runs on the listing's thread, not here.
    TerminationHeld held;
    mirror.Job.Thread = std::thread(WriteChunk, std::ref(mirror));
  } catch (const std::system_error&) {
    WriteChunk(mirror);  // no thread to be had: the listing's thread does it
    TakeMirrorError(mirror);
  }
}

void Flush(OutputFile& file) {
  if (file.Failed || file.Buffer.empty()) return;
  if (file.Mirror) HandToMirror(*file.Mirror, file.Buffer);
  int errorNumber = WriteAll(file.Fd, file.Buffer.data(), file.Buffer.size());
  if (errorNumber != 0) Fail(file, "write", errorNumber);
  file.Buffer.clear();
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

MirrorJob::MirrorJob(MirrorJob&& other) noexcept
    : Thread(std::move(other.Thread)),
      Chunk(std::move(other.Chunk)),
      ErrorNumber(other.ErrorNumber) {}

MirrorJob& MirrorJob::operator=(MirrorJob&& other) noexcept {
  if (Thread.joinable()) Thread.join();
  Thread = std::move(other.Thread);
  Chunk = std::move(other.Chunk);
  ErrorNumber = other.ErrorNumber;
  return *this;
}

MirrorJob::~MirrorJob() {
  if (Thread.joinable()) Thread.join();
}

bool ResolveOutputPath(FileSystem& fs, std::string_view dosName, std::string& hostPath,
                       int& errorNumber) {
  CachedDirectory* parent = nullptr;
  std::string last;
  int code = ResolveParent(fs, dosName, parent, last);
  if (code != kDosOk) {
    int error = fs.Cache.LastProblem.ErrorNumber;
    errorNumber = code == kDosPathNotFound ? ENOENT : error ? error : EACCES;
    return false;
  }
  if (last.empty()) {
    errorNumber = EISDIR;
    return false;
  }
  const DirEntry* entry = LookupEntry(*parent, last);
  hostPath = JoinHostPath(parent->HostPath, entry ? entry->Name : last);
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
  file.Name = std::string(dosName);
  int errorNumber = 0;
  if (!ResolveOutputPath(fs, dosName, file.TargetPath, errorNumber)) {
    if (file.TargetPath.empty()) {
      LookupTrace trace = TraceDosName(fs, dosName, LookFor::File);
      file.Where = trace.HostPath.empty() ? trace.Drive : trace.HostPath;
    } else {
      file.Where = AbsoluteHostPath(file.TargetPath);
      file.TargetPath.clear();  // no listing can be made there
    }
    Fail(file, "create", errorNumber);
    return false;
  }
  file.Where = AbsoluteHostPath(file.TargetPath);
  mode_t mode = NewFileMode();
  struct stat existing {};
  bool replacing = stat(file.TargetPath.c_str(), &existing) == 0;
  if (replacing) mode = existing.st_mode & 07777;
  if (!CreateTemporaryFile(file.TargetPath, mode, file.Temporary, file.Fd, errorNumber)) {
    Fail(file, "create", errorNumber);
    return false;
  }
  // Keep the owner of a replaced listing where we may (when run as root).
  if (replacing) {
    int ignored = fchown(file.Fd, existing.st_uid, existing.st_gid);
    (void)ignored;
  }
  file.Buffer.reserve(kBufferSize + 512);
  return true;
}

void WriteOutputLine(OutputFile& file, std::string_view line) {
  if (file.Failed || file.Fd < 0) return;
  file.Buffer.append(line);
  file.Buffer.append("\r\n");
  if (file.Buffer.size() >= kBufferSize) Flush(file);
}

void WriteOutputText(OutputFile& file, std::string_view text) {
  if (file.Failed || file.Fd < 0) return;
  file.Buffer.append(text);
  if (file.Buffer.size() >= kBufferSize) Flush(file);
}

bool CreateFileInDirectory(const std::string& directory, std::string_view name,
                           OutputFile& file) {
  file = OutputFile{};
  file.Name = std::string(name);
  file.TargetPath = JoinHostPath(directory, file.Name);
  file.Fd = open(file.TargetPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                 NewFileMode());
  if (file.Fd < 0) {
    Fail(file, "create", errno);
    return false;
  }
  file.Buffer.reserve(kBufferSize + 512);
  return true;
}

bool FinishOutputFile(OutputFile& file) {
  JoinMirror(file);
  if (file.Fd < 0) return !file.Failed && !file.Temporary.Path.empty();
  Flush(file);
  if (!file.Failed && fsync(file.Fd) != 0) Fail(file, "write", errno);
  if (close(file.Fd) != 0) Fail(file, "write", errno);
  file.Fd = -1;
  if (file.Failed) {
    RemoveTemporary(file.Temporary);
    return false;
  }
  return true;
}

bool FinishOutputFiles(const std::vector<OutputFile*>& files) {
  // Every listing hands its last bytes to its copy first; then no file
  // touches another and each can be finished on a thread of its own.
  for (OutputFile* file : files)
    if (file->Mirror && file->Fd >= 0) Flush(*file);
  std::vector<char> finished(files.size(), 0);
  RunSideBySide(files.size(),
                [&](size_t i) { finished[i] = FinishOutputFile(*files[i]) ? 1 : 0; });
  return std::all_of(finished.begin(), finished.end(), [](char ok) { return ok != 0; });
}

CommitOutput CommitEntryOf(const OutputFile& file) {
  return CommitOutput{file.Temporary.Path, file.TargetPath, false, file.Name, {}};
}

bool CommitOutputFile(OutputFile& file) {
  if (!FinishOutputFile(file)) return false;
  CommitFailure error;
  if (!CommitOutputs({CommitEntryOf(file)}, error)) {
    Fail(file, "replace", error.Cause.Errno);
    if (error.OldKept) RemoveTemporary(file.Temporary);
    ReleaseTemporary(file.Temporary);
    return false;
  }
  ReleaseTemporary(file.Temporary);
  return true;
}

void AbandonOutputFile(OutputFile& file) {
  JoinMirror(file);
  if (file.Fd >= 0) close(file.Fd);
  file.Fd = -1;
  RemoveTemporary(file.Temporary);
  file.Buffer.clear();
}

std::string DescribeOutputFailure(const OutputFile& file) {
  const char* verb = file.FailedStep == "create"    ? "cannot create "
                     : file.FailedStep == "replace" ? "cannot replace "
                                                    : "cannot write ";
  std::string text = verb + file.Name;
  if (!file.Where.empty()) text += " (" + file.Where + ")";
  text += ": ";
  text += std::strerror(file.ErrorNumber);
  bool denied = file.ErrorNumber == EACCES || file.ErrorNumber == EPERM || file.ErrorNumber == EROFS;
  if (denied && !file.TargetPath.empty()) {
    // The listing is made beside its target and renamed over it.
    size_t slash = file.Where.find_last_of('/');
    std::string directory = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : file.Where.substr(0, slash);
    text += "; the directory " + directory + " must be writable";
  }
  return text;
}
