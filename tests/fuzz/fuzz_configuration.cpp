// TFILE.CFG of any bytes, read by ReadConfiguration through the real file
// layer on a scratch board, and compared with a plain reading of the same
// lines: keywords, values, switches and the selected areas.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "fuzz_support.h"
#include "util/text.h"

namespace {

// A fixed date and time, so that an input gives the same result whenever it is run again.
const ClockReading kToday{1997, 3, 7, 5, 14, 5, 0};

// The defaults are what the checks expect when a keyword does not occur. The flag included records
// that an INCLUDE line was seen, even if EXCLUDE later removed its areas, because the startup
// error is judged by it.
struct Expected {
  std::string allFiles, newFiles, header, footer, proboardPath;
  bool strip = false, cdrom = false, included = false;
  uint8_t newDays = 0, counterLength = 0;
  std::vector<int16_t> areas;
};

// Matches by prefix, and nothing has to separate word and value: "NEWDAYS7" gives "7". The word
// must be passed already folded, since only the line is folded here. On a match value is the
// untrimmed rest; otherwise it is left as it was.
bool Keyword(std::string_view line, std::string_view word, std::string_view& value) {
  if (Folded(line.substr(0, word.size())) != word) return false;
  value = line.substr(std::min(line.size(), word.size()));
  return true;
}

// ALLFILES_ZIP and NEWFILES_ZIP, which this model does not follow: only
// with a blank or the line's end after them, else ALLFILES or NEWFILES.
bool PackedListingLine(std::string_view line) {
  std::string word = Folded(line.substr(0, 12));
  // The size test comes first so that line[12] exists. "ALLFILES_ZIPX" is refused here and goes on
  // as ALLFILES with the value "_ZIPX".
  return (word == "ALLFILES_ZIP" || word == "NEWFILES_ZIP") && (line.size() == 12 || line[12] == ' ');
}

std::string NameValue(std::string_view value) { return TrimSpaces(Folded(value)); }

// The cast keeps the low 8 bits, so a parsed 300 becomes 44.
uint8_t NumberValue(std::string_view value) {
  return static_cast<uint8_t>(ParseNumber(TrimSpaces(value)));
}

// "a-b" at its first "-", each end cut to 16 bits and taken unsigned.
bool AreaRange(std::string_view value, uint32_t& low, uint32_t& high) {
  size_t dash = value.find('-');
  if (dash == std::string_view::npos) return false;
  low = static_cast<uint16_t>(ParseNumber(value.substr(0, dash)));
  high = static_cast<uint16_t>(ParseNumber(value.substr(dash + 1)));
  // A reversed range names the same areas: "9-4" gives 4 to 9.
  if (low > high) std::swap(low, high);
  return true;
}

// ALL is matched on the first three characters and replaces what was gathered so far. A number or
// range is appended, so an area included twice stands in the list twice.
void Include(std::vector<int16_t>& areas, std::string_view value) {
  if (Folded(value.substr(0, 3)) == "ALL") {
    areas.clear();
    for (int n = 1; n <= 10000; ++n) areas.push_back(static_cast<int16_t>(n));
    return;
  }
  uint32_t low = 0, high = 0;
  if (!AreaRange(value, low, high)) low = high = static_cast<uint16_t>(ParseNumber(value));
  // The 32-bit counter lets the loop end when high is 65535; a 16-bit one would wrap to 0. Numbers
  // above 32767 are stored negative: 40000 becomes -25536.
  for (uint32_t n = low; n <= high; ++n) areas.push_back(static_cast<int16_t>(n));
}

void Exclude(std::vector<int16_t>& areas, std::string_view value) {
  uint32_t low = 0, high = 0;
  if (!AreaRange(value, low, high)) low = high = static_cast<uint16_t>(ParseNumber(value));
  // Drops each copy of an area in the range, but only those from earlier lines; a later INCLUDE
  // can bring it back. Negative entries stay, so 40000, stored as -25536, is not removed by
  // excluding 40000.
  std::erase_if(areas, [&](int16_t entry) {
    return entry >= 0 && static_cast<uint32_t>(entry) >= low && static_cast<uint32_t>(entry) <= high;
  });
}

// A repeated name or number keeps its last value, and a switch is on whatever follows its keyword.
// INCLUDE and EXCLUDE change the list in file order. Lines with other keywords are passed over.
Expected ReadPlainly(std::string_view bytes) {
  Expected e;
  bool first = true;
  for (std::string raw : ReadableLines(bytes)) {
    // A UTF-8 byte-order mark before the first line is no part of it.
    if (first && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
    first = false;
    std::string line = TrimSpaces(raw);
    std::string_view v;
    if (line.empty() || line[0] == ';' || PackedListingLine(line)) continue;
    if (Keyword(line, "ALLFILES", v)) e.allFiles = NameValue(v);
    else if (Keyword(line, "NEWFILES", v)) e.newFiles = NameValue(v);
    else if (Keyword(line, "HEADER", v)) e.header = NameValue(v);
    else if (Keyword(line, "FOOTER", v)) e.footer = NameValue(v);
    else if (Keyword(line, "STRIP_LEADING_SPACES", v)) e.strip = true;
    else if (Keyword(line, "NEWDAYS", v)) e.newDays = NumberValue(v);
    else if (Keyword(line, "PROBOARD_PATH", v)) e.proboardPath = NameValue(v);
    else if (Keyword(line, "CDROM_RA_COMPATIBLE", v)) e.cdrom = true;
    else if (Keyword(line, "COUNTER_LENGTH", v)) e.counterLength = NumberValue(v);
    else if (Keyword(line, "INCLUDE", v)) {
      e.included = true;
      Include(e.areas, TrimSpaces(v));
    }
    else if (Keyword(line, "EXCLUDE", v)) Exclude(e.areas, TrimSpaces(v));
  }
  // Sorting waits until the last line has been applied. Duplicates are kept, and the comparison of
  // the areas counts them.
  std::stable_sort(e.areas.begin(), e.areas.end());
  return e;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

// Runs once, before the inputs. It maps drive C: to the scratch directory and puts there what a
// configuration may name: a board directory with its FILECFG.PRO, one without, and a header file.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string& root = ScratchDirectory();
  setenv("TZ", "UTC", 1);
  setenv("TFILE_DRIVE_C", root.c_str(), 1);
  MakeDirectory(root + "/PB");
  WriteBytes(root + "/PB/FILECFG.PRO", std::string(266, '\0'));
  MakeDirectory(root + "/EMPTY");  // a ProBoard directory without FILECFG.PRO
  WriteBytes(root + "/HEADER.TXT", "A header\r\n");
  return 0;
}

// The parity of the input's size decides whether PROBOARD is set, so the choice is repeated with
// the input and takes no byte from the configuration text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& root = ScratchDirectory();
  const int descriptors = LowestFreeDescriptor();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  WriteBytes(root + "/TFILE.CFG", bytes);
  // Without PROBOARD a missing PROBOARD_PATH has nothing to fall back on.
  if (size % 2 == 0) setenv("PROBOARD", "C:\\PB", 1);
  else unsetenv("PROBOARD");

  ListSettings settings;
  settings.ConfigFileName = "C:\\TFILE.CFG";
  AreaList areas;
  int16_t startupError = 0;
  {
    // The block ends the life of the file system before the descriptors are counted again, so one
    // still open after it is a leak.
    FileSystem fs;
    ReadConfiguration(settings, areas, fs, kToday, startupError);
    ReleaseAllDirectories(fs.Cache);
  }
  FUZZ_CHECK(LowestFreeDescriptor() == descriptors);

  Expected e = ReadPlainly(bytes);
  // An ALLFILES line without a value gets the default name too, just as a missing line does.
  FUZZ_CHECK(settings.AllFilesName == (e.allFiles.empty() ? "ALLFILES.TXT" : e.allFiles));
  FUZZ_CHECK(settings.NewFilesName == e.newFiles);
  FUZZ_CHECK(settings.HeaderName == e.header);
  FUZZ_CHECK(settings.FooterName == e.footer);
  FUZZ_CHECK(settings.StripLeadingSpaces == e.strip);
  FUZZ_CHECK(settings.CdRomRaCompatible == e.cdrom);
  FUZZ_CHECK(settings.NewDays == e.newDays);
  FUZZ_CHECK(settings.CounterLength == e.counterLength);
  // The width wraps in 8 bits: a counter length of 60 gives 248, not -8.
  FUZZ_CHECK(settings.DescriptionWidth == static_cast<uint8_t>(52 - e.counterLength));
  FUZZ_CHECK(settings.MakeNewFiles == (!e.newFiles.empty() && e.newDays != 0));
  // This holds one way only: a name may be set while its file is not used.
  FUZZ_CHECK(!settings.UseHeader || !settings.HeaderName.empty());
  FUZZ_CHECK(!settings.UseFooter || !settings.FooterName.empty());
  if (settings.HeaderName == "C:\\HEADER.TXT") FUZZ_CHECK(settings.UseHeader);

  // 4: an unknown CODEPAGE, given only where all else was found.
  FUZZ_CHECK(startupError >= 0 && startupError <= 4);
  if (!e.included) FUZZ_CHECK(startupError != 0);
  // The areas are compared only after an INCLUDE line, in order and with duplicates.
  if (e.included) FUZZ_CHECK(std::vector<int16_t>(begin(areas), end(areas)) == e.areas);
  if (startupError == 0 || startupError == 3 || startupError == 4) {
    // A ProBoard directory was found, and FILECFG.PRO in it.
    FUZZ_CHECK(EndsWith(settings.FileCfgPath, "\\FILECFG.PRO"));
  }
  // Only these two spellings, or no path with PROBOARD set, are counted on to find the board;
  // other paths get just the general checks above.
  bool boardFound = e.proboardPath == "C:\\PB" || e.proboardPath == "C:\\PB\\" ||
                    (e.proboardPath.empty() && size % 2 == 0);
  if (boardFound)
    FUZZ_CHECK(startupError == (e.included ? 0 : 3) || (e.included && startupError == 4));
  if (e.proboardPath.empty() && size % 2 == 1) FUZZ_CHECK(startupError == 1);
  return 0;
}
