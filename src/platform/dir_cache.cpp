/*
 * Keeps directory listings in memory, so that repeated lookups of names need no new reading from
 * the host. GetDirectory finds a listing by its path or reads it, moves it to the front of the
 * list and stamps it with the current generation; LookupEntry then answers from a hash table of
 * folded names. The list, the path index, the open descriptors and the byte total describe the
 * same entries and have to change together. ReadDirectoryApart and StatEntries work without the
 * cache, and AdoptDirectory brings their result in. ReleaseAreaDirectories begins a new
 * generation, which lets Trim drop the older listings when over budget.
 */
#include "platform/dir_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/directory_tree.h"
#include "platform/environment.h"

namespace {

// A host name and a folded one are the same name but for ASCII case.
bool SameFolded(std::string_view name, std::string_view folded) {
  // Only the first name is folded here; the second must already be in upper case or its letters
  // cannot match.
  if (name.size() != folded.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (AsciiUpper(name[i]) != folded[i]) return false;
  return true;
}

// The slot that holds a folded name, or the empty one where it belongs.
// The table is never full, so the probe ends.
size_t FindSlot(const CachedDirectory& directory, std::string_view folded) {
  // The mask works only because IndexNames makes the table size a power of two. A refused
  // directory has no slots, so it must not get here; GetDirectory and PeekDirectory hand none out.
  size_t mask = directory.Slots.size() - 1;
  size_t slot = std::hash<std::string_view>{}(folded) & mask;
  while (directory.Slots[slot] != kNoEntry &&
         !SameFolded(directory.Entries[directory.Slots[slot]].Name, folded))
    slot = (slot + 1) & mask;
  return slot;
}

void CloseFd(DirectoryCache& cache, CachedDirectory& directory) {
  if (!directory.Descriptor.IsOpen()) return;
  directory.Descriptor.Reset();
  auto& open = cache.OpenDirectories;
  // Compared by address: a list node keeps its address when it is spliced, until it is erased.
  open.erase(std::remove(open.begin(), open.end(), &directory), open.end());
}

// Before a directory is opened: the oldest descriptor is closed when the
// set is full, so that the cache never holds more than its limit.
void MakeRoom(DirectoryCache& cache) {
  // The front is the least recently used, as KeepFd appends and DirectoryFd moves a descriptor it
  // is asked for to the back.
  if (cache.OpenDirectories.size() >= kOpenDirectoryLimit)
    CloseFd(cache, *cache.OpenDirectories.front());
}

void KeepFd(DirectoryCache& cache, CachedDirectory& directory, Fd fd) {
  directory.Descriptor = std::move(fd);
  cache.OpenDirectories.push_back(&directory);
}

// An estimate, taken from capacities since reserved memory is held too. The result is stored in
// Bytes, so whoever enlarges a cached listing must take the old figure off the total and add the
// new one, as FoldNames does.
size_t CountBytes(const CachedDirectory& directory) {
  size_t bytes = sizeof(CachedDirectory) + 2 * directory.HostPath.capacity() + 64;
  bytes += directory.Entries.capacity() * sizeof(DirEntry);
  for (const DirEntry& entry : directory.Entries)
    if (entry.Name.size() >= sizeof(std::string)) bytes += entry.Name.capacity() + 1;
  bytes += directory.Slots.capacity() * sizeof(uint32_t);
  bytes += directory.FoldedNames.capacity() + directory.FoldedStarts.capacity() * sizeof(uint32_t);
  bytes += directory.Facts.capacity() * sizeof(EntryFacts);
  return bytes;
}

// The index entry goes before the node, whose path is the key. LastParent is not touched here, so
// a caller that might drop that directory clears it first.
void Forget(DirectoryCache& cache, std::list<CachedDirectory>::iterator it) {
  CloseFd(cache, *it);
  cache.Bytes -= it->Bytes;
  cache.ByPath.erase(it->HostPath);
  cache.Directories.erase(it);
}

// Releases the least recently used directories while over the budget; the
// ones the current area has used are the most recent, and stay.
void Trim(DirectoryCache& cache) {
  while (cache.Bytes > cache.Budget && !cache.Directories.empty()) {
    auto oldest = std::prev(cache.Directories.end());
    // Entries enter or return at the front with the current generation, so once the last one has
    // it, all the others do too. The cache may then stay over its budget until the generation
    // changes.
    if (oldest->Generation == cache.Generation) break;
    Forget(cache, oldest);
  }
}

Fd OpenDirectory(const std::string& hostPath) {
  return OpenPath(hostPath.c_str(), O_RDONLY | O_DIRECTORY);
}

// 0, or the code for a directory that cannot be opened: missing (3), refused
// (5) or a failure (kDosReadFault).
int OpenFailureCode(int error) {
  // A path through something that is no directory, an overlong name and a loop of symbolic links
  // all count as a missing path.
  if (error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP)
    return kDosPathNotFound;
  if (error == EACCES || error == EPERM) return kDosAccessDenied;
  return kDosReadFault;
}

// Reads the names of a directory just opened; 0 or the errno of the failure.
int ReadNames(const Fd& fd, std::vector<DirEntry>& entries) {
  return ReadDirectoryNames(fd, [&](std::string_view name, unsigned char) {
    DirEntry item;
    item.Name = name;
    entries.push_back(std::move(item));
  });
}

// Index the folded names, at most half the slots filled. Names that fold
// alike share a slot and are chained by their host spelling, so that no
// answer depends on the order the host lists them in.
void IndexNames(CachedDirectory& directory) {
  std::vector<DirEntry>& entries = directory.Entries;
  // Doubling keeps the size a power of two for FindSlot's mask: 20 entries need at least 40 slots
  // and get 64. Slots and chains hold indexes, so the entries must not be reordered afterwards.
  size_t tableSize = 16;
  while (tableSize < 2 * entries.size()) tableSize *= 2;
  directory.Slots.assign(tableSize, kNoEntry);
  for (uint32_t i = 0; i < entries.size(); ++i) {
    uint32_t* link = &directory.Slots[FindSlot(directory, AsciiUpper(entries[i].Name))];
    if (*link == kNoEntry) {
      *link = i;
      continue;
    }
    // Inserts into the chain in byte order. With "Readme" at 0 and "README" at 1, the second sorts
    // first: it links to 0 and the slot now holds 1.
    while (*link != kNoEntry && entries[*link].Name < entries[i].Name)
      link = &entries[*link].NextSameFold;
    entries[i].NextSameFold = *link;
    *link = i;
  }
}

void NoteProblem(DirectoryCache& cache, const std::string& hostPath, int error) {
  cache.LastProblem = MakeReadFailure("", hostPath, error, Step::List);
}

// Reads a directory into a new cache entry at the front; its code.
int ReadDirectory(DirectoryCache& cache, const std::string& hostPath) {
  MakeRoom(cache);
  Fd opened = OpenDirectory(hostPath);
  // errno is taken at once, before another call can change it.
  int error = opened.IsOpen() ? 0 : errno;
  int code = opened.IsOpen() ? kDosOk : OpenFailureCode(error);
  if (code == kDosPathNotFound || code == kDosReadFault) {
    NoteProblem(cache, hostPath, error);
    return code;
  }
  // Read into a local list first, so that a failure halfway leaves no partial listing in the
  // cache.
  std::vector<DirEntry> entries;
  if (opened.IsOpen()) {
    int readError = ReadNames(opened, entries);
    if (readError != 0) {
      NoteProblem(cache, hostPath, readError);
      return kDosReadFault;
    }
  }
  cache.Directories.emplace_front();
  CachedDirectory& directory = cache.Directories.front();
  directory.HostPath = hostPath;
  directory.Generation = cache.Generation;
  cache.ByPath.emplace(hostPath, cache.Directories.begin());
  if (code == kDosAccessDenied) {
    // Remembered, so that its entries are not asked of the host again.
    directory.RefusedError = error;
    cache.Refused.insert(hostPath);
  } else {
    directory.Entries = std::move(entries);
    IndexNames(directory);
    // Only now that the listing is in its list node, because OpenDirectories stores its address.
    KeepFd(cache, directory, std::move(opened));
    ++cache.DirectoryReads;
  }
  directory.Bytes = CountBytes(directory);
  cache.Bytes += directory.Bytes;
  // A refused directory returns this as well, since it now has an entry; GetDirectory turns its
  // RefusedError into kDosAccessDenied.
  return kDosOk;
}

size_t BudgetFromEnvironment() {
  uint64_t budget = 0;
  if (!ParseDecimal(GetEnvironment("TFILE_DIRECTORY_CACHE_BUDGET"), budget))
    return kDefaultCacheBudget;
  // Where size_t is narrower than 64 bits, a larger budget is capped instead of losing its high
  // bits.
  return static_cast<size_t>(std::min<uint64_t>(budget, SIZE_MAX));
}

}  // namespace

DirectoryCache MakeDirectoryCache() {
  DirectoryCache cache;
  cache.Enabled = GetEnvironment("TFILE_DIRECTORY_CACHE") != "off";
  cache.Budget = BudgetFromEnvironment();
  return cache;
}

CachedDirectory* GetDirectory(DirectoryCache& cache, const std::string& hostPath, int& code) {
  // With the cache off a listing lasts only until the next call, so pointers from an earlier call
  // are dead after this.
  if (!cache.Enabled) ReleaseAllDirectories(cache);
  auto found = cache.ByPath.find(hostPath);
  if (found == cache.ByPath.end()) {
    code = ReadDirectory(cache, hostPath);
    if (code != kDosOk) return nullptr;
    found = cache.ByPath.find(hostPath);
    // Cannot drop the directory just read, as it carries the current generation.
    Trim(cache);
  } else {
    // Splicing relinks the node without copying it: pointers to the listing and the iterator in
    // ByPath stay valid.
    cache.Directories.splice(cache.Directories.begin(), cache.Directories, found->second);
    found->second->Generation = cache.Generation;
  }
  CachedDirectory& directory = *found->second;
  if (directory.RefusedError != 0) {
    // Noted again on each request, since LastProblem may by now describe another directory.
    NoteProblem(cache, hostPath, directory.RefusedError);
    code = kDosAccessDenied;
    return nullptr;
  }
  code = kDosOk;
  return &directory;
}

// The result is good only until another directory is opened through the cache, which may close
// this descriptor to make room.
const Fd* DirectoryFd(DirectoryCache& cache, CachedDirectory& directory) {
  if (directory.Descriptor.IsOpen()) {
    auto& open = cache.OpenDirectories;
    auto it = std::find(open.begin(), open.end(), &directory);
    // Moves this one to the back and keeps the order of the rest: A, B, C becomes B, C, A when A
    // is asked for.
    std::rotate(it, it + 1, open.end());
    return &directory.Descriptor;
  }
  MakeRoom(cache);
  Fd opened = OpenDirectory(directory.HostPath);
  if (!opened.IsOpen()) return nullptr;
  KeepFd(cache, directory, std::move(opened));
  return &directory.Descriptor;
}

const DirEntry* LookupEntry(const CachedDirectory& directory, std::string_view name) {
  uint32_t first = directory.Slots[FindSlot(directory, AsciiUpper(name))];
  if (first == kNoEntry) return nullptr;
  // The exact spelling wins; otherwise the first of the chain answers. With "README" and "Readme"
  // on the host, "Readme" finds itself and "readme" finds "README".
  for (uint32_t i = first; i != kNoEntry; i = directory.Entries[i].NextSameFold)
    if (directory.Entries[i].Name == name) return &directory.Entries[i];
  return &directory.Entries[first];
}

void FoldNames(DirectoryCache& cache, CachedDirectory& directory) {
  // Even an empty directory gets one start, the closing one, so a filled list means the work is
  // done.
  if (!directory.FoldedStarts.empty()) return;
  size_t total = 0;
  for (const DirEntry& entry : directory.Entries) total += entry.Name.size();
  directory.FoldedNames.reserve(total);
  directory.FoldedStarts.reserve(directory.Entries.size() + 1);
  for (const DirEntry& entry : directory.Entries) {
    directory.FoldedStarts.push_back(static_cast<uint32_t>(directory.FoldedNames.size()));
    for (char c : entry.Name) directory.FoldedNames.push_back(AsciiUpper(c));
  }
  // The names lie end to end without separators, and this extra start closes the last: "a.txt" and
  // "Bc" give "A.TXTBC" with starts 0, 5 and 7.
  directory.FoldedStarts.push_back(static_cast<uint32_t>(directory.FoldedNames.size()));
  cache.Bytes -= directory.Bytes;
  directory.Bytes = CountBytes(directory);
  cache.Bytes += directory.Bytes;
}

// On false the listing may be half filled and is not fit for use. The descriptor stays with the
// caller and is not put into the listing, as AdoptDirectory requires.
bool ReadDirectoryApart(const std::string& hostPath, CachedDirectory& directory, Fd& fd) {
  fd = OpenDirectory(hostPath);
  if (!fd.IsOpen() || StatEntry(fd.Get(), "", directory.Self) != 0) return false;
  if (ReadNames(fd, directory.Entries) != 0) return false;
  directory.SelfKnown = true;
  directory.HostPath = hostPath;
  IndexNames(directory);
  // Sized before any StatEntries call, which writes its facts by index.
  directory.Facts.resize(directory.Entries.size());
  return true;
}

int StatEntry(int directory, const char* name, EntryFacts& facts) {
  struct statx info {};
  // An empty name asks about the open directory itself. Symbolic links are followed, so one whose
  // target is gone reports ENOENT.
  int flags = AT_STATX_SYNC_AS_STAT | (*name == '\0' ? AT_EMPTY_PATH : 0);
  if (statx(directory, name, flags, STATX_TYPE | STATX_SIZE | STATX_MTIME, &info) != 0)
    return errno;
  facts.IsDirectory = S_ISDIR(info.stx_mode);
  facts.Size = facts.IsDirectory ? 0 : static_cast<uint64_t>(info.stx_size);
  facts.Stamp = DosStampFromTime(info.stx_mtime.tv_sec);
  return 0;
}

bool StatEntries(CachedDirectory& directory, size_t begin, size_t end, int fd) {
  bool ok = true;
  for (size_t i = begin; i < end && ok; ++i) {
    EntryFacts& facts = directory.Facts[i];
    if (int error = StatEntry(fd, directory.Entries[i].Name.c_str(), facts); error != 0) {
      // Anything but absence is for the cache to meet and report.
      facts.Absent = true;
      // A vanished entry or a broken link lets the loop go on; any other error ends it, and the
      // facts after that entry are not filled in.
      ok = error == ENOENT || error == ENOTDIR || error == ELOOP;
    }
  }
  return ok;
}

void AdoptDirectory(DirectoryCache& cache, std::list<CachedDirectory>& node) {
  // A node that is turned away stays in the caller's list; one that is adopted leaves that list
  // empty.
  if (node.size() != 1 || node.front().Descriptor.IsOpen()) return;
  auto cached = cache.ByPath.find(node.front().HostPath);
  if (cached != cache.ByPath.end()) {
    // One read without the facts gives way; one with them stays.
    if (!cached->second->Facts.empty() || cached->second->RefusedError != 0) return;
    // Forget destroys the old listing, and LastParent would be left pointing at it.
    if (cache.LastParent == &*cached->second) cache.LastParent = nullptr;
    Forget(cache, cached->second);
  }
  cache.Directories.splice(cache.Directories.begin(), node);
  CachedDirectory& directory = cache.Directories.front();
  directory.Generation = cache.Generation;
  cache.ByPath.emplace(directory.HostPath, cache.Directories.begin());
  ++cache.DirectoryReads;
  directory.Bytes = CountBytes(directory);
  cache.Bytes += directory.Bytes;
  Trim(cache);
}

// Neither reads the host nor counts as a use: the listing keeps its place and generation, so Trim
// may still drop it.
const CachedDirectory* PeekDirectory(const DirectoryCache& cache, const std::string& hostPath) {
  auto found = cache.ByPath.find(hostPath);
  if (found == cache.ByPath.end() || found->second->RefusedError != 0) return nullptr;
  return &*found->second;
}

void ReleaseAreaDirectories(DirectoryCache& cache) {
  cache.LastParent = nullptr;
  // Every listing is now of an older generation, but only those over the budget go; the rest serve
  // the next area.
  ++cache.Generation;
  Trim(cache);
}

void ReleaseAllDirectories(DirectoryCache& cache) {
  cache.LastParent = nullptr;
  while (!cache.Directories.empty()) Forget(cache, cache.Directories.begin());
}
