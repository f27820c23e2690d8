#pragma once
// One file area as the listing needs it, read from its FILECFG.PRO record.

#include <string>

struct FileArea {
  std::string Name;      // as stored, case kept; capacity 80
  std::string ListPath;  // area listing file, upper-cased; capacity 80
  std::string FilePath;  // download directory, upper-cased, ends in "\"
  bool IsCdRom = false;
};
