#include "platform/dir_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/environment.h"

namespace {

// A host name and a folded one are the same name but for ASCII case.
bool SameFolded(std::string_view name, std::string_view folded) {
  if (name.size() != folded.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (AsciiUpper(name[i]) != folded[i]) return false;
  return true;
}

// The slot that holds a folded name, or the empty one where it belongs.
// The table is never full, so the probe ends.
size_t FindSlot(const CachedDirectory& directory, std::string_view folded) {
  size_t mask = directory.slots.size() - 1;
  size_t slot = std::hash<std::string_view>{}(folded) & mask;
  while (directory.slots[slot] != kNoEntry &&
         !SameFolded(directory.entries[directory.slots[slot]].name, folded))
    slot = (slot + 1) & mask;
  return slot;
}

void CloseFd(DirectoryCache& cache, CachedDirectory& directory) {
  if (directory.fd < 0) return;
  close(directory.fd);
  directory.fd = -1;
  auto& open = cache.openDirectories;
  open.erase(std::remove(open.begin(), open.end(), &directory), open.end());
}

// Before a directory is opened: the oldest descriptor is closed when the
// set is full, so that the cache never holds more than its limit.
void MakeRoom(DirectoryCache& cache) {
  if (cache.openDirectories.size() >= kOpenDirectoryLimit)
    CloseFd(cache, *cache.openDirectories.front());
}

void KeepFd(DirectoryCache& cache, CachedDirectory& directory, int fd) {
  directory.fd = fd;
  cache.openDirectories.push_back(&directory);
}

size_t CountBytes(const CachedDirectory& directory) {
  size_t bytes = sizeof(CachedDirectory) + 2 * directory.hostPath.capacity() + 64;
  bytes += directory.entries.capacity() * sizeof(DirEntry);
  for (const DirEntry& entry : directory.entries)
    if (entry.name.size() >= sizeof(std::string)) bytes += entry.name.capacity() + 1;
  bytes += directory.slots.capacity() * sizeof(uint32_t);
  bytes += directory.foldedNames.capacity() + directory.foldedStarts.capacity() * sizeof(uint32_t);
  bytes += directory.facts.capacity() * sizeof(EntryFacts);
  return bytes;
}

void Forget(DirectoryCache& cache, std::list<CachedDirectory>::iterator it) {
  CloseFd(cache, *it);
  cache.bytes -= it->bytes;
  cache.byPath.erase(it->hostPath);
  cache.directories.erase(it);
}

// Releases the least recently used directories while over the budget; the
// ones the current area has used are the most recent, and stay.
void Trim(DirectoryCache& cache) {
  while (cache.bytes > cache.budget && !cache.directories.empty()) {
    auto oldest = std::prev(cache.directories.end());
    if (oldest->generation == cache.generation) break;
    Forget(cache, oldest);
  }
}

int OpenDirectory(const std::string& hostPath) {
  int fd;
  do fd = open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// 0, or the code for a directory that cannot be opened: missing (3), refused
// (5) or a failure (kDosReadFault).
int OpenFailureCode(int error) {
  if (error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP)
    return kDosPathNotFound;
  if (error == EACCES || error == EPERM) return kDosAccessDenied;
  return kDosReadFault;
}

// Reads the names of an open directory; 0 or the errno of the failure.
int ReadNames(int fd, std::vector<DirEntry>& entries) {
  alignas(dirent64) char buffer[32 * 1024];
  for (;;) {
    ssize_t got = getdents64(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    for (ssize_t at = 0; at < got;) {
      const dirent64* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
        continue;
      DirEntry item;
      item.name = entry->d_name;
      entries.push_back(std::move(item));
    }
  }
}

// Index the folded names, at most half the slots filled. Names that fold
// alike share a slot and are chained by their host spelling, so that no
// answer depends on the order the host lists them in.
void IndexNames(CachedDirectory& directory) {
  std::vector<DirEntry>& entries = directory.entries;
  size_t tableSize = 16;
  while (tableSize < 2 * entries.size()) tableSize *= 2;
  directory.slots.assign(tableSize, kNoEntry);
  for (uint32_t i = 0; i < entries.size(); ++i) {
    uint32_t* link = &directory.slots[FindSlot(directory, AsciiUpper(entries[i].name))];
    if (*link == kNoEntry) {
      *link = i;
      continue;
    }
    while (*link != kNoEntry && entries[*link].name < entries[i].name)
      link = &entries[*link].nextSameFold;
    entries[i].nextSameFold = *link;
    *link = i;
  }
}

void NoteProblem(DirectoryCache& cache, const std::string& hostPath, int error) {
  cache.lastProblem = ReadFailure{"", hostPath, error};
}

// Reads a directory into a new cache entry at the front; its code.
int ReadDirectory(DirectoryCache& cache, const std::string& hostPath) {
  MakeRoom(cache);
  int fd = OpenDirectory(hostPath);
  int error = fd < 0 ? errno : 0;
  int code = fd < 0 ? OpenFailureCode(error) : kDosOk;
  if (code == kDosPathNotFound || code == kDosReadFault) {
    NoteProblem(cache, hostPath, error);
    return code;
  }
  std::vector<DirEntry> entries;
  if (fd >= 0) {
    int readError = ReadNames(fd, entries);
    if (readError != 0) {
      close(fd);
      NoteProblem(cache, hostPath, readError);
      return kDosReadFault;
    }
  }
  cache.directories.emplace_front();
  CachedDirectory& directory = cache.directories.front();
  directory.hostPath = hostPath;
  directory.generation = cache.generation;
  cache.byPath.emplace(hostPath, cache.directories.begin());
  if (code == kDosAccessDenied) {
    // Remembered, so that its entries are not asked of the host again.
    directory.refusedError = error;
    cache.refused.insert(hostPath);
  } else {
    directory.entries = std::move(entries);
    IndexNames(directory);
    KeepFd(cache, directory, fd);
    ++cache.directoryReads;
  }
  directory.bytes = CountBytes(directory);
  cache.bytes += directory.bytes;
  return kDosOk;
}

size_t BudgetFromEnvironment() {
  std::string text = GetEnvironment("TFILE_DIRECTORY_CACHE_BUDGET");
  size_t budget = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), budget);
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    return kDefaultCacheBudget;
  return budget;
}

}  // namespace

CachedDirectory::~CachedDirectory() {
  if (fd >= 0) close(fd);
}

DirectoryCache MakeDirectoryCache() {
  DirectoryCache cache;
  cache.enabled = GetEnvironment("TFILE_DIRECTORY_CACHE") != "off";
  cache.budget = BudgetFromEnvironment();
  return cache;
}

CachedDirectory* GetDirectory(DirectoryCache& cache, const std::string& hostPath, int& code) {
  if (!cache.enabled) ReleaseAllDirectories(cache);
  auto found = cache.byPath.find(hostPath);
  if (found == cache.byPath.end()) {
    code = ReadDirectory(cache, hostPath);
    if (code != kDosOk) return nullptr;
    found = cache.byPath.find(hostPath);
    Trim(cache);
  } else {
    cache.directories.splice(cache.directories.begin(), cache.directories, found->second);
    found->second->generation = cache.generation;
  }
  CachedDirectory& directory = *found->second;
  if (directory.refusedError != 0) {
    NoteProblem(cache, hostPath, directory.refusedError);
    code = kDosAccessDenied;
    return nullptr;
  }
  code = kDosOk;
  return &directory;
}

int DirectoryFd(DirectoryCache& cache, CachedDirectory& directory) {
  if (directory.fd >= 0) {
    auto& open = cache.openDirectories;
    auto it = std::find(open.begin(), open.end(), &directory);
    std::rotate(it, it + 1, open.end());
    return directory.fd;
  }
  MakeRoom(cache);
  int fd = OpenDirectory(directory.hostPath);
  if (fd < 0) return -1;
  KeepFd(cache, directory, fd);
  return fd;
}

const DirEntry* LookupEntry(const CachedDirectory& directory, std::string_view name) {
  uint32_t first = directory.slots[FindSlot(directory, AsciiUpper(name))];
  if (first == kNoEntry) return nullptr;
  for (uint32_t i = first; i != kNoEntry; i = directory.entries[i].nextSameFold)
    if (directory.entries[i].name == name) return &directory.entries[i];
  return &directory.entries[first];
}

void FoldNames(DirectoryCache& cache, CachedDirectory& directory) {
  if (!directory.foldedStarts.empty()) return;
  size_t total = 0;
  for (const DirEntry& entry : directory.entries) total += entry.name.size();
  directory.foldedNames.reserve(total);
  directory.foldedStarts.reserve(directory.entries.size() + 1);
  for (const DirEntry& entry : directory.entries) {
    directory.foldedStarts.push_back(static_cast<uint32_t>(directory.foldedNames.size()));
    for (char c : entry.name) directory.foldedNames.push_back(AsciiUpper(c));
  }
  directory.foldedStarts.push_back(static_cast<uint32_t>(directory.foldedNames.size()));
  cache.bytes -= directory.bytes;
  directory.bytes = CountBytes(directory);
  cache.bytes += directory.bytes;
}

bool ReadDirectoryApart(const std::string& hostPath, CachedDirectory& directory) {
  int fd = OpenDirectory(hostPath);
  if (fd < 0) return false;
  directory.fd = fd;  // the reader's own, closed before the cache adopts it
  if (ReadNames(fd, directory.entries) != 0) return false;
  directory.hostPath = hostPath;
  IndexNames(directory);
  directory.facts.resize(directory.entries.size());
  return true;
}

bool StatEntries(CachedDirectory& directory, size_t begin, size_t end, int fd) {
  // Helpers on other threads open their own descriptor.
  int own = fd < 0 ? OpenDirectory(directory.hostPath) : -1;
  if (fd < 0) fd = own;
  if (fd < 0) return false;
  bool ok = true;
  for (size_t i = begin; i < end && ok; ++i) {
    struct stat info {};
    EntryFacts& facts = directory.facts[i];
    if (fstatat(fd, directory.entries[i].name.c_str(), &info, 0) != 0) {
      // Anything but absence is for the cache to meet and report.
      facts.absent = true;
      ok = errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
      continue;
    }
    facts.isDirectory = S_ISDIR(info.st_mode);
    facts.size = facts.isDirectory ? 0 : static_cast<uint64_t>(info.st_size);
    facts.stamp = DosStampFromTime(info.st_mtim.tv_sec);
  }
  if (own >= 0) close(own);
  return ok;
}

void AdoptDirectory(DirectoryCache& cache, std::list<CachedDirectory>& node) {
  if (node.size() != 1 || node.front().fd >= 0) return;
  auto cached = cache.byPath.find(node.front().hostPath);
  if (cached != cache.byPath.end()) {
    // One read without the facts gives way; one with them stays.
    if (!cached->second->facts.empty() || cached->second->refusedError != 0) return;
    if (cache.lastParent == &*cached->second) cache.lastParent = nullptr;
    Forget(cache, cached->second);
  }
  cache.directories.splice(cache.directories.begin(), node);
  CachedDirectory& directory = cache.directories.front();
  directory.generation = cache.generation;
  cache.byPath.emplace(directory.hostPath, cache.directories.begin());
  ++cache.directoryReads;
  directory.bytes = CountBytes(directory);
  cache.bytes += directory.bytes;
  Trim(cache);
}

const CachedDirectory* PeekDirectory(const DirectoryCache& cache, const std::string& hostPath) {
  auto found = cache.byPath.find(hostPath);
  if (found == cache.byPath.end() || found->second->refusedError != 0) return nullptr;
  return &*found->second;
}

void ReleaseAreaDirectories(DirectoryCache& cache) {
  cache.lastParent = nullptr;
  ++cache.generation;
  Trim(cache);
}

void ReleaseAllDirectories(DirectoryCache& cache) {
  cache.lastParent = nullptr;
  while (!cache.directories.empty()) Forget(cache, cache.directories.begin());
}
