#pragma once
// The board check: where the listings and the disks disagree. It learns the
// board in three steps and changes nothing on it:
//  1. every record of FILECFG.PRO (NoteBoardRecord): which listing files and
//     download directories the board has;
//  2. the selected areas in list order (NoteSelectedArea), then the
//     catalogue events of the valid ones (CheckEvent);
//  3. the events of the areas that are not selected but share a download
//     directory with a selected one (SharingAreas), whose names count too;
// and FinishCheck compares the names with the directories.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "areas/file_area.h"
#include "catalogue/catalogue_event.h"
#include "check/check_finding.h"
#include "platform/file_system.h"

constexpr uint32_t kNoIndex = UINT32_MAX;

// A file's identity on the host, whatever path or spelling reaches it.
using HostFileId = std::pair<uint64_t, uint64_t>;

// A download directory of the board, once however many areas share it.
struct CheckedDirectory {
  std::string hostPath;
  std::string dosPath;  // of the first area that names it
  std::vector<uint32_t> selected;  // list positions of the selected areas using it
  bool hasSharing = false;  // an area that is not selected uses it too
};

// What the check keeps of a FILECFG.PRO record.
struct CheckedRecord {
  AreaSkipReason reason = AreaSkipReason::None;
  uint32_t directory = kNoIndex;  // valid areas only
  std::string hostDirectory;  // valid areas: where the download directory is
  std::string filePath;  // DOS paths, for the skipped findings
  std::string listPath;
  int32_t position = -1;  // list position once selected
};

// One entry of a listing: 24 bytes, since there is one per name listed.
struct ListedName {
  int64_t size = 0;        // Found and Listed; 0 when offline
  uint32_t text = 0;       // offset in BoardCheck::names: folded name, then host name
  uint32_t directory = 0;
  uint32_t position = kNoIndex;  // list position; kNoIndex: an area not selected
  uint8_t length = 0;      // of the folded name (a line holds 255 characters)
  uint8_t hostLength = 0;  // of the host name kept after it; 0: none kept
  EntryLookup lookup = EntryLookup::Offline;
};

struct BoardCheck {
  std::string fileCfgPath;  // DOS path of FILECFG.PRO
  bool includesAll = false;  // INCLUDE ALL: numbers past the last record are expected

  std::vector<CheckedRecord> records;  // record n at index n - 1
  std::vector<CheckedDirectory> directories;
  std::map<HostFileId, uint32_t> directoryIndex;
  std::set<HostFileId> listingFiles;  // every area's listing file: never unlisted

  std::vector<int16_t> selected;  // area numbers by list position, each once
  std::vector<bool> numberSeen;   // by number + 32768

  std::string names;  // folded names and host names of every ListedName
  std::vector<ListedName> listed;

  // Path twins: by host directory, its names that several directories
  // share when folded; by host parent and folded component, the finding.
  std::unordered_map<std::string, std::map<std::string, std::vector<std::string>>> twinGroups;
  std::map<std::pair<std::string, std::string>, size_t> pathTwinFindings;
  // DOS directories already walked, with the findings they gave.
  std::unordered_map<std::string, std::vector<size_t>> pathsChecked;
  std::vector<bool> areaRead;  // by list position: its events came

  // The area whose events are coming: its record, and whether its entries
  // are checked (selected) or only count as names of its directory.
  const CheckedRecord* current = nullptr;
  bool currentSelected = false;

  CheckReport report;
};

void NoteBoardRecord(BoardCheck& check, FileSystem& fs, int16_t number, const FileArea& area,
                     AreaSkipReason reason);
// An entry of the area list, after every record. A number that comes
// again is checked once.
void NoteSelectedArea(BoardCheck& check, FileSystem& fs, int16_t number);
// The areas not selected whose events still count (their names), ascending.
std::vector<int16_t> SharingAreas(const BoardCheck& check);
void CheckEvent(BoardCheck& check, const CatalogueEvent& event);
// The findings in report order, with their counts. Reads the download
// directories once each.
CheckReport FinishCheck(BoardCheck& check, FileSystem& fs);
