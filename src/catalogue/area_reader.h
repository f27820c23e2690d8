#pragma once
// Reads one valid area: its listing file line by line, each file entry
// looked up in the download directory, and hands out the catalogue events
// in file order, one per call: the area's start, one event per line that
// is kept, and the area's end with its tally. Nothing is written here.

#include <cstdint>
#include <string>
#include <string_view>

#include "areas/file_area.h"
#include "catalogue/catalogue_event.h"
#include "config/list_settings.h"
#include "platform/file_system.h"
#include "platform/text_reader.h"

struct AreaReader {
  FileSystem* Fs = nullptr;
  const ListSettings* Settings = nullptr;
  int16_t Number = 0;
  const FileArea* Area = nullptr;  // &Own
  FileArea Own;  // the area, with its code page
  bool TakesUtf8 = false;  // a line in UTF-8 is taken as such
  TextReader Text;
  AreaTally Tally;
  // The latest file entry of the area; every field is set anew at each
  // entry, so a caller may take it away (swap) between events.
  CatalogueEntry Entry;
  bool HasEntry = false;
  // The latest event was a file entry or a line that belongs to it, so an
  // indented line (INDENTED_CONTINUATIONS) would continue it.
  bool InEntry = false;
  std::string Line;      // the line the latest event refers to
  // An entry as the text listings see it when they cut its line.
  CatalogueEntry Shortened;
  // Lines longer than the text listings keep (255 characters) and longer
  // than any form keeps (64 KiB): how many, and the first one's number.
  uint64_t LineNumber = 0;
  uint64_t ListingCuts = 0, FirstListingCut = 0;
  uint64_t LongCuts = 0, FirstLongCut = 0;
  enum class Stage { Start, Lines, Done } Stage = Stage::Start;

  AreaReader() = default;
  AreaReader(const AreaReader&) = delete;
  AreaReader& operator=(const AreaReader&) = delete;
  ~AreaReader() { CloseTextReader(Text); }
};

// Starts reading an area. The reader keeps references to all arguments.
void OpenAreaReader(AreaReader& reader, FileSystem& fs, const ListSettings& settings,
                    int16_t areaNumber, const FileArea& area);

// The next event of the area; false once its end has been handed out. The
// event's texts and pointers stay good until the next call. A read failure
// (of the listing or of a look-up) is noted in fs.Failure: the run must not
// take what was handed out as the whole area.
bool NextCatalogueEvent(AreaReader& reader, CatalogueEvent& event);

// One line as read from the listing file, made into its event; false when
// the line is dropped (an "_ETAG_" line).
bool EventOfListingLine(AreaReader& reader, std::string_view line, CatalogueEvent& event);

// The run's totals grow by an area's figures; kilobytes are summed per area.
void AddToRunTotals(RunTotals& totals, const AreaTally& tally);
