#pragma once
// Reading and removing directories through their descriptors. A removal
// never follows a symlink (a link is removed itself, not what it names) and
// never enters another file system: whatever is mounted below is left, and
// so is the directory that holds it.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fd.h"

struct DirectoryEntry {
  std::string Name;
  unsigned char Type = 0;  // DT_REG, DT_DIR, ...; DT_UNKNOWN where the host does not say
};

// The one way a directory is read: each name from where the descriptor
// stands (one just opened: all of them), without "." and "..", handed to
// `take` with its type. 0 or the errno of the failure.
int ReadDirectoryNames(const Fd& directory,
                       const std::function<void(std::string_view name, unsigned char type)>& take);
// The entries of an open directory, read through a descriptor of its own
// (the caller's is left where it stands). 0 or the errno of the failure.
int ReadDirectoryEntries(const Fd& directory, std::vector<DirectoryEntry>& entries);

// Removes `name` in `directory` and, when it is a directory on the same
// file system, everything in it. 0 (also when it is gone already) or the
// errno of the first failure.
int RemoveTreeAt(const Fd& directory, const std::string& name);
// Removes everything in the open directory, as above; the directory stays.
int RemoveContents(const Fd& directory);
