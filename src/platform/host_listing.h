#pragma once
// What the board check asks of the host beyond the directory search: where
// a DOS name lands, every name a directory holds, and what an entry is.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

// The host path a DOS name leads to: the components that exist as the host
// spells them, from the first missing one on as written. "" when its drive
// has no mapping.
std::string HostPathOf(FileSystem& fs, std::string_view dosName);

// Every name in a host directory, as the host spells it, without "." and
// "..": 0, or 3 (missing) or 5 (not readable) with the errno in errorNumber.
int ListHostNames(FileSystem& fs, const std::string& hostDirectory,
                  std::vector<std::string>& names, int& errorNumber);

struct HostEntryInfo {
  bool exists = false;
  bool isRegular = false;    // a regular file, links followed
  bool isDirectory = false;
  uint64_t device = 0;       // with inode: the same file under any path
  uint64_t inode = 0;
};

HostEntryInfo StatHostPath(const std::string& hostPath);

// "" when the host file is a regular file that opens for reading, else
// why not: the errno's text, or what else it is.
std::string HostReadProblem(const std::string& hostPath);
