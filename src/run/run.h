#pragma once
// The state of one run, made in main and passed down to every procedure.

#include <cstdint>

#include "config/area_list.h"
#include "config/list_settings.h"
#include "listing/listing_outputs.h"
#include "catalogue/tallies.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"

struct Run {
  ListSettings settings;
  AreaList areas;
  RunTotals totals;
  ListingOutputs outputs;
  FileSystem fs;
  Console console;
  ClockReading now;  // read once: a run that passes midnight keeps its day
  uint8_t spinnerPosition = 0;
  int16_t startupError = 0;
};
