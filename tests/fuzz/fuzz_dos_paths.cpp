// DOS names of any bytes put onto the host: SplitDosName, the directory
// search and the read-only open under a drive mapped to a scratch tree, and
// MatchDosWildcard against a plain reference. The first byte is the
// attribute mask of the search; the rest is a DOS name, then after the
// first LF a host name for the wildcard match.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/dos_path.h"
#include "platform/file_system.h"
#include "platform/wildcard.h"

namespace {

std::string gRoot;  // the scratch tree, as the host resolves it
std::string gWorkingDirectory;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// One field of a name against one field of a pattern: "?" takes one
// character, "*" ends the comparison, anything else matches its own letter
// in either case.
bool FieldMatches(std::string_view pattern, std::string_view field) {
  if (pattern.empty()) return field.empty();
  if (pattern[0] == '*') return true;
  if (field.empty()) return false;
  if (pattern[0] != '?' && Folded(pattern.substr(0, 1)) != Folded(field.substr(0, 1)))
    return false;
  return FieldMatches(pattern.substr(1), field.substr(1));
}

// The extension is what follows the last ".", the name field what precedes it.
bool ReferenceMatch(std::string_view pattern, std::string_view name) {
  auto base = [](std::string_view s) { return s.substr(0, std::min(s.rfind('.'), s.size())); };
  auto extension = [](std::string_view s) {
    size_t dot = s.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
  };
  return FieldMatches(base(pattern), base(name)) &&
         FieldMatches(extension(pattern), extension(name));
}

void CheckWildcard(std::string_view pattern, std::string_view name) {
  bool match = MatchDosWildcard(pattern, name);
  FUZZ_CHECK(match == ReferenceMatch(pattern, name));
  FUZZ_CHECK(MatchDosWildcard("*.*", name));
  FUZZ_CHECK(match == MatchDosWildcard(Folded(pattern), name));
  FUZZ_CHECK(match == MatchDosWildcard(pattern, Folded(name)));
  if (!HasWildcard(pattern)) {
    // Without wildcards a name matches its own spelling in any case; a
    // final "." only says that there is no extension.
    std::string p = Folded(pattern), n = Folded(name);
    if (p == n) FUZZ_CHECK(match);
    if (match) FUZZ_CHECK(p == n || p + "." == n || p == n + ".");
  }
}

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  FUZZ_CHECK(realpath(path.c_str(), resolved) != nullptr);
  return resolved;
}

