#pragma once
// Host directories read once and kept in memory under their case-folded
// names, so that looking up a DOS name is a hash look-up rather than a walk
// of the directory for every file entry.
//
// What areas share (the directory of the listing files, a download
// directory of several areas, the directories on the way) stays cached from
// one area to the next. The cache is bounded by a budget of bytes: once it
// is over, the directories used least recently are released, never one the
// current area has used. Only a few directories hold a descriptor at a
// time, whatever the depth or size of the board.

#include <cstddef>
#include <cstdint>
#include <list>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos_codes.h"
#include "platform/fd.h"
#include "platform/read_failure.h"

constexpr uint32_t kNoEntry = UINT32_MAX;

// Enough for a board's large directories side by side (an entry takes about
// 60 bytes), small beside what the run may use in all.
constexpr size_t kDefaultCacheBudget = size_t{8} << 20;
// Directories holding a descriptor at once.
constexpr size_t kOpenDirectoryLimit = 4;

struct DirEntry {
  std::string Name;  // as the host spells it
  uint32_t NextSameFold = kNoEntry;  // names that differ only in case, by name
};

// What a stat of an entry gave when its directory was read ahead.
struct EntryFacts {
  uint64_t Size = 0;
  uint32_t Stamp = 0;  // DosStamp of the modification time
  bool IsDirectory = false;
  bool Absent = false;  // gone since it was listed, a broken link or a loop of links
};

struct CachedDirectory {
  std::string HostPath;
  std::vector<DirEntry> Entries;  // in the directory's order, without . and ..
  // By entry, when the directory was read ahead with its entries stat'ed;
  // else empty, and each look-up asks the host.
  std::vector<EntryFacts> Facts;
  // The directory's own facts, when it was read ahead: a check of its
  // presence in its parent is answered from them.
  EntryFacts Self;
  bool SelfKnown = false;
  // Hash table of the folded names, open addressing, a power of two in
  // size: each slot holds the index of the first entry of a name, or
  // kNoEntry. Flat, so that a look-up costs few cache misses.
  std::vector<uint32_t> Slots;
  // The names folded end to end (name i at FoldedStarts[i] up to
  // FoldedStarts[i + 1]), made at the directory's first wildcard search.
  std::string FoldedNames;
  std::vector<uint32_t> FoldedStarts;
  // The latest wildcard pattern searched and its first candidate (or
  // kNoEntry), in the order of the search.
  std::string LastPattern;
  uint32_t LastPatternBest = kNoEntry;
  bool LastPatternSet = false;
  int RefusedError = 0;  // EACCES or EPERM: the host refused to list it
  size_t Bytes = 0;      // what it counts against the budget
  uint64_t Generation = 0;  // the area that used it last
  Fd Descriptor;  // while among the few recently used; see DirectoryFd

  CachedDirectory() = default;
  CachedDirectory(const CachedDirectory&) = delete;
  CachedDirectory& operator=(const CachedDirectory&) = delete;
};

struct DirectoryCache {
  std::list<CachedDirectory> Directories;  // the most recently used first
  std::unordered_map<std::string, std::list<CachedDirectory>::iterator> ByPath;
  std::vector<CachedDirectory*> OpenDirectories;  // holding a descriptor, oldest first
  size_t Bytes = 0;
  size_t Budget = kDefaultCacheBudget;
  uint64_t Generation = 0;      // counts the areas done
  bool Enabled = true;          // off: every request reads the directory anew
  uint64_t DirectoryReads = 0;  // how often a directory was read
  // Directories the host refused to list, for the run to tell the sysop.
  std::set<std::string> Refused;
  // What the last directory that could not be read met (refused or failed).
  ReadFailure LastProblem;
  // The directory that the DOS text before a name's last component led to
  // last time: an area's entries all share it, so its walk is done once.
  std::string LastParentName;
  CachedDirectory* LastParent = nullptr;
};

// Honours TFILE_DIRECTORY_CACHE=off (a debugging switch) and
// TFILE_DIRECTORY_CACHE_BUDGET (bytes; for tests of a tiny cache).
DirectoryCache MakeDirectoryCache();

// The entries of a host directory, or nullptr with the DOS code 3 (missing,
// not a directory), 5 (the host refused to list it) or kDosReadFault; in
// each case lastProblem says what happened. The pointer stays good until
// the next call when the cache is off, else until the area is done.
CachedDirectory* GetDirectory(DirectoryCache& cache, const std::string& hostPath, int& code);

// A descriptor of the directory, opened again if it was closed to keep the
// number open small; null with errno set when that fails. It stays open
// until the cache next opens a directory.
const Fd* DirectoryFd(DirectoryCache& cache, CachedDirectory& directory);

// The entry of that name: the exact spelling if present, else the first of
// those that differ only in case, in the order of their names.
const DirEntry* LookupEntry(const CachedDirectory& directory, std::string_view name);

// Makes the folded names of a wildcard search (once per directory).
void FoldNames(DirectoryCache& cache, CachedDirectory& directory);
inline std::string_view FoldedName(const CachedDirectory& directory, uint32_t index) {
  return std::string_view(directory.FoldedNames)
      .substr(directory.FoldedStarts[index],
              directory.FoldedStarts[index + 1] - directory.FoldedStarts[index]);
}

// The facts of an entry of the directory, when it was read ahead.
inline const EntryFacts* FactsOf(const CachedDirectory& directory, const DirEntry& entry) {
  if (directory.Facts.empty()) return nullptr;
  return &directory.Facts[static_cast<size_t>(&entry - directory.Entries.data())];
}

// For the read-ahead, which works on directories of its own, away from the
// cache (on other threads): the directory read and indexed, its descriptor
// in `fd` for the stats; false on any failure, refusal included, for the
// cache to meet again and report in its order.
bool ReadDirectoryApart(const std::string& hostPath, CachedDirectory& directory, Fd& fd);
// The facts of `name` in the directory (links followed; "": the directory
// itself): 0, or the errno. As current as a stat: never the attributes a
// share's client merely has cached (AT_STATX_DONT_SYNC), which on NFS or SMB
// can be those of yesterday's run.
int StatEntry(int directory, const char* name, EntryFacts& facts);
// Stats entries [begin, end) into directory.Facts, which holds one per
// entry, through the directory's descriptor; false when one met anything
// but absence. Chunks of one directory may be stat'ed side by side.
bool StatEntries(CachedDirectory& directory, size_t begin, size_t end, int fd);
// A directory read apart joins the cache as if the cache had read it
// (budget and order alike), in place of one read without the facts; dropped
// when the cache holds that path with them by now. `node` holds the one
// directory. Only between areas: a directory it replaces is released.
void AdoptDirectory(DirectoryCache& cache, std::list<CachedDirectory>& node);
// The cached directory of that path, or nullptr when it is not cached (or
// refused). Reads nothing and changes nothing.
const CachedDirectory* PeekDirectory(const DirectoryCache& cache, const std::string& hostPath);

// An area is done: the directories it used may be released from now on,
// the least recently used first, while the cache is over its budget.
void ReleaseAreaDirectories(DirectoryCache& cache);
void ReleaseAllDirectories(DirectoryCache& cache);
