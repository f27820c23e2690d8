#pragma once
// The facts of one file entry line: its fields, and its size and date from
// the download directory (or, in a CD-ROM listing, from the line itself).

#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/catalogue_event.h"
#include "config/list_settings.h"
#include "platform/file_system.h"

// The text before the first blank or tab, and the rest without the blanks
// and tabs that part it from the field (and without trailing blanks).
void SplitField(std::string_view text, std::string& field, std::string& rest);

// A CD-ROM size field of digits in groups of three parted by commas
// ("1,280", "1,234,567"; nothing else): its value, up to the 64-bit limit.
bool ParseGroupedSize(std::string_view field, int64_t& size);
// The byte count a CD-ROM listing states: grouped, or as ParseNumber reads
// it (anything that is no number counts 0).
int64_t ListedSize(std::string_view field);
// Whether the size field states a number at all, grouped or not.
bool ListedSizeIsNumber(std::string_view field);

// A line that begins with a name in double quotes: the opening quote, a
// name of at least one character and the closing quote.
bool BeginsQuotedName(std::string_view line);

// The name, description and (CD-ROM listing form) size and date fields of
// a file entry line, without any look-up.
void SplitEntryLine(const ListSettings& settings, const FileArea& area, std::string_view line,
                    CatalogueEntry& entry);

// Fills entry from the line and counts it in the tally. The entry's name is
// the whole first field (or, with QUOTED_NAMES, the text between the
// quotes of a quoted name): it is looked up and shown under that name.
void ReadEntryFacts(FileSystem& fs, const ListSettings& settings, const FileArea& area,
                    std::string_view line, CatalogueEntry& entry, AreaTally& tally);
