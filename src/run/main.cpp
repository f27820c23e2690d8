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
  // SIGINT, SIGTERM, SIGHUP and SIGQUIT remove the temporary listings.
  InstallTerminationHandlers();
  // Memory running out ends the run like a failed write, never as an
  // abort. Nothing catches std::bad_alloc on its way, so the handler runs
  // where it was thrown, with a commit's signals still held.
  InstallOutOfMemoryHandler();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  auto run = std::make_unique<Run>();
  return RunProgram(*run, arguments);
}
