#pragma once
// Removing the old versions of the outputs after a commit. Freeing a big
// file's blocks takes the file system time in proportion to its size, so
// the files, those of the directories named among them, are removed by a
// few threads at once, the biggest first; the directories go once they are
// empty.

#include <string>
#include <vector>

struct PathToRemove {
  std::string Path;
  bool IsDirectory = false;  // removed with all it holds
};

// Removes every path; what cannot be removed is left (a later run removes
// the temporaries of runs that are gone).
void RemovePaths(const std::vector<PathToRemove>& paths);
