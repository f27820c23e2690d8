// Random catalogue events into the web site: every page must be UTF-8 with
// balanced markup (each element closed in order, attributes quoted, no
// stray "<", ">" or "&" in text), each area page must hold one row group
// per entry of its area's first reading and new.html one row per new file.

#include <cctype>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fuzz_events.h"
#include "fuzz_support.h"
#include "platform/clock.h"
#include "web/html_site.h"

namespace {

constexpr uint32_t kNewerThan = 0x58000000;

bool IsVoid(const std::string& tag) {
  return tag == "meta" || tag == "link" || tag == "br" || tag == "input" || tag == "img";
}

void CheckUtf8(const std::string& page) {
  for (size_t i = 0; i < page.size();) {
    auto c = static_cast<unsigned char>(page[i]);
    size_t more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
    FUZZ_CHECK(more != 9 && i + more < page.size() + (more == 0));
    for (size_t k = 1; k <= more; ++k)
      FUZZ_CHECK((static_cast<unsigned char>(page[i + k]) & 0xC0) == 0x80);
    i += more + 1;
  }
}

void CheckMarkup(const std::string& page) {
  std::vector<std::string> open;
  size_t i = 0;
  while (i < page.size()) {
    char c = page[i];
    if (c == '>') FUZZ_CHECK(false);
    if (c == '&') {
      size_t end = page.find(';', i);
      FUZZ_CHECK(end != std::string::npos && end - i <= 8);
      for (size_t k = i + 1; k < end; ++k)
        FUZZ_CHECK(std::isalnum(static_cast<unsigned char>(page[k])) || (k == i + 1 && page[k] == '#'));
      i = end + 1;
      continue;
    }
    if (c != '<') {
      ++i;
      continue;
    }
    size_t end = page.find('>', i);
    FUZZ_CHECK(end != std::string::npos);
    std::string tag = page.substr(i + 1, end - i - 1);
    i = end + 1;
    if (tag.rfind("!DOCTYPE", 0) == 0 || tag.rfind("?xml ", 0) == 0) continue;
    bool closing = !tag.empty() && tag[0] == '/';
    if (closing) tag.erase(0, 1);
    size_t nameEnd = tag.find(' ');
    std::string name = tag.substr(0, nameEnd);
    FUZZ_CHECK(!name.empty());
    for (char n : name) FUZZ_CHECK(std::isalnum(static_cast<unsigned char>(n)));
    if (closing) {
      FUZZ_CHECK(nameEnd == std::string::npos && !open.empty() && open.back() == name);
      open.pop_back();
      continue;
    }
    // Attributes: name="value" pairs, the value free of quotes and "<".
    std::string rest = nameEnd == std::string::npos ? "" : tag.substr(nameEnd);
    size_t quotes = 0;
    for (char r : rest) {
      FUZZ_CHECK(r != '<');
      quotes += r == '"';
    }
    FUZZ_CHECK(quotes % 2 == 0);
    if (!IsVoid(name)) open.push_back(name);
  }
  FUZZ_CHECK(open.empty());
}

size_t Count(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string web = ScratchDirectory() + "/web";
  const int descriptors = LowestFreeDescriptor();
  std::vector<FuzzedArea> areas;
  {
    FileSystem fs;
    HtmlSite site;
    ClockReading now;
    now.Year = 2024, now.Month = 5, now.Day = 20;
    // The first byte switches the site's further parts on: the feed, the
    // search, pages of a few rows, a board's name and download links.
    uint8_t parts = size > 0 ? data[0] : 0;
    WebSettings settings;
    settings.Cutoff = WebCutoff{true, kNewerThan, 7};
    settings.Feed = parts & 1;
    settings.Search = parts & 2;
    settings.PageRows = parts & 4 ? 1 + (parts >> 4) % 4 : 0;
    if (parts & 8) {
      settings.BoardName = "B\x01<&>\"";
      settings.DownloadUrls.push_back(DownloadUrl{"C:", "https://x.example/a\"b"});
    }
    FUZZ_CHECK(BeginHtmlSite(site, fs, web, settings, now));
    areas = SendFuzzedEvents(std::string_view(reinterpret_cast<const char*>(data), size),
                             kNewerThan,
                             [&](const CatalogueEvent& event) { HtmlSiteEvent(site, event); });
    FUZZ_CHECK(FinishHtmlSite(site, {"head\x01<"}, {"foot&"}, nullptr));
    FUZZ_CHECK(CommitSiteDirectory(site.Directory));
  }
  FUZZ_CHECK(LowestFreeDescriptor() == descriptors);

  std::map<int16_t, const FuzzedArea*> first;
  size_t fresh = 0;
  for (const FuzzedArea& area : areas) {
    if (!first.emplace(area.Number, &area).second) continue;
    for (bool isNew : area.IsNew) fresh += isNew;
  }
  // Rows by the page they belong to: area-N.html and area-N-P.html count
  // for area N, new.html and new-P.html for the new files.
  std::map<std::string, size_t> rows;
  size_t newRows = 0;
  for (const std::string& name : DirectoryNames(web)) {
    bool atom = name == "new.atom";
    if (!atom && (name.size() < 5 || name.substr(name.size() - 5) != ".html")) continue;
    std::string page = ReadBytes(web + "/" + name);
    CheckUtf8(page);
    CheckMarkup(page);
    if (name.rfind("area-", 0) == 0) {
      std::string number = name.substr(5, name.find_first_of("-.", 5) - 5);
      rows[number] += Count(page, "<tbody><tr");
    } else if (name == "new.html" || name.rfind("new-", 0) == 0) {
      newRows += Count(page, "<tr class=\"new\">");
    }
  }
  for (const auto& [number, area] : first)
    FUZZ_CHECK(rows[std::to_string(number)] == area->Names.size());
  FUZZ_CHECK(newRows == fresh);
  return 0;
}
