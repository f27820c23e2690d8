#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/ascii.h"
#include "platform/dos_path.h"
#include "platform/read_failure.h"
#include "platform/wildcard.h"

namespace {

// Notes a read failure (the first one stays the run's) and answers it.
int Fault(FileSystem& fs, std::string_view dosName, const std::string& hostPath, int error,
          ReadFailure* out = nullptr) {
  ReadFailure failure = MakeReadFailure(dosName, hostPath, error);
  KeepFirst(fs.Failure, failure);
  if (out) *out = failure;
  return kDosReadFault;
}

// A name below a directory that could not be read (refused or failed, as
// the cache last noted) cannot be told present or absent.
int DirectoryFault(FileSystem& fs, std::string_view dosName, ReadFailure* out = nullptr) {
  const ReadFailure& problem = fs.Cache.LastProblem;
  return Fault(fs, dosName, problem.Path, problem.Errno ? problem.Errno : EACCES,
               out);
}

// An entry that is gone, a broken link or a loop of links: no entry at all.
bool IsAbsence(int error) { return error == ENOENT || error == ENOTDIR || error == ELOOP; }

// Into a directory component: "." stays where it is, ".." goes up.
int Descend(FileSystem& fs, CachedDirectory*& directory, const std::string& component) {
  if (component == ".") return kDosOk;
  std::string next;
  if (component == "..") {
    next = JoinHostPath(directory->HostPath, component);
  } else {
    const DirEntry* entry = LookupEntry(*directory, component);
    if (!entry) return kDosPathNotFound;
    next = JoinHostPath(directory->HostPath, entry->Name);
  }
  int code = 0;
  CachedDirectory* child = GetDirectory(fs.Cache, next, code);
  if (!child) return code;
  directory = child;
  return kDosOk;
}

// The entry's size and stamp: 0; 18 when it is not there (or a directory
// the attributes leave out); 5 when its directory may be listed but not
// searched; or kDosReadFault.
int Describe(FileSystem& fs, std::string_view dosName, CachedDirectory& directory,
             const std::string& name, uint8_t attributes, FoundEntry& found,
             const EntryFacts* facts = nullptr) {
  if (!facts && attributes == kAttributeDirectory) {
    // A directory read ahead (and adopted) knows its own facts.
    const CachedDirectory* child = PeekDirectory(fs.Cache, JoinHostPath(directory.HostPath, name));
    if (child && child->SelfKnown) facts = &child->Self;
  }
  EntryFacts stated;
  if (!facts) {  // else stat'ed when the directory was read ahead
    const Fd* fd = DirectoryFd(fs.Cache, directory);
    if (!fd) return Fault(fs, dosName, directory.HostPath, errno);
    if (int error = StatEntry(fd->Get(), name.c_str(), stated); error != 0) {
      if (IsAbsence(error)) return kDosNoMoreFiles;
      if (error == EACCES || error == EPERM) {
        fs.Cache.Refused.insert(directory.HostPath);
        fs.Cache.LastProblem = MakeReadFailure("", JoinHostPath(directory.HostPath, name), error);
        return kDosAccessDenied;
      }
      return Fault(fs, dosName, JoinHostPath(directory.HostPath, name), error);
    }
    facts = &stated;
  }
  if (facts->Absent || (facts->IsDirectory && !(attributes & kAttributeDirectory)))
    return kDosNoMoreFiles;
  found.Name = name;
  found.IsDirectory = facts->IsDirectory;
  found.Size = facts->Size;
  found.Stamp = facts->Stamp;
  return kDosOk;
}

// Candidates in the order of their upper-cased names; an exact spelling first.
bool Precedes(const CachedDirectory& directory, uint32_t a, uint32_t b, std::string_view pattern) {
  const std::string& aName = directory.Entries[a].Name;
  const std::string& bName = directory.Entries[b].Name;
  bool aExact = aName == pattern, bExact = bName == pattern;
  if (aExact != bExact) return aExact;
  std::string_view aFolded = FoldedName(directory, a), bFolded = FoldedName(directory, b);
  if (aFolded != bFolded) return aFolded < bFolded;
  return aName < bName;
}

// One pass over the names folded once per directory; the first candidate
// is examined, and only when it turns out not to be there are the others
// put in order and examined in turn.
int SearchWildcard(FileSystem& fs, std::string_view dosName, CachedDirectory& directory,
                   std::string_view pattern, uint8_t attributes, FoundEntry& found) {
  FoldNames(fs.Cache, directory);
  std::string foldedPattern = AsciiUpper(pattern);
  auto matches = [&](uint32_t i) {
    // A host name that begins with "." is hidden there and no DOS name at
    // all (the listings' own temporary files are such names).
    return directory.Entries[i].Name[0] != '.' &&
           MatchDosWildcard(foldedPattern, FoldedName(directory, i));
  };
  uint32_t count = static_cast<uint32_t>(directory.Entries.size());
  uint32_t best = kNoEntry;
  // A listing that names one pattern again and again (F*.* in every
  // line) finds its first candidate once: the names do not change.
  if (directory.LastPatternSet && directory.LastPattern == pattern) {
    best = directory.LastPatternBest;
  } else {
    for (uint32_t i = 0; i < count; ++i)
      if (matches(i) && (best == kNoEntry || Precedes(directory, i, best, pattern))) best = i;
    directory.LastPattern.assign(pattern);
    directory.LastPatternBest = best;
    directory.LastPatternSet = true;
  }
  if (best == kNoEntry) return kDosNoMoreFiles;
  auto describe = [&](uint32_t i) {
    const DirEntry& entry = directory.Entries[i];
    return Describe(fs, dosName, directory, entry.Name, attributes, found,
                    FactsOf(directory, entry));
  };
  int code = describe(best);
  if (code != kDosNoMoreFiles) return code;

  std::vector<uint32_t> others;
  for (uint32_t i = 0; i < count; ++i)
    if (i != best && matches(i)) others.push_back(i);
  std::sort(others.begin(), others.end(),
            [&](uint32_t a, uint32_t b) { return Precedes(directory, a, b, pattern); });
  for (uint32_t i : others) {
    code = describe(i);
    if (code != kDosNoMoreFiles) return code;
  }
  return kDosNoMoreFiles;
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
  DirectoryCache& cache = fs.Cache;
  size_t parentLength = ParentNameLength(dosName);
  std::string_view parentName = dosName.substr(0, parentLength);
  if (cache.Enabled && cache.LastParent && parentLength > 0 && parentName == cache.LastParentName) {
    parent = cache.LastParent;
    last.assign(dosName.substr(parentLength));
    return kDosOk;
  }
  HostName host = SplitDosName(dosName);
  if (!host.DriveMapped) return kDosPathNotFound;
  int code = 0;
  parent = GetDirectory(fs.Cache, host.Start, code);
  for (size_t i = 0; parent && code == kDosOk && i + 1 < host.Components.size(); ++i)
    code = Descend(fs, parent, host.Components[i]);
  if (code == kDosReadFault) return DirectoryFault(fs, dosName);
  if (code != kDosOk) return code;
  last.clear();
  if (host.Components.empty()) return kDosOk;
  last = host.Components.back();
  if (cache.Enabled && parentLength > 0) {
    cache.LastParentName.assign(parentName);
    cache.LastParent = parent;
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
    found.IsDirectory = true;
    return kDosOk;
  }
  if (HasWildcard(last)) return SearchWildcard(fs, dosName, *parent, last, attributes, found);
  if (last == "." || last == "..")  // not listed among the entries, but there
    return Describe(fs, dosName, *parent, last, attributes, found);
  const DirEntry* entry = LookupEntry(*parent, last);
  if (!entry) return kDosNoMoreFiles;
  return Describe(fs, dosName, *parent, entry->Name, attributes, found, FactsOf(*parent, *entry));
}

int FindFile(FileSystem& fs, std::string_view dosName) {
  if (dosName.empty()) return kDosOk;
  CachedDirectory* parent = nullptr;
  std::string last;
  int code = ResolveParent(fs, dosName, parent, last);
  if (code == kDosAccessDenied) return DirectoryFault(fs, dosName);
  if (code != kDosOk) return code;
  if (last.empty() || last == "." || last == "..") return kDosOk;  // directories, there
  const DirEntry* entry = LookupEntry(*parent, last);
  if (!entry) return kDosFileNotFound;
  FoundEntry found;
  code = Describe(fs, dosName, *parent, entry->Name, kAttributeAll, found,
                  FactsOf(*parent, *entry));
  if (code == kDosNoMoreFiles) return kDosFileNotFound;
  if (code == kDosAccessDenied) return DirectoryFault(fs, dosName);
  return code;
}

int OpenForReading(FileSystem& fs, std::string_view dosName, OpenedInput& input,
                   bool takeReadAhead) {
  input = OpenedInput{};
  if (dosName.empty()) return kDosOk;
  CachedDirectory* parent = nullptr;
  std::string last;
  int code = ResolveParent(fs, dosName, parent, last);
  if (code == kDosAccessDenied || code == kDosReadFault)
    return DirectoryFault(fs, dosName, &input.Failure);
  if (code != kDosOk) return code;
  if (last.empty() || last == "." || last == "..")
    return Fault(fs, dosName, parent->HostPath, EISDIR, &input.Failure);
  const DirEntry* entry = LookupEntry(*parent, last);
  if (!entry) return kDosFileNotFound;
  input.HostPath = JoinHostPath(parent->HostPath, entry->Name);
  auto readAhead = takeReadAhead ? fs.ReadAheadFiles.find(input.HostPath) : fs.ReadAheadFiles.end();
  // An injected read fault is met on a descriptor, as the test means it.
  if (readAhead != fs.ReadAheadFiles.end() && InjectedReadFault(input.HostPath) == 0) {
    input.Bytes = std::move(readAhead->second.Bytes);
    input.ReadAhead = true;
    fs.ReadAheadFiles.erase(readAhead);
    return kDosOk;
  }
  const Fd* directoryFd = DirectoryFd(fs.Cache, *parent);
  if (!directoryFd) return Fault(fs, dosName, parent->HostPath, errno, &input.Failure);
  // Non-blocking, so that opening a FIFO cannot wait for a writer.
  Fd opened = OpenAt(*directoryFd, entry->Name.c_str(), O_RDONLY | O_NONBLOCK);
  if (!opened.IsOpen()) {
    if (IsAbsence(errno)) return kDosFileNotFound;
    return Fault(fs, dosName, input.HostPath, errno, &input.Failure);
  }
  struct stat info {};
  int error = fstat(opened.Get(), &info) != 0 ? errno : 0;
  // Only regular files are read: a FIFO or a device could block or never end.
  if (error == 0 && !S_ISREG(info.st_mode)) error = S_ISDIR(info.st_mode) ? EISDIR : ENOTSUP;
  if (error != 0) return Fault(fs, dosName, input.HostPath, error, &input.Failure);
  // O_NONBLOCK stays: a "regular" file of the kernel's that would block a
  // read then ends instead of hanging the run.
  input.Fd = std::move(opened);
  return kDosOk;
}

std::string HostPathOf(FileSystem& fs, std::string_view dosName) {
  if (dosName.empty()) return {};
  CachedDirectory* parent = nullptr;
  std::string last;
  if (ResolveParent(fs, dosName, parent, last) != kDosOk) return {};
  if (last.empty()) return parent->HostPath;
  const DirEntry* entry = LookupEntry(*parent, last);
  return JoinHostPath(parent->HostPath, entry ? entry->Name : last);
}

std::string PeekHostDirectory(const FileSystem& fs, std::string_view dosName) {
  if (!fs.Cache.Enabled) return {};
  HostName host = SplitDosName(dosName);
  if (!host.DriveMapped) return {};
  const CachedDirectory* directory = PeekDirectory(fs.Cache, host.Start);
  std::string path = host.Start;
  for (const std::string& component : host.Components) {
    if (!directory || component == "." || component == "..") return {};
    const DirEntry* entry = LookupEntry(*directory, component);
    if (!entry) return {};
    path = JoinHostPath(directory->HostPath, entry->Name);
    directory = &component == &host.Components.back() ? nullptr : PeekDirectory(fs.Cache, path);
  }
  return host.Components.empty() ? std::string() : path;
}
