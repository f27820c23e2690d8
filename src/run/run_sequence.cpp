#include "run/run_sequence.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "areas/file_area_record.h"
#include "catalogue/frame_text.h"
#include "config/configuration.h"
#include "listing/listing_documents.h"
#include "platform/output_commit.h"
#include "platform/record_file.h"
#include "platform/same_file.h"
#include "run/area_loop.h"
#include "run/catalogue_outputs.h"
#include "run/check_run.h"
#include "run/command_line.h"
#include "run/console_display.h"
#include "platform/lookup_trace.h"
#include "run/run_messages.h"
#include "run/usage.h"
#include "util/text.h"

namespace {

void WriteStartupMessage(Console& console, const char* message) {
  ConsoleWrite(console, "\a");
  ConsoleWrite(console, message);
  ConsoleLineEnd(console);
  ConsoleFlush(console);
}

// A UTF-8 copy of a listing: every line written to the listing goes to it.
bool CreateUtf8Copy(FileSystem& fs, const std::string& name, OutputFile& listing,
                    OutputFile& copy, bool& open) {
  open = true;
  if (!CreateOutputFile(fs, name, copy)) return false;
  copy.utf8Lines = true;
  listing.mirror = &copy;
  return true;
}

constexpr char kOldKept[] = "; the old listing is left as it was.\n";
constexpr char kOldOutputsKept[] = "; the old outputs are left as they were.\n";

std::string CommitFailureMessage(const std::vector<std::string>& names, const CommitError& error) {
  std::string reason;
  if (error.index >= 0 && static_cast<size_t>(error.index) < names.size()) {
    reason = "cannot replace " + names[static_cast<size_t>(error.index)];
  } else if (error.step == "lock") {
    reason = "cannot lock " + error.path;
  } else {
    reason = "cannot write " + error.path;
  }
  reason += std::string(": ") + std::strerror(error.errorNumber);
  if (error.oldKept) return "tfile: " + reason + (names.size() > 2 ? kOldOutputsKept : kOldKept);
  return "tfile: " + reason +
         "; the outputs could not all be put back, and the next run finishes or undoes the "
         "change.\n";
}

bool IsHelpArgument(const std::string& argument) {
  std::string upper = UpperText(argument);
  return upper == "-H" || upper == "-?" || upper == "/?" || upper == "/H" || upper == "--HELP";
}

bool IsVersionArgument(const std::string& argument) { return UpperText(argument) == "--VERSION"; }

// 0, or 1 when standard output cannot take the text (a full disk, a closed pipe).
int PrintToStandardOutput(const std::string& text) {
  errno = 0;
  bool written = std::fputs(text.c_str(), stdout) >= 0;
  written = std::fflush(stdout) == 0 && written && !std::ferror(stdout);
  if (written) return 0;
  PrintError(std::string("cannot write to standard output: ") +
             std::strerror(errno != 0 ? errno : EIO));
  return 1;
}

// Creates every output the configuration names, each under a temporary
// name; false (with the message in failure) when one cannot be.
bool CreateOutputs(Run& run, CatalogueOutputs& outputs, std::string& failure) {
  const ListSettings& settings = run.settings;
  ListingOutputs& listings = run.listings.outputs;
  outputs.Listings = &run.listings;
  bool ok = CreateOutputFile(run.fs, settings.AllFilesName, listings.AllFiles);
  if (ok && settings.MakeNewFiles) {
    listings.NewFilesOpen = true;
    ok = CreateOutputFile(run.fs, settings.NewFilesName, listings.NewFiles);
  }
  if (ok && !settings.Utf8AllFilesName.empty())
    ok = CreateUtf8Copy(run.fs, settings.Utf8AllFilesName, listings.AllFiles,
                        listings.Utf8AllFiles, listings.Utf8AllFilesOpen);
  if (ok && !settings.Utf8NewFilesName.empty() && settings.MakeNewFiles)
    ok = CreateUtf8Copy(run.fs, settings.Utf8NewFilesName, listings.NewFiles,
                        listings.Utf8NewFiles, listings.Utf8NewFilesOpen);
  if (!ok) {
    failure = "tfile: " + DescribeOutputFailure(*FailedListing(listings)) + kOldKept;
    return false;
  }
  if (!settings.JsonCatalogueName.empty()) {
    outputs.Json = &run.json;
    if (!BeginJsonCatalogue(run.json, run.fs, settings.JsonCatalogueName,
                            WebCutoffOf(settings), run.now)) {
      failure = "tfile: " + DescribeOutputFailure(run.json.file) + kOldOutputsKept;
      return false;
    }
  }
  if (!settings.HtmlDirName.empty()) {
    outputs.Site = &run.site;
    if (!BeginHtmlSite(run.site, run.fs, settings.HtmlDirName, WebCutoffOf(settings), run.now)) {
      failure = "tfile: " + DescribeHtmlFailure(run.site) + "; nothing was changed.\n";
      return false;
    }
  }
  if (!settings.Utf8NewFilesName.empty() && !settings.MakeNewFiles)
    run.warnings.push_back("UTF8_NEWFILES " + settings.Utf8NewFilesName +
                           " is not written: no new-files listing is made (it needs NEWFILES "
                           "and NEWDAYS)");
  return true;
}

// The files of the run's outputs, in the order of the commit.
std::vector<OutputFile*> OutputFiles(ListingOutputs& listings, CatalogueOutputs& outputs) {
  std::vector<OutputFile*> files = {&listings.AllFiles};
  if (listings.NewFilesOpen) files.push_back(&listings.NewFiles);
  if (listings.Utf8AllFilesOpen) files.push_back(&listings.Utf8AllFiles);
  if (listings.Utf8NewFilesOpen) files.push_back(&listings.Utf8NewFiles);
  if (outputs.Json) files.push_back(&outputs.Json->file);
  return files;
}

void AbandonOutputs(ListingOutputs& listings, CatalogueOutputs& outputs) {
  for (OutputFile* file : OutputFiles(listings, outputs)) AbandonOutputFile(*file);
  if (outputs.Site) AbandonHtmlSite(*outputs.Site);
}

// The first output that failed while it was written.
std::string WriteFailureMessage(ListingOutputs& listings, CatalogueOutputs& outputs) {
  if (const OutputFile* failed = FailedListing(listings))
    return "tfile: " + DescribeOutputFailure(*failed) + kOldKept;
  if (outputs.Json && outputs.Json->file.failed)
    return "tfile: " + DescribeOutputFailure(outputs.Json->file) + kOldOutputsKept;
  if (outputs.Site && !outputs.Site->failure.empty())
    return "tfile: " + DescribeHtmlFailure(*outputs.Site) + kOldOutputsKept;
  return std::string("tfile: cannot write the outputs") + kOldOutputsKept;
}

// Every output replaces its old one, or none does: all are written out
// completely, then committed together (the web site as one directory).
bool CloseOutputs(ListingOutputs& listings, CatalogueOutputs& outputs, std::string& failure) {
  std::vector<OutputFile*> files = OutputFiles(listings, outputs);
  bool ok = !CatalogueFailed(outputs);
  for (OutputFile* file : files) ok = ok && FinishOutputFile(*file);
  if (!ok) {
    failure = WriteFailureMessage(listings, outputs);
    AbandonOutputs(listings, outputs);
    return false;
  }
  std::vector<CommitOutput> commit;
  std::vector<std::string> names;
  for (OutputFile* file : files) {
    commit.push_back(CommitEntryOf(*file));
    names.push_back(file->name);
  }
  if (outputs.Site) {
    commit.push_back(CommitEntryOf(outputs.Site->directory));
    names.push_back("HTML_DIR " + outputs.Site->directory.name);
  }
  CommitError error;
  ok = CommitOutputs(commit, error);
  if (!ok) failure = CommitFailureMessage(names, error);
  // After a commit that could not be put back the journal needs them.
  bool remove = !ok && error.oldKept;
  for (OutputFile* file : files) {
    if (remove) RemoveTemporary(file->temporary);
    ReleaseTemporary(file->temporary);
  }
  if (outputs.Site) {
    if (remove) RemoveTemporary(outputs.Site->directory.temporary);
    ReleaseTemporary(outputs.Site->directory.temporary);
  }
  return ok;
}

// The files this run reads before its first area, where the outputs must
// not be. The listing files are compared as the walk meets them, so that
// no directory is read for them ahead of the walk.
std::vector<RunFile> RunInputs(Run& run) {
  const ListSettings& settings = run.settings;
  std::vector<RunFile> inputs;
  auto add = [&](const std::string& what, const std::string& dosName) {
    std::string host = HostPathOf(run.fs, dosName);
    if (!host.empty()) inputs.push_back({what + " " + dosName, host});
  };
  add("the configuration file", settings.ConfigFileName);
  add("the area file", settings.FileCfgPath);
  if (settings.UseHeader) add("the header file", settings.HeaderName);
  if (settings.UseFooter) add("the footer file", settings.FooterName);
  return inputs;
}

// Before anything is written: no output may be an input or another
// output, and a commit that a killed run left is finished or undone.
bool PrepareOutputs(Run& run, std::string& failure) {
  const ListSettings& settings = run.settings;
  std::vector<RunFile> outputs;
  auto add = [&](const std::string& what, const std::string& dosName) {
    std::string host;
    int ignored = 0;  // a listing that cannot be resolved fails when created
    if (ResolveOutputPath(run.fs, dosName, host, ignored))
      outputs.push_back({what + " " + dosName, host});
  };
  add("the all-files listing", settings.AllFilesName);
  if (settings.MakeNewFiles) add("the new-files listing", settings.NewFilesName);
  if (!settings.Utf8AllFilesName.empty()) add("the UTF-8 copy", settings.Utf8AllFilesName);
  if (!settings.Utf8NewFilesName.empty() && settings.MakeNewFiles)
    add("the UTF-8 copy", settings.Utf8NewFilesName);
  if (!settings.JsonCatalogueName.empty())
    add("the JSON catalogue", settings.JsonCatalogueName);
  if (!settings.HtmlDirName.empty()) {
    std::string host, ignored;  // a site that cannot be resolved fails when claimed
    if (ResolveSitePath(run.fs, settings.HtmlDirName, host, ignored))
      outputs.push_back({"the web site " + settings.HtmlDirName, host});
  }
  std::vector<RunFile> inputs = RunInputs(run);
  FileClash clash;
  if (FindFileClash(outputs, inputs, clash)) {
    failure = "tfile: cannot write " + outputs[clash.output].what + ": it is the same file as " +
              clash.other->what + "; nothing was changed.\n";
    return false;
  }
  std::vector<std::string> targets;
  for (const RunFile& output : outputs) targets.push_back(output.hostPath);
  run.outputGuard = MakeOutputGuard(outputs);
  CommitError error;
  if (!RecoverOutputs(targets, error)) {
    failure = "tfile: cannot finish the commit that an earlier run left in " + error.path +
              ": " + std::strerror(error.errorNumber) + "; nothing was changed.\n";
    return false;
  }
  return true;
}

// The summary lines end the listings and stand on the screen.
void FinishCatalogue(Run& run, CatalogueOutputs& outputs) {
  ClearProgressRows(run.console);
  EndCatalogue(outputs, run.settings, run.totals, run.frame);
  ShowSummaryLine(run.console, 8, AllFilesSummaryLine(run.totals));
  if (run.settings.MakeNewFiles) ShowSummaryLine(run.console, 9, NewFilesSummaryLine(run.totals));
}

bool Produce(Run& run, std::string& failure) {
  std::string problem = RecordFileProblem(run.fs, run.settings.FileCfgPath);
  if (!problem.empty()) run.warnings.push_back(problem);
  ShowBanner(run.console);
  if (!PrepareOutputs(run, failure)) return false;
  if (Failed(run.fs.failure)) return false;  // met while the inputs were found
  ListingOutputs& listings = run.listings.outputs;
  CatalogueOutputs outputs;
  if (!CreateOutputs(run, outputs, failure)) {
    AbandonOutputs(listings, outputs);
    return false;
  }
  run.frame = ReadFrameText(run.fs, run.settings);
  BeginCatalogue(outputs, run.settings, run.now, run.frame);
  if (run.settings.Quiet) ShowQuietIndicator(run.console);
  SkippedAreas skipped;
  ListingGuard guard{&run.outputGuard, {}};
  ProcessAreas(run.areas, run.settings, run.fs, outputs, run.totals,
               AreaProgress{run.console, run.settings.Quiet, run.spinnerPosition}, skipped, guard);
  // An input that could not be read, or a listing file that is an output,
  // ends the run like a write failure.
  if (Failed(run.fs.failure) || !guard.clash.empty()) {
    StopCatalogue(outputs);
    AbandonOutputs(listings, outputs);
    failure = guard.clash;
    return false;
  }
  AppendAreaWarnings(skipped, run.warnings);
  for (const std::string& directory : run.fs.cache.refused)
    run.warnings.push_back("cannot read the download directory " + directory +
                           ": its files are shown as offline");
  SettleCatalogue(outputs);
  if (!CatalogueFailed(outputs)) FinishCatalogue(run, outputs);
  StopCatalogue(outputs);  // joined already unless a form failed
  if (!CloseOutputs(listings, outputs, failure)) return false;
  ShowFinishMessage(run.console);
  return true;
}

}  // namespace

