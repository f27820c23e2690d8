#include "web/site_search.h"

#include "catalogue/entry_facts.h"
#include "web/html_text.h"
#include "web/web_format.h"

namespace {

constexpr size_t kSearchTextLimit = 1000;

// Text made for a page, as a JavaScript string: it holds no quote or line
// break (those are references or glyphs by then), only backslashes to escape.
void AppendScriptString(std::string& out, std::string_view html) {
  out += '"';
  for (size_t start = 0;;) {
    size_t slash = html.find('\\', start);
    if (slash == std::string_view::npos) {
      out.append(html, start);
      break;
    }
    out.append(html, start, slash + 1 - start);
    out += '\\';
    start = slash + 1;
  }
  out += '"';
}

// Board text as HTML in a JavaScript string.
void AppendScriptText(SiteSearch& search, std::string_view text, const CodePage& page) {
  search.Scratch.clear();
  AppendHtmlText(search.Scratch, text, page);
  AppendScriptString(search.Row, search.Scratch);
}

// A byte of a description in the search text: its character in UTF-8 (a
// control byte as itself), as HTML shows a UTF-8 text. One byte is one
// character, so the text is cut, translated and escaped in one pass.
std::string SearchForm(char byte, const CodePage& page) {
  std::string utf8, html;
  AppendPageAsUtf8(utf8, std::string_view(&byte, 1), page);
  AppendHtmlText(html, utf8, Utf8Page());
  return html;
}

// Text of the description's lines (its lines may be of two pages), up to
// the first kSearchTextLimit characters, as HTML of its UTF-8.
void AppendSearchText(SiteSearch& search, std::string_view text, const CodePage& page) {
  if (search.Characters >= kSearchTextLimit) return;
  size_t room = kSearchTextLimit - search.Characters;
  if (page.Number == kUtf8Page) {
    size_t end = 0, characters = 0;
    for (; end < text.size(); ++end) {
      if ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) continue;  // inside a character
      if (characters == room) break;
      characters += 1;
    }
    search.Characters += characters;
    AppendHtmlText(search.Text, text.substr(0, end), page);
    return;
  }
  text = text.substr(0, room);
  search.Characters += text.size();
  AppendThrough(search.Text, text, FormsOf(search.Forms, page, SearchForm));
}

void StartRow(SiteSearch& search, const CatalogueEntry& entry, const CodePage& page) {
  std::string& out = search.Row;
  out.assign(search.Rows % kSearchRows == 0 ? "[" : ",\n[");
  AppendScriptText(search, entry.Name, page);
  out += ',';
  search.Scratch.clear();
  if (entry.Lookup == EntryLookup::Found && !search.DownloadHtml.empty()) {
    search.Scratch += search.DownloadHtml;
    AppendPercentEncoded(search.Scratch, entry.HostName);  // which leaves nothing to escape
  }
  AppendScriptString(out, search.Scratch);
  out += ',';
  AppendNumber(out, search.Area);
  out += ",\"";
  // The page of the area that shows it (PAGE_ROWS parts an area's page).
  int pageNumber = search.PageRows > 0 ? 1 + search.RowsInArea / search.PageRows : 1;
  out += AreaPageName(search.Area, pageNumber);
  out += "\",";
  if (entry.Lookup == EntryLookup::Listed && !ListedSizeIsNumber(entry.SizeField)) {
    AppendScriptText(search, entry.SizeField, page);
  } else {
    search.Scratch.clear();
    if (entry.Lookup != EntryLookup::Offline) AppendReadableSize(search.Scratch, entry.Size);
    AppendScriptString(out, search.Scratch);
  }
  out += ',';
  if (entry.Lookup == EntryLookup::Listed) {
    AppendScriptText(search, entry.DateField, page);
  } else {
    search.Scratch.clear();
    if (entry.Lookup == EntryLookup::Found) AppendIsoDate(search.Scratch, entry.Stamp);
    AppendScriptString(out, search.Scratch);
  }
  search.Text.clear();
  search.Characters = 0;
  AppendSearchText(search, entry.Description, page);
}

void AddText(SiteSearch& search, std::string_view text, const CodePage& page) {
  if (search.Characters >= kSearchTextLimit) return;
  search.Text += ' ';
  search.Characters += 1;
  AppendSearchText(search, text, page);
}

// A file is held whole up to this size.
constexpr size_t kWholeChunk = size_t{4} << 20;

void AddToFile(SiteSearch& search, std::string_view text) {
  search.Chunk += text;
  KeepFirst(search.Failure, FlushSiteFile(*search.Site, search.File, search.Chunk, kWholeChunk));
}

void FinishFile(SiteSearch& search) {
  if (search.File.Name.empty()) return;
  search.Chunk += "]);\n";
  KeepFirst(search.Failure, FinishSiteFile(*search.Site, search.File, search.Chunk));
}

void EndRow(SiteSearch& search) {
  if (!search.RowOpen) return;
  search.RowOpen = false;
  if (Failed(search.Failure)) return;  // the site is not made; nothing more is written
  if (search.Rows % kSearchRows == 0) {
    search.Chunks += 1;
    std::string number = std::to_string(search.Chunks);
    search.File.Name = "search-" + number + ".js";
    AddToFile(search, "tfileSearchChunk(" + number + ", [");
  }
  search.Row += ',';
  AppendScriptString(search.Row, search.Text);
  search.Row += ']';
  AddToFile(search, search.Row);
  search.Rows += 1;
  if (search.Rows % kSearchRows == 0) FinishFile(search);
}

}  // namespace

int SearchChunks(int64_t rows) { return static_cast<int>((rows + kSearchRows - 1) / kSearchRows); }

void BeginSiteSearch(SiteSearch& search, const SiteDirectory& site,
                     const WebSettings& settings) {
  search.Site = &site;
  search.PageRows = settings.PageRows;
  SetDownloadLinks(search.Links, settings.DownloadUrls);
}

void SiteSearchEvent(SiteSearch& search, const CatalogueEvent& event) {
  switch (event.Kind) {
    case EventKind::AreaStart:
      search.FirstReading = search.AreasSeen.insert(event.AreaNumber).second;
      search.Area = event.AreaNumber;
      search.RowsInArea = 0;
      if (search.FirstReading) {
        search.DownloadHtml.clear();
        AppendHtmlEscaped(search.DownloadHtml,
                          AreaDownloadBase(search.Links, event.AreaNumber, *event.Area));
      }
      break;
    case EventKind::Entry:
      EndRow(search);
      if (!search.FirstReading) break;
      search.RowOpen = true;
      StartRow(search, *event.Entry, event.Entry->Utf8 ? Utf8Page() : PageOf(*event.Area));
      search.RowsInArea += 1;
      break;
    case EventKind::FollowingLine:
      if (search.RowOpen && event.Entry && ContinuesDescription(event.Following))
        AddText(search, DescriptionText(event.Following, event.Line), LinePage(event));
      break;
    case EventKind::OtherLine: break;
    case EventKind::AreaEnd: EndRow(search); break;
  }
}

Error FinishSiteSearch(SiteSearch& search) {
  FinishFile(search);
  return search.Failure;
}

void AbandonSiteSearch(SiteSearch& search) {
  AbandonSiteFile(search.File);
  search.Chunk.clear();
}
