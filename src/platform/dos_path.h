#pragma once
// Puts DOS names onto the host. "\" and "/" both separate components; a
// leading drive "X:" is mapped through the variable TFILE_DRIVE_X; a name
// that begins with a separator is absolute on the host; any other name is
// relative to the current directory.

#include <string>
#include <string_view>
#include <vector>

struct HostName {
  bool DriveMapped = true;  // false: a drive with no mapping holds nothing
  std::string Start;        // host directory the components start from
  std::vector<std::string> Components;  // empty components dropped
};

HostName SplitDosName(std::string_view dosName);

// directory + "/" + name, without doubling a final "/".
std::string JoinHostPath(const std::string& directory, const std::string& name);
// The directory a host path lies in ("." for a bare name, "/" at the root)
// and its last component.
std::string HostParentOf(std::string_view path);
std::string HostBaseOf(std::string_view path);
// The directory part of a DOS name with its separator: "C:\PB\" of
// "C:\PB\ALLFILES.TXT", "C:" of "C:X"; "" of a bare "ALLFILES.TXT".
std::string DosPrefixOf(std::string_view dosName);

// The host directory a drive letter maps to, or "" when none is set.
std::string DriveMapping(char letter);
// The variable that maps a drive letter (TFILE_DRIVE_C, or TFILE_DRIVE_c
// when only that one is set), its value put in `value` ("" when not set).
std::string DriveVariable(char letter, std::string& value);
// For messages: "TFILE_DRIVE_C=/srv/bbs/c" or "TFILE_DRIVE_C is not set"
// for a name on a drive; "" for a name without one.
std::string DescribeDrive(std::string_view dosName);
