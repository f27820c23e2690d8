#include "listing/file_entry.h"

#include <type_traits>

#include "listing/copied_line.h"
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

// Blanks for the padding, as a view.
std::string_view Blanks(size_t count) {
  static const std::string blanks(kTextCapacity, ' ');
  return std::string_view(blanks).substr(0, count);
}

template <typename Line>
void WriteEntryLine(ListingOutputs& outputs, bool toNewFiles, Line& line) {
  Cut(line, kTextCapacity);
  WriteOutput(outputs.AllFiles, line);
  if (toNewFiles && outputs.NewFilesOpen) WriteOutput(outputs.NewFiles, line);
}

inline void StartIndented(std::string& line, size_t indent) { line.assign(indent, ' '); }
inline void StartIndented(CopiedLine& line, size_t indent) {
  line = CopiedLine{};
  AddOwnText(line, Blanks(indent));
}

// The entry's lines in either form: Text is the bytes of the line, or a
// UTF-8 line mapped into the area's code page.
template <typename Line, typename Text>
void LayOutEntry(ListingOutputs& outputs, bool toNewFiles, const ListSettings& settings,
                 const CatalogueEntry& entry, const Text& name, const Text& sizeField,
                 const Text& dateField, const Text& description) {
  Line first;
  if constexpr (std::is_same_v<Line, std::string>) first.reserve(kTextCapacity + 1);
  // A quoted name keeps its quotes, so that the column still ends at a blank.
  if (entry.Quoted) AddOwn(first, "\"");
  AddAll(first, name);
  if (entry.Quoted) AddOwn(first, "\"");
  size_t nameSize = ShownSize(first);
  if (nameSize < kFileNameWidth) AddOwn(first, Blanks(kFileNameWidth - nameSize));
  // A name that fills its column is parted from a size that fills its own.
  bool nameFull = nameSize >= kFileNameWidth;
  if (entry.Lookup == EntryLookup::Listed) {
    std::string_view size = ShownOf(sizeField);
    if (nameFull && size.size() >= 10 && size[0] != ' ') AddOwn(first, " ");
    if (size.size() < 10) AddOwn(first, Blanks(10 - size.size()));
    AddAll(first, sizeField);
    AddOwn(first, "  ");
    AddAll(first, dateField);
    AddOwn(first, "  ");
  } else {
    std::string column = entry.Lookup == EntryLookup::Found
                             ? FoundSizeColumn(static_cast<uint64_t>(entry.Size), entry.Stamp)
                             : kOfflineColumn;
    if (nameFull && column[0] != ' ') AddOwn(first, " ");
    AddOwn(first, column);
  }
  std::string_view shown = ShownOf(description);
  if (shown.size() > settings.DescriptionWidth) {
    std::vector<std::string> lines = WrapDescription(shown, settings.DescriptionWidth);
    size_t cursor = 0;
    AddWrapped(first, description, lines[0], cursor);
    WriteEntryLine(outputs, toNewFiles, first);
    size_t indent = static_cast<uint8_t>(settings.CounterLength + 28);
    Line further;
    for (size_t i = 1; i < lines.size(); ++i) {
      StartIndented(further, indent);
      AddWrapped(further, description, lines[i], cursor);
      WriteEntryLine(outputs, toNewFiles, further);
    }
  } else {
    AddAll(first, description);
    WriteEntryLine(outputs, toNewFiles, first);
  }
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
  if (!entry.Utf8) {
    LayOutEntry<std::string, std::string_view>(outputs, toNewFiles, settings, entry, entry.Name,
                                               entry.SizeField, entry.DateField, description);
    return;
  }
  // Laid out as the area's code page has it: the widths are its.
  MappedText name = MapUtf8Text(entry.Name, page);
  MappedText sizeField = MapUtf8Text(entry.SizeField, page);
  MappedText dateField = MapUtf8Text(entry.DateField, page);
  MappedText text = MapUtf8Text(description, page);
  LayOutEntry<CopiedLine, MappedText>(outputs, toNewFiles, settings, entry, name, sizeField,
                                      dateField, text);
}
