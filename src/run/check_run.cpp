#include "run/check_run.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "areas/file_area_record.h"
#include "catalogue/area_reader.h"
#include "check/board_check.h"
#include "check/check_report.h"
#include "config/configuration.h"
#include "platform/lookup_trace.h"
#include "platform/read_failure.h"
#include "platform/record_file.h"
#include "platform/stop_flag.h"
#include "platform/termination.h"
#include "run/catalogue_outputs.h"
#include "run/command_line.h"
#include "run/run_messages.h"

namespace {

constexpr int kCheckClean = 0;
constexpr int kCheckFindings = 1;
constexpr int kCheckImpossible = 2;

// A start-up message (after its bell) and what was looked for: standard
// error too, since standard output holds the report alone.
int CannotStart(const char* message, const std::string& lookedFor) {
  std::fputs((std::string("\a") + message + "\n").c_str(), stderr);
  if (!lookedFor.empty()) PrintError(lookedFor);
  return kCheckImpossible;
}

// One area read as a run reads it, its events handed to the check.
void ReadArea(Run& run, CatalogueOutputs& outputs, int16_t number, const FileArea& area) {
  AreaReader reader;
  OpenAreaReader(reader, run.Fs, run.Settings, number, area);
  CatalogueEvent event;
  while (!StopRequested() && NextCatalogueEvent(reader, event)) DeliverEvent(outputs, event);
}

int CheckBoardOf(Run& run, const std::vector<std::string>& arguments);

}  // namespace

int RunCheck(Run& run, const std::vector<std::string>& arguments) {
  // Memory running out means the check could not be made (status 2), not
  // the status 1 of a run, which here would read as findings.
  try {
    return CheckBoardOf(run, arguments);
  } catch (const std::bad_alloc&) {
    std::fputs("tfile: out of memory; the check could not be made.\n", stderr);
    return kCheckImpossible;
  }
}

namespace {

int CheckBoardOf(Run& run, const std::vector<std::string>& arguments) {
  bool json = std::find(arguments.begin(), arguments.end(), "--json") != arguments.end();
  bool archives = std::find(arguments.begin(), arguments.end(), "--archives") != arguments.end();
  run.StartupError = 0;
  CommandLineReport commandLine = ParseCommandLine(run, arguments, run.StartupError);
  const std::string& missingName = commandLine.MissingName;
  PrintWarnings(commandLine.Warnings);
  if (Failed(run.Fs.Failure)) {
    PrintError(DescribeReadFailure(run.Fs.Failure));
    return kCheckImpossible;
  }
  if (run.StartupError != 0) {
    return CannotStart(
        kConfigurationNotFound,
        WithCurrentDirectory(
            ConfigurationNotFound(run.Fs, run.Settings.ConfigFileName, missingName),
            IsRelativeDosName(run.Settings.ConfigFileName) || IsRelativeDosName(missingName)));
  }
  run.Now = ReadClock();
  ConfigurationReport configuration =
      ReadConfiguration(run.Settings, run.Areas, run.Fs, run.Now, run.StartupError);
  for (const std::string& warning : configuration.Warnings) PrintError("warning: " + warning);
  if (Failed(run.Fs.Failure)) {
    PrintError(DescribeReadFailure(run.Fs.Failure));
    return kCheckImpossible;
  }
  if (run.StartupError != 0)
    return CannotStart(StartupMessage(run.StartupError),
                       WithCurrentDirectory(configuration.LookedFor, configuration.RelativeName));

  RecordFile records;
  if (OpenRecordFile(run.Fs, run.Settings.FileCfgPath, kFileAreaRecordSize, records) != kDosOk) {
    PrintError(Failed(run.Fs.Failure) ? DescribeReadFailure(run.Fs.Failure)
                                      : "cannot read " + run.Settings.FileCfgPath);
    return kCheckImpossible;
  }
  BoardCheck check;
  check.FileCfgPath = run.Settings.FileCfgPath;
  check.Report.QuotedNames = run.Settings.QuotedNames;
  check.Settings = &run.Settings;
  check.OpenArchives = archives;
  check.Report.Archives = archives;
  FileArea area;
  // Every record as stored: where the board's directories and listing files are.
  FileAreaRecord stored{};
  uint64_t count = std::min<uint64_t>(RecordCount(records), INT16_MAX);
  for (uint64_t n = 1; n <= count && ReadRecord(records, n - 1, stored.data()); ++n) {
    area.Name = FromNulField(stored.data() + kRecordNameOffset);
    area.ListPath = FromNulField(stored.data() + kRecordListPathOffset);
    area.FilePath = FromNulField(stored.data() + kRecordFilePathOffset);
    NoteBoardRecord(check, run.Fs, static_cast<int16_t>(n), area);
  }
  std::vector<int16_t> numbers;  // each selected number once: the check reads an area once
  ForEachSelectedNumber(run.Areas, [&](int16_t number, uint32_t) { numbers.push_back(number); });
  PlanSelection(check, numbers);

  CatalogueOutputs outputs;
  outputs.Forms.push_back(CheckForm(check));  // in place: read between areas
  for (int16_t number : numbers) {
    // The check cannot be made: nothing more is read.
    if (Failed(run.Fs.Failure) || StopRequested()) break;
    area = FileArea{};
    AreaSkipReason reason = ReadFileArea(run.Fs, records, number, area);
    if (reason == AreaSkipReason::None && ListingIsADirectory(run.Fs, area))
      reason = AreaSkipReason::ListingIsDirectory;
    bool expected = reason == AreaSkipReason::NoRecord && SelectedByAll(run.Areas, number);
    NoteSelectedArea(check, run.Fs, number, area, reason, expected);
    if (reason == AreaSkipReason::None) {
      ReadArea(run, outputs, number, area);
      CheckAreaDone(check, run.Fs, number);
    }
    ReleaseAreaDirectories(run.Fs.Cache);
  }
  // The areas not selected that share a download directory with one.
  for (int16_t number : SharingAreas(check)) {
    if (Failed(run.Fs.Failure) || StopRequested()) break;
    area = FileArea{};
    if (ReadFileArea(run.Fs, records, number, area) == AreaSkipReason::None)
      ReadArea(run, outputs, number, area);
    ReleaseAreaDirectories(run.Fs.Cache);
  }
  CloseRecordFile(records);

  // Stopped by a signal: no report, which would be missing a part.
  if (int signalNumber = StopRequested()) {
    PrintError(std::string("stopped by ") + SignalName(signalNumber) + "; no report was made");
    EndBySignal(signalNumber);
  }
  if (Failed(run.Fs.Failure)) {
    PrintError(DescribeReadFailure(run.Fs.Failure));
    return kCheckImpossible;
  }
  CheckReport report = FinishCheck(check, run.Fs);
  ReleaseAllDirectories(run.Fs.Cache);
  if (Failed(run.Fs.Failure)) report.Errors.push_back(DescribeReadFailure(run.Fs.Failure));
  // A report with a part missing would mislead: the errors alone, then.
  if (!report.Errors.empty()) {
    for (const std::string& error : report.Errors) PrintError(error);
    return kCheckImpossible;
  }
  std::string text = json ? ReportJson(report) : ReportText(report);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  return report.Findings.empty() ? kCheckClean : kCheckFindings;
}

}  // namespace
