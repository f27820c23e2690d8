/*
 * Splits DOS names into a host starting directory and components, and does the small path
 * arithmetic around that. It works on text alone and never asks the host whether a path exists.
 * Drive letters go through DriveVariable, which reads the environment afresh on each call, so a
 * changed variable takes effect at the next split.
 */
#include "platform/dos_path.h"

#include "platform/ascii.h"
#include "platform/environment.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::string JoinHostPath(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

std::string HostParentOf(std::string_view path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

// A final "/" leaves an empty base: "/srv/bbs/" gives "", with "/srv/bbs" as its parent.
std::string HostBaseOf(std::string_view path) {
  size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string DosPrefixOf(std::string_view dosName) {
  size_t end = dosName.find_last_of("\\/:");
  return end == std::string_view::npos ? std::string() : std::string(dosName.substr(0, end + 1));
}

// The upper-case variable wins when both are set. With neither set its name is still returned, so
// that DescribeDrive can say which one is missing.
std::string DriveVariable(char letter, std::string& value) {
  char upper = AsciiUpper(letter);
  char lower = AsciiLower(upper);
  std::string name = std::string("TFILE_DRIVE_") + upper;
  value = GetEnvironment(name.c_str());
  if (!value.empty()) return name;
  std::string lowerName = std::string("TFILE_DRIVE_") + lower;
  value = GetEnvironment(lowerName.c_str());
  return value.empty() ? name : lowerName;
}

std::string DriveMapping(char letter) {
  std::string value;
  DriveVariable(letter, value);
  return value;
}

std::string DescribeDrive(std::string_view dosName) {
  if (dosName.size() < 2 || dosName[1] != ':' || !IsAsciiLetter(dosName[0])) return "";
  std::string value;
  std::string name = DriveVariable(dosName[0], value);
  return value.empty() ? name + " is not set" : name + "=" + value;
}

HostName SplitDosName(std::string_view dosName) {
  HostName result;
  std::string_view rest = dosName;
  if (rest.size() >= 2 && rest[1] == ':' && IsAsciiLetter(rest[0])) {
    result.Start = DriveMapping(rest[0]);
    result.DriveMapped = !result.Start.empty();
    rest.remove_prefix(2);  // "C:NAME" counts from the drive's root too
  } else if (!rest.empty() && IsSeparator(rest[0])) {
    result.Start = "/";
  } else {
    // An empty name lands here too: "." with no components.
    result.Start = ".";
  }
  size_t begin = 0;
  // For "\PB\\X" (6 characters) begin goes 0, 1, 4, 5, 7: the empty runs at 0 and 4 are skipped,
  // "PB" and "X" are kept, and 7 ends the loop.
  while (begin <= rest.size()) {
    size_t end = begin;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    if (end > begin) result.Components.emplace_back(rest.substr(begin, end - begin));
    begin = end + 1;
  }
  return result;
}
