#pragma once
// What the board check asks of the host beyond the directory search: every
// name a directory holds, and what an entry is.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/file_system.h"

// Every name in a host directory, as the host spells it, without "." and
// "..", or the failure (missing, refused, unreadable) with step List. It
// goes through the directory cache, like every look-up.
Error ListHostNames(FileSystem& fs, const std::string& hostDirectory,
                    std::vector<std::string>& names);

struct HostEntryInfo {
  bool Exists = false;
  bool IsRegular = false;    // a regular file, links followed
  bool IsDirectory = false;
  uint64_t Device = 0;       // with inode: the same file under any path
  uint64_t Inode = 0;
};

HostEntryInfo StatHostPath(const std::string& hostPath);

