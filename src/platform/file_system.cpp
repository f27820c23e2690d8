#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/dos_path.h"
#include "platform/wildcard.h"

namespace {

// Into a directory component: "." stays where it is, ".." goes up.
int Descend(FileSystem& fs, CachedDirectory*& directory, const std::string& component) {
  if (component == ".") return kDosOk;
  std::string next;
  if (component == "..") {
    next = JoinHostPath(directory->hostPath, component);
  } else {
    const DirEntry* entry = LookupEntry(*directory, component);
    if (!entry) return kDosPathNotFound;
    next = JoinHostPath(directory->hostPath, entry->name);
  }
  directory->keep = true;
  int code = 0;
  CachedDirectory* child = GetDirectory(fs.cache, next, code);
  if (!child) return code;
  directory = child;
  return kDosOk;
}

bool Describe(const CachedDirectory& directory, const DirEntry& entry, uint8_t attributes,
              FoundEntry& found) {
  struct stat info {};
  if (fstatat(directory.fd, entry.name.c_str(), &info, 0) != 0) return false;
  bool isDirectory = S_ISDIR(info.st_mode);
  if (isDirectory && !(attributes & kAttributeDirectory)) return false;
  found.name = entry.name;
  found.isDirectory = isDirectory;
  found.size = isDirectory ? 0 : static_cast<uint64_t>(info.st_size);
  found.stamp = DosStampFromTime(info.st_mtim.tv_sec);
  return true;
}

// Candidates in the order of their upper-cased names; an exact spelling first.
bool Precedes(const DirEntry& a, const DirEntry& b, std::string_view pattern) {
  bool aExact = a.name == pattern, bExact = b.name == pattern;
  if (aExact != bExact) return aExact;
  std::string aFolded = FoldName(a.name), bFolded = FoldName(b.name);
  if (aFolded != bFolded) return aFolded < bFolded;
  return a.name < b.name;
}

int SearchWildcard(const CachedDirectory& directory, std::string_view pattern,
                   uint8_t attributes, FoundEntry& found) {
  const DirEntry* best = nullptr;
  FoundEntry bestFound;
  for (const DirEntry& entry : directory.entries) {
    // A host name that begins with "." is hidden there and no DOS name at
    // all (the listings' own temporary files are such names).
    if (entry.name[0] == '.' || !MatchDosWildcard(pattern, entry.name)) continue;
    if (best && !Precedes(entry, *best, pattern)) continue;
    FoundEntry candidate;
    if (!Describe(directory, entry, attributes, candidate)) continue;
    best = &entry;
    bestFound = candidate;
  }
  if (!best) return kDosNoMoreFiles;
  found = bestFound;
  return kDosOk;
}

// Length of the text up to and including the last separator when a name
// follows it, else 0. That text alone decides the parent directory.
size_t ParentNameLength(std::string_view dosName) {
  size_t separator = dosName.find_last_of("\\/");
  if (separator == std::string_view::npos || separator + 1 == dosName.size()) return 0;
  return separator + 1;
}

}  // namespace

int ResolveParent(FileSystem& fs, std::string_view dosName, CachedDirectory*& parent,
                  std::string& last) {
  DirectoryCache& cache = fs.cache;
  size_t parentLength = ParentNameLength(dosName);
  std::string_view parentName = dosName.substr(0, parentLength);
  if (cache.enabled && cache.lastParent && parentLength > 0 && parentName == cache.lastParentName) {
    parent = cache.lastParent;
    last.assign(dosName.substr(parentLength));
    return kDosOk;
  }
  HostName host = SplitDosName(dosName);
  if (!host.driveMapped) return kDosPathNotFound;
  int code = 0;
  parent = GetDirectory(fs.cache, host.start, code);
  if (!parent) return code;
  last.clear();
  if (host.components.empty()) return kDosOk;
  for (size_t i = 0; i + 1 < host.components.size(); ++i) {
    code = Descend(fs, parent, host.components[i]);
    if (code != kDosOk) return code;
  }
  last = host.components.back();
  if (cache.enabled && parentLength > 0) {
    cache.lastParentName.assign(parentName);
    cache.lastParent = parent;
  }
  return kDosOk;
}

int FindFirst(FileSystem& fs, std::string_view dosName, uint8_t attributes, FoundEntry& found) {
  if (dosName.empty()) return kDosPathNotFound;
  CachedDirectory* parent = nullptr;
  std::string last;
  int code = ResolveParent(fs, dosName, parent, last);
  if (code != kDosOk) return code;
  if (last.empty()) {  // a bare root: the directory itself
    found = FoundEntry{};
    found.isDirectory = true;
    return kDosOk;
  }
  if (HasWildcard(last)) return SearchWildcard(*parent, last, attributes, found);
  if (last == "." || last == "..") {  // not listed among the entries, but there
    DirEntry self;
    self.name = last;
    return Describe(*parent, self, attributes, found) ? kDosOk : kDosNoMoreFiles;
  }
  const DirEntry* entry = LookupEntry(*parent, last);
  if (!entry) return kDosNoMoreFiles;
  // A broken link or an entry that vanished counts as no entry at all.
  if (!Describe(*parent, *entry, attributes, found)) return kDosNoMoreFiles;
  return kDosOk;
}

int OpenForReading(FileSystem& fs, std::string_view dosName, int& fd) {
  fd = -1;
  if (dosName.empty()) return kDosOk;
  CachedDirectory* parent = nullptr;
  std::string last;
  int code = ResolveParent(fs, dosName, parent, last);
  if (code != kDosOk) return code;
  if (last.empty()) return kDosAccessDenied;
  const DirEntry* entry = LookupEntry(*parent, last);
  if (!entry) return kDosFileNotFound;
  // Non-blocking, so that opening a FIFO cannot wait for a writer.
  int opened = openat(parent->fd, entry->name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (opened < 0) return errno == ENOENT ? kDosFileNotFound : kDosAccessDenied;
  struct stat info {};
  if (fstat(opened, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(opened);
    return kDosAccessDenied;
  }
  // O_NONBLOCK stays: a "regular" file of the kernel's that would block a
  // read then ends instead of hanging the run.
  fd = opened;
  return kDosOk;
}

std::string HostPathOf(FileSystem& fs, std::string_view dosName) {
  if (dosName.empty()) return {};
  CachedDirectory* parent = nullptr;
  std::string last;
  if (ResolveParent(fs, dosName, parent, last) != kDosOk) return {};
  if (last.empty()) return parent->hostPath;
  const DirEntry* entry = LookupEntry(*parent, last);
  return JoinHostPath(parent->hostPath, entry ? entry->name : last);
}
