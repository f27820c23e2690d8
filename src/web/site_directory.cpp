#include "web/site_directory.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/directory_tree.h"
#include "platform/dos_path.h"
#include "platform/fd.h"
#include "platform/file_mode.h"
#include "platform/write_all.h"

namespace {

constexpr const char* kMarkText =
    "This directory is the web site of the file catalogue, written by Tivok File.\n"
    "Every run replaces all of it; files put here by hand stop the next run.\n";

bool Fail(SiteDirectory& site, const std::string& problem) {
  site.Problem = problem;
  return false;
}

bool FailErrno(SiteDirectory& site, const char* step, int errorNumber) {
  return Fail(site, std::string(step) + ": " + std::strerror(errorNumber));
}

// Empty, or marked and holding only the program's files, each a plain
// file: a directory or a FIFO under one of its names is not the program's.
// False with the problem set when anything else is in it.
bool CheckOwnDirectory(SiteDirectory& site) {
  Fd directory = OpenPath(site.TargetPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  std::vector<DirectoryEntry> entries;
  int errorNumber = directory.IsOpen() ? ReadDirectoryEntries(directory, entries) : errno;
  if (errorNumber != 0) return FailErrno(site, "cannot read it", errorNumber);
  bool marked = false;
  for (const DirectoryEntry& entry : entries) {
    struct stat info {};
    if (fstatat(directory.Get(), entry.Name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
      return FailErrno(site, "cannot read it", errno);
    if (!IsSiteEntry(entry.Name, S_ISREG(info.st_mode)))
      return Fail(site, "it holds " + entry.Name + ", which Tivok File did not write");
    if (entry.Name == kSiteMarkName) marked = true;
  }
  // Only our names, yet no mark: not ours either, unless it is empty.
  if (!marked && !entries.empty())
    return Fail(site, "it holds " + entries.front().Name + " but no " + kSiteMarkName +
                          ": it is not a directory Tivok File wrote");
  return true;
}

mode_t DirectoryMode(const SiteDirectory& site) {
  struct stat info {};
  if (site.TargetExists && stat(site.TargetPath.c_str(), &info) == 0) return info.st_mode & 07777;
  return NewDirectoryMode();
}

bool WriteMark(SiteDirectory& site) {
  Fd fd = OpenAt(site.Temporary.Lock, kSiteMarkName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW,
                 0666);
  if (!fd.IsOpen()) return FailErrno(site, "cannot write", errno);
  int errorNumber = WriteAll(fd.Get(), kMarkText, std::strlen(kMarkText));
  if (int closed = fd.Close(); errorNumber == 0) errorNumber = closed;
  return errorNumber == 0 || FailErrno(site, "cannot write", errorNumber);
}

}  // namespace

bool IsSiteEntry(std::string_view name, bool isRegularFile) {
  return isRegularFile && IsSiteFileName(name);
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
                     std::string& problem) {
  CachedDirectory* parent = nullptr;
  std::string last;
  int code = ResolveParent(fs, dosName, parent, last);
  auto fail = [&](const char* step, int errorNumber) {
    problem = std::string(step) + ": " + std::strerror(errorNumber);
    return false;
  };
  if (code != kDosOk)
    return fail("cannot find its parent directory", code == kDosPathNotFound ? ENOENT : EACCES);
  if (last.empty()) {
    problem = "a drive's root cannot be the site";
    return false;
  }
  const DirEntry* existing = LookupEntry(*parent, last);
  hostPath = JoinHostPath(parent->HostPath, existing ? existing->Name : last);
  struct stat info {};
  if (lstat(hostPath.c_str(), &info) != 0)
    return errno == ENOENT || fail("cannot use it", errno);
  if (S_ISLNK(info.st_mode)) {
    // The link stays; the directory it names is the site.
    std::unique_ptr<char, decltype(&free)> real(realpath(hostPath.c_str(), nullptr), &free);
    if (!real) return fail("cannot follow its link", errno);
    hostPath = real.get();
    if (stat(hostPath.c_str(), &info) != 0) return fail("cannot follow its link", errno);
  }
  return S_ISDIR(info.st_mode) || fail("cannot use it", ENOTDIR);
}

bool PrepareSiteDirectory(FileSystem& fs, std::string_view dosName, SiteDirectory& site) {
  site = SiteDirectory{};
  site.Name = std::string(dosName);
  if (!ResolveSitePath(fs, dosName, site.TargetPath, site.Problem)) return false;
  struct stat info {};
  site.TargetExists = stat(site.TargetPath.c_str(), &info) == 0;
  if (site.TargetExists && !CheckOwnDirectory(site)) return false;
  int errorNumber = 0;
  if (!CreateTemporaryDirectory(site.TargetPath, site.Temporary, errorNumber))
    return FailErrno(site, "cannot create its new copy", errorNumber);
  if (fchmod(site.Temporary.Lock.Get(), DirectoryMode(site)) != 0) {
    errorNumber = errno;
    AbandonSiteDirectory(site);
    return FailErrno(site, "cannot create its new copy", errorNumber);
  }
  if (!WriteMark(site)) {
    std::string problem = site.Problem;
    AbandonSiteDirectory(site);
    site.Problem = problem;
    return false;
  }
  return true;
}

CommitOutput CommitEntryOf(const SiteDirectory& site) {
  return CommitOutput{site.Temporary.Path, site.TargetPath, true, site.Name, IsSiteEntry};
}

bool CommitSiteDirectory(SiteDirectory& site) {
  if (site.Temporary.Path.empty()) return false;
  CommitFailure error;
  if (!CommitOutputs({CommitEntryOf(site)}, error)) {
    if (error.OldKept) RemoveTemporary(site.Temporary);
    ReleaseTemporary(site.Temporary);
    if (!error.Problem.empty()) return Fail(site, error.Problem);
    return FailErrno(site, "cannot replace it", error.Cause.Errno);
  }
  ReleaseTemporary(site.Temporary);
  return true;
}

void AbandonSiteDirectory(SiteDirectory& site) { RemoveTemporary(site.Temporary); }

std::string DescribeSiteFailure(const SiteDirectory& site) {
  return "HTML_DIR " + site.Name + ": " + site.Problem;
}
