#pragma once
// The selected areas that a run leaves out, told as warnings: the first ten
// one a line, the rest as a count, so that INCLUDE 1-9999 on a small board
// does not bury the other warnings.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "areas/file_area.h"
#include "platform/file_system.h"

struct SkippedAreas {
  std::vector<std::string> Lines;  // the first kShownSkippedAreas
  size_t Count = 0;                // every area left out with a warning
  size_t Listed = 0;               // areas that the listings hold
};

constexpr size_t kShownSkippedAreas = 10;

// An area left out for `reason`. `area` holds what ReadFileArea read of it.
// Numbers that INCLUDE ALL selects beyond the last record are expected:
// `expected` true leaves them without a warning.
void NoteSkippedArea(SkippedAreas& skipped, FileSystem& fs, int16_t number, AreaSkipReason reason,
                     const FileArea& area, bool expected);

// The warnings, in order: the areas, the count past the first ten, and a
// run whose listings hold no area at all.
void AppendAreaWarnings(const SkippedAreas& skipped, std::vector<std::string>& warnings);
