#pragma once
// For messages: where a DOS name leads on the host and why nothing usable is
// there. It follows the name the way the lookups do (without regard to case,
// through the drive variables) but only when something was not found, so it
// never changes what a lookup finds.

#include <string>
#include <string_view>

#include "platform/file_system.h"

enum class LookFor { File, Directory };

struct LookupTrace {
  std::string HostPath;  // the host spelling as far as found, the rest as written
  std::string Drive;     // "TFILE_DRIVE_C=/srv/bbs/c", "TFILE_DRIVE_C is not set" or ""
  std::string Problem;   // "no such directory", "Permission denied", ...; "" when usable
};

// A host path as a message shows it: a relative one from the current
// directory made absolute.
std::string AbsoluteHostPath(const std::string& path);

LookupTrace TraceDosName(FileSystem& fs, std::string_view dosName, LookFor kind);

// "C:\PB maps to /srv/bbs/c/PB (TFILE_DRIVE_C=/srv/bbs/c): no such directory";
// "C:\PB maps to no host directory (TFILE_DRIVE_C is not set)".
std::string DescribeLookup(FileSystem& fs, std::string_view dosName, LookFor kind);
