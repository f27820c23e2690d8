#pragma once
// Builds small boards for end-to-end tests and runs the real tfile on them.

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

struct AreaRecordSpec {
  std::string name;
  std::string listPath;  // as ProBoard stores it (a DOS path)
  std::string filePath;
  uint8_t kind = 0;      // 1: CD-ROM
};

// FILECFG.PRO bytes for the given records, in order (record 1 first).
std::string FileCfgBytes(const std::vector<AreaRecordSpec>& records);

// Lines joined with CR LF, each line ended by one.
std::string CrLf(const std::vector<std::string>& lines);

// A file of `size` bytes (sparse) with the given modification time.
void MakeDownloadFile(const std::string& path, uint64_t size, time_t moment);

struct RunResult {
  int exitCode = -1;  // 128 + signal when the run was killed
  std::string out;    // standard output
  std::string err;    // standard error
  bool timedOut = false;  // the watchdog killed the run
};

// Bounds put on one run of tfile; 0 means no bound.
struct RunLimits {
  unsigned timeoutSeconds = 0;  // the run is killed once it takes longer
  uint64_t fileSizeLimit = 0;   // RLIMIT_FSIZE of the run, in bytes: a "full disk"
  int userId = -1;              // run as this user and group (from root), not as root
  int outputFd = -1;            // standard output goes here (a terminal), not to `out`
  uint64_t openFiles = 0;       // RLIMIT_NOFILE of the run
  uint64_t addressSpace = 0;    // RLIMIT_AS of the run, in bytes: memory running out
  int fileModeMask = -1;        // the run's umask; -1: the test's own
};

// A run as another user (RunLimits.userId) starts a copy of tfile in a
// directory of its own under the temporary directory, which every user can
// reach, so that a build tree in a private directory (a home directory of
// mode 0700) does not keep that user from the binary. Why such a run cannot
// be made here, or "" when it can: tests skip with this reason.
std::string UnprivilegedRunProblem();

// Runs tfile in `directory` with the given arguments and extra environment
// (NAME=value). Standard input is empty; TZ is UTC unless given.
RunResult RunTfile(const std::string& directory, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment = {},
                   const RunLimits& limits = {});

// A run of tfile that goes on while the test acts on it (signals, a second
// run beside it).
struct StartedRun {
  int pid = -1;
  int outFd = -1;
  int errFd = -1;
  unsigned timeoutSeconds = 0;
};
StartedRun StartTfile(const std::string& directory, const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment = {},
                      const RunLimits& limits = {});
// Waits for the run's end, collecting what it wrote.
RunResult FinishTfile(StartedRun& run);

// A pseudo-terminal: a run writes to Terminal, the test reads Master. With
// columns > 0 the terminal says it is that wide. Throws when none is had.
struct PseudoTerminal {
  int Master = -1;
  int Terminal = -1;
};
PseudoTerminal OpenPseudoTerminal(int columns = 0);

// Every line of standard error is a warning ("tfile: warning: ...").
bool OnlyWarnings(const std::string& err);

// 00:00 UTC of a date, as SOURCE_DATE_EPOCH text.
std::string EpochOf(int year, int month, int day, int hour = 0, int minute = 0);
