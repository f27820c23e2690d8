/*
 * Builds each output under a temporary name and hands the finished file to the commit, so the old
 * version stays readable meanwhile. Creation turns a DOS name into a real host path and opens the
 * temporary; lines then gather in a buffer that is written out in large pieces, and finishing
 * flushes and closes it before the commit may name it. The first failure stays recorded in the
 * OutputFile and turns later writes into no-ops, so a caller can write without checking and ask
 * once at the end. Files made inside a directory are the exception: they are opened under their
 * final name, with no temporary of their own.
 */
#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_path.h"
#include "platform/file_mode.h"
#include "platform/lookup_trace.h"
#include "platform/output_commit.h"
#include "platform/write_all.h"

namespace {

// A threshold, not a limit: the buffer is flushed after the append that reaches 1,048,576 bytes.
// The 512 bytes reserved beyond it let an ordinary last line fit without a reallocation.
constexpr size_t kBufferSize = 1 << 20;

// Keeps only the first failure, since later ones tend to be its consequences and would hide the
// cause.
void Fail(OutputFile& file, Step step, int errorNumber) {
  if (OutputFailed(file)) return;
  file.Failure = Error{errorNumber, file.Where.empty() ? file.TargetPath : file.Where, step};
}

void WriteBytes(OutputFile& file, std::string_view bytes) {
  if (OutputFailed(file) || !file.Fd.IsOpen() || bytes.empty()) return;
  if (int errorNumber = WriteAll(file.Fd.Get(), bytes.data(), bytes.size()); errorNumber != 0) {
    Fail(file, Step::Write, errorNumber);
    return;
  }
  // Its writeback starts now, beside the run, so that the one sync before
  // the commit finds little left to write. Only a start: a failure of the
  // writing itself still comes from that sync.
  sync_file_range(file.Fd.Get(), 0, 0, SYNC_FILE_RANGE_WRITE);
}

void Flush(OutputFile& file) {
  if (OutputFailed(file) || file.Buffer.empty()) return;
  WriteBytes(file, file.Buffer);
  file.Buffer.clear();
}

// The mirror of the file, when it has one that still takes lines.
OutputFile* OpenMirror(const OutputFile& file) {
  OutputFile* mirror = file.Mirror;
  return mirror && !OutputFailed(*mirror) && mirror->Fd.IsOpen() ? mirror : nullptr;
}

void EndMirrorLine(OutputFile& mirror) {
  mirror.Buffer += '\n';
  if (mirror.Buffer.size() >= kBufferSize) Flush(mirror);
}

void AppendLine(OutputFile& file, std::string_view line) {
  file.Buffer.append(line);
  file.Buffer.append("\r\n");
  if (file.Buffer.size() >= kBufferSize) Flush(file);
}

// Follows a chain of symlinks to the path it ends at, which may not exist
// yet; the path itself when it is no link.
bool FollowLinks(std::string& path, int& errorNumber) {
  // Bounds the walk, so that a cycle such as a -> b -> a ends in ELOOP. A chain of 39 links still
  // resolves, because the last pass has to find a path that is no link.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    // The size from lstat can be 0 or out of date on some file systems, hence the spare 256 bytes;
    // readlink's own count then sets the length.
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

// On failure, hostPath tells how far the lookup came: left as passed in when the parent or the
// last name failed, set when the path was found but cannot be used. CreateOutputFile depends on
// this and passes an empty string.
bool ResolveOutputPath(FileSystem& fs, std::string_view dosName, std::string& hostPath,
                       int& errorNumber) {
  CachedDirectory* parent = nullptr;
  std::string last;
  int code = ResolveParent(fs, dosName, parent, last);
  if (code != kDosOk) {
    int error = fs.Cache.LastProblem.Errno;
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
  // A missing file passes, as it will be created. Anything but a regular file is refused here,
  // before a temporary is made for it.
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
      // Clearing it also keeps DescribeOutputFailure from adding its advice about a writable
      // directory.
      file.TargetPath.clear();  // no listing can be made there
    }
    Fail(file, Step::Create, errorNumber);
    return false;
  }
  file.Where = AbsoluteHostPath(file.TargetPath);
  mode_t mode = NewFileMode();
  struct stat existing {};
  bool replacing = stat(file.TargetPath.c_str(), &existing) == 0;
  // The new version takes over the permission bits of the file it replaces; the mask drops the
  // file type bits.
  if (replacing) mode = existing.st_mode & 07777;
  if (!CreateTemporaryFile(file.TargetPath, mode, file.Temporary, file.Fd, errorNumber)) {
    Fail(file, Step::Create, errorNumber);
    return false;
  }
  // Keep the owner of a replaced listing where we may (when run as root).
  if (replacing) {
    int ignored = fchown(file.Fd.Get(), existing.st_uid, existing.st_gid);
    (void)ignored;
  }
  file.Buffer.reserve(kBufferSize + 512);
  return true;
}

// The mirror gets the line as UTF-8 ending in a bare LF, the listing the original bytes ending in
// CR LF. A failed mirror is skipped while the listing goes on, but a failed listing stops both.
void WriteOutputLine(OutputFile& file, std::string_view line) {
  if (OutputFailed(file) || !file.Fd.IsOpen()) return;
  if (OutputFile* mirror = OpenMirror(file)) {
    AppendPageAsUtf8(mirror->Buffer, line,
                     mirror->MirrorPage ? *mirror->MirrorPage : DefaultCodePage());
    EndMirrorLine(*mirror);
  }
  AppendLine(file, line);
}

void WriteOutputLineWithCopy(OutputFile& file, std::string_view line, std::string_view copy) {
  if (OutputFailed(file) || !file.Fd.IsOpen()) return;
  if (OutputFile* mirror = OpenMirror(file)) {
    mirror->Buffer.append(copy);
    EndMirrorLine(*mirror);
  }
  AppendLine(file, line);
}

// Appends the text as it is: no line ending is added and the mirror does not receive it.
void WriteOutputText(OutputFile& file, std::string_view text) {
  if (OutputFailed(file) || !file.Fd.IsOpen()) return;
  file.Buffer.append(text);
  if (file.Buffer.size() >= kBufferSize) Flush(file);
}

bool CreateFileInDirectory(const std::string& directory, std::string_view name,
                           OutputFile& file) {
  file = OutputFile{};
  file.Name = std::string(name);
  file.TargetPath = JoinHostPath(directory, file.Name);
  // O_EXCL makes an existing name, even a symlink, fail with EEXIST instead of being overwritten.
  file.Fd = OpenPath(file.TargetPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW,
                     NewFileMode());
  if (!file.Fd.IsOpen()) {
    Fail(file, Step::Create, errno);
    return false;
  }
  file.Buffer.reserve(kBufferSize + 512);
  return true;
}

bool FinishOutputFile(OutputFile& file) {
  // Already closed: succeeds again while an unfailed temporary waits, so CommitOutputFile can
  // follow an earlier finish.
  if (!file.Fd.IsOpen()) return !OutputFailed(file) && !file.Temporary.Path.empty();
  Flush(file);
  // A failed close can be the first word of a failed write (NFS, quotas).
  if (int errorNumber = file.Fd.Close(); errorNumber != 0) Fail(file, Step::Write, errorNumber);
  if (OutputFailed(file)) {
    RemoveTemporary(file.Temporary);
    return false;
  }
  return true;
}

bool FinishOutputFiles(const std::vector<OutputFile*>& files) {
  // A copy has every line of its listing already: each file can be
  // finished on its own.
  bool ok = true;
  // The call stands left of the && so that a failed file does not keep the later ones from being
  // flushed and closed.
  for (OutputFile* file : files) ok = FinishOutputFile(*file) && ok;
  return ok;
}

CommitOutput CommitEntryOf(const OutputFile& file) {
  return CommitOutput{file.Temporary.Path, file.TargetPath, false, file.Name, {}};
}

bool CommitOutputFile(OutputFile& file) {
  if (!FinishOutputFile(file)) return false;
  CommitFailure error;
  if (!CommitOutputs({CommitEntryOf(file)}, error)) {
    Fail(file, Step::Replace, error.Cause.Errno);
    // Without OldKept the journal still names the temporary and the next run needs it, so only its
    // lock is dropped.
    if (error.OldKept) RemoveTemporary(file.Temporary);
    ReleaseTemporary(file.Temporary);
    return false;
  }
  ReleaseTemporary(file.Temporary);
  return true;
}

void AbandonOutputFile(OutputFile& file) {
  file.Fd.Reset();
  RemoveTemporary(file.Temporary);
  file.Buffer.clear();
}

std::string DescribeOutputFailure(const OutputFile& file) {
  const char* verb = file.Failure.What == Step::Create    ? "cannot create "
                     : file.Failure.What == Step::Replace ? "cannot replace "
                                                          : "cannot write ";
  std::string text = verb + file.Name;
  if (!file.Where.empty()) text += " (" + file.Where + ")";
  text += ": ";
  int errorNumber = file.Failure.Errno;
  text += std::strerror(errorNumber);
  bool denied = errorNumber == EACCES || errorNumber == EPERM || errorNumber == EROFS;
  // Write permission on the old file itself is not enough, so a denial names the directory.
  if (denied && !file.TargetPath.empty()) {
    // The listing is made beside its target and renamed over it.
    text += "; the directory " + HostParentOf(file.Where) + " must be writable";
  }
  return text;
}
