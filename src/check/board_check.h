#pragma once
// The board check: where the listings and the disks disagree. It learns the
// board in steps and changes nothing on it:
//  1. every record of FILECFG.PRO as stored (NoteBoardRecord): where its
//     download directory and its listing file are, without reading either;
//  2. the area list (PlanSelection), so that a download directory can be
//     compared with its names as soon as its last area has been read;
//  3. each entry of the list as a run reads it (NoteSelectedArea), then the
//     catalogue events of the valid ones (CheckEvent), then CheckAreaDone;
//  4. the events of the areas that are not selected but share a download
//     directory with a selected one (SharingAreas): their names count too;
// and FinishCheck compares what is left and orders the report.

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
#include "config/list_settings.h"
#include "platform/file_system.h"

constexpr uint32_t kNoIndex = UINT32_MAX;

// A file's identity on the host, whatever path or spelling reaches it.
using HostFileId = std::pair<uint64_t, uint64_t>;

// A download directory of the board, once however many areas share it.
struct CheckedDirectory {
  HostFileId Id;
  std::string HostPath;
  std::string DosPath;             // of the first area that names it
  std::vector<uint32_t> Selected;  // list positions of its valid selected areas
  std::vector<uint32_t> Listed;    // indexes of the names listed for it
  int16_t LastPlanned = 0;  // the last area of the list that names it
  bool HasSharing = false;  // an area that is not selected names it too
  bool Compared = false;    // its names have been compared
};

// What the check keeps of a FILECFG.PRO record.
struct CheckedRecord {
  uint32_t Directory = kNoIndex;  // its download directory, when there is one
  std::string HostDirectory;      // where that directory is
  bool Planned = false;           // in the area list
  int32_t Position = -1;          // list position once read
};

// One entry of a listing: 24 bytes, since there is one per name listed.
struct ListedName {
  int64_t Size = 0;        // Found: the file's; 0 otherwise
  uint32_t Text = 0;       // offset of the folded name in BoardCheck::names
  uint32_t Directory = kNoIndex;
  uint32_t Position = kNoIndex;  // list position; kNoIndex: an area not selected
  uint8_t Length = 0;      // of the folded name (a line holds 255 characters)
  // Listed: the size field as written, kept in names right after the
  // folded name (its first 255 characters).
  uint8_t FieldLength = 0;
  EntryLookup Lookup = EntryLookup::Offline;
  // How the host spells a found name: as folded, in small letters, or
  // otherwise (kept in names right after the folded name).
  enum class Spelling : uint8_t { AsFolded, Lower, Kept } Spelling = Spelling::AsFolded;
};

struct BoardCheck {
  std::string FileCfgPath;   // DOS path of FILECFG.PRO
  // For the code pages of the areas (CODEPAGE); none: every text is CP437.
  const ListSettings* Settings = nullptr;

  std::vector<CheckedRecord> Records;  // record n at index n - 1
  std::vector<CheckedDirectory> Directories;
  std::map<HostFileId, uint32_t> DirectoryIndex;
  // Folded names of the listing files, by the directory that holds them:
  // a listing file is never unlisted.
  std::map<HostFileId, std::set<std::string>> ListingFiles;

  std::vector<int16_t> Selected;  // area numbers by list position, each once
  std::vector<bool> NumberSeen;   // by number + 32768
  std::vector<bool> AreaRead;     // by list position: its events came

  std::string Names;  // the folded names of every ListedName
  std::vector<ListedName> Listed;

  // Path twins: by host directory, its names that several directories
  // share when folded; by host parent and folded component, the finding.
  std::unordered_map<std::string, std::map<std::string, std::vector<std::string>>> TwinGroups;
  std::map<std::pair<std::string, std::string>, size_t> PathTwinFindings;
  // DOS directories already walked, with the findings they gave.
  std::unordered_map<std::string, std::vector<size_t>> PathsChecked;

  // The area whose events are coming: its record, and whether its entries
  // are checked (selected) or only count as names of its directory.
  const CheckedRecord* Current = nullptr;
  bool CurrentSelected = false;

  // --archives: found files are opened as archives (broken-archive findings,
  // suggested lines for the unlisted ones).
  bool OpenArchives = false;

  CheckReport Report;
};

// A record as FILECFG.PRO stores it, before any presence check.
void NoteBoardRecord(BoardCheck& check, FileSystem& fs, int16_t number, const FileArea& stored);
void PlanSelection(BoardCheck& check, const std::vector<int16_t>& numbers);
// An entry of the area list, in list order, as the run reads it: `area`
// with its paths checked, `reason` why it is left out (None: it is read;
// ReadFailed: the read failure is the run's to tell). `expected`: a number
// that INCLUDE ALL selects past the last record, not a finding. A number
// that comes again is checked once: false then.
bool NoteSelectedArea(BoardCheck& check, FileSystem& fs, int16_t number, const FileArea& area,
                      AreaSkipReason reason, bool expected);
void CheckEvent(BoardCheck& check, const CatalogueEvent& event);
// After an area's events: a download directory whose areas are all read is
// compared now, while the host layer still holds it.
void CheckAreaDone(BoardCheck& check, FileSystem& fs, int16_t number);
// The areas not selected whose names count, ascending.
std::vector<int16_t> SharingAreas(const BoardCheck& check);
// The findings in report order, with their counts.
CheckReport FinishCheck(BoardCheck& check, FileSystem& fs);
