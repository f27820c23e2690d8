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
#include "util/text.h"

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

// The directories an area's files are found in, as its record names them:
// its download directory and the one that holds its listing file.
using AreaDirectories = std::pair<std::string, std::string>;
AreaDirectories DirectoriesOf(const FileArea& stored) {
  size_t separator = stored.ListPath.find_last_of("\\/:");
  std::string listing = separator == std::string::npos ? "" : stored.ListPath.substr(0, separator);
  std::string files = stored.FilePath;
  while (!files.empty() && files.back() == '\\') files.pop_back();
  return {UpperText(files), UpperText(listing)};
}

// Reads the areas in the order given. The host layer lets go of an area's
// directories unless the next area uses the same ones, so that areas which
// share a listing or a download directory do not read it again each.
template <typename Read>
void ReadInTurn(FileSystem& fs, const std::vector<int16_t>& numbers,
                const std::vector<AreaDirectories>& directories, Read read) {
  auto of = [&](size_t i) {
    int16_t number = numbers[i];
    bool known = number >= 1 && static_cast<size_t>(number) <= directories.size();
    return known ? directories[static_cast<size_t>(number - 1)] : AreaDirectories{};
  };
  for (size_t i = 0; i < numbers.size(); ++i) {
    read(numbers[i]);
    if (i + 1 == numbers.size() || of(i + 1) != of(i)) ReleaseAreaDirectories(fs.cache);
  }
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
  // Every record as stored: where the board's directories and listing files are.
  FileAreaRecord stored{};
  std::vector<AreaDirectories> directories;
  uint64_t count = std::min<uint64_t>(RecordCount(records), INT16_MAX);
  for (uint64_t n = 1; n <= count && ReadRecord(records, n - 1, stored.data()); ++n) {
    area.Name = FromNulField(stored.data() + kRecordNameOffset);
    area.ListPath = FromNulField(stored.data() + kRecordListPathOffset);
    area.FilePath = FromNulField(stored.data() + kRecordFilePathOffset);
    NoteBoardRecord(check, run.fs, static_cast<int16_t>(n), area);
    directories.push_back(DirectoriesOf(area));
  }
  PlanSelection(check, run.areas.numbers);

  CatalogueOutputs outputs;
  outputs.Check = &check;
  std::vector<std::string> errors;
  ReadInTurn(run.fs, run.areas.numbers, directories, [&](int16_t number) {
    area.Name.clear();
    AreaSkipReason reason = ReadFileArea(run.fs, records, number, area);
    if (NoteSelectedArea(check, run.fs, number, area, reason) && reason == AreaSkipReason::None) {
      ReadArea(run, outputs, number, area, errors);
      CheckAreaDone(check, run.fs, number);
    }
  });
  // The areas not selected that share a download directory with one.
  ReadInTurn(run.fs, SharingAreas(check), directories, [&](int16_t number) {
    if (ReadFileArea(run.fs, records, number, area) == AreaSkipReason::None)
      ReadArea(run, outputs, number, area, errors);
  });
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
