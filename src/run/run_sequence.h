#pragma once
// The one straight run of the program, from the command line to the exit.

#include <string>
#include <vector>

#include "run/run.h"

// Exit code: 0 on success and after every start-up message; 1 when a
// listing could not be created or written (the old one is then kept).
int RunProgram(Run& run, const std::vector<std::string>& arguments);
