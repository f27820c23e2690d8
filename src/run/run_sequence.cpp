#include "run/run_sequence.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "areas/file_area_record.h"
#include "catalogue/frame_text.h"
#include "config/code_pages.h"
#include "config/configuration.h"
#include "listing/listing_documents.h"
#include "platform/dos_path.h"
#include "platform/fd.h"
#include "platform/output_commit.h"
#include "platform/stop_flag.h"
#include "platform/termination.h"
#include "platform/record_file.h"
#include "platform/same_file.h"
#include "platform/task_pool.h"
#include "run/area_loop.h"
#include "run/area_read_ahead.h"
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

// A UTF-8 copy of a listing: everything written to the listing goes to it.
// Translated from the board's code page, the one the listing's own texts
// are written in.
bool CreateUtf8Copy(FileSystem& fs, const std::string& name, const CodePage& page,
                    OutputFile& listing, OutputFile& copy, bool& open) {
  open = true;
  if (!CreateOutputFile(fs, name, copy)) return false;
  copy.MirrorPage = &page;
  listing.Mirror = &copy;
  return true;
}

constexpr char kOldKept[] = "; the old listing is left as it was.\n";
constexpr char kOldOutputsKept[] = "; the old outputs are left as they were.\n";

// The packed listings the configuration names, each an empty temporary
// until its listing is complete.
bool CreatePackedListings(FileSystem& fs, const ListSettings& settings,
                          ListingOutputs& listings) {
  if (!settings.AllFilesZipName.empty()) {
    listings.AllFilesZipOpen = true;
    if (!CreateOutputFile(fs, settings.AllFilesZipName, listings.AllFilesZip)) return false;
  }
  if (!settings.NewFilesZipName.empty() && settings.MakeNewFiles) {
    listings.NewFilesZipOpen = true;
    if (!CreateOutputFile(fs, settings.NewFilesZipName, listings.NewFilesZip)) return false;
  }
  return true;
}

// "" for a lock whose wait a termination signal ended: the run says it
// was stopped, as any stopped run does.
std::string CommitFailureMessage(const std::vector<std::string>& names,
                                 const CommitFailure& error) {
  if (StoppedWhileWaiting(error)) return "";
  std::string reason;
  if (error.Index >= 0 && static_cast<size_t>(error.Index) < names.size()) {
    reason = "cannot replace " + names[static_cast<size_t>(error.Index)] + ": " +
             (error.Problem.empty() ? std::strerror(error.Cause.Errno) : error.Problem);
  } else {
    reason = DescribeCommitFailure(error);
  }
  if (!error.OldKept)
    return "tfile: " + reason +
           "; the outputs could not all be put back, and the next run finishes or undoes the "
           "change.\n";
  bool before = error.Cause.What == Step::Lock || error.Cause.What == Step::Journal ||
                error.Cause.What == Step::Sync;
  return "tfile: " + reason + (before || names.size() > 2 ? kOldOutputsKept : kOldKept);
}

