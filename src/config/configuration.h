#pragma once
// Reading TFILE.CFG into the settings and the area list.

#include <cstdint>

#include "config/area_list.h"
#include "config/list_settings.h"
#include "platform/clock.h"
#include "platform/file_system.h"

// Start-up codes: 0 none; 1 ProBoard directory not found; 2 FILECFG.PRO not
// found; 3 no area included. 1 and 2 are reported in preference to 3.
void ReadConfiguration(ListSettings& settings, AreaList& areas, FileSystem& fs,
                       const ClockReading& today, int16_t& startupError);
