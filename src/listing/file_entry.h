#pragma once
// One file entry of an area listing: the name, a size and date column from
// the file on disk (or from the line itself in a CD-ROM listing), and the
// description, wrapped into its column.

#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/tallies.h"
#include "run/run.h"

constexpr const char* kOfflineColumn = "   *OFFLINE*    ";

// Text before the first blank; the rest is trimmed at both ends.
void SplitField(std::string_view text, std::string& field, std::string& rest);

// "    5K 01-02-95 ": kilobytes in 5 columns (more digits widen it), the date.
std::string FoundSizeColumn(uint64_t size, uint32_t stamp);

void WriteFileEntry(Run& run, std::string_view line, std::string_view filePath, bool isCdRom,
                    int16_t areaNumber, std::string_view areaName, AreaTally& tally);