// Why an earlier run's commit cannot be settled, or the lock not taken.
std::string RecoveryFailureMessage(const CommitFailure& error) {
  if (StoppedWhileWaiting(error)) return "";
  std::string reason = "tfile: " + DescribeCommitFailure(error);
  if (error.Cause.What != Step::Recover) return reason + kOldOutputsKept;
  if (!error.Problem.empty())
    return reason + "; nothing was changed: check the outputs, then remove the journal.\n";
  return reason + "; nothing was changed.\n";
}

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
bool CreateOutputs(Run& run, CatalogueOutputs& outputs, TaskPool* tasks, std::string& failure) {
  const ListSettings& settings = run.Settings;
  ListingOutputs& listings = run.Listings.Outputs;
  // The run's forms, each listed once as it is created.
  outputs.Listings = &run.Listings;
  outputs.Forms.push_back(
      ListingsForm(run.Listings, settings, run.Totals, run.Frame, run.Moment));
  bool ok = CreateOutputFile(run.Fs, settings.AllFilesName, listings.AllFiles);
  if (ok && settings.MakeNewFiles) {
    listings.NewFilesOpen = true;
    ok = CreateOutputFile(run.Fs, settings.NewFilesName, listings.NewFiles);
  }
  if (ok && !settings.Utf8AllFilesName.empty())
    ok = CreateUtf8Copy(run.Fs, settings.Utf8AllFilesName, BoardCodePage(settings),
                        listings.AllFiles, listings.Utf8AllFiles, listings.Utf8AllFilesOpen);
  if (ok && !settings.Utf8NewFilesName.empty() && settings.MakeNewFiles)
    ok = CreateUtf8Copy(run.Fs, settings.Utf8NewFilesName, BoardCodePage(settings),
                        listings.NewFiles, listings.Utf8NewFiles, listings.Utf8NewFilesOpen);
  if (!ok) {
    failure = "tfile: " + DescribeOutputFailure(*FailedListing(listings)) + kOldKept;
    return false;
  }
  if (!CreatePackedListings(run.Fs, settings, listings)) {
    failure = "tfile: " + DescribeOutputFailure(*FailedPackedListing(listings)) + kOldOutputsKept;
    return false;
  }
  if (!settings.JsonCatalogueName.empty()) {
    outputs.Json = &run.Json;
    outputs.Forms.push_back(JsonForm(run.Json));
    if (!BeginJsonCatalogue(run.Json, run.Fs, settings.JsonCatalogueName,
                            WebSettingsOf(settings), run.Now)) {
      failure = "tfile: " + DescribeOutputFailure(run.Json.File) + kOldOutputsKept;
      return false;
    }
  }
  if (!settings.HtmlDirName.empty()) {
    outputs.Site = &run.Site;
    outputs.Forms.push_back(SiteForm(run.Site, run.Frame, tasks));
    if (!BeginHtmlSite(run.Site, run.Fs, settings.HtmlDirName, WebSettingsOf(settings), run.Now)) {
      failure = "tfile: " + DescribeHtmlFailure(run.Site) + "; nothing was changed.\n";
      return false;
    }
    WebSettings web = WebSettingsOf(settings);
    if (web.Search) {
      outputs.Search = &run.Search;
      outputs.Forms.push_back(SearchForm(run.Search));
      BeginSiteSearch(run.Search, run.Site.Directory, web);
    }
  }
  if (!settings.Utf8NewFilesName.empty() && !settings.MakeNewFiles)
    run.Warnings.push_back("UTF8_NEWFILES " + settings.Utf8NewFilesName +
                           " is not written: no new-files listing is made (it needs NEWFILES "
                           "and NEWDAYS)");
  if (!settings.NewFilesZipName.empty() && !settings.MakeNewFiles)
    run.Warnings.push_back("NEWFILES_ZIP " + settings.NewFilesZipName +
                           " is not written: no new-files listing is made (it needs NEWFILES "
                           "and NEWDAYS)");
  return true;
}

// The files of the run's outputs, in the order of the commit.
std::vector<OutputFile*> OutputFiles(ListingOutputs& listings, CatalogueOutputs& outputs) {
  std::vector<OutputFile*> files = ListingFiles(listings);
  for (OutputFile* file : PackedListingFiles(listings)) files.push_back(file);
  if (outputs.Json) files.push_back(&outputs.Json->File);
  return files;
}

// The first output that failed while it was written.
std::string WriteFailureMessage(ListingOutputs& listings, CatalogueOutputs& outputs) {
  if (const OutputFile* failed = FailedListing(listings))
    return "tfile: " + DescribeOutputFailure(*failed) + kOldKept;
  if (const OutputFile* failed = FailedPackedListing(listings))
    return "tfile: " + DescribeOutputFailure(*failed) + kOldOutputsKept;
  if (outputs.Json && OutputFailed(outputs.Json->File))
    return "tfile: " + DescribeOutputFailure(outputs.Json->File) + kOldOutputsKept;
  if (outputs.Site && Failed(outputs.Site->Failure))
    return "tfile: " + DescribeHtmlFailure(*outputs.Site) + kOldOutputsKept;
  if (outputs.Site && outputs.Search && Failed(outputs.Search->Failure))
    return "tfile: " + DescribeSiteError(*outputs.Site, outputs.Search->Failure) + kOldOutputsKept;
  return std::string("tfile: cannot write the outputs") + kOldOutputsKept;
}

