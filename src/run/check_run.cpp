#include "run/check_run.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "areas/file_area_record.h"
#include "catalogue/area_reader.h"
#include "check/board_check.h"
#include "check/check_report.h"
#include "check/report_text.h"
#include "config/configuration.h"
#include "platform/host_listing.h"
#include "platform/record_file.h"
#include "run/catalogue_outputs.h"
#include "run/command_line.h"

namespace {

constexpr int kCheckClean = 0;
constexpr int kCheckFindings = 1;
constexpr int kCheckImpossible = 2;

// Start-up messages (with their bell) and input errors go to standard
// error: standard output holds the report alone.
int CannotCheck(const std::string& message, bool bell) {
  std::fputs(((bell ? "\a" : "") + message + "\n").c_str(), stderr);
  return kCheckImpossible;
}

const char* StartupMessage(int16_t code) {
  switch (code) {
    case 1: return "ProBoard Path not found!";
    case 2: return "ProBoard FILECFG.PRO file not found!";
    case 3: return "No area's INCLUDEd!";
    default: return "";
  }
}

// One area read as a run reads it, its events handed to the check; a
// listing file that fails part way is an input that cannot be read.
void ReadArea(Run& run, CatalogueOutputs& outputs, int16_t number, const FileArea& area,
              std::vector<std::string>& errors) {
  AreaReader reader;
  OpenAreaReader(reader, run.fs, run.settings, number, area);
  CatalogueEvent event;
  while (NextCatalogueEvent(reader, event)) DeliverEvent(outputs, run.settings, event);
  if (reader.text.readFailed)
    errors.push_back("cannot read the listing file " + DosText(area.ListPath) + ": " +
                     std::strerror(reader.text.errorNumber));
}

}  // namespace

int RunCheck(Run& run, const std::vector<std::string>& arguments) {
  bool json = std::find(arguments.begin(), arguments.end(), "--json") != arguments.end();
  run.startupError = 0;
  ParseCommandLine(run, arguments, run.startupError);
  if (run.startupError != 0) return CannotCheck("Tivok Configuration file not found!", true);
  run.now = ReadClock();
  ReadConfiguration(run.settings, run.areas, run.fs, run.now, run.startupError);
  if (run.startupError != 0) return CannotCheck(StartupMessage(run.startupError), true);

  RecordFile records;
  if (OpenRecordFile(run.fs, run.settings.FileCfgPath, kFileAreaRecordSize, records) != kDosOk)
    return CannotCheck("Tivok File: cannot read " + DosText(run.settings.FileCfgPath) + ": " +
                           HostReadProblem(HostPathOf(run.fs, run.settings.FileCfgPath)),
                       false);
  BoardCheck check;
  check.fileCfgPath = run.settings.FileCfgPath;
  check.includesAll = run.areas.IncludesAll;
  FileArea area;
  // Every record: the board's listing files and download directories.
  for (uint64_t n = 1; n <= std::min<uint64_t>(RecordCount(records), INT16_MAX); ++n) {
    auto number = static_cast<int16_t>(n);
    NoteBoardRecord(check, run.fs, number, area, ReadFileArea(run.fs, records, number, area));
    ReleaseAreaDirectories(run.fs.cache);
  }
  for (int16_t number : run.areas.numbers) NoteSelectedArea(check, run.fs, number);

  CatalogueOutputs outputs;
  outputs.Check = &check;
  std::vector<std::string> errors;
  // The selected areas, then those that share a download directory with one.
  std::vector<int16_t> sharing = SharingAreas(check);
  for (const std::vector<int16_t>* numbers : {&run.areas.numbers, &sharing}) {
    for (int16_t number : *numbers) {
      area.Name.clear();
      if (ReadFileArea(run.fs, records, number, area) == AreaSkipReason::None)
        ReadArea(run, outputs, number, area, errors);
      ReleaseAreaDirectories(run.fs.cache);
    }
  }
  CloseRecordFile(records);

  CheckReport report = FinishCheck(check, run.fs);
  ReleaseAllDirectories(run.fs.cache);
  std::string text = json ? ReportJson(report) : ReportText(report);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  errors.insert(errors.begin(), report.errors.begin(), report.errors.end());
  for (const std::string& error : errors) std::fputs(("Tivok File: " + error + "\n").c_str(), stderr);
  if (!errors.empty()) return kCheckImpossible;
  return report.findings.empty() ? kCheckClean : kCheckFindings;
}
