#include "listing/file_entry.h"

#include "listing/description_wrap.h"
#include "listing/listing_documents.h"
#include "platform/file_system.h"
#include "util/text.h"

namespace {

// The name column: a longer name is cut, a shorter one filled with blanks.
constexpr size_t kFileNameWidth = 12;

struct EntryColumn {
  std::string text;
  bool found = false;
  uint64_t size = 0;
  uint32_t stamp = 0;
};

// A name with a separator or a drive would read a file outside the area.
bool StaysInDirectory(std::string_view name) {
  return name.find_first_of("\\/:") == std::string_view::npos;
}

EntryColumn LookUp(Run& run, std::string_view filePath, std::string_view name) {
  EntryColumn column;
  column.text = kOfflineColumn;
  if (!StaysInDirectory(name)) return column;
  std::string pattern(filePath);
  pattern += name;
  FoundEntry found;
  // Every result but success (missing, no path, no access) is offline.
  if (FindFirst(run.fs, pattern, kAttributeAll, found) != kDosOk) return column;
  column.found = true;
  column.size = found.size;
  column.stamp = found.stamp;
  column.text = FoundSizeColumn(found.size, found.stamp);
  return column;
}

// A number below 100 as two digits, as TwoDigits writes it, without the
// temporaries: this runs for every file on the board.
void AppendTwoDigits(std::string& text, unsigned value) {
  text += static_cast<char>('0' + value / 10);
  text += static_cast<char>('0' + value % 10);
}

void WriteEntryLine(Run& run, bool isNew, std::string_view line) {
  std::string_view text = line.substr(0, kTextCapacity);
  WriteOutputLine(run.outputs.AllFiles, text);
  if (isNew) WriteToNewFiles(run.outputs, text);
}

}  // namespace

void SplitField(std::string_view text, std::string& field, std::string& rest) {
  size_t blank = text.find(' ');
  if (blank == std::string_view::npos) {
    field = TrimSpaces(text);
    rest.clear();
    return;
  }
  field = TrimSpaces(text.substr(0, blank));
  rest = TrimSpaces(text.substr(blank));
}

std::string FoundSizeColumn(uint64_t size, uint32_t stamp) {
  unsigned date = stamp >> 16;
  std::string column = PadLeft(std::to_string(size / 1024), 5);
  column += "K ";
  AppendTwoDigits(column, date & 31);
  column += '-';
  AppendTwoDigits(column, (date >> 5) & 15);
  column += '-';
  AppendTwoDigits(column, (1980 + (date >> 9)) % 100);
  column += ' ';
  return column;
}

void WriteFileEntry(Run& run, std::string_view line, std::string_view filePath, bool isCdRom,
                    int16_t areaNumber, std::string_view areaName, AreaTally& tally) {
  const ListSettings& settings = run.settings;
  std::string name, description;
  SplitField(line, name, description);
  name = CutText(name, kFileNameWidth);

  std::string column;
  bool isNew = false;
  if (!isCdRom || settings.CdRomRaCompatible) {
    EntryColumn found = LookUp(run, filePath, name);
    column = found.text;
    if (found.found) {
      isNew = !isCdRom && found.stamp > settings.NewerThan;
      if (isNew) {
        tally.NewBytes = AddBytes(tally.NewBytes, static_cast<int64_t>(found.size));
        if (settings.MakeNewFiles && !tally.NewHeaderWritten) {
          WriteAreaHeader(run.outputs.NewFiles, areaNumber, areaName);
          tally.NewHeaderWritten = true;
        }
      }
      tally.AreaBytes = AddBytes(tally.AreaBytes, static_cast<int64_t>(found.size));
    }
  } else {
    std::string sizeField, dateField, rest;
    SplitField(description, sizeField, rest);
    // 64-bit, so that a listed size past 2 GiB counts in full.
    tally.AreaBytes = AddBytes(tally.AreaBytes, ParseLongNumber(sizeField));
    SplitField(rest, dateField, description);
    column = PadLeft(sizeField, 10) + "  " + dateField + "  ";
  }
  tally.AreaFiles += 1;
  if (isNew) tally.NewFiles += 1;
  tally.LastEntryNew = isNew;
  isNew = isNew && settings.MakeNewFiles;

  std::string first;
  first.reserve(kTextCapacity + 1);
  first += PadRight(name, kFileNameWidth);
  first += column;
  if (description.size() > settings.DescriptionWidth) {
    std::vector<std::string> lines = WrapDescription(description, settings.DescriptionWidth);
    first += lines[0];
    WriteEntryLine(run, isNew, first);
    size_t indent = static_cast<uint8_t>(settings.CounterLength + 28);
    std::string further(indent, ' ');
    for (size_t i = 1; i < lines.size(); ++i) {
      further.resize(indent);
      further += lines[i];
      WriteEntryLine(run, isNew, further);
    }
  } else {
    first += description;
    WriteEntryLine(run, isNew, first);
  }
}