// Every output replaces its old one, or none does: all are written out
// completely, then committed together (the web site as one directory). A
// stop that comes before the commit has its locks abandons them; once it
// has them, the commit runs to its end.
bool CloseOutputs(Run& run, ListingOutputs& listings, CatalogueOutputs& outputs,
                  TaskPool* tasks, std::string& failure) {
  std::vector<OutputFile*> files = OutputFiles(listings, outputs);
  // Each form has written its files out completely (the listings too).
  bool ok = !CatalogueFailed(outputs) && !RunMustStop();
  if (!ok) {
    if (!RunMustStop()) failure = WriteFailureMessage(listings, outputs);
    AbandonCatalogue(outputs);
    return false;
  }
  std::vector<CommitOutput> commit;
  std::vector<std::string> names;
  for (OutputFile* file : files) {
    commit.push_back(CommitEntryOf(*file));
    names.push_back(file->Name);
  }
  if (outputs.Site) {
    commit.push_back(CommitEntryOf(outputs.Site->Directory));
    names.push_back("HTML_DIR " + outputs.Site->Directory.Name);
  }
  CommitFailure error;
  run.Committing = true;
  ok = CommitOutputs(commit, error, tasks);
  run.Committing = false;
  run.Committed = ok;
  if (!ok && error.Cause.Errno == ENOMEM) {
    NoteOutOfMemory();
    run.Committing = !error.OldKept;  // its journal stays for the next run
  }
  if (!ok) failure = CommitFailureMessage(names, error);
  // After a commit that could not be put back the journal needs them.
  bool remove = !ok && error.OldKept;
  for (OutputFile* file : files) {
    if (remove) RemoveTemporary(file->Temporary);
    ReleaseTemporary(file->Temporary);
  }
  if (outputs.Site) {
    if (remove) RemoveTemporary(outputs.Site->Directory.Temporary);
    ReleaseTemporary(outputs.Site->Directory.Temporary);
  }
  return ok;
}

// The files this run reads before its first area, where the outputs must
// not be. The listing files are compared as the walk meets them, so that
// no directory is read for them ahead of the walk.
std::vector<RunFile> RunInputs(Run& run) {
  const ListSettings& settings = run.Settings;
  std::vector<RunFile> inputs;
  auto add = [&](const std::string& what, const std::string& dosName) {
    std::string host = HostPathOf(run.Fs, dosName);
    if (!host.empty()) inputs.push_back({what + " " + dosName, host});
  };
  add("the configuration file", settings.ConfigFileName);
  add("the area file", settings.FileCfgPath);
  if (settings.UseHeader) add("the header file", settings.HeaderName);
  if (settings.UseFooter) add("the footer file", settings.FooterName);
  return inputs;
}

// The host path of an output's last component as named, before any link
// in it is followed; "" when its directory cannot be found.
std::string UnfollowedPathOf(FileSystem& fs, const std::string& dosName) {
  CachedDirectory* parent = nullptr;
  std::string last;
  if (ResolveParent(fs, dosName, parent, last) != kDosOk || last.empty()) return "";
  const DirEntry* entry = LookupEntry(*parent, last);
  return JoinHostPath(parent->HostPath, entry ? entry->Name : last);
}

// What the kernel's protected_symlinks refuses to follow for others: a
// link in a world-writable sticky directory, owned neither by the one who
// follows it nor by the directory's owner.
bool IsForeignLinkInSharedDirectory(const std::string& path) {
  struct stat link {}, directory {};
  if (path.empty() || lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode) ||
      stat(HostParentOf(path).c_str(), &directory) != 0)
    return false;
  bool shared = (directory.st_mode & S_ISVTX) && (directory.st_mode & S_IWOTH);
  return shared && link.st_uid != geteuid() && link.st_uid != directory.st_uid;
}

enum class OutputForm { Listing, Json, Site, PackedListing };

struct PlannedOutput {
  RunFile File;
  std::string DosName;
  OutputForm Form = OutputForm::Listing;
};

