#include "web/site_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/dos_path.h"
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

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// Empty, or marked and holding only the program's files. False with the
// problem set when anything else is in it.
bool CheckOwnDirectory(SiteDirectory& site) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(site.TargetPath.c_str()));
  if (!dir) return FailErrno(site, "cannot read it", errno);
  bool marked = false;
  std::string stranger;
  errno = 0;
  while (dirent* entry = readdir(dir.get())) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (name == kSiteMarkName) marked = true;
    if (!IsSiteFileName(name) && stranger.empty()) stranger = std::string(name);
  }
  if (errno != 0) return FailErrno(site, "cannot read it", errno);
  if (!stranger.empty())
    return Fail(site, "it holds " + stranger + ", which Tivok File did not write");
  // Only our names, yet no mark: not ours either, unless it is empty.
  if (!marked) {
    std::unique_ptr<DIR, DirCloser> again(opendir(site.TargetPath.c_str()));
    if (!again) return FailErrno(site, "cannot read it", errno);
    while (dirent* entry = readdir(again.get())) {
      std::string_view name = entry->d_name;
      if (name != "." && name != "..")
        return Fail(site, "it holds " + std::string(name) + " but no " + kSiteMarkName +
                              ": it is not a directory Tivok File wrote");
    }
  }
  return true;
}

mode_t DirectoryMode(const SiteDirectory& site) {
  struct stat info {};
  if (site.TargetExists && stat(site.TargetPath.c_str(), &info) == 0) return info.st_mode & 07777;
  return NewDirectoryMode();
}

bool WriteMark(SiteDirectory& site) {
  std::string path = JoinHostPath(site.Temporary.Path, kSiteMarkName);
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return FailErrno(site, "cannot write", errno);
  size_t length = std::strlen(kMarkText);
  int errorNumber = WriteAll(fd, kMarkText, length);
  bool ok = errorNumber == 0;
  if (close(fd) != 0 && ok) {
    ok = false;
    errorNumber = errno;
  }
  return ok || FailErrno(site, "cannot write", errorNumber);
}

}  // namespace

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
  if (chmod(site.Temporary.Path.c_str(), DirectoryMode(site)) != 0) {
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
  return CommitOutput{site.Temporary.Path, site.TargetPath, true};
}

bool CommitSiteDirectory(SiteDirectory& site) {
  if (site.Temporary.Path.empty()) return false;
  CommitError error;
  if (!CommitOutputs({CommitEntryOf(site)}, error)) {
    if (error.OldKept) RemoveTemporary(site.Temporary);
    ReleaseTemporary(site.Temporary);
    return FailErrno(site, "cannot replace it", error.ErrorNumber);
  }
  ReleaseTemporary(site.Temporary);
  return true;
}

void AbandonSiteDirectory(SiteDirectory& site) { RemoveTemporary(site.Temporary); }

std::string DescribeSiteFailure(const SiteDirectory& site) {
  return "HTML_DIR " + site.Name + ": " + site.Problem;
}
