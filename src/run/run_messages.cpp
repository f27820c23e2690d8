/*
 * Builds the texts a run reports with, from the closing log line to start-up and read failures,
 * and writes error lines to standard error. Control codes are replaced only at the last step, over
 * a whole line, in RunSummaryLine and PrintError. The other functions return names and paths as
 * they found them, so their text should reach the screen through PrintError. Nothing is kept
 * between calls, and the run's state is only read.
 */
#include "run/run_messages.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "areas/file_area_record.h"
#include "platform/ascii.h"
#include "platform/lookup_trace.h"
#include "platform/record_file.h"
#include "util/text.h"
#include "version.h"

namespace {

// A control code from a name (a line end, an escape) shows as "?", so no
// text can break or recolour a line.
std::string WithoutControls(const std::string& text) {
  std::string shown;
  // The cast matters where char is signed: a byte such as 0xE9 would be negative, count as below
  // 32 and turn every accented letter into "?". A tab is replaced too.
  for (char c : text) shown += static_cast<unsigned char>(c) < 32 || c == 127 ? '?' : c;
  return shown;
}

std::string TwoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

std::string DateAndTime(const ClockReading& now) {
  return std::to_string(now.Year) + "-" + TwoDigits(now.Month) + "-" + TwoDigits(now.Day) + " " +
         TwoDigits(now.Hour) + ":" + TwoDigits(now.Minute) + ":" + TwoDigits(now.Second);
}

// Empty counts leave just the name and path, with no trailing space.
std::string Written(const std::string& name, const std::string& hostPath, const std::string& counts) {
  std::string text = name + " (" + AbsoluteHostPath(hostPath) + ")";
  return counts.empty() ? text : text + " " + counts;
}

std::string ListingCounts(int64_t files, int64_t kilobytes) {
  return std::to_string(files) + " files " + std::to_string(kilobytes) + " KB";
}

}  // namespace

std::string RunSummaryLine(const Run& run, double seconds) {
  const ListSettings& settings = run.Settings;
  const ListingOutputs& listings = run.Listings.Outputs;
  const RunTotals& totals = run.Totals;
  std::string all = ListingCounts(totals.TotalFiles, totals.TotalKBytes);
  std::string fresh = ListingCounts(totals.TotalNewFiles, totals.TotalNewKBytes);
  std::vector<std::string> parts;
  // The full listing is reported unconditionally; each of the others only if its flag or setting
  // says it was in use.
  parts.push_back(Written(listings.AllFiles.Name, listings.AllFiles.TargetPath, all));
  if (listings.NewFilesOpen)
    parts.push_back(Written(listings.NewFiles.Name, listings.NewFiles.TargetPath, fresh));
  if (listings.Utf8AllFilesOpen)
    parts.push_back(Written(listings.Utf8AllFiles.Name, listings.Utf8AllFiles.TargetPath, all));
  if (listings.Utf8NewFilesOpen)
    parts.push_back(Written(listings.Utf8NewFiles.Name, listings.Utf8NewFiles.TargetPath, fresh));
  if (listings.AllFilesZipOpen)
    parts.push_back(Written(listings.AllFilesZip.Name, listings.AllFilesZip.TargetPath, all));
  if (listings.NewFilesZipOpen)
    parts.push_back(Written(listings.NewFilesZip.Name, listings.NewFilesZip.TargetPath, fresh));
  if (!settings.HtmlDirName.empty()) {
    size_t pages = HtmlPagesWritten(run.Site);
    parts.push_back(Written("web site", run.Site.Directory.TargetPath,
                            std::to_string(pages) + " pages"));
  }
  if (!settings.JsonCatalogueName.empty())
    parts.push_back(Written(run.Json.File.Name, run.Json.File.TargetPath, ""));
  char duration[32];
  std::snprintf(duration, sizeof duration, "%.1f s", seconds);
  std::string line = DateAndTime(run.Now) + " Tivok File " + kTfileVersion + ": ";
  // Each part brings its own "; ", so the duration can follow the last one directly.
  for (const std::string& part : parts) line += part + "; ";
  return WithoutControls(line + duration);
}

const char* StartupMessage(int16_t code) {
  // An unlisted code, 0 included, gives an empty text rather than null. The texts are literals, so
  // the caller frees nothing.
  switch (code) {
    case 1: return "ProBoard Path not found!";
    case 2: return "ProBoard FILECFG.PRO file not found!";
    case 3: return "No area's INCLUDEd!";
    case 4: return "Unknown CODEPAGE!";
    default: return "";
  }
}

void PrintError(const std::string& text) {
  // The line end is added after the cleaning, which would otherwise turn it into "?".
  std::fputs(("tfile: " + WithoutControls(text) + "\n").c_str(), stderr);
}

void PrintWarnings(const std::vector<std::string>& warnings) {
  for (const std::string& warning : warnings) PrintError("warning: " + warning);
}

std::string DescribeRunReadFailure(FileSystem& fs, const std::string& fileCfgPath,
                                   const AreaList& areas, const ReadFailure& failure) {
  std::string text = DescribeReadFailure(failure);
  // Only a directory met in place of a file is worth the search through the area records. If that
  // search cannot open the records or finds no match, the general text still stands, so the first
  // failure is not hidden by a second.
  if (failure.Errno != EISDIR) return text;
  RecordFile records;
  if (OpenRecordFile(fs, fileCfgPath, kFileAreaRecordSize, records) != kDosOk) return text;
  int16_t found = 0;
  std::string name;
  // The callback cannot end the walk, so once an area is found the later ones return at once and
  // the first match wins. Area numbers start at 1 and records at 0: area 5 is record 4. Numbers
  // below 1 are refused before the cast, since 0 - 1 would become a huge unsigned index.
  ForEachSelectedNumber(areas, [&](int16_t number, uint32_t) {
    FileAreaRecord record{};
    if (found != 0 || number < 1 || !PeekRecord(records, static_cast<uint64_t>(number - 1), record.data()))
      return;
    // Only the record's path is upper-cased here, so a match needs DosName to be in upper case
    // already.
    if (AsciiUpper(FromNulField(record.data() + kRecordListPathOffset)) != failure.DosName) return;
    found = number;
    name = FromNulField(record.data() + kRecordNameOffset);
  });
  CloseRecordFile(records);
  if (found == 0) return text;
  return "cannot read area " + std::to_string(found) + " \"" + name + "\": its listing file " +
         failure.DosName + " (" + failure.Path + ") is a directory";
}

std::string WithCurrentDirectory(const std::string& lookedFor, bool relative) {
  if (!relative || lookedFor.empty()) return lookedFor;
  return lookedFor + "; relative names are looked for in the current directory, " +
         AbsoluteHostPath(".");
}

std::string ConfigurationNotFound(FileSystem& fs, const std::string& name,
                                  const std::string& missingName) {
  std::string text;
  // With both names given, the text reads "/C file ...; then configuration file ...", in the order
  // they were tried.
  if (!missingName.empty())
    text = "/C file " + DescribeLookup(fs, missingName, LookFor::File) + "; then ";
  if (name.empty()) return text + "/C names no configuration file: nothing follows the C";
  return text + "configuration file " + DescribeLookup(fs, name, LookFor::File);
}