// A ZIP whose first member is a listing under the name a packed listing
// gives it (the name follows the local header's 30 bytes).
bool IsPackedListing(std::string_view bytes) {
  if (bytes.size() < 42 || !bytes.starts_with("PK\x03\x04") || bytes[26] != 12 || bytes[27] != 0)
    return false;
  std::string_view member = bytes.substr(30, 12);
  return member == "ALLFILES.TXT" || member == "NEWFILES.TXT";
}

// The file begins as an earlier output of that form does: a listing or
// its UTF-8 copy with its "Created by" line, the JSON with its generator,
// a packed listing with its listing.
bool IsEarlierOutput(const std::string& path, OutputForm form) {
  Fd fd = OpenPath(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  char bytes[64] = {};
  ssize_t got = fd.IsOpen() ? pread(fd.Get(), bytes, sizeof bytes, 0) : -1;
  if (got <= 0) return false;
  if (form == OutputForm::PackedListing)
    return IsPackedListing(std::string_view(bytes, static_cast<size_t>(got)));
  // Of the JSON without the white space between its tokens (its strings
  // keep theirs: the generator's name has a blank).
  std::string start;
  bool inString = false, escaped = false;
  for (char c : std::string_view(bytes, static_cast<size_t>(got))) {
    bool json = form == OutputForm::Json;
    if (json && !inString && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) continue;
    start += c;
    if (!json) continue;
    if (escaped) escaped = false;
    else if (c == '\\') escaped = inString;
    else if (c == '"') inString = !inString;
  }
  std::string_view mark =
      form == OutputForm::Json ? "{\"generator\":\"Tivok File " : "Created by Tivok File ";
  return start.starts_with(mark);
}

// The number of a selected area whose download directory is the host
// directory, or 0. Read only for an output that would replace a file that
// is not an earlier output, so an ordinary run reads nothing ahead.
int DownloadAreaOf(Run& run, const std::string& hostDirectory) {
  struct stat wanted {};
  if (stat(hostDirectory.c_str(), &wanted) != 0) return 0;
  RecordFile records;
  if (OpenRecordFile(run.Fs, run.Settings.FileCfgPath, kFileAreaRecordSize, records) != kDosOk)
    return 0;
  int found = 0;
  ForEachSelectedNumber(run.Areas, [&](int16_t number, uint32_t) {
    if (found != 0) return;
    std::string directory = PeekAreaDirectory(records, number);
    struct stat info {};
    std::string host = directory.empty() ? "" : HostPathOf(run.Fs, directory);
    if (!host.empty() && stat(host.c_str(), &info) == 0 && info.st_dev == wanted.st_dev &&
        info.st_ino == wanted.st_ino)
      found = number;
  });
  CloseRecordFile(records);
  return found;
}

// Why the output must not be written at all, or "".
std::string ForbiddenOutput(Run& run, const PlannedOutput& output) {
  FileSystem& fs = run.Fs;
  std::string name = HostBaseOf(output.File.HostPath);
  if (IsCommitFileName(name))
    return "tfile: cannot write " + output.File.What + ": " + name +
           " is the name of the file beside the outputs that guards their replacement; "
           "nothing was changed.\n";
  std::string named = UnfollowedPathOf(fs, output.DosName);
  if (IsForeignLinkInSharedDirectory(named))
    return "tfile: cannot write " + output.File.What +
           ": it is a symlink of another user in a directory that everyone may write; nothing "
           "was changed.\n";
  struct stat existing {};
  if (output.Form == OutputForm::Site || lstat(output.File.HostPath.c_str(), &existing) != 0 ||
      IsEarlierOutput(output.File.HostPath, output.Form))
    return "";
  if (int area = DownloadAreaOf(run, HostParentOf(output.File.HostPath)); area != 0)
    return "tfile: cannot write " + output.File.What + ": it would replace " + name +
           " in the download directory of area " + std::to_string(area) +
           ", which is not an earlier output of Tivok File; nothing was changed.\n";
  return "";
}

// Before anything is written: no output may be an input or another
// output, or one that must not be; and a commit that a killed run left is
// finished or undone.
bool PrepareOutputs(Run& run, std::string& failure) {
  const ListSettings& settings = run.Settings;
  std::vector<PlannedOutput> planned;
  auto add = [&](const std::string& what, const std::string& dosName,
                 OutputForm form = OutputForm::Listing) {
    std::string host;
    int ignored = 0;  // a listing that cannot be resolved fails when created
    if (ResolveOutputPath(run.Fs, dosName, host, ignored))
      planned.push_back({{what + " " + dosName, host}, dosName, form});
  };
  add("the all-files listing", settings.AllFilesName);
  if (settings.MakeNewFiles) add("the new-files listing", settings.NewFilesName);
  if (!settings.Utf8AllFilesName.empty()) add("the UTF-8 copy", settings.Utf8AllFilesName);
  if (!settings.Utf8NewFilesName.empty() && settings.MakeNewFiles)
    add("the UTF-8 copy", settings.Utf8NewFilesName);
  if (!settings.AllFilesZipName.empty())
    add("the packed listing", settings.AllFilesZipName, OutputForm::PackedListing);
  if (!settings.NewFilesZipName.empty() && settings.MakeNewFiles)
    add("the packed listing", settings.NewFilesZipName, OutputForm::PackedListing);
  if (!settings.JsonCatalogueName.empty())
    add("the JSON catalogue", settings.JsonCatalogueName, OutputForm::Json);
  if (!settings.HtmlDirName.empty()) {
    std::string host;
    SiteFailure ignored;  // a site that cannot be resolved fails when claimed
    if (ResolveSitePath(run.Fs, settings.HtmlDirName, host, ignored))
      planned.push_back({{"the web site " + settings.HtmlDirName, host}, settings.HtmlDirName,
                         OutputForm::Site});
  }
  std::vector<RunFile> outputs;
  std::vector<CommitOutput> targets;
  for (const PlannedOutput& output : planned) {
    failure = ForbiddenOutput(run, output);
    if (!failure.empty()) return false;
    outputs.push_back(output.File);
    targets.push_back(
        {"", output.File.HostPath, output.Form == OutputForm::Site, output.DosName,
         output.Form == OutputForm::Site ? EntryClaimOf(SiteEntryClaim) : EntryClaimOf()});
  }
  std::vector<RunFile> inputs = RunInputs(run);
  FileClash clash;
  if (FindFileClash(outputs, inputs, clash)) {
    failure = "tfile: cannot write " + outputs[clash.Output].What + ": it is the same file as " +
              clash.Other->What + "; nothing was changed.\n";
    return false;
  }
  run.Guard = MakeOutputGuard(outputs);
  CommitFailure error;
  if (!RecoverOutputs(targets, error)) {
    failure = RecoveryFailureMessage(error);
    return false;
  }
  return true;
}

// The summary lines end the listings and stand on the screen.
void FinishCatalogue(Run& run, CatalogueOutputs& outputs) {
  ClearProgressRows(run.Screen);
  EndCatalogue(outputs);
  ShowSummaryLine(run.Screen, 8, AllFilesSummaryLine(run.Totals));
  if (run.Settings.MakeNewFiles) ShowSummaryLine(run.Screen, 9, NewFilesSummaryLine(run.Totals));
}

bool ProduceOutputs(Run& run, std::string& failure) {
  std::string problem = RecordFileProblem(run.Fs, run.Settings.FileCfgPath);
  if (!problem.empty()) run.Warnings.push_back(problem);
  ShowBanner(run.Screen);
  if (!PrepareOutputs(run, failure)) return false;
  if (Failed(run.Fs.Failure)) return false;  // met while the inputs were found
  ListingOutputs& listings = run.Listings.Outputs;
  // Every thread of the run is one of its workers; it outlives the forms.
  TaskPool tasks;
  CatalogueOutputs outputs;
  if (!CreateOutputs(run, outputs, RunThreads() > 1 ? &tasks : nullptr, failure)) {
    AbandonCatalogue(outputs);
    return false;
  }
  run.Frame = ReadFrameText(run.Fs, run.Settings);
  BeginCatalogue(outputs, run.Settings, run.Now, run.Frame,
                 RunThreads() > 1 ? &tasks : nullptr);
  if (run.Settings.Quiet) ShowQuietIndicator(run.Screen);
  SkippedAreas skipped;
  ListingGuard guard{&run.Guard, {}};
  ProcessAreas(run.Areas, run.Settings, run.Fs, outputs, run.Totals,
               AreaProgress{run.Screen, run.Settings.Quiet, run.SpinnerPosition}, skipped, guard,
               tasks);
  // What a task could not handle itself is the run's, as if met here.
  if (std::exception_ptr thrown = TaskFailure(tasks)) std::rethrow_exception(thrown);
  // An input that could not be read, a listing file that is an output, or
  // a stop (a signal, memory run out) ends the run like a write failure.
  if (Failed(run.Fs.Failure) || !guard.Clash.empty() || RunMustStop()) {
    AbandonCatalogue(outputs);
    failure = guard.Clash;
    return false;
  }
  AppendAreaWarnings(skipped, run.Warnings);
  run.Warnings.insert(run.Warnings.end(), run.Fs.CutLines.begin(), run.Fs.CutLines.end());
  for (const std::string& directory : run.Fs.Cache.Refused)
    run.Warnings.push_back("cannot read the download directory " + directory +
                           ": its files are shown as offline");
  SettleCatalogue(outputs);
  if (!CatalogueFailed(outputs)) FinishCatalogue(run, outputs);
  StopCatalogue(outputs);  // joined already unless a form failed
  if (!CloseOutputs(run, listings, outputs, RunThreads() > 1 ? &tasks : nullptr, failure))
    return false;
  ShowFinishMessage(run.Screen);
  return true;
}

// Every output the run may have begun, whether or not the forms still
// know of it.
void AbandonRunOutputs(Run& run) {
  for (OutputFile* file : ListingFiles(run.Listings.Outputs)) AbandonOutputFile(*file);
  for (OutputFile* file : PackedListingFiles(run.Listings.Outputs)) AbandonOutputFile(*file);
  AbandonOutputFile(run.Json.File);
  AbandonSiteSearch(run.Search);
  AbandonHtmlSite(run.Site);
}

// Memory running out on the way fails the run as a write failure does:
// the forms' threads are joined as the exception leaves them, then their
// temporaries go, unless the commit, whose journal names them, was under way.
bool Produce(Run& run, std::string& failure) {
  try {
    return ProduceOutputs(run, failure);
  } catch (const std::bad_alloc&) {
    NoteOutOfMemory();
  }
  if (!run.Committing) AbandonRunOutputs(run);
  return false;
}

constexpr char kOutOfMemory[] = "tfile: out of memory; the old outputs are left as they were.\n";
constexpr char kOutOfMemoryCommitting[] =
    "tfile: out of memory while the outputs were replaced; the next run finishes or undoes the "
    "change.\n";

// A run stopped by a signal says so and dies by it, so that its parent
// sees why it ended. A failure met first is what it reports instead.
[[noreturn]] void EndStoppedRun(int signalNumber, bool committed, const std::string& failure) {
  if (!failure.empty()) {
    std::fputs(failure.c_str(), stderr);
  } else {
    std::fprintf(stderr, "tfile: stopped by %s; %s\n", SignalName(signalNumber),
                 committed ? "the new outputs are in place."
                           : "the old outputs are left as they were.");
  }
  EndBySignal(signalNumber);
}

int RunSteps(Run& run, const std::vector<std::string>& given);

}  // namespace

