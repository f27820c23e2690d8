#include "run/run_sequence.h"

#include <unistd.h>

#include <cstdio>

#include "config/configuration.h"
#include "listing/listing_documents.h"
#include "run/area_loop.h"
#include "run/command_line.h"
#include "run/console_display.h"
#include "run/usage.h"

namespace {

void WriteStartupMessage(Console& console, const char* message) {
  ConsoleWrite(console, "\a");
  ConsoleWrite(console, message);
  ConsoleLineEnd(console);
  ConsoleFlush(console);
}

const char* StartupMessage(int16_t code) {
  switch (code) {
    case 1: return "ProBoard Path not found!";
    case 2: return "ProBoard FILECFG.PRO file not found!";
    case 3: return "No area's INCLUDEd!";
    default: return "";
  }
}

// Creates the listings; false (with the reason kept) when one cannot be.
bool CreateListings(Run& run) {
  if (!CreateOutputFile(run.fs, run.settings.AllFilesName, run.outputs.AllFiles)) return false;
  if (run.settings.MakeNewFiles) {
    run.outputs.NewFilesOpen = true;
    if (!CreateOutputFile(run.fs, run.settings.NewFilesName, run.outputs.NewFiles)) return false;
  }
  return true;
}

// Both listings replace the old ones, or neither does: both are written out
// completely before either is renamed over its old one.
bool CloseListings(Run& run) {
  ListingOutputs& outputs = run.outputs;
  bool ok = !ListingsFailed(outputs) && FinishOutputFile(outputs.AllFiles);
  if (outputs.NewFilesOpen) ok = ok && FinishOutputFile(outputs.NewFiles);
  ok = ok && CommitOutputFile(outputs.AllFiles);
  if (outputs.NewFilesOpen) ok = ok && CommitOutputFile(outputs.NewFiles);
  if (!ok) {
    AbandonOutputFile(outputs.AllFiles);
    if (outputs.NewFilesOpen) AbandonOutputFile(outputs.NewFiles);
  }
  return ok;
}

std::string FailureMessage(const ListingOutputs& outputs) {
  const OutputFile& failed = outputs.AllFiles.failed || !outputs.NewFilesOpen
                                 ? outputs.AllFiles
                                 : outputs.NewFiles;
  return "Tivok File: " + DescribeOutputFailure(failed) + "; the old listing is left as it was.\n";
}

bool Produce(Run& run) {
  ShowBanner(run.console);
  if (!CreateListings(run)) {
    CloseListings(run);
    return false;
  }
  WriteListingPreamble(run);
  if (run.settings.Quiet) ShowQuietIndicator(run.console);
  ProcessAreas(run);
  if (!ListingsFailed(run.outputs)) WriteListingSummary(run);
  if (!CloseListings(run)) return false;
  ShowFinishMessage(run.console);
  return true;
}

}  // namespace

int RunProgram(Run& run, const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--help" || argument == "--version") {
      std::string text = argument == "--help" ? UsageText() : VersionText();
      std::fputs(text.c_str(), stdout);
      return 0;
    }
  }
  ConsoleStart(run.console, STDOUT_FILENO);
  run.settings.Quiet = false;
  HideCursor(run.console);
  run.startupError = 0;
  ParseCommandLine(run, arguments, run.startupError);
  bool produced = true;
  if (run.startupError != 0) {
    WriteStartupMessage(run.console, "Tivok Configuration file not found!");
  } else {
    run.now = ReadClock();
    ReadConfiguration(run.settings, run.areas, run.fs, run.now, run.startupError);
    if (run.startupError == 0) {
      produced = Produce(run);
    } else {
      WriteStartupMessage(run.console, StartupMessage(run.startupError));
    }
  }
  RestoreCursor(run.console);
  ConsoleFinish(run.console);
  ReleaseAllDirectories(run.fs.cache);
  if (produced) return 0;
  std::fflush(stdout);
  std::string message = FailureMessage(run.outputs);
  std::fputs(message.c_str(), stderr);
  return 1;
}
