#pragma once
// Host directories read once and kept in memory under their case-folded
// names, so that looking up a DOS name is a hash look-up rather than a walk
// of the directory for every file entry.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

constexpr uint32_t kNoEntry = UINT32_MAX;

struct DirEntry {
  std::string name;  // as the host spells it
  uint32_t nextSameFold = kNoEntry;  // names that differ only in case, by name
};

inline char FoldChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
// A name in ASCII upper case, as the entries are indexed.
std::string FoldName(std::string_view name);

struct CachedDirectory {
  std::string hostPath;
  int fd = -1;  // kept open so that entries are examined relative to it
  std::vector<DirEntry> entries;  // in the directory's order, without . and ..
  // Hash table of the folded names, open addressing, a power of two in
  // size: each slot holds the index of the first entry of a name, or
  // kNoEntry. Flat, so that a look-up costs few cache misses.
  std::vector<uint32_t> slots;
  bool keep = false;  // a directory on the way to others: kept for the run

  CachedDirectory() = default;
  CachedDirectory(const CachedDirectory&) = delete;
  CachedDirectory& operator=(const CachedDirectory&) = delete;
  ~CachedDirectory();
};

struct DirectoryCache {
  std::unordered_map<std::string, std::unique_ptr<CachedDirectory>> directories;
  bool enabled = true;          // off: every request reads the directory anew
  uint64_t directoryReads = 0;  // how often a directory was read
  // The directory that the DOS text before a name's last component led to
  // last time: an area's entries all share it, so its walk is done once.
  std::string lastParentName;
  CachedDirectory* lastParent = nullptr;
};

DirectoryCache MakeDirectoryCache();  // honours TFILE_DIRECTORY_CACHE=off

// The entries of a host directory; nullptr with the DOS code 3 (missing,
// not a directory) or 5 (not readable). The pointer stays good until the
// next call when the cache is off, else until it is released.
CachedDirectory* GetDirectory(DirectoryCache& cache, const std::string& hostPath, int& code);

// The entry of that name: the exact spelling if present, else the first of
// those that differ only in case, in the order of their names.
const DirEntry* LookupEntry(const CachedDirectory& directory, std::string_view name);

// Drops the directories that are not on the way to others (download
// directories), so that an area's entries do not outlive the area.
void ReleaseAreaDirectories(DirectoryCache& cache);
void ReleaseAllDirectories(DirectoryCache& cache);