int RunProgram(Run& run, const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (IsHelpArgument(argument)) return PrintToStandardOutput(UsageText());
    if (IsVersionArgument(argument)) return PrintToStandardOutput(VersionText());
  }
  if (std::find(arguments.begin(), arguments.end(), "--check") != arguments.end())
    return RunCheck(run, arguments);
  ConsoleStart(run.console, STDOUT_FILENO);
  run.settings.Quiet = false;
  HideCursor(run.console);
  run.startupError = 0;
  std::string missingName = ParseCommandLine(run, arguments, run.startupError);
  bool produced = true;
  std::string failure;
  std::string lookedFor;
  bool configurationUnread = Failed(run.fs.failure);
  if (configurationUnread) {
    produced = false;  // TFILE.CFG is there but cannot be read
  } else if (run.startupError != 0) {
    WriteStartupMessage(run.console, kConfigurationNotFound);
    lookedFor = ConfigurationNotFound(run.fs, run.settings.ConfigFileName, missingName);
  } else {
    if (!missingName.empty()) {
      run.warnings.push_back("/C file " + DescribeLookup(run.fs, missingName, LookFor::File) +
                             "; " + run.settings.ConfigFileName + " was read instead");
    }
    run.now = ReadClock();
    ConfigurationReport report =
        ReadConfiguration(run.settings, run.areas, run.fs, run.now, run.startupError);
    run.warnings.insert(run.warnings.end(), report.warnings.begin(), report.warnings.end());
    if (Failed(run.fs.failure)) {
      // An input that is there but cannot be read: nothing is made.
      configurationUnread = run.fs.failure.dosName == run.settings.ConfigFileName;
      produced = false;
    } else if (run.startupError == 0) {
      produced = Produce(run, failure);
    } else {
      WriteStartupMessage(run.console, StartupMessage(run.startupError));
      lookedFor = report.lookedFor;
    }
  }
  RestoreCursor(run.console);
  ConsoleFinish(run.console);
  ReleaseAllDirectories(run.fs.cache);
  std::fflush(stdout);
  // Standard error only once the screen is done, so that no line of it
  // lands inside the screen's layout on a terminal.
  if (run.startupError != 0 && !configurationUnread) PrintError(lookedFor);
  PrintWarnings(run.warnings);
  if (Failed(run.fs.failure)) {
    PrintError(DescribeReadFailure(run.fs.failure));
    return configurationUnread ? kExitStartup : kExitListingFailed;
  }
  if (run.startupError != 0) return kExitStartup;
  if (produced) return kExitListingsMade;
  std::fputs(failure.c_str(), stderr);
  return kExitListingFailed;
}
