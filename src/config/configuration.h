#pragma once
// Reading TFILE.CFG into the settings and the area list.

#include <cstdint>
#include <string>
#include <vector>

#include "config/area_list.h"
#include "config/list_settings.h"
#include "platform/clock.h"
#include "platform/file_system.h"

// The widest COUNTER_LENGTH that leaves a description column to wrap into.
constexpr uint8_t kWidestCounter = 51;

struct ConfigurationReport {
  // Lines the file holds that are read otherwise than they seem to say
  // ("TFILE.CFG line 3: NEWDAYS \"7 days\": not a number; read as 0").
  std::vector<std::string> Warnings;
  // With a start-up code: what was looked for and why it was not found.
  std::string LookedFor;
};

// Start-up codes: 0 none; 1 ProBoard directory not found; 2 FILECFG.PRO not
// found; 3 no area included; 4 a CODEPAGE the system does not know (only
// when nothing else is wrong). 1 and 2 are reported in preference to 3.
constexpr int16_t kUnknownCodePage = 4;
ConfigurationReport ReadConfiguration(ListSettings& settings, AreaList& areas, FileSystem& fs,
                                      const ClockReading& today, int16_t& startupError);
