#pragma once
// The command line: /C<file> names the configuration file, /Q is quiet.
// The option letter is an argument's second character, in either case.

#include <cstdint>
#include <string>
#include <vector>

#include "run/run.h"

// The name of a /C file that was not found, so that TFILE.CFG is read in
// its place; "" when the last /C option (or none) decided.
std::string ParseCommandLine(Run& run, const std::vector<std::string>& arguments,
                             int16_t& startupError);
