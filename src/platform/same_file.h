#pragma once
// Whether two host paths name one file, so that a run can refuse an output
// that would overwrite one of its inputs or another output.

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <vector>

// Whether two stats are of one file: the same device and inode.
inline bool SameIdentity(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

struct RunFile {
  std::string What;      // for the message: "the all-files listing ALLFILES.TXT"
  std::string HostPath;  // where it is (or would be) on the host
};

struct FileClash {
  size_t Output = 0;  // index in outputs
  const RunFile* Other = nullptr;  // the input, or an earlier output
};

// The first output that is the same file as an input or as an earlier
// output. False when there is none.
bool FindFileClash(const std::vector<RunFile>& outputs, const std::vector<RunFile>& inputs,
                   FileClash& clash);

// The outputs of a run, each looked at once, for inputs that are only met
// as the run goes (the listing file of each area).
struct OutputGuard {
  std::vector<RunFile> Outputs;
  std::vector<struct stat> Identities;  // st_ino 0: the output does not exist yet
};

OutputGuard MakeOutputGuard(std::vector<RunFile> outputs);
// The output that the input is, or nullptr.
// `known`: the input's stat, when the caller has it already.
const RunFile* GuardedOutputOf(const OutputGuard& guard, const std::string& inputHostPath,
                               const struct stat* known = nullptr);
