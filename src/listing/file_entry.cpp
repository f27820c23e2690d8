#include "listing/file_entry.h"

#include "listing/description_wrap.h"
#include "listing/listing_documents.h"
#include "util/text.h"

namespace {

// The name column: a shorter name is filled with blanks, a longer one
// widens the column.
constexpr size_t kFileNameWidth = 12;

// A number below 100 as two digits, as TwoDigits writes it, without the
// temporaries: this runs for every file on the board.
void AppendTwoDigits(std::string& text, unsigned value) {
  text += static_cast<char>('0' + value / 10);
  text += static_cast<char>('0' + value % 10);
}

std::string SizeColumn(const CatalogueEntry& entry) {
  switch (entry.Lookup) {
    case EntryLookup::Found:
      return FoundSizeColumn(static_cast<uint64_t>(entry.Size), entry.Stamp);
    case EntryLookup::Listed: return PadLeft(entry.SizeField, 10) + "  " + entry.DateField + "  ";
    case EntryLookup::Offline: break;
  }
  return kOfflineColumn;
}

void WriteEntryLine(ListingOutputs& outputs, bool toNewFiles, std::string_view line) {
  std::string_view text = line.substr(0, kTextCapacity);
  WriteOutputLine(outputs.AllFiles, text);
  if (toNewFiles) WriteToNewFiles(outputs, text);
}

}  // namespace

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

void WriteFileEntry(ListingOutputs& outputs, bool& newHeaderWritten, const ListSettings& settings,
                    const CatalogueEntry& entry, std::string_view description,
                    int16_t areaNumber, std::string_view areaName, const CodePage& page) {
  bool toNewFiles = entry.IsNew && settings.MakeNewFiles;
  if (toNewFiles && !newHeaderWritten) {
    WriteAreaHeader(outputs.NewFiles, areaNumber, areaName, page);
    newHeaderWritten = true;
  }
  std::string column = SizeColumn(entry);
  std::string first;
  first.reserve(kTextCapacity + 1);
  // A quoted name keeps its quotes, so that the column still ends at a blank.
  std::string name = entry.Quoted ? '"' + entry.Name + '"' : entry.Name;
  first += PadRight(name, kFileNameWidth);
  // A name that fills its column is parted from a size that fills its own.
  if (name.size() >= kFileNameWidth && !column.empty() && column[0] != ' ') first += ' ';
  first += column;
  if (description.size() > settings.DescriptionWidth) {
    std::vector<std::string> lines = WrapDescription(description, settings.DescriptionWidth);
    first += lines[0];
    WriteEntryLine(outputs, toNewFiles, first);
    size_t indent = static_cast<uint8_t>(settings.CounterLength + 28);
    std::string further(indent, ' ');
    for (size_t i = 1; i < lines.size(); ++i) {
      further.resize(indent);
      further += lines[i];
      WriteEntryLine(outputs, toNewFiles, further);
    }
  } else {
    first.append(description);
    WriteEntryLine(outputs, toNewFiles, first);
  }
}
