#include "platform/dir_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/environment.h"

std::string FoldName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = FoldChar(c);
  return folded;
}

namespace {

// A host name and a folded one are the same name but for ASCII case.
bool SameFolded(std::string_view name, std::string_view folded) {
  if (name.size() != folded.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (FoldChar(name[i]) != folded[i]) return false;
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

void CloseDirectory(CachedDirectory& directory) {
  if (directory.fd >= 0) close(directory.fd);
  directory.fd = -1;
}

std::unique_ptr<CachedDirectory> ReadDirectory(const std::string& hostPath, int& code) {
  int fd = open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    code = (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == ELOOP) ? 3 : 5;
    return nullptr;
  }
  int listFd = dup(fd);
  DIR* stream = listFd >= 0 ? fdopendir(listFd) : nullptr;
  if (!stream) {
    if (listFd >= 0) close(listFd);
    close(fd);
    code = 5;
    return nullptr;
  }
  auto directory = std::make_unique<CachedDirectory>();
  directory->hostPath = hostPath;
  directory->fd = fd;
  while (dirent* entry = readdir(stream)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    DirEntry item;
    item.name = entry->d_name;
    directory->entries.push_back(std::move(item));
  }
  closedir(stream);

  // Index the folded names, at most half the slots filled. Names that fold
  // alike share a slot and are chained by their host spelling, so that no
  // answer depends on the order the host lists them in.
  std::vector<DirEntry>& entries = directory->entries;
  size_t tableSize = 16;
  while (tableSize < 2 * entries.size()) tableSize *= 2;
  directory->slots.assign(tableSize, kNoEntry);
  for (uint32_t i = 0; i < entries.size(); ++i) {
    uint32_t* link = &directory->slots[FindSlot(*directory, FoldName(entries[i].name))];
    if (*link == kNoEntry) {
      *link = i;
      continue;
    }
    while (*link != kNoEntry && entries[*link].name < entries[i].name) link = &entries[*link].nextSameFold;
    entries[i].nextSameFold = *link;
    *link = i;
  }
  code = 0;
  return directory;
}

}  // namespace

CachedDirectory::~CachedDirectory() { CloseDirectory(*this); }

DirectoryCache MakeDirectoryCache() {
  DirectoryCache cache;
  cache.enabled = GetEnvironment("TFILE_DIRECTORY_CACHE") != "off";
  return cache;
}

CachedDirectory* GetDirectory(DirectoryCache& cache, const std::string& hostPath, int& code) {
  if (!cache.enabled) ReleaseAllDirectories(cache);
  auto found = cache.directories.find(hostPath);
  if (found != cache.directories.end()) {
    code = 0;
    return found->second.get();
  }
  std::unique_ptr<CachedDirectory> directory = ReadDirectory(hostPath, code);
  if (!directory) return nullptr;
  ++cache.directoryReads;
  CachedDirectory* result = directory.get();
  cache.directories.emplace(hostPath, std::move(directory));
  return result;
}

const DirEntry* LookupEntry(const CachedDirectory& directory, std::string_view name) {
  uint32_t first = directory.slots[FindSlot(directory, FoldName(name))];
  if (first == kNoEntry) return nullptr;
  for (uint32_t i = first; i != kNoEntry; i = directory.entries[i].nextSameFold)
    if (directory.entries[i].name == name) return &directory.entries[i];
  return &directory.entries[first];
}

void ReleaseAreaDirectories(DirectoryCache& cache) {
  cache.lastParent = nullptr;
  for (auto it = cache.directories.begin(); it != cache.directories.end();) {
    if (it->second->keep) {
      ++it;
      continue;
    }
    CloseDirectory(*it->second);
    it = cache.directories.erase(it);
  }
}

void ReleaseAllDirectories(DirectoryCache& cache) {
  cache.lastParent = nullptr;
  for (auto& [path, directory] : cache.directories) CloseDirectory(*directory);
  cache.directories.clear();
}
