#pragma once
// The texts a run or a check gives when it cannot start or goes wrong, and
// the one way lines reach standard error.

#include <cstdint>
#include <string>
#include <vector>

#include "config/area_list.h"
#include "run/run.h"
#include "platform/file_system.h"
#include "platform/read_failure.h"

constexpr char kConfigurationNotFound[] = "Tivok Configuration file not found!";

// The start-up message of a code set by the configuration (1, 2 or 3).
const char* StartupMessage(int16_t code);

// One line "tfile: TEXT" on standard error: a control code from a record or
// a file name (a line end, an escape) shows as "?", so no text can break or
// recolour it.
void PrintError(const std::string& text);
void PrintWarnings(const std::vector<std::string>& warnings);

// The read failure that stops a run; a listing file that is a directory is
// told with the selected area whose record names it.
std::string DescribeRunReadFailure(FileSystem& fs, const std::string& fileCfgPath,
                                   const AreaList& areas, const ReadFailure& failure);

// The last line of a run's log: when, which program, each output written
// with where it lies and its counts, and how long the run took:
// "2026-12-24 03:00:01 Tivok File 1.13: ALLFILES.TXT (/srv/bbs/ALLFILES.TXT)
// 14 files 5838 KB; web site (/srv/www) 6 pages; 0.4 s".
std::string RunSummaryLine(const Run& run, double seconds);

// What was looked for, and where relative names are taken from when one
// of them was: "...; relative names are looked for in the current
// directory, /srv/bbs".
std::string WithCurrentDirectory(const std::string& lookedFor, bool relative);

// What was looked for when the configuration file is missing: the /C file
// that was not found, then the file read instead.
std::string ConfigurationNotFound(FileSystem& fs, const std::string& name,
                                  const std::string& missingName);
