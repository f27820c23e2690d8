#include "run/run_messages.h"

#include <cerrno>
#include <cstdio>

#include "areas/file_area_record.h"
#include "platform/lookup_trace.h"
#include "platform/record_file.h"
#include "util/text.h"

const char* StartupMessage(int16_t code) {
  switch (code) {
    case 1: return "ProBoard Path not found!";
    case 2: return "ProBoard FILECFG.PRO file not found!";
    case 3: return "No area's INCLUDEd!";
    default: return "";
  }
}

void PrintError(const std::string& text) {
  std::string line = "tfile: ";
  for (char c : text) line += static_cast<unsigned char>(c) < 32 || c == 127 ? '?' : c;
  line += '\n';
  std::fputs(line.c_str(), stderr);
}

void PrintWarnings(const std::vector<std::string>& warnings) {
  for (const std::string& warning : warnings) PrintError("warning: " + warning);
}

std::string DescribeRunReadFailure(FileSystem& fs, const std::string& fileCfgPath,
                                   const AreaList& areas, const ReadFailure& failure) {
  std::string text = DescribeReadFailure(failure);
  if (failure.ErrorNumber != EISDIR) return text;
  RecordFile records;
  if (OpenRecordFile(fs, fileCfgPath, kFileAreaRecordSize, records) != kDosOk) return text;
  int16_t found = 0;
  std::string name;
  ForEachSelectedNumber(areas, [&](int16_t number, uint32_t) {
    FileAreaRecord record{};
    if (found != 0 || number < 1 || !PeekRecord(records, static_cast<uint64_t>(number - 1), record.data()))
      return;
    if (UpperText(FromNulField(record.data() + kRecordListPathOffset)) != failure.DosName) return;
    found = number;
    name = FromNulField(record.data() + kRecordNameOffset);
  });
  CloseRecordFile(records);
  if (found == 0) return text;
  return "cannot read area " + std::to_string(found) + " \"" + name + "\": its listing file " +
         failure.DosName + " (" + failure.HostPath + ") is a directory";
}

std::string ConfigurationNotFound(FileSystem& fs, const std::string& name,
                                  const std::string& missingName) {
  std::string text;
  if (!missingName.empty())
    text = "/C file " + DescribeLookup(fs, missingName, LookFor::File) + "; then ";
  if (name.empty()) return text + "/C names no configuration file: nothing follows the C";
  return text + "configuration file " + DescribeLookup(fs, name, LookFor::File);
}
