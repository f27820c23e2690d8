#include "web/site_directory.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/directory_tree.h"
#include "platform/dos_path.h"
#include "platform/fd.h"
#include "platform/file_mode.h"
#include "platform/same_file.h"
#include "platform/write_all.h"

namespace {

constexpr const char* kMarkText =
    "This directory is the web site of the file catalogue, written by Tivok File.\n"
    "Every run replaces the files it wrote; files put here by hand are kept.\n";

bool Fail(SiteDirectory& site, Error cause, std::string entry = "") {
  site.Failure = SiteFailure{std::move(cause), std::move(entry), ""};
  return false;
}

bool Refuse(SiteFailure& failure, std::string refusal) {
  failure = SiteFailure{Error{}, "", std::move(refusal)};
  return false;
}

bool FailCarry(SiteDirectory& site, const CarryFailure& carry) {
  if (carry.What == CarryFailure::Kind::Failed) return Fail(site, carry.Cause, carry.Name);
  return Refuse(site.Failure, DescribeCarryFailure(carry, false));
}

// Nothing under the program's names that it did not write (a directory
// named area-99.html, a FIFO named index.html), and its names only beside
// its mark; nothing that could not be carried into the new site (a mount
// point, a directory that cannot be read). False with the failure set.
bool CheckOwnDirectory(SiteDirectory& site) {
  Fd directory = OpenPath(site.TargetPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (!directory.IsOpen()) return Fail(site, Error{errno, site.TargetPath, Step::List});
  // Messages name an entry by its absolute path.
  std::unique_ptr<char, decltype(&free)> real(realpath(site.TargetPath.c_str(), nullptr), &free);
  CarryFailure carry;
  if (!CarryEntries(directory, real ? real.get() : site.TargetPath, Fd(), SiteEntryClaim, carry))
    return FailCarry(site, carry);
  std::vector<DirectoryEntry> entries;
  if (int errorNumber = ReadDirectoryEntries(directory, entries); errorNumber != 0)
    return Fail(site, Error{errorNumber, site.TargetPath, Step::List});
  bool marked = false;
  std::string ours;
  for (const DirectoryEntry& entry : entries) {
    if (entry.Name == kSiteMarkName) marked = true;
    else if (ours.empty() && IsSiteFileName(entry.Name)) ours = entry.Name;
  }
  // The program's names, yet no mark: not a site it wrote. Only the
  // sysop's own files: taken, and they are carried.
  if (!marked && !ours.empty())
    return Refuse(site.Failure, "it holds " + ours + " but no " + kSiteMarkName +
                                    ": it is not a directory Tivok File wrote");
  if (marked) site.Previous = std::move(directory);
  return true;
}

mode_t DirectoryMode(const SiteDirectory& site) {
  struct stat info {};
  if (site.TargetExists && stat(site.TargetPath.c_str(), &info) == 0) return info.st_mode & 07777;
  return NewDirectoryMode();
}

bool WriteMark(SiteDirectory& site) {
  std::string path = JoinHostPath(site.Temporary.Path, kSiteMarkName);
  Fd fd = OpenAt(site.Temporary.Lock, kSiteMarkName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW,
                 0666);
  if (!fd.IsOpen()) return Fail(site, Error{errno, path, Step::Write});
  int errorNumber = WriteAll(fd.Get(), kMarkText, std::strlen(kMarkText));
  if (int closed = fd.Close(); errorNumber == 0) errorNumber = closed;
  return errorNumber == 0 || Fail(site, Error{errorNumber, path, Step::Write});
}

// The previous site's file `name` when it can be reused: the program's own
// (see WriteSitePage) and `size` bytes long.
Fd OpenPrevious(const SiteDirectory& site, const char* name, off_t size, struct stat& info) {
  if (!site.Previous.IsOpen() || !IsSiteFileName(name) || name == std::string_view(kSiteMarkName))
    return Fd();
  Fd fd = OpenAt(site.Previous, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (!fd.IsOpen() || fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_uid != geteuid() || (info.st_mode & 07777) != NewFileMode() || info.st_size != size)
    return Fd();
  return fd;
}

constexpr size_t kCompareChunk = 64 * 1024;
// What a file written as it is made is handed at a time.
constexpr size_t kStreamedPiece = 64 * 1024;

// Whether the file holds `bytes` at `offset`.
bool HoldsAt(const Fd& file, std::string_view bytes, off_t offset, std::vector<char>& buffer) {
  buffer.resize(kCompareChunk);
  for (size_t done = 0; done < bytes.size();) {
    size_t want = std::min(kCompareChunk, bytes.size() - done);
    if (ReadAllAt(file.Get(), buffer.data(), want, offset + static_cast<off_t>(done)) !=
            static_cast<ssize_t>(want) ||
        std::memcmp(buffer.data(), bytes.data() + done, want) != 0)
      return false;
    done += want;
  }
  return true;
}

// Whether two files of `size` bytes hold the same bytes.
bool SameBytes(const Fd& a, const Fd& b, off_t size) {
  std::vector<char> bytes(kCompareChunk), buffer;
  for (off_t done = 0; done < size;) {
    size_t want = static_cast<size_t>(std::min<off_t>(kCompareChunk, size - done));
    if (ReadAllAt(a.Get(), bytes.data(), want, done) != static_cast<ssize_t>(want) ||
        !HoldsAt(b, std::string_view(bytes.data(), want), done, buffer))
      return false;
    done += static_cast<off_t>(want);
  }
  return true;
}

// The previous file (opened: `info`) under `name` in the new site. The
// name is checked to lead to that file afterwards, as it could have been
// exchanged in the old site in the meantime.
bool LinkPrevious(const SiteDirectory& site, const char* name, const struct stat& info) {
  const Fd& into = site.Temporary.Lock;
  if (linkat(site.Previous.Get(), name, into.Get(), name, 0) != 0) return false;
  struct stat linked {};
  if (fstatat(into.Get(), name, &linked, AT_SYMLINK_NOFOLLOW) == 0 && SameIdentity(info, linked))
    return true;
  unlinkat(into.Get(), name, 0);
  return false;
}

// What the run's message says was under way, where no entry is named.
const char* SiteStep(Step step) {
  switch (step) {
    case Step::List: return "cannot read it";
    case Step::Read: return "cannot follow its link";
    case Step::Create: return "cannot create its new copy";
    case Step::Write: return "cannot write";
    case Step::Replace: return "cannot replace it";
    default: return "cannot use it";
  }
}

// A file written as it was made gives way to the previous site's copy
// when the two are the same; the failure of writing it again where the
// link cannot be made after all.
Error ReusePreviousFile(const SiteDirectory& site, const std::string& name) {
  if (!site.Previous.IsOpen()) return Error{};
  const Fd& into = site.Temporary.Lock;
  Fd written = OpenAt(into, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  struct stat mine {}, info {};
  if (!written.IsOpen() || fstat(written.Get(), &mine) != 0 || !S_ISREG(mine.st_mode))
    return Error{};
  Fd previous = OpenPrevious(site, name.c_str(), mine.st_size, info);
  if (!previous.IsOpen() || !SameBytes(written, previous, mine.st_size) ||
      unlinkat(into.Get(), name.c_str(), 0) != 0 || LinkPrevious(site, name.c_str(), info))
    return Error{};
  // No second link after all: the written bytes again, from the file still
  // open. (No other name is ever used, so a run killed here leaves nothing
  // that is not the program's.)
  std::string path = JoinHostPath(site.Temporary.Path, name);
  Fd again = OpenAt(into, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, NewFileMode());
  if (!again.IsOpen()) return Error{errno, path, Step::Create};
  if (int error = CopyAll(written.Get(), again.Get()); error != 0)
    return Error{error, path, Step::Write};
  int closed = again.Close();
  return closed == 0 ? Error{} : Error{closed, path, Step::Write};
}

bool Streaming(const SiteFile& file) {
  return file.Streamed.Fd.IsOpen() || OutputFailed(file.Streamed);
}

}  // namespace

EntryClaim SiteEntryClaim(std::string_view name, bool isRegularFile) {
  if (!IsSiteFileName(name)) return EntryClaim::Carried;
  return isRegularFile ? EntryClaim::Ours : EntryClaim::Refused;
}

bool IsSiteFileName(std::string_view name) {
  if (name == kSiteMarkName || name == "index.html" || name == "new.html" ||
      name == "tfile.css" || name == "tfile.js" || name == "new.atom")
    return true;
  // area-N.html, area-N-P.html (its further pages), new-P.html, search-N.js.
  auto numbered = [name](std::string_view prefix, std::string_view suffix, bool paged) {
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix))
      return false;
    std::string_view number = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    size_t dash = paged ? number.find('-') : std::string_view::npos;
    if (dash != std::string_view::npos && (dash == 0 || dash + 1 == number.size())) return false;
    for (size_t i = 0; i < number.size(); ++i)
      if ((number[i] < '0' || number[i] > '9') && i != dash) return false;
    return true;
  };
  return numbered("area-", ".html", true) || numbered("new-", ".html", false) ||
         numbered("search-", ".js", false);
}

bool ResolveSitePath(FileSystem& fs, std::string_view dosName, std::string& hostPath,
                     SiteFailure& failure) {
  failure = SiteFailure{};
  CachedDirectory* parent = nullptr;
  std::string last;
  int code = ResolveParent(fs, dosName, parent, last);
  if (code != kDosOk)
    return Refuse(failure, std::string("cannot find its parent directory: ") +
                               std::strerror(code == kDosPathNotFound ? ENOENT : EACCES));
  if (last.empty()) return Refuse(failure, "a drive's root cannot be the site");
  const DirEntry* existing = LookupEntry(*parent, last);
  hostPath = JoinHostPath(parent->HostPath, existing ? existing->Name : last);
  auto fail = [&](Step step) {
    failure.Cause = Error{errno, hostPath, step};
    return false;
  };
  struct stat info {};
  if (lstat(hostPath.c_str(), &info) != 0) return errno == ENOENT || fail(Step::Open);
  if (S_ISLNK(info.st_mode)) {
    // The link stays; the directory it names is the site.
    std::unique_ptr<char, decltype(&free)> real(realpath(hostPath.c_str(), nullptr), &free);
    if (!real) return fail(Step::Read);
    hostPath = real.get();
    if (stat(hostPath.c_str(), &info) != 0) return fail(Step::Read);
  }
  if (S_ISDIR(info.st_mode)) return true;
  errno = ENOTDIR;
  return fail(Step::Open);
}

bool PrepareSiteDirectory(FileSystem& fs, std::string_view dosName, SiteDirectory& site) {
  site = SiteDirectory{};
  site.Name = std::string(dosName);
  if (!ResolveSitePath(fs, dosName, site.TargetPath, site.Failure)) return false;
  struct stat info {};
  site.TargetExists = stat(site.TargetPath.c_str(), &info) == 0;
  if (site.TargetExists && !CheckOwnDirectory(site)) return false;
  int errorNumber = 0;
  if (!CreateTemporaryDirectory(site.TargetPath, site.Temporary, errorNumber))
    return Fail(site, Error{errorNumber, site.TargetPath, Step::Create});
  if (fchmod(site.Temporary.Lock.Get(), DirectoryMode(site)) != 0) {
    Error cause{errno, site.Temporary.Path, Step::Create};
    AbandonSiteDirectory(site);
    return Fail(site, cause);
  }
  if (!WriteMark(site)) {
    SiteFailure failure = site.Failure;
    AbandonSiteDirectory(site);
    site.Failure = failure;
    return false;
  }
  return true;
}

CommitOutput CommitEntryOf(const SiteDirectory& site) {
  return CommitOutput{site.Temporary.Path, site.TargetPath, true, site.Name, SiteEntryClaim};
}

bool CommitSiteDirectory(SiteDirectory& site) {
  if (site.Temporary.Path.empty()) return false;
  CommitFailure error;
  if (!CommitOutputs({CommitEntryOf(site)}, error)) {
    if (error.OldKept) RemoveTemporary(site.Temporary);
    ReleaseTemporary(site.Temporary);
    if (!error.Problem.empty()) return Refuse(site.Failure, error.Problem);
    return Fail(site, Error{error.Cause.Errno, site.TargetPath, Step::Replace});
  }
  ReleaseTemporary(site.Temporary);
  return true;
}

Error WriteSitePage(const SiteDirectory& site, const std::string& name, std::string_view bytes) {
  struct stat info {};
  Fd previous = OpenPrevious(site, name.c_str(), static_cast<off_t>(bytes.size()), info);
  // Its size was checked as it was opened.
  std::vector<char> buffer;
  if (previous.IsOpen() && HoldsAt(previous, bytes, 0, buffer) &&
      LinkPrevious(site, name.c_str(), info))
    return Error{};
  std::string path = JoinHostPath(site.Temporary.Path, name);
  Fd file = OpenAt(site.Temporary.Lock, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW,
                   NewFileMode());
  if (!file.IsOpen()) return Error{errno, path, Step::Create};
  int error = WriteAll(file.Get(), bytes.data(), bytes.size());
  // A failed close can be the first word of a failed write (NFS, quotas).
  int closed = file.Close();
  if (error == 0) error = closed;
  return error == 0 ? Error{} : Error{error, path, Step::Write};
}

Error FlushSiteFile(const SiteDirectory& site, SiteFile& file, std::string& held, size_t whole) {
  bool streaming = Streaming(file);
  // While written as it is made, in pieces that cost little to hand over.
  if (held.size() < (streaming ? std::min<size_t>(whole, kStreamedPiece) : whole))
    return file.Streamed.Failure;
  if (!streaming) CreateFileInDirectory(site.Temporary.Path, file.Name, file.Streamed);
  WriteOutputText(file.Streamed, held);
  held.clear();
  return file.Streamed.Failure;
}

Error FinishSiteFile(const SiteDirectory& site, SiteFile& file, std::string& held) {
  Error failure;
  if (Streaming(file)) {
    WriteOutputText(file.Streamed, held);
    if (FinishOutputFile(file.Streamed))
      KeepFirst(file.Streamed.Failure, ReusePreviousFile(site, file.Name));
    failure = file.Streamed.Failure;
  } else {
    failure = WriteSitePage(site, file.Name, held);
  }
  held.clear();
  file = SiteFile{};
  return failure;
}

void AbandonSiteFile(SiteFile& file) {
  AbandonOutputFile(file.Streamed);
  file = SiteFile{};
}

void AbandonSiteDirectory(SiteDirectory& site) { RemoveTemporary(site.Temporary); }

std::string DescribeSiteFailure(const SiteDirectory& site) {
  const SiteFailure& failure = site.Failure;
  std::string text = "HTML_DIR " + site.Name + ": ";
  if (!failure.Refusal.empty()) return text + failure.Refusal;
  if (!failure.Entry.empty())
    text += "cannot read " + failure.Entry + " (" + failure.Cause.Path + ")";
  else
    text += SiteStep(failure.Cause.What);
  return text + ": " + std::strerror(failure.Cause.Errno);
}
