#include "run/run_sequence.h"

#include <unistd.h>

#include <cstdio>

#include "catalogue/frame_text.h"
#include "config/configuration.h"
#include "listing/listing_documents.h"
#include "run/area_loop.h"
#include "run/catalogue_outputs.h"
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
bool CreateListings(FileSystem& fs, const ListSettings& settings, ListingOutputs& outputs) {
  if (!CreateOutputFile(fs, settings.AllFilesName, outputs.AllFiles)) return false;
  if (settings.MakeNewFiles) {
    outputs.NewFilesOpen = true;
    if (!CreateOutputFile(fs, settings.NewFilesName, outputs.NewFiles)) return false;
  }
  return true;
}

// Both listings replace the old ones, or neither does: both are written out
// completely before either is renamed over its old one.
bool CloseListings(ListingOutputs& outputs) {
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

// The summary lines end the listings and stand on the screen.
void FinishCatalogue(Run& run, CatalogueOutputs& outputs) {
  ClearProgressRows(run.console);
  EndCatalogue(outputs, run.settings, run.totals, run.frame);
  ShowSummaryLine(run.console, 8, AllFilesSummaryLine(run.totals));
  if (run.settings.MakeNewFiles) ShowSummaryLine(run.console, 9, NewFilesSummaryLine(run.totals));
}

bool Produce(Run& run) {
  ShowBanner(run.console);
  ListingOutputs& listings = run.listings.outputs;
  if (!CreateListings(run.fs, run.settings, listings)) {
    CloseListings(listings);
    return false;
  }
  CatalogueOutputs outputs;
  outputs.Listings = &run.listings;
  run.frame = ReadFrameText(run.fs, run.settings);
  BeginCatalogue(outputs, run.settings, run.now, run.frame);
  if (run.settings.Quiet) ShowQuietIndicator(run.console);
  ProcessAreas(run.areas, run.settings, run.fs, outputs, run.totals,
               AreaProgress{run.console, run.settings.Quiet, run.spinnerPosition});
  if (!CatalogueFailed(outputs)) FinishCatalogue(run, outputs);
  if (!CloseListings(listings)) return false;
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
  std::string message = FailureMessage(run.listings.outputs);
  std::fputs(message.c_str(), stderr);
  return 1;
}
