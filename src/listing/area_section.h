#pragma once
// One valid area's section of the listings.

#include <cstdint>

#include "areas/file_area.h"
#include "run/run.h"

void ProcessArea(Run& run, int16_t areaNumber, const FileArea& area);