int RunProgram(Run& run, const std::vector<std::string>& given) {
  try {
    return RunSteps(run, given);
  } catch (const std::bad_alloc&) {
    // Before any output was begun, or after they were settled.
    try {
      ConsoleFinish(run.Screen);
    } catch (const std::bad_alloc&) {
    }
    std::fputs(kOutOfMemory, stderr);
    return kExitListingFailed;
  }
}

namespace {

int RunSteps(Run& run, const std::vector<std::string>& given) {
  const auto started = std::chrono::steady_clock::now();
  // A mistyped option must stop before anything is read or written.
  ProgramOptions options = ReadProgramOptions(given);
  if (!options.Error.empty()) {
    PrintError(options.Error);
    return kExitStartup;
  }
  if (options.Help) return PrintToStandardOutput(UsageText());
  if (options.Version) return PrintToStandardOutput(VersionText());
  const std::vector<std::string> arguments = NormalizedArguments(given);
  if (options.Check) return RunCheck(run, arguments);
  ConsoleStart(run.Screen, STDOUT_FILENO);
  run.Settings.Quiet = false;
  HideCursor(run.Screen);
  run.StartupError = 0;
  CommandLineReport commandLine = ParseCommandLine(run, arguments, run.StartupError);
  const std::string& missingName = commandLine.MissingName;
  run.Warnings = commandLine.Warnings;
  bool produced = true;
  std::string failure;
  std::string lookedFor;
  bool configurationUnread = Failed(run.Fs.Failure);
  if (configurationUnread) {
    produced = false;  // TFILE.CFG is there but cannot be read
  } else if (run.StartupError != 0) {
    WriteStartupMessage(run.Screen, kConfigurationNotFound);
    lookedFor = WithCurrentDirectory(
        ConfigurationNotFound(run.Fs, run.Settings.ConfigFileName, missingName),
        IsRelativeDosName(run.Settings.ConfigFileName) || IsRelativeDosName(missingName));
  } else {
    if (!missingName.empty()) {
      run.Warnings.push_back("/C file " + DescribeLookup(run.Fs, missingName, LookFor::File) +
                             "; " + run.Settings.ConfigFileName + " was read instead");
    }
    run.Moment = ReadMoment();
    run.Now = ClockFromTime(run.Moment);
    ConfigurationReport report =
        ReadConfiguration(run.Settings, run.Areas, run.Fs, run.Now, run.StartupError);
    run.Warnings.insert(run.Warnings.end(), report.Warnings.begin(), report.Warnings.end());
    // The screen shows area names in their code pages.
    std::vector<const CodePage*> pages;
    for (const CodePage& page : run.Settings.CodePages) pages.push_back(&page);
    ConsoleUseCodePages(run.Screen, pages);
    if (Failed(run.Fs.Failure)) {
      // An input that is there but cannot be read: nothing is made.
      configurationUnread = run.Fs.Failure.DosName == run.Settings.ConfigFileName;
      produced = false;
    } else if (run.StartupError == 0) {
      produced = Produce(run, failure);
    } else {
      WriteStartupMessage(run.Screen, StartupMessage(run.StartupError));
      lookedFor = WithCurrentDirectory(report.LookedFor, report.RelativeName);
    }
  }
  RestoreCursor(run.Screen);
  ConsoleFinish(run.Screen);
  ReleaseAllDirectories(run.Fs.Cache);
  // A log (standard output no terminal) ends with what was written where.
  if (produced && run.StartupError == 0 && !Failed(run.Fs.Failure) &&
      run.Screen.Mode == ConsoleMode::Plain) {
    std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - started;
    std::fputs((RunSummaryLine(run, seconds.count()) + "\n").c_str(), stdout);
  }
  std::fflush(stdout);
  if (int signalNumber = StopRequested()) EndStoppedRun(signalNumber, run.Committed, failure);
  if (OutOfMemoryNoted()) {
    std::fputs(run.Committing ? kOutOfMemoryCommitting : kOutOfMemory, stderr);
    return kExitListingFailed;
  }
  // Standard error only once the screen is done, so that no line of it
  // lands inside the screen's layout on a terminal.
  if (run.StartupError != 0 && !configurationUnread) PrintError(lookedFor);
  PrintWarnings(run.Warnings);
  if (Failed(run.Fs.Failure)) {
    PrintError(DescribeRunReadFailure(run.Fs, run.Settings.FileCfgPath, run.Areas, run.Fs.Failure));
    return configurationUnread ? kExitStartup : kExitListingFailed;
  }
  if (run.StartupError != 0) return kExitStartup;
  if (produced) return kExitListingsMade;
  std::fputs(failure.c_str(), stderr);
  return kExitListingFailed;
}

}  // namespace
