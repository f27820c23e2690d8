#include "platform/same_file.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <memory>

#include "platform/ascii.h"
#include "platform/dos_path.h"

namespace {

// The path with its directory resolved (links, "..", relative starts), so
// that two spellings of a file still to be made compare equal.
std::string Canonical(const std::string& path) {
  std::unique_ptr<char, decltype(&free)> resolved(realpath(HostParentOf(path).c_str(), nullptr),
                                                  &free);
  if (!resolved) return path;
  return JoinHostPath(resolved.get(), HostBaseOf(path));
}

}  // namespace

namespace {

// What the comparison needs of one file, each part found once.
struct FileIdentity {
  const std::string* Path = nullptr;
  bool Exists = false;
  struct stat Info {};
  std::string FoldedName;  // of the last component
  std::string Canonical;   // folded; made when first needed
  bool HasCanonical = false;
};

// The path alone, without asking the host whether it exists.
FileIdentity NameOf(const std::string& path) {
  FileIdentity identity;
  identity.Path = &path;
  identity.FoldedName = AsciiUpper(HostBaseOf(path));
  return identity;
}

FileIdentity IdentityOf(const std::string& path) {
  FileIdentity identity = NameOf(path);
  identity.Exists = stat(path.c_str(), &identity.Info) == 0;
  return identity;
}

const std::string& CanonicalOf(FileIdentity& identity) {
  if (!identity.HasCanonical) identity.Canonical = AsciiUpper(Canonical(*identity.Path));
  identity.HasCanonical = true;
  return identity.Canonical;
}

bool Same(FileIdentity& a, FileIdentity& b) {
  if (a.Exists && b.Exists && a.Info.st_dev == b.Info.st_dev && a.Info.st_ino == b.Info.st_ino)
    return true;
  // The canonical paths end in the names as given: names that differ
  // cannot make them equal, and no directory need be resolved.
  return a.FoldedName == b.FoldedName && CanonicalOf(a) == CanonicalOf(b);
}

}  // namespace

bool FindFileClash(const std::vector<RunFile>& outputs, const std::vector<RunFile>& inputs,
                   FileClash& clash) {
  // Each file stat'ed once, however many it is compared with: a board's
  // inputs are thousands of listing files.
  std::vector<FileIdentity> outputIds, inputIds;
  for (const RunFile& output : outputs) outputIds.push_back(IdentityOf(output.HostPath));
  for (size_t i = 0; i < outputs.size(); ++i) {
    for (size_t j = 0; j < inputs.size(); ++j) {
      if (inputIds.size() == j) inputIds.push_back(IdentityOf(inputs[j].HostPath));
      if (!Same(outputIds[i], inputIds[j])) continue;
      clash = FileClash{i, &inputs[j]};
      return true;
    }
    for (size_t j = 0; j < i; ++j) {
      if (!Same(outputIds[i], outputIds[j])) continue;
      clash = FileClash{i, &outputs[j]};
      return true;
    }
  }
  return false;
}

OutputGuard MakeOutputGuard(std::vector<RunFile> outputs) {
  OutputGuard guard;
  guard.Outputs = std::move(outputs);
  for (const RunFile& output : guard.Outputs) {
    struct stat info {};
    if (stat(output.HostPath.c_str(), &info) != 0) info = {};
    guard.Identities.push_back(info);
  }
  return guard;
}

const RunFile* GuardedOutputOf(const OutputGuard& guard, const std::string& inputHostPath,
                               const struct stat* known) {
  FileIdentity input = NameOf(inputHostPath);
  if (known) {
    input.Exists = true;
    input.Info = *known;
  } else {
    input.Exists = stat(inputHostPath.c_str(), &input.Info) == 0;
  }
  for (size_t i = 0; i < guard.Outputs.size(); ++i) {
    const struct stat& output = guard.Identities[i];
    if (input.Exists && output.st_ino != 0 && output.st_dev == input.Info.st_dev &&
        output.st_ino == input.Info.st_ino)
      return &guard.Outputs[i];
    // A file to be created: the same path without regard to case.
    FileIdentity named = NameOf(guard.Outputs[i].HostPath);
    if (Same(named, input)) return &guard.Outputs[i];
  }
  return nullptr;
}
