#pragma once
// The frame of both listings: preamble, area header boxes, area totals and
// the closing summary, with the copies of the header and footer files.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/output_file.h"
#include "run/run.h"

enum class ListingKind { AllFiles, NewFiles };

// "Friday March 07, 1997 at 14:05"
std::string DateText(const ClockReading& now);
void WriteListingPreamble(Run& run);
void WriteAreaHeader(OutputFile& listing, int16_t areaNumber, std::string_view name);
void WriteAreaTotals(OutputFile& listing, ListingKind kind, int64_t bytes, int64_t files);
void WriteListingSummary(Run& run);
