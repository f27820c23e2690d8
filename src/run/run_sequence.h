#pragma once
// The one straight run of the program, from the command line to the exit.

#include <string>
#include <vector>

#include "run/run.h"

// Exit statuses, for the scripts and timers that run the program.
constexpr int kExitListingsMade = 0;  // also after --help and --version
constexpr int kExitListingFailed = 1;  // the old listings are kept
constexpr int kExitStartup = 2;        // a start-up message: nothing was made

int RunProgram(Run& run, const std::vector<std::string>& arguments);
