#pragma once
// One file area as the listing needs it, read from its FILECFG.PRO record.

#include <string>

#include "platform/code_page.h"

struct FileArea {
  std::string Name;      // as stored, case kept; capacity 80
  std::string ListPath;  // area listing file, upper-cased; capacity 80
  std::string FilePath;  // download directory, upper-cased, ends in "\"
  bool IsCdRom = false;
  // The code page of its listing and name (CODEPAGE); none: 437. Set by
  // the area reader, so every event's area has it.
  const CodePage* Page = nullptr;
};

// The area's code page.
const CodePage& PageOf(const FileArea& area);

// Why a selected area is left out of the listings; None: it is listed.
// The warnings of a run and the board check report the same reasons.
enum class AreaSkipReason {
  None,
  NumberBelowOne,    // area numbers start at 1
  NoRecord,          // beyond the last record of FILECFG.PRO
  EmptyName,         // the record's name is empty
  ListingMissing,    // its listing file is missing (or not named)
  DirectoryMissing,  // its download directory is missing
  ListingIsDirectory,  // its listing file names a directory (told by the check)
  ReadFailed,        // not left out: the run ends at the read failure
};

// "its listing file is missing" and the like; "" for None.
const char* SkipReasonText(AreaSkipReason reason);
