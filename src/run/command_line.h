#pragma once
// The command line. Words that begin with "--" are the program's own long
// options, in any case; the others follow the DOS rules: /C<file> names the
// configuration file, /Q is quiet, the option letter is an argument's second
// character, in either case.

#include <cstdint>
#include <string>
#include <vector>

#include "run/run.h"

struct ProgramOptions {
  bool Help = false;
  bool Version = false;
  bool Check = false;
  bool Json = false;
  bool Archives = false;
  std::string Error;  // "unknown option --chek (see tfile --help)"; "" when all is well
};

bool IsLongOption(const std::string& argument);

// The long options and the help spellings (-h, -?, /?, /H), read before
// anything else is done: an error here means nothing is read or written.
ProgramOptions ReadProgramOptions(const std::vector<std::string>& arguments);

// The arguments with each long option in small letters, as the rest of the
// program looks for them.
std::vector<std::string> NormalizedArguments(const std::vector<std::string>& arguments);

struct CommandLineReport {
  // The name of a /C file that was not found, so that TFILE.CFG is read in
  // its place; "" when the last /C option (or none) decided.
  std::string MissingName;
  // Arguments the DOS rules read otherwise than they were likely meant.
  std::vector<std::string> Warnings;
};

CommandLineReport ParseCommandLine(Run& run, const std::vector<std::string>& arguments,
                                   int16_t& startupError);
