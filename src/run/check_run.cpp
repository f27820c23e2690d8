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
  OpenAreaReader(reader, run.fs, run.settings, number, area);
  CatalogueEvent event;
  while (NextCatalogueEvent(reader, event)) DeliverEvent(outputs, run.settings, event);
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
  run.startupError = 0;
  std::string missingName = ParseCommandLine(run, arguments, run.startupError);
  if (Failed(run.fs.failure)) {
    PrintError(DescribeReadFailure(run.fs.failure));
    return kCheckImpossible;
  }
  if (run.startupError != 0) {
    return CannotStart(kConfigurationNotFound,
                       ConfigurationNotFound(run.fs, run.settings.ConfigFileName, missingName));
  }
  run.now = ReadClock();
  ConfigurationReport configuration =
      ReadConfiguration(run.settings, run.areas, run.fs, run.now, run.startupError);
  for (const std::string& warning : configuration.warnings) PrintError("warning: " + warning);
  if (Failed(run.fs.failure)) {
    PrintError(DescribeReadFailure(run.fs.failure));
    return kCheckImpossible;
  }
  if (run.startupError != 0)
    return CannotStart(StartupMessage(run.startupError), configuration.lookedFor);

  RecordFile records;
  if (OpenRecordFile(run.fs, run.settings.FileCfgPath, kFileAreaRecordSize, records) != kDosOk) {
    PrintError(Failed(run.fs.failure) ? DescribeReadFailure(run.fs.failure)
                                      : "cannot read " + run.settings.FileCfgPath);
    return kCheckImpossible;
  }
  BoardCheck check;
  check.fileCfgPath = run.settings.FileCfgPath;
  FileArea area;
  // Every record as stored: where the board's directories and listing files are.
  FileAreaRecord stored{};
  uint64_t count = std::min<uint64_t>(RecordCount(records), INT16_MAX);
  for (uint64_t n = 1; n <= count && ReadRecord(records, n - 1, stored.data()); ++n) {
    area.Name = FromNulField(stored.data() + kRecordNameOffset);
    area.ListPath = FromNulField(stored.data() + kRecordListPathOffset);
    area.FilePath = FromNulField(stored.data() + kRecordFilePathOffset);
    NoteBoardRecord(check, run.fs, static_cast<int16_t>(n), area);
  }
  std::vector<int16_t> numbers;  // each selected number once: the check reads an area once
  ForEachSelectedNumber(run.areas, [&](int16_t number, uint32_t) { numbers.push_back(number); });
  PlanSelection(check, numbers);

  CatalogueOutputs outputs;
  outputs.Check = &check;
  for (int16_t number : numbers) {
    if (Failed(run.fs.failure)) break;  // the check cannot be made: nothing more is read
    area = FileArea{};
    AreaSkipReason reason = ReadFileArea(run.fs, records, number, area);
    bool expected = reason == AreaSkipReason::NoRecord && SelectedByAll(run.areas, number);
    NoteSelectedArea(check, run.fs, number, area, reason, expected);
    if (reason == AreaSkipReason::None) {
      ReadArea(run, outputs, number, area);
      CheckAreaDone(check, run.fs, number);
    }
    ReleaseAreaDirectories(run.fs.cache);
  }
  // The areas not selected that share a download directory with one.
  for (int16_t number : SharingAreas(check)) {
    if (Failed(run.fs.failure)) break;
    area = FileArea{};
    if (ReadFileArea(run.fs, records, number, area) == AreaSkipReason::None)
      ReadArea(run, outputs, number, area);
    ReleaseAreaDirectories(run.fs.cache);
  }
  CloseRecordFile(records);

  if (Failed(run.fs.failure)) {
    PrintError(DescribeReadFailure(run.fs.failure));
    return kCheckImpossible;
  }
  CheckReport report = FinishCheck(check, run.fs);
  ReleaseAllDirectories(run.fs.cache);
  if (Failed(run.fs.failure)) report.errors.push_back(DescribeReadFailure(run.fs.failure));
  // A report with a part missing would mislead: the errors alone, then.
  if (!report.errors.empty()) {
    for (const std::string& error : report.errors) PrintError(error);
    return kCheckImpossible;
  }
  std::string text = json ? ReportJson(report) : ReportText(report);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  return report.findings.empty() ? kCheckClean : kCheckFindings;
}

}  // namespace