bool Within(const std::string& path, const std::string& root) {
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

void CheckSplit(std::string_view dosName, const HostName& host) {
  std::string_view rest = dosName;
  bool drive = rest.size() >= 2 && rest[1] == ':' &&
               ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'));
  if (drive) {
    bool mapped = rest[0] == 'C' || rest[0] == 'c';
    FUZZ_CHECK(host.DriveMapped == mapped);
    if (mapped) FUZZ_CHECK(host.Start == ScratchDirectory());
    rest.remove_prefix(2);
  } else {
    FUZZ_CHECK(host.DriveMapped);
    FUZZ_CHECK(host.Start == (!rest.empty() && IsSeparator(rest[0]) ? "/" : "."));
  }
  // The components are the pieces between separators, empty ones dropped.
  std::vector<std::string> pieces(1);
  for (char c : rest) {
    if (!IsSeparator(c)) pieces.back().push_back(c);
    else if (!pieces.back().empty()) pieces.emplace_back();
  }
  if (pieces.back().empty()) pieces.pop_back();
  FUZZ_CHECK(host.Components == pieces);
}

// A directory entry that the search may answer with for this mask.
bool Eligible(const std::string& directory, const std::string& name, uint8_t attributes) {
  struct stat info {};
  if (stat((directory + "/" + name).c_str(), &info) != 0) return false;
  return !S_ISDIR(info.st_mode) || (attributes & kAttributeDirectory);
}

void CheckSearch(FileSystem& fs, std::string_view dosName, const HostName& host,
                 uint8_t attributes) {
  bool upward = false;
  for (const std::string& component : host.Components) upward = upward || component == "..";
  CachedDirectory* parent = nullptr;
  std::string last;
  int code = ResolveParent(fs, dosName, parent, last);
  FUZZ_CHECK(code == kDosOk || code == kDosPathNotFound || code == kDosAccessDenied);
  if (code != kDosOk) return;
  const std::string parentPath = parent->HostPath;
  // Only ".." or a leading separator reach above where the name starts.
  if (!upward && host.Start != "/") {
    FUZZ_CHECK(Within(RealPath(parentPath), host.Start == "." ? gWorkingDirectory : gRoot));
  }

  FoundEntry found;
  code = FindFirst(fs, dosName, attributes, found);
  FUZZ_CHECK(code == kDosOk || code == kDosPathNotFound || code == kDosAccessDenied ||
             code == kDosNoMoreFiles);
  if (last.empty()) return;
  // Every entry of the directory that matches and is of an asked kind.
  std::vector<std::string> matches;
  if (DIR* stream = opendir(parentPath.c_str())) {
    while (dirent* entry = readdir(stream)) {
      std::string name = entry->d_name;
      // A host name that begins with "." (".", ".." and hidden files) is
      // found by its name, never by a wildcard.
      bool matching = HasWildcard(last) ? name[0] != '.' && ReferenceMatch(last, name)
                                        : Folded(name) == Folded(last);
      if (matching && Eligible(parentPath, name, attributes)) matches.push_back(name);
    }
    closedir(stream);
  }
  if (code == kDosNoMoreFiles) FUZZ_CHECK(matches.empty());
  if (code != kDosOk) return;
  FUZZ_CHECK(std::find(matches.begin(), matches.end(), found.Name) != matches.end());
  if (std::find(matches.begin(), matches.end(), last) != matches.end())
    FUZZ_CHECK(found.Name == last);  // the exact spelling first
  FUZZ_CHECK(!found.IsDirectory || (attributes & kAttributeDirectory));

  OpenedInput input;
  code = OpenForReading(fs, dosName, input);
  if (code == kDosOk) {
    struct stat info {};
    FUZZ_CHECK(input.Fd.IsOpen() && fstat(input.Fd.Get(), &info) == 0 && S_ISREG(info.st_mode));
  } else {
    FUZZ_CHECK(!input.Fd.IsOpen());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string& root = ScratchDirectory();
  setenv("TFILE_DRIVE_C", root.c_str(), 1);
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (letter == 'C') continue;
    unsetenv((std::string("TFILE_DRIVE_") + letter).c_str());
    unsetenv((std::string("TFILE_DRIVE_") + static_cast<char>(letter + 32)).c_str());
  }
  unsetenv("TFILE_DRIVE_c");
  for (const char* name : {"FILE1.ZIP", "Dup.txt", "DUP.TXT", "noext", ".hidden", "a b.c.d"})
    WriteBytes(root + "/" + name, "x");
  MakeDirectory(root + "/SUB");
  WriteBytes(root + "/SUB/readme.txt", "x");
  MakeDirectory(root + "/SUB/Deep");
  WriteBytes(root + "/SUB/Deep/X.Y", "x");
  MakeDirectory(root + "/EMPTY");
  FUZZ_CHECK(symlink("nowhere", (root + "/DEAD.LNK").c_str()) == 0);
  gRoot = RealPath(root);
  gWorkingDirectory = RealPath(".");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int descriptors = LowestFreeDescriptor();
  const uint8_t attributes = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  size_t newline = rest.find('\n');
  std::string_view dosName = rest.substr(0, newline);
  std::string_view name =
      newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);

  HostName host = SplitDosName(dosName);
  CheckSplit(dosName, host);
  CheckWildcard(dosName, name);
  {
    FileSystem fs;
    CheckSearch(fs, dosName, host, attributes);
    ReleaseAllDirectories(fs.Cache);
  }
  FUZZ_CHECK(LowestFreeDescriptor() == descriptors);
  return 0;
}
