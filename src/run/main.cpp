// tfile: writes the file listings of a ProBoard board.

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_mode.h"
#include "platform/termination.h"
#include "run/run.h"
#include "run/run_sequence.h"

int main(int argc, char** argv) {
  // Read before any thread starts, and never set again.
  ReadFileModeMask();
  // Over a file-size limit, a write must fail with an error we can report
  // rather than kill the run and leave a half-made file behind.
  std::signal(SIGXFSZ, SIG_IGN);
  // A closed pipe on standard output must not kill a run whose listings
  // are already written.
  std::signal(SIGPIPE, SIG_IGN);
  // Before any other thread: the termination signals only set the stop
  // flag, which the run checks where it can stop safely.
  StartSignalThread();
  // Memory running out is caught where each thread starts and in the run;
  // this is for whatever slips through.
  InstallLastResortHandler();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  auto run = std::make_unique<Run>();
  return RunProgram(*run, arguments);
}
