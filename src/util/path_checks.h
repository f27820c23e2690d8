#pragma once
// Presence checks for directories and files. Every check opens read-only:
// the program never writes its inputs, so a read-only file is present. A
// name the host cannot answer for is no absence: the check notes the read
// failure in fs.Failure, for the run to end at it.

#include <string>
#include <string_view>

#include "platform/file_system.h"

struct PathCheck {
  std::string Path;  // the name as the caller keeps it from now on
  bool Present = false;
};

// The path upper-cased and ending in "\"; present unless the search for it
// ends with "path not found" or "no more files".
PathCheck CheckDirectory(FileSystem& fs, std::string_view path);
// The name upper-cased; present when the directory holds an entry of that
// name, of any kind, that is not a broken link (the empty name is present:
// it is standard input). The file is not opened.
PathCheck CheckFile(FileSystem& fs, std::string_view name);
// The file can be opened for reading and closed, and the name is not empty.
bool FileExists(FileSystem& fs, std::string_view name);
