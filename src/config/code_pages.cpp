/*
 * Takes CODEPAGE values into the settings and finds the page for the board or an area. A lookup
 * goes from area to page number to loaded table, and falls back to the default page when no table
 * has that number. The result may refer into the settings, so they must outlive it.
 */
#include "config/code_pages.h"

#include <string>

#include "config/area_list.h"
#include "util/text.h"

namespace {

const CodePage& PageNumbered(const ListSettings& settings, uint16_t number) {
  for (const CodePage& page : settings.CodePages)
    if (page.Number == number) return page;
  return DefaultCodePage();
}

}  // namespace

const CodePage& BoardCodePage(const ListSettings& settings) {
  return PageNumbered(settings, settings.CodePage);
}

const CodePage& AreaCodePage(const ListSettings& settings, int16_t areaNumber) {
  auto number = static_cast<uint16_t>(areaNumber);
  // Searched from the back: with 1-20 and then 10-15 stored, area 12 takes the second range and
  // area 5 the first.
  for (auto range = settings.CodePageRanges.rbegin(); range != settings.CodePageRanges.rend();
       ++range)
    if (number >= range->Low && number <= range->High) return PageNumbered(settings, range->Number);
  return BoardCodePage(settings);
}

std::string CodePageAreas(std::string_view value) {
  std::string text = TrimSpaces(value);
  size_t blank = text.find(' ');
  return blank == std::string::npos ? "" : TrimSpaces(text.substr(blank));
}

std::string ApplyCodePage(ListSettings& settings, std::string_view value) {
  std::string text = TrimSpaces(value);
  std::string numberText = text.substr(0, text.find(' '));
  std::string areas = CodePageAreas(text);
  // Text that is no number becomes 0, so the range test below refuses it as well.
  int32_t number = IsNumberText(numberText) ? ParseNumber(numberText) : 0;
  if (number < 1 || number > 65535) return "\"" + numberText + "\" is no code page number";
  auto page = static_cast<uint16_t>(number);
  bool loaded = false;
  for (const CodePage& known : settings.CodePages) loaded = loaded || known.Number == page;
  if (!loaded && page != 437) {
    CodePage table;
    std::string problem;
    // A failed load returns before the settings are touched.
    if (!LoadCodePage(page, table, problem)) return problem;
    settings.CodePages.push_back(std::move(table));
  }
  if (areas.empty()) {
    settings.CodePage = page;
  } else {
    uint16_t low = 0, high = 0;
    AreaRangeOf(areas, low, high);
    settings.CodePageRanges.push_back({low, high, page});
  }
  return "";
}
