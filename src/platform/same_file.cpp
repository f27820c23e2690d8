#include "platform/same_file.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <memory>

#include "platform/ascii.h"

namespace {

// The path with its directory resolved (links, "..", relative starts), so
// that two spellings of a file still to be made compare equal.
std::string Canonical(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::unique_ptr<char, decltype(&free)> resolved(realpath(directory.c_str(), nullptr), &free);
  if (!resolved) return path;
  std::string result = resolved.get();
  if (result.back() != '/') result += '/';
  return result + name;
}

}  // namespace

bool SameHostFile(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  if (stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
      first.st_dev == second.st_dev && first.st_ino == second.st_ino)
    return true;
  return AsciiUpper(Canonical(a)) == AsciiUpper(Canonical(b));
}

bool FindFileClash(const std::vector<RunFile>& outputs, const std::vector<RunFile>& inputs,
                   FileClash& clash) {
  for (size_t i = 0; i < outputs.size(); ++i) {
    for (const RunFile& input : inputs) {
      if (!SameHostFile(outputs[i].hostPath, input.hostPath)) continue;
      clash = FileClash{i, &input};
      return true;
    }
    for (size_t j = 0; j < i; ++j) {
      if (!SameHostFile(outputs[i].hostPath, outputs[j].hostPath)) continue;
      clash = FileClash{i, &outputs[j]};
      return true;
    }
  }
  return false;
}
