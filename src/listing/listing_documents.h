#pragma once
// The frame of both listings: preamble, area header boxes, area totals and
// the closing summary, with the copies of the header and footer files.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/tallies.h"
#include "config/list_settings.h"
#include "listing/listing_outputs.h"
#include "platform/clock.h"
#include "platform/code_page.h"
#include "platform/output_file.h"

enum class ListingKind { AllFiles, NewFiles };

// "Friday March 07, 1997 at 14:05"
std::string DateText(const ClockReading& now);
// The first lines of both listings, with the header file's lines.
void WriteListingPreamble(ListingOutputs& outputs, const ListSettings& settings,
                          const ClockReading& now, const std::vector<std::string>& header);
// The box with the area's name, its lines in the area's code page.
void WriteAreaHeader(OutputFile& listing, int16_t areaNumber, std::string_view name,
                     const CodePage& page);
void WriteAreaTotals(OutputFile& listing, ListingKind kind, int64_t bytes, int64_t files);
// "This list contains 9 files. They total to 1518 Kbytes." and the line of
// the new files, as the listings end and as the screen shows them.
std::string AllFilesSummaryLine(const RunTotals& totals);
std::string NewFilesSummaryLine(const RunTotals& totals);
// The last lines of both listings, with the footer file's lines.
void WriteListingSummary(ListingOutputs& outputs, const ListSettings& settings,
                         const RunTotals& totals, const std::vector<std::string>& footer);
