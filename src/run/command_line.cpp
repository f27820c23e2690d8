#include "run/command_line.h"

#include "util/path_checks.h"
#include "platform/ascii.h"
#include "util/text.h"

std::string ParseCommandLine(Run& run, const std::vector<std::string>& arguments,
                             int16_t& startupError) {
  ListSettings& settings = run.Settings;
  settings.ConfigFileName = "TFILE.CFG";
  settings.Quiet = false;
  std::string missing;
  for (const std::string& argument : arguments) {
    // An argument of one character has no option letter: it is ignored.
    if (argument.size() < 2) continue;
    char letter = AsciiUpper(argument.substr(1, 1))[0];
    if (letter == 'C') {
      PathCheck check = CheckFile(run.Fs, argument.substr(2));
      settings.ConfigFileName = check.Present ? CutText(check.Path, kTextCapacity) : "TFILE.CFG";
      missing = check.Present ? "" : argument.substr(2);
    } else if (letter == 'Q') {
      settings.Quiet = true;
    }
  }
  if (FileExists(run.Fs, settings.ConfigFileName)) {
    run.Totals = RunTotals{};
  } else {
    startupError = 1;
  }
  return missing;
}
