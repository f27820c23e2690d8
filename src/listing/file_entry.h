#pragma once
// The lines of one file entry: the name, a size and date column (from the
// file on disk, or as a CD-ROM listing states them) and the description,
// wrapped into its column.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_event.h"
#include "config/list_settings.h"
#include "listing/listing_outputs.h"

constexpr const char* kOfflineColumn = "   *OFFLINE*    ";

// "    5K 01-02-95 ": kilobytes in 5 columns (more digits widen it), the date.
std::string FoundSizeColumn(uint64_t size, uint32_t stamp);

// What laying out the entries reuses from one to the next: a line for
// every file on the board, and the description's wrapped lines.
struct EntryLines {
  std::string First;
  std::string Further;
  std::vector<std::string> Wrapped;
};

// Writes the entry to the all-files listing and, when it is new and the
// new-files listing is made, to that one too, after the area's header box
// when this is the area's first new entry (newHeaderWritten says whether
// it stands there already).
// The description is the part of the entry's that the listings hold.
void WriteFileEntry(ListingOutputs& outputs, EntryLines& lines, bool& newHeaderWritten,
                    const ListSettings& settings,
                    const CatalogueEntry& entry, std::string_view description,
                    int16_t areaNumber, std::string_view areaName, const CodePage& page);
