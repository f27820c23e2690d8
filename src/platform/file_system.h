#pragma once
// The host file layer: DOS names found on the host without regard to case,
// the directory search with its DOS result codes, and read-only opens.
//
// An absent name has its DOS code (2, 3, 18). A name the host cannot answer
// for (an open refused, a failed read of a directory on the way, too many
// open files) is no absence: the call answers kDosReadFault and notes the
// failure in FileSystem::Failure. A download directory the host refuses to
// list answers 5 for its entries, as the directory search always has.

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dir_cache.h"
#include "platform/dos_codes.h"
#include "platform/fd.h"

// Attribute masks of the directory search. The host has no hidden, system
// or volume-label entries, so the only bit that matters is the directory.
constexpr uint8_t kAttributeDirectory = 16;
constexpr uint8_t kAttributeAll = 63;

// A file read whole ahead of the run, and what its fstat said.
struct ReadAheadFile {
  std::vector<char> Bytes;
  struct stat Info {};
};

struct FileSystem {
  DirectoryCache Cache = MakeDirectoryCache();
  ReadFailure Failure;  // the first read failure met; the run ends at it
  // Files read whole ahead of the run (the current area's listing), by
  // host path: opening one for reading takes its bytes instead.
  std::unordered_map<std::string, ReadAheadFile> ReadAheadFiles;
  // Warnings of the reading: listing lines that were cut.
  std::vector<std::string> CutLines;
};

struct FoundEntry {
  std::string Name;  // the host's spelling
  uint64_t Size = 0;
  uint32_t Stamp = 0;  // DosStamp of the modification time
  bool IsDirectory = false;
};

// First entry matching dosName, whose last component may hold wildcards:
// 0 found, 3 path not found, 18 no more files, 5 access denied, or
// kDosReadFault.
int FindFirst(FileSystem& fs, std::string_view dosName, uint8_t attributes, FoundEntry& found);

// The directory that holds dosName's last component, and that component.
// 0, 3, 5 or kDosReadFault (noted). For a bare root (no components)
// `last` is empty.
int ResolveParent(FileSystem& fs, std::string_view dosName, CachedDirectory*& parent,
                  std::string& last);

// Is there an entry of that name (of any kind)? 0, 2, 3 or kDosReadFault:
// the presence of a file, answered from the cached directory without
// opening it, so that an input is opened once, by its reader.
int FindFile(FileSystem& fs, std::string_view dosName);

struct OpenedInput {
  ::Fd Fd;
  std::vector<char> Bytes;  // the file's, when it was read ahead (Fd stays -1)
  bool ReadAhead = false;
  std::string HostPath;
  ReadFailure Failure;  // set with kDosReadFault
};

// Opens a regular file for reading: 0 (Fd set), 2, 3 or kDosReadFault (a
// directory, a FIFO or a device is refused too, so that nothing can block
// or run forever). The empty name stands for standard input: it opens,
// with no Fd, and yields nothing.
int OpenForReading(FileSystem& fs, std::string_view dosName, OpenedInput& input,
                   bool takeReadAhead = false);

// The host path that dosName leads to: the host's spelling of an existing
// entry, else the name's last component as given. Empty when its directory
// cannot be found.
std::string HostPathOf(FileSystem& fs, std::string_view dosName);

// The host path of a directory's DOS name, for reading it ahead: found
// through directories already cached only, so that nothing is read or
// noted out of turn. Empty when that does not find it.
std::string PeekHostDirectory(const FileSystem& fs, std::string_view dosName);
