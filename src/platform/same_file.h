#pragma once
// Whether two host paths name one file, so that a run can refuse an output
// that would overwrite one of its inputs or another output.

#include <cstddef>
#include <string>
#include <vector>

struct RunFile {
  std::string what;      // for the message: "the all-files listing ALLFILES.TXT"
  std::string hostPath;  // where it is (or would be) on the host
};

// The same file: both exist and have one device and inode (links and other
// spellings included), or their paths, with their directories resolved,
// are equal without regard to case (a file about to be created).
bool SameHostFile(const std::string& a, const std::string& b);

struct FileClash {
  size_t output = 0;  // index in outputs
  const RunFile* other = nullptr;  // the input, or an earlier output
};

// The first output that is the same file as an input or as an earlier
// output. False when there is none.
bool FindFileClash(const std::vector<RunFile>& outputs, const std::vector<RunFile>& inputs,
                   FileClash& clash);
