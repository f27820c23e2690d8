#pragma once
// The walk over the selected areas.

#include <cstdint>
#include <string>

#include "areas/file_area.h"
#include "catalogue/tallies.h"
#include "config/area_list.h"
#include "config/list_settings.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/same_file.h"
#include "platform/task_pool.h"
#include "run/catalogue_outputs.h"
#include "run/skipped_areas.h"

// What the screen shows of the walk.
struct AreaProgress {
  Console& Screen;
  bool Quiet = false;
  uint8_t& SpinnerPosition;
};

// No area's listing file may be an output of the run: the walk stops at
// one that is, before anything is replaced.
struct ListingGuard {
  const OutputGuard* Outputs = nullptr;
  std::string Clash;  // the message, once such a listing was met
};

// One valid area: read once, its events handed to every output, and the
// totals grown by its figures. With DIZ_DESCRIPTIONS the archives are read
// on `dizTasks` (null: in place).
void ProcessArea(FileSystem& fs, const ListSettings& settings, int16_t areaNumber,
                 const FileArea& area, CatalogueOutputs& outputs, RunTotals& totals,
                 TaskPool* dizTasks = nullptr);

// Every entry of the area list in order; areas that are not valid are
// skipped and noted in `skipped` for the warnings. Each valid area is read
// once and its events go to every output; the totals grow by each area.
// The next areas' directories are read ahead on `tasks`. Stops early once an output
// cannot be written, an input read (fs.Failure) or a listing file is an
// output (guard.Clash).
void ProcessAreas(const AreaList& areas, const ListSettings& settings, FileSystem& fs,
                  CatalogueOutputs& outputs, RunTotals& totals, AreaProgress progress,
                  SkippedAreas& skipped, ListingGuard& guard, TaskPool& tasks);
