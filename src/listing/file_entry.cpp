#include "listing/file_entry.h"

#include <algorithm>
#include <charconv>
#include <type_traits>

#include "listing/copied_line.h"
#include "listing/description_wrap.h"
#include "listing/listing_documents.h"
#include "util/text.h"

namespace {

// The name column: a shorter name is filled with blanks, a longer one
// widens the column.
constexpr size_t kFileNameWidth = 12;

// A number below 100 as two digits, as TwoDigits writes it.
char* PutTwoDigits(char* at, unsigned value) {
  *at++ = static_cast<char>('0' + value / 10);
  *at++ = static_cast<char>('0' + value % 10);
  return at;
}

// The size and date column of a found file, laid out in `room`, without
// the temporaries: this runs for every file on the board.
constexpr size_t kFoundColumnRoom = 32;
std::string_view LayOutFoundColumn(char (&room)[kFoundColumnRoom], uint64_t size, uint32_t stamp) {
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, size / 1024).ptr;
  size_t length = static_cast<size_t>(end - digits);
  char* at = room;
  for (size_t pad = length; pad < 5; ++pad) *at++ = ' ';
  at = std::copy(digits, end, at);
  *at++ = 'K';
  *at++ = ' ';
  unsigned date = stamp >> 16;
  at = PutTwoDigits(at, date & 31);
  *at++ = '-';
  at = PutTwoDigits(at, (date >> 5) & 15);
  *at++ = '-';
  at = PutTwoDigits(at, (1980 + (date >> 9)) % 100);
  *at++ = ' ';
  return std::string_view(room, static_cast<size_t>(at - room));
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
                 const Text& dateField, const Text& description, Line& first, Line& further,
                 std::vector<std::string>& wrapped) {
  if constexpr (std::is_same_v<Line, std::string>) {
    first.clear();
  } else {
    first = Line{};
  }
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
    char found[kFoundColumnRoom];
    std::string_view column =
        entry.Lookup == EntryLookup::Found
            ? LayOutFoundColumn(found, static_cast<uint64_t>(entry.Size), entry.Stamp)
            : std::string_view(kOfflineColumn);
    if (nameFull && column[0] != ' ') AddOwn(first, " ");
    AddOwn(first, column);
  }
  std::string_view shown = ShownOf(description);
  if (shown.size() > settings.DescriptionWidth) {
    size_t count = WrapDescriptionInto(shown, settings.DescriptionWidth, wrapped);
    size_t cursor = 0;
    AddWrapped(first, description, wrapped[0], cursor);
    WriteEntryLine(outputs, toNewFiles, first);
    size_t indent = static_cast<uint8_t>(settings.CounterLength + 28);
    for (size_t i = 1; i < count; ++i) {
      StartIndented(further, indent);
      AddWrapped(further, description, wrapped[i], cursor);
      WriteEntryLine(outputs, toNewFiles, further);
    }
  } else {
    AddAll(first, description);
    WriteEntryLine(outputs, toNewFiles, first);
  }
}

}  // namespace

std::string FoundSizeColumn(uint64_t size, uint32_t stamp) {
  char room[kFoundColumnRoom];
  return std::string(LayOutFoundColumn(room, size, stamp));
}

void WriteFileEntry(ListingOutputs& outputs, EntryLines& lines, bool& newHeaderWritten,
                    const ListSettings& settings,
                    const CatalogueEntry& entry, std::string_view description,
                    int16_t areaNumber, std::string_view areaName, const CodePage& page) {
  bool toNewFiles = entry.IsNew && settings.MakeNewFiles;
  if (toNewFiles && !newHeaderWritten) {
    WriteAreaHeader(outputs.NewFiles, areaNumber, areaName, page);
    newHeaderWritten = true;
  }
  if (!entry.Utf8) {
    LayOutEntry<std::string, std::string_view>(outputs, toNewFiles, settings, entry, entry.Name,
                                               entry.SizeField, entry.DateField, description,
                                               lines.First, lines.Further, lines.Wrapped);
    return;
  }
  // Laid out as the area's code page has it: the widths are its.
  MappedText name = MapUtf8Text(entry.Name, page);
  MappedText sizeField = MapUtf8Text(entry.SizeField, page);
  MappedText dateField = MapUtf8Text(entry.DateField, page);
  MappedText text = MapUtf8Text(description, page);
  CopiedLine first, further;
  LayOutEntry<CopiedLine, MappedText>(outputs, toNewFiles, settings, entry, name, sizeField,
                                      dateField, text, first, further, lines.Wrapped);
}
