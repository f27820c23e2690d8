#include "web/site_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/dos_path.h"

namespace {

constexpr const char* kMarkText =
    "This directory is the web site of the file catalogue, written by Tivok File.\n"
    "Every run replaces all of it; files put here by hand stop the next run.\n";

bool Fail(SiteDirectory& site, const std::string& problem) {
  site.problem = problem;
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
  std::unique_ptr<DIR, DirCloser> dir(opendir(site.targetPath.c_str()));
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
    std::unique_ptr<DIR, DirCloser> again(opendir(site.targetPath.c_str()));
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
  if (site.targetExists && stat(site.targetPath.c_str(), &info) == 0) return info.st_mode & 07777;
  mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0777 & ~mask);
}

bool WriteMark(SiteDirectory& site) {
  std::string path = JoinHostPath(site.tempPath, kSiteMarkName);
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return FailErrno(site, "cannot write", errno);
  size_t length = std::strlen(kMarkText);
  bool ok = write(fd, kMarkText, length) == static_cast<ssize_t>(length);
  int errorNumber = ok ? 0 : (errno ? errno : EIO);
  if (close(fd) != 0 && ok) {
    ok = false;
    errorNumber = errno;
  }
  return ok || FailErrno(site, "cannot write", errorNumber);
}

}  // namespace

bool IsSiteFileName(std::string_view name) {
  if (name == kSiteMarkName || name == "index.html" || name == "new.html" ||
      name == "tfile.css" || name == "tfile.js")
    return true;
  constexpr std::string_view kPrefix = "area-", kSuffix = ".html";
  if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) ||
      !name.ends_with(kSuffix))
    return false;
  std::string_view number = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  for (char c : number)
    if (c < '0' || c > '9') return false;
  return true;
}

bool PrepareSiteDirectory(FileSystem& fs, std::string_view dosName, SiteDirectory& site) {
  site = SiteDirectory{};
  site.name = std::string(dosName);
  CachedDirectory* parent = nullptr;
  std::string last;
  int code = ResolveParent(fs, dosName, parent, last);
  if (code != kDosOk)
    return FailErrno(site, "cannot find its parent directory",
                     code == kDosPathNotFound ? ENOENT : EACCES);
  if (last.empty()) return Fail(site, "a drive's root cannot be the site");
  const DirEntry* existing = LookupEntry(*parent, last);
  std::string path = JoinHostPath(parent->hostPath, existing ? existing->name : last);
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0) {
    if (S_ISLNK(info.st_mode)) {
      // The link stays; the directory it names is the site.
      std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
      if (!real) return FailErrno(site, "cannot follow its link", errno);
      path = real.get();
      if (stat(path.c_str(), &info) != 0) return FailErrno(site, "cannot follow its link", errno);
    }
    if (!S_ISDIR(info.st_mode)) return FailErrno(site, "cannot use it", ENOTDIR);
    site.targetExists = true;
  } else if (errno != ENOENT) {
    return FailErrno(site, "cannot use it", errno);
  }
  site.targetPath = path;
  if (site.targetExists && !CheckOwnDirectory(site)) return false;

  std::filesystem::path target(site.targetPath);
  std::string pattern = JoinHostPath(target.parent_path().string(),
                                     "." + target.filename().string() + ".XXXXXX");
  if (!mkdtemp(pattern.data())) return FailErrno(site, "cannot create its new copy", errno);
  site.tempPath = pattern;
  if (chmod(site.tempPath.c_str(), DirectoryMode(site)) != 0) {
    int errorNumber = errno;
    AbandonSiteDirectory(site);
    return FailErrno(site, "cannot create its new copy", errorNumber);
  }
  if (!WriteMark(site)) {
    std::string problem = site.problem;
    AbandonSiteDirectory(site);
    site.problem = problem;
    return false;
  }
  return true;
}

bool CommitSiteDirectory(SiteDirectory& site) {
  if (site.tempPath.empty()) return false;
  if (site.targetExists) {
    if (renameat2(AT_FDCWD, site.tempPath.c_str(), AT_FDCWD, site.targetPath.c_str(),
                  RENAME_EXCHANGE) != 0) {
      int errorNumber = errno;
      AbandonSiteDirectory(site);
      return FailErrno(site, "cannot replace it", errorNumber);
    }
  } else if (rename(site.tempPath.c_str(), site.targetPath.c_str()) != 0) {
    int errorNumber = errno;
    AbandonSiteDirectory(site);
    return FailErrno(site, "cannot create it", errorNumber);
  }
  // The old site now stands under the temporary name.
  AbandonSiteDirectory(site);
  return true;
}

void AbandonSiteDirectory(SiteDirectory& site) {
  if (site.tempPath.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(site.tempPath, ignored);
  site.tempPath.clear();
}

std::string DescribeSiteFailure(const SiteDirectory& site) {
  return "HTML_DIR " + site.name + ": " + site.problem;
}
