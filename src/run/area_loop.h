#pragma once
// The walk over the selected areas.

#include "run/run.h"

// Every entry of the area list in order; areas that are not valid are
// skipped without a trace. Stops early once a listing cannot be written.
void ProcessAreas(Run& run);
