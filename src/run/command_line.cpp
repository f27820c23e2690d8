/*
 * Reads the arguments in separate passes, divided by whether a word begins with "--".
 * ReadProgramOptions takes the long options and help spellings and keeps the first error it meets;
 * ParseCommandLine skips the long ones and reads the rest by their second character. The latter
 * also settles the configuration file's name in run.Settings and reports through startupError when
 * that file does not exist.
 */
#include "run/command_line.h"

#include "platform/ascii.h"
#include "util/path_checks.h"
#include "util/text.h"

namespace {

// Expects the argument already in capitals, so "-h" matches as "-H".
bool IsHelpSpelling(const std::string& upper) {
  return upper == "-H" || upper == "-?" || upper == "/?" || upper == "/H" || upper == "--HELP";
}

std::string UnknownOption(const std::string& argument) {
  return "unknown option " + argument + " (see tfile --help)";
}

// A long option typed with one dash ("-check"): the DOS rules would read
// it as /C or an ignored letter and run the whole job, which is the one
// thing the sysop did not ask for.
bool IsLongOptionWithOneDash(const std::string& upper) {
  // Two-character options such as "-C" and real "--" words are not meant here. Only whole words
  // match below: "-checks" still goes to the DOS rules, as /C with the name "hecks".
  if (upper.size() < 3 || upper[0] != '-' || upper[1] == '-') return false;
  std::string_view word = std::string_view(upper).substr(1);
  return word == "CHECK" || word == "JSON" || word == "ARCHIVES" || word == "HELP" || word == "VERSION";
}

}  // namespace

// A bare "--" counts as well, and ReadProgramOptions reports it as unknown.
bool IsLongOption(const std::string& argument) { return argument.rfind("--", 0) == 0; }

ProgramOptions ReadProgramOptions(const std::vector<std::string>& arguments) {
  ProgramOptions options;
  std::string jsonSpelling;
  std::string archivesSpelling;
  for (const std::string& argument : arguments) {
    std::string upper = AsciiUpper(argument);
    if (IsHelpSpelling(upper)) {
      options.Help = true;
    } else if (IsLongOptionWithOneDash(upper)) {
      // Adding one dash to the lowered argument gives the right spelling: "-Check" suggests
      // "--check".
      if (options.Error.empty())
        options.Error = "unknown option " + argument + " (did you mean -" + AsciiLower(argument) +
                        "? see tfile --help)";
    } else if (!IsLongOption(argument)) {
      continue;
    } else if (upper == "--VERSION") {
      options.Version = true;
    } else if (upper == "--CHECK") {
      options.Check = true;
    } else if (upper == "--JSON") {
      options.Json = true;
      jsonSpelling = argument;
    } else if (upper == "--ARCHIVES") {
      options.Archives = true;
      archivesSpelling = argument;
    } else if (options.Error.empty()) {
      options.Error = UnknownOption(argument);
    }
  }
  // Tested after the loop so that the order does not matter: "--json --check" is as good as
  // "--check --json". Help or version excuses the missing --check.
  if (options.Error.empty() && options.Json && !options.Check && !options.Help &&
      !options.Version)
    options.Error = jsonSpelling + " needs --check (see tfile --help)";
  if (options.Error.empty() && options.Archives && !options.Check && !options.Help &&
      !options.Version)
    options.Error = archivesSpelling + " needs --check (see tfile --help)";
  return options;
}

std::vector<std::string> NormalizedArguments(const std::vector<std::string>& arguments) {
  std::vector<std::string> normalized = arguments;
  for (std::string& argument : normalized)
    if (IsLongOption(argument)) argument = AsciiLower(argument);
  return normalized;
}

CommandLineReport ParseCommandLine(Run& run, const std::vector<std::string>& arguments,
                                   int16_t& startupError) {
  ListSettings& settings = run.Settings;
  // Defaults come first, so that a second call does not keep the name or quiet setting of an
  // earlier one.
  settings.ConfigFileName = "TFILE.CFG";
  settings.Quiet = false;
  CommandLineReport report;
  for (const std::string& argument : arguments) {
    if (IsLongOption(argument)) continue;  // taken by ReadProgramOptions
    // An argument of one character has no option letter: it is ignored.
    char letter = argument.size() < 2 ? '\0' : AsciiUpper(argument.substr(1, 1))[0];
    if (letter == 'C') {
      std::string name = argument.substr(2);
      PathCheck check = CheckFile(run.Fs, name);
      // The last /C decides: if it names a missing file, TFILE.CFG is used even when an earlier /C
      // was found. For "/CMY.CFG" the name looked for is "MY.CFG".
      settings.ConfigFileName = check.Present ? CutText(check.Path, kTextCapacity) : "TFILE.CFG";
      report.MissingName = check.Present ? "" : name;
      // "-check" is a /C option naming HECK: say so when that is not found.
      if (!check.Present && argument[0] != '/')
        report.Warnings.push_back("argument " + argument + " is read as /C with the file name \"" +
                                  name + "\"");
    } else if (letter == 'Q') {
      settings.Quiet = true;
    } else {
      report.Warnings.push_back("argument " + argument + " is not an option; ignored");
    }
  }
  if (FileExists(run.Fs, settings.ConfigFileName)) {
    run.Totals = RunTotals{};
  } else {
    // Only ever set here, not cleared, so the caller must pass it in as 0.
    startupError = 1;
  }
  return report;
}
