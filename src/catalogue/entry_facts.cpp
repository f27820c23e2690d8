/*
 * Splits a file entry line into its fields, settles the file's size and date, and adds the entry
 * to the area's tally. ReadEntryFacts drives this: SplitEntryLine cuts the text, then either
 * LookUp asks the download directory or, for a CD-ROM area without CdRomRaCompatible, ListedSize
 * reads the size from the line. SplitEntryLine touches neither disk nor tally, so a line can be
 * split again without being counted twice.
 */
#include "catalogue/entry_facts.h"

#include <limits>

#include "platform/blanks.h"
#include "util/text.h"

namespace {

bool IsFieldGap(char c) { return c == ' ' || c == '\t'; }

// A name with a separator or a drive would read a file outside the area.
bool StaysInDirectory(std::string_view name) {
  return name.find_first_of("\\/:") == std::string_view::npos;
}

// Changes only Lookup when the file is not found, so the caller resets the other fields first.
// filePath must end in its separator, as the name is simply appended.
void LookUp(FileSystem& fs, std::string_view filePath, CatalogueEntry& entry) {
  entry.Lookup = EntryLookup::Offline;
  if (!StaysInDirectory(entry.Name)) return;
  std::string pattern(filePath);
  pattern += entry.Name;
  FoundEntry found;
  // Every result but success (missing, no path, no access) is offline.
  if (FindFirst(fs, pattern, kAttributeAll, found) != kDosOk) return;
  entry.Lookup = EntryLookup::Found;
  entry.Size = static_cast<int64_t>(found.Size);
  entry.Stamp = found.Stamp;
  entry.IsDirectory = found.IsDirectory;
  entry.HostName = std::move(found.Name);
}

}  // namespace

// "1,234,567" has its first comma at index 1 and 8 characters from there on, two groups of four.
// size is written only on success.
bool ParseGroupedSize(std::string_view field, int64_t& size) {
  size_t lead = field.find(',');
  if (lead == std::string_view::npos || lead == 0 || lead > 3) return false;
  if ((field.size() - lead) % 4 != 0) return false;
  int64_t value = 0;
  bool overflow = false;
  for (size_t i = 0; i < field.size(); ++i) {
    char c = field[i];
    if (i >= lead && (i - lead) % 4 == 0) {
      if (c != ',') return false;
      continue;
    }
    if (c < '0' || c > '9') return false;
    // After an overflow the arithmetic stops, but the loop still checks the format; the size then
    // becomes the 64-bit maximum.
    overflow = overflow || __builtin_mul_overflow(value, 10, &value) ||
               __builtin_add_overflow(value, c - '0', &value);
  }
  size = overflow ? std::numeric_limits<int64_t>::max() : value;
  return true;
}

int64_t ListedSize(std::string_view field) {
  int64_t size = 0;
  return ParseGroupedSize(field, size) ? size : ParseLongNumber(field);
}

bool ListedSizeIsNumber(std::string_view field) {
  int64_t size = 0;
  // The 32-bit test knows "0"; a figure past it parses to no 0.
  return ParseGroupedSize(field, size) || IsNumberText(field) || ParseLongNumber(field) != 0;
}

void SplitField(std::string_view text, std::string& field, std::string& rest) {
  size_t gap = 0;
  while (gap < text.size() && !IsFieldGap(text[gap])) ++gap;
  field.assign(text.substr(0, gap));
  size_t start = gap;
  while (start < text.size() && IsFieldGap(text[start])) ++start;
  rest.assign(TrimTrailingBlanks(text.substr(start)));
}

bool BeginsQuotedName(std::string_view line) {
  return line.size() > 2 && line[0] == '"' && line.find('"', 2) != std::string_view::npos;
}

void SplitEntryLine(const ListSettings& settings, const FileArea& area, std::string_view line,
                    CatalogueEntry& entry) {
  entry.Quoted = settings.QuotedNames && BeginsQuotedName(line);
  if (entry.Quoted) {
    // In "A B.ZIP" written with its quotes, the closing quote is at index 8, so the name is the 7
    // characters from index 1.
    size_t closing = line.find('"', 2);
    entry.Name.assign(line.substr(1, closing - 1));
    std::string_view rest = line.substr(closing + 1);
    while (!rest.empty() && IsFieldGap(rest.front())) rest.remove_prefix(1);
    entry.Description.assign(TrimTrailingBlanks(rest));
  } else {
    SplitField(line, entry.Name, entry.Description);
  }
  entry.SizeField.clear();
  entry.DateField.clear();
  if (area.IsCdRom && !settings.CdRomRaCompatible) {
    // A separate string is needed: SplitField writes field while it still has to read text, so
    // text must not view the string being filled.
    std::string rest;
    SplitField(entry.Description, entry.SizeField, rest);
    SplitField(rest, entry.DateField, entry.Description);
  }
}

void ReadEntryFacts(FileSystem& fs, const ListSettings& settings, const FileArea& area,
                    std::string_view line, CatalogueEntry& entry, AreaTally& tally) {
  SplitEntryLine(settings, area, line, entry);
  entry.Size = 0;
  entry.Stamp = 0;
  entry.IsNew = false;
  entry.IsDirectory = false;
  entry.HostName.clear();
  if (!area.IsCdRom || settings.CdRomRaCompatible) {
    LookUp(fs, area.FilePath, entry);
    if (entry.Lookup == EntryLookup::Found) {
      // A stamp equal to NewerThan is not new, nor is any file of a CD-ROM area, though its bytes
      // still count in the area's total.
      entry.IsNew = !area.IsCdRom && !entry.IsDirectory && entry.Stamp > settings.NewerThan;
      if (entry.IsNew) tally.NewBytes = AddBytes(tally.NewBytes, entry.Size);
      tally.AreaBytes = AddBytes(tally.AreaBytes, entry.Size);
    }
  } else {
    entry.Lookup = EntryLookup::Listed;
    // 64-bit, so that a listed size past 2 GiB counts in full.
    entry.Size = ListedSize(entry.SizeField);
    tally.AreaBytes = AddBytes(tally.AreaBytes, entry.Size);
  }
  // Offline entries count as files too, though they add no bytes.
  tally.AreaFiles += 1;
  if (entry.IsNew) tally.NewFiles += 1;
  tally.LastEntryNew = entry.IsNew;
}
