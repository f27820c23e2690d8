#pragma once
// tfile --check: the board read as a run reads it, the report on standard
// output, nothing written or changed.

#include <string>
#include <vector>

#include "run/run.h"

// Exit code: 0 nothing to report, 1 findings, 2 the check could not be
// made (a start-up message, or an input that cannot be read).
int RunCheck(Run& run, const std::vector<std::string>& arguments);
