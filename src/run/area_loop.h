#pragma once
// The walk over the selected areas.

#include <cstdint>

#include "areas/file_area.h"
#include "catalogue/tallies.h"
#include "config/area_list.h"
#include "config/list_settings.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "run/catalogue_outputs.h"
#include "run/skipped_areas.h"

// What the screen shows of the walk.
struct AreaProgress {
  Console& console;
  bool quiet = false;
  uint8_t& spinnerPosition;
};

// One valid area: read once, its events handed to every output, and the
// totals grown by its figures.
void ProcessArea(FileSystem& fs, const ListSettings& settings, int16_t areaNumber,
                 const FileArea& area, CatalogueOutputs& outputs, RunTotals& totals);

// Every entry of the area list in order; areas that are not valid are
// skipped and noted in `skipped` for the warnings. Each valid area is read once and its events go to
// every output; the totals grow by each area. Stops early once an output
// cannot be written or an input read (fs.failure).
void ProcessAreas(const AreaList& areas, const ListSettings& settings, FileSystem& fs,
                  CatalogueOutputs& outputs, RunTotals& totals, AreaProgress progress,
                  SkippedAreas& skipped);
