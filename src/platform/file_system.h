#pragma once
// The host file layer: DOS names found on the host without regard to case,
// the directory search with its DOS result codes, and read-only opens.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dir_cache.h"

enum : int {
  kDosOk = 0,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosAccessDenied = 5,
  kDosNoMoreFiles = 18,
};

// Attribute masks of the directory search. The host has no hidden, system
// or volume-label entries, so the only bit that matters is the directory.
constexpr uint8_t kAttributeDirectory = 16;
constexpr uint8_t kAttributeAll = 63;

struct FileSystem {
  DirectoryCache cache = MakeDirectoryCache();
};

struct FoundEntry {
  std::string name;  // the host's spelling
  uint64_t size = 0;
  uint32_t stamp = 0;  // DosStamp of the modification time
  bool isDirectory = false;
};

// First entry matching dosName, whose last component may hold wildcards:
// 0 found, 3 path not found, 18 no more files, 5 access denied.
int FindFirst(FileSystem& fs, std::string_view dosName, uint8_t attributes, FoundEntry& found);

// The directory that holds dosName's last component, and that component.
// 0, 3 or 5. For a bare root (no components) `last` is empty.
int ResolveParent(FileSystem& fs, std::string_view dosName, CachedDirectory*& parent,
                  std::string& last);

// Opens a regular file for reading: 0 (fd set), 2, 3 or 5 (a directory, a
// FIFO or a device is refused, so that nothing can block or run forever).
// The empty name stands for standard input: it opens, with fd -1, and
// yields nothing.
int OpenForReading(FileSystem& fs, std::string_view dosName, int& fd);

// The host path that dosName leads to: the host's spelling of an existing
// entry, else the name's last component as given. Empty when its directory
// cannot be found.
std::string HostPathOf(FileSystem& fs, std::string_view dosName);
