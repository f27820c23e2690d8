#include "web/html_site.h"

#include <algorithm>

#include "catalogue/entry_facts.h"
#include "platform/dos_path.h"
#include "platform/task_pool.h"
#include "version.h"
#include "web/download_links.h"
#include "web/html_text.h"
#include "web/name_uuid.h"
#include "web/site_assets.h"
#include "web/site_search.h"
#include "web/web_format.h"

namespace {

const std::string kProgram = std::string("Tivok File ") + kTfileVersion;

// A page up to this size is made whole and written with one call, with no
// buffer of its own (a site has thousands of small pages); a bigger one is
// written as it is made.
constexpr size_t kWholePage = 1024 * 1024;
// The new files' pages made at once.
constexpr size_t kNewPagesAtOnce = 4;
constexpr const char* kNumberCellStart = "<td class=\"num\" title=\"";
constexpr size_t kFeedEntries = 500;

// The head of a page named `page`: its title (with the board's name after
// it when there is one), the canonical link under SITE_URL, the feed's link
// on the pages that list new files.
void AppendHead(std::string& out, const HtmlSite& site, const std::string& title,
                std::string_view page, bool feed = false) {
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  out += title;
  if (!site.Settings.BoardName.empty() && title != site.BoardHeading) {
    out += " - ";
    out += site.BoardHeading;
  }
  out += "</title>\n";
  if (!site.Settings.SiteUrl.empty()) {
    out += "<link rel=\"canonical\" href=\"";
    AppendHtmlEscaped(out, site.Settings.SiteUrl);
    out += '/';
    out += page;
    out += "\">\n";
  }
  if (feed && site.Settings.Feed)
    out += "<link rel=\"alternate\" type=\"application/atom+xml\" href=\"new.atom\">\n";
  out += "<link rel=\"stylesheet\" href=\"tfile.css\">\n"
         "<script src=\"tfile.js\" defer></script>\n</head>\n<body>\n";
}

// The board's name heads every page but the index, whose heading it is.
void AppendBoardHeading(std::string& out, const HtmlSite& site) {
  if (site.Settings.BoardName.empty()) return;
  out += "<p class=\"board-name\">" + site.BoardHeading + "</p>\n";
}

void AppendNav(std::string& out) {
  out += "<nav><a href=\"index.html\">All areas</a> | <a href=\"new.html\">New files</a></nav>\n";
}

const CodePage& PageOfArea(const HtmlAreaSummary& area) {
  return area.Page ? *area.Page : DefaultCodePage();
}

const CodePage& BoardPageOf(const HtmlSite& site) {
  return site.BoardPage ? *site.BoardPage : DefaultCodePage();
}

void AppendEnd(std::string& out) { out += "</body>\n</html>\n"; }

// The exact size in the title, which the script sorts by.
void AppendSizeCell(std::string& out, int64_t size, const char* cellStart = "<td title=\"") {
  out += cellStart;
  AppendNumber(out, size);
  out += " bytes\">";
  AppendReadableSize(out, size);
  out += "</td>";
}

// A CD-ROM date as written; its value, where it reads as one, in a key the
// script sorts by.
void AppendListedDateCell(std::string& out, std::string_view field, CdRomDateOrder order,
                          const CodePage& page) {
  std::string key;
  if (CdRomDateKey(field, order, key)) {
    out += "<td data-key=\"" + key + "\">";
  } else {
    out += "<td>";
  }
  AppendHtmlText(out, field, page);
  out += "</td>";
}

// A CD-ROM size that is no number is shown as written, as the text listing
// has it; without a title it sorts before every number.
void AppendListedSizeCell(std::string& out, const CatalogueEntry& entry, const CodePage& page) {
  if (ListedSizeIsNumber(entry.SizeField)) {
    AppendSizeCell(out, entry.Size);
    return;
  }
  out += "<td>";
  AppendHtmlText(out, entry.SizeField, page);
  out += "</td>";
}

void AppendDateCell(std::string& out, uint32_t stamp) {
  out += "<td>";
  AppendIsoDate(out, stamp);
  out += "</td>";
}

// The name as listed, linked to its download where DOWNLOAD_URL serves it
// (`downloadHtml`: the area's download URL as HTML).
void AppendEntryName(std::string& out, const CatalogueEntry& entry,
                     const std::string& downloadHtml, const CodePage& page) {
  if (entry.Lookup != EntryLookup::Found || downloadHtml.empty()) {
    AppendHtmlText(out, entry.Name, page);
    return;
  }
  out += "<a href=\"";
  out += downloadHtml;
  AppendPercentEncoded(out, entry.HostName);  // which leaves nothing to escape
  out += "\">";
  AppendHtmlText(out, entry.Name, page);
  out += "</a>";
}

// The name, size and date cells of one entry. The cells go by their place
// in the row (the stylesheet and the script know them so), since a board
// has hundreds of thousands of rows.
void AppendEntryCells(std::string& out, const CatalogueEntry& entry, bool isNew,
                      const std::string& downloadHtml, CdRomDateOrder order,
                      const CodePage& page) {
  out += "<td>";
  AppendEntryName(out, entry, downloadHtml, page);
  if (isNew) out += "<span class=\"mark new\">new</span>";
  if (entry.IsDirectory) out += "<span class=\"mark folder\">folder</span>";
  out += "</td>";
  switch (entry.Lookup) {
    case EntryLookup::Found:
      AppendSizeCell(out, entry.Size);
      AppendDateCell(out, entry.Stamp);
      break;
    case EntryLookup::Offline:
      out += "<td><span class=\"mark offline\">offline</span></td><td></td>";
      break;
    case EntryLookup::Listed:
      AppendListedSizeCell(out, entry, page);
      AppendListedDateCell(out, entry.DateField, order, page);
      break;
  }
}

void AppendNote(std::string& out, std::string_view text, int columns, const CodePage& page) {
  out += "<tr class=\"note\"><td colspan=\"";
  AppendNumber(out, columns);
  out += "\">";
  AppendHtmlText(out, text, page);
  out += "</td></tr>\n";
}

void AppendBoardText(std::string& out, const std::vector<std::string>& lines,
                     const CodePage& page) {
  if (lines.empty()) return;
  out += "<pre class=\"board\">";
  for (const std::string& line : lines) {
    AppendHtmlText(out, line, page);
    out += '\n';
  }
  out += "</pre>\n";
}

void NoteSpoolFailure(HtmlSite& site, const WebSpool& spool) {
  KeepFirst(site.Failure, spool.Failure);
}

// A page in site.Html, as its file `name` of the new site.
void StartPage(HtmlSite& site, std::string name) {
  site.Page.Name = std::move(name);
  site.Html.clear();
}

// Between rows: a page too big to hold whole goes to its file as it is made.
void FlushPage(HtmlSite& site) {
  KeepFirst(site.Failure, FlushSiteFile(site.Directory, site.Page, site.Html, kWholePage));
}

// The page is complete, made into its file. False once the site has failed.
bool EndPage(HtmlSite& site) {
  KeepFirst(site.Failure, FinishSiteFile(site.Directory, site.Page, site.Html));
  return !Failed(site.Failure);
}

void Flush(HtmlSite& site) {
  if (site.WritingPage) FlushPage(site);
}

void OpenTable(HtmlSite& site) {
  if (site.TableOpen) return;
  site.TableOpen = true;
  site.Html += "<div class=\"scroll\"><table class=\"catalogue\">\n<thead><tr><th>Name</th>"
               "<th class=\"num\">Size</th><th>Date</th><th>Description</th></tr></thead>\n";
}

void CloseLines(HtmlSite& site) {
  if (!site.LinesOpen) return;
  site.LinesOpen = false;
  site.Html += "</tbody>\n";
}

std::string NewPageName(int page) {
  return page <= 1 ? std::string("new.html") : "new-" + std::to_string(page) + ".html";
}

// The links between the pages of an area, which is written as it is read:
// only the previous page and whether a next one follows are known.
void AppendAreaPager(std::string& out, int16_t number, int page, bool next) {
  if (page <= 1 && !next) return;
  out += "<nav class=\"pages\">";
  if (page > 1) out += "<a href=\"" + AreaPageName(number, page - 1) + "\">Previous page</a>";
  if (page > 1 && next) out += " | ";
  if (next) out += "<a href=\"" + AreaPageName(number, page + 1) + "\">Next page</a>";
  out += "</nav>\n";
}

// The head of an area's page, down to its table.
void StartAreaPage(HtmlSite& site) {
  const HtmlAreaSummary& area = site.Areas[site.CurrentArea];
  site.PageName = AreaPageName(area.Number, site.PageNumber);
  site.TableOpen = site.LinesOpen = false;
  site.RowsOnPage = 0;
  StartPage(site, site.PageName);
  std::string title = "Area " + std::to_string(area.Number) + ": ";
  AppendHtmlText(title, area.Name, PageOfArea(area));
  if (site.PageNumber > 1) title += ", page " + std::to_string(site.PageNumber);
  AppendHead(site.Html, site, title, site.PageName);
  AppendNav(site.Html);
  AppendBoardHeading(site.Html, site);
  site.Html += "<h1>" + title + "</h1>\n";
  AppendAreaPager(site.Html, area.Number, site.PageNumber, false);
}

void CloseAreaTable(HtmlSite& site) {
  CloseLines(site);
  if (site.TableOpen) {
    site.Html += "</table></div>\n";
  } else {
    site.Html += "<p>This area lists no files.</p>\n";
  }
}

void FinishAreaPage(HtmlSite& site) {
  AppendEnd(site.Html);
  if (!EndPage(site)) site.WritingPage = false;
  site.PagesWritten += 1;
}

// PAGE_ROWS entries on this page: it ends with a link to the next.
void NextAreaPage(HtmlSite& site) {
  CloseAreaTable(site);
  AppendAreaPager(site.Html, site.Areas[site.CurrentArea].Number, site.PageNumber, true);
  FinishAreaPage(site);
  site.PageNumber += 1;
  if (site.WritingPage) StartAreaPage(site);
}

// The link of a new file in the feed: its download, else its area's page.
void AppendFeedLink(std::string& out, const HtmlSite& site, const CatalogueEntry& entry) {
  std::string url;
  if (entry.Lookup == EntryLookup::Found && !site.DownloadBase.empty()) {
    AppendDownloadUrl(url, site.DownloadBase, entry.HostName);
  } else {
    url = site.PageName;
  }
  // Under SITE_URL every link of the feed is absolute, a relative download
  // URL too (it is relative to the site, as on its pages).
  bool relative = url.find("://") == std::string::npos && !url.starts_with('/');
  if (relative && !site.Settings.SiteUrl.empty()) url = site.Settings.SiteUrl + "/" + url;
  AppendHtmlEscaped(out, url);
}

// The id names the file by the board, the area, its name, size and date
// (the bytes as written), so the same file gives the same id every night.
std::string FeedEntryId(const HtmlSite& site, const CatalogueEntry& entry) {
  std::string name = "tivok-file:" + site.Settings.BoardName + "/" +
                     std::to_string(site.Areas[site.CurrentArea].Number) + "/" + entry.Name +
                     "/" + std::to_string(entry.Size) + "/" + IsoDateTime(entry.Stamp);
  return UrlNameUuid(name);
}

// The offset of the local time, found once an hour of the files' dates
// (the calendar's look-up is slow, and most new files share a few days).
long FeedOffset(HtmlSite& site, uint32_t stamp) {
  uint32_t hour = stamp & 0xFFFFF800;
  if (hour != site.OffsetHour) {
    site.OffsetHour = hour;
    site.Offset = LocalUtcOffset(stamp);
  }
  return site.Offset;
}

// Whether a new file may be among the feed's at the end: among the newest
// so far (one of the same moment as the oldest of them comes after them
// in the feed, as it comes after them in the listing). Most new files of a
// big board never are, and their entries are never made.
bool AmongTheNewest(HtmlSite& site, uint32_t stamp) {
  auto& newest = site.FeedStamps;
  if (newest.size() < kFeedEntries) {
    newest.push(stamp);
    return true;
  }
  if (stamp <= newest.top()) return false;
  newest.pop();
  newest.push(stamp);
  return true;
}

void StartFeedEntry(HtmlSite& site, const CatalogueEntry& entry, const CodePage& page) {
  std::string& out = site.Scratch;
  out.assign("<entry>\n<title>");
  AppendHtmlText(out, entry.Name, page);
  out += "</title>\n<id>" + FeedEntryId(site, entry) + "</id>\n<updated>" +
         Rfc3339(entry.Stamp, FeedOffset(site, entry.Stamp)) + "</updated>\n<link href=\"";
  AppendFeedLink(out, site, entry);
  out += "\"/>\n<summary>";
  AppendHtmlText(out, entry.Description, page);
  AppendToSpool(site.FeedRows, out);
}

// An entry's row is written as its lines come: the cells, then its
// description line by line; the lines shown under it wait in the notes
// spool until it ends. A new file's row for the new-files page is made
// beside it, into its spool.
void StartGroup(HtmlSite& site, const CatalogueEntry& entry, bool isNew, const CodePage& areaPage) {
  StartEntryGroup(site.Group, entry, isNew, &areaPage);
  const CodePage& page = EntryPage(site.Group);
  if (site.WritingPage && site.Settings.PageRows > 0 && site.RowsOnPage == site.Settings.PageRows)
    NextAreaPage(site);
  site.RowsOnPage += 1;
  if (site.FirstReading) site.SearchRows += 1;
  if (isNew && site.FirstReading) {
    HtmlNewEntry fresh;
    fresh.Stamp = entry.Stamp;
    fresh.Offset = SpoolSize(site.FreshRows);
    site.InFeed = site.Settings.Feed && AmongTheNewest(site, entry.Stamp);
    if (site.InFeed) {
      fresh.FeedOffset = SpoolSize(site.FeedRows);
      StartFeedEntry(site, entry, page);
    }
    site.Fresh.push_back(fresh);
    std::string& out = site.Scratch;
    out.assign("<tbody><tr class=\"new\"><td>");
    AppendEntryName(out, entry, site.DownloadHtml, page);
    out += "</td>";
    AppendSizeCell(out, entry.Size);
    AppendDateCell(out, entry.Stamp);
    out += "<td><a href=\"" + site.PageName + "\">";
    AppendHtmlText(out, site.Areas[site.CurrentArea].Name, areaPage);
    out += "</a></td><td>";
    AppendHtmlText(out, entry.Description, page);
    AppendToSpool(site.FreshRows, out);
  }
  if (!site.WritingPage) return;
  OpenTable(site);
  std::string& out = site.Html;
  out += "<tbody><tr";
  if (isNew) out += " class=\"new\"";
  if (entry.Lookup == EntryLookup::Offline) out += " class=\"offline\"";
  out += ">";
  AppendEntryCells(out, entry, isNew, site.DownloadHtml, site.Settings.CdRomDates, page);
  out += "<td>";
  AppendHtmlText(out, entry.Description, page);
  Flush(site);
}

void AddDescriptionLine(HtmlSite& site, std::string_view text, const CodePage& page) {
  if (site.Group.IsNew && site.FirstReading) {
    site.Scratch.assign("<br>");
    AppendHtmlText(site.Scratch, text, page);
    AppendToSpool(site.FreshRows, site.Scratch);
    if (site.InFeed) {
      site.Scratch.assign("\n");
      AppendHtmlText(site.Scratch, text, page);
      AppendToSpool(site.FeedRows, site.Scratch);
    }
  }
  if (!site.WritingPage) return;
  site.Html += "<br>";
  AppendHtmlText(site.Html, text, page);
  Flush(site);
}

void AddNote(HtmlSite& site, std::string_view text, const CodePage& page) {
  if (!site.WritingPage) return;
  site.Scratch.clear();
  AppendNote(site.Scratch, text, 4, page);
  AppendToSpool(site.Notes, site.Scratch);
}

void EndGroup(HtmlSite& site) {
  EntryGroup& group = site.Group;
  if (!group.Open) return;
  group.Open = false;
  if (group.IsNew && site.FirstReading) {
    HtmlNewEntry& fresh = site.Fresh.back();
    AppendToSpool(site.FreshRows, "</td></tr></tbody>\n");
    fresh.Length = SpoolSize(site.FreshRows) - fresh.Offset;
    NoteSpoolFailure(site, site.FreshRows);
    if (site.InFeed) {
      AppendToSpool(site.FeedRows, "</summary>\n</entry>\n");
      fresh.FeedLength = SpoolSize(site.FeedRows) - fresh.FeedOffset;
      NoteSpoolFailure(site, site.FeedRows);
    }
  }
  if (!site.WritingPage) return;
  site.Html += "</td></tr>\n";
  CopyFromSpool(site.Notes, 0, SpoolSize(site.Notes), [&](std::string_view piece) {
    site.Html += piece;
    Flush(site);
  });
  NoteSpoolFailure(site, site.Notes);
  ClearSpool(site.Notes);
  site.Html += "</tbody>\n";
  Flush(site);
}

void WriteLine(HtmlSite& site, std::string_view text, const CodePage& page) {
  if (!site.WritingPage || text.empty()) return;
  OpenTable(site);
  if (!site.LinesOpen) site.Html += "<tbody class=\"lines\">\n";
  site.LinesOpen = true;
  AppendNote(site.Html, text, 4, page);
  Flush(site);
}

void StartArea(HtmlSite& site, const CatalogueEvent& event) {
  auto [place, first] = site.AreaByNumber.try_emplace(event.AreaNumber, site.Areas.size());
  if (first) site.Areas.push_back(HtmlAreaSummary{event.AreaNumber, event.Area->Name, &PageOf(*event.Area)});
  site.CurrentArea = place->second;
  site.DownloadBase = AreaDownloadBase(site.Links, event.AreaNumber, *event.Area);
  site.DownloadHtml.clear();
  AppendHtmlEscaped(site.DownloadHtml, site.DownloadBase);
  site.CurrentNewFiles = 0;
  site.FirstReading = first;
  site.TableOpen = site.LinesOpen = false;
  site.WritingPage = !Failed(site.Failure) && first;
  site.PageNumber = 1;
  site.PageName = AreaPageName(event.AreaNumber);
  site.RowsOnPage = 0;
  if (site.WritingPage) StartAreaPage(site);
}

void EndArea(HtmlSite& site, const CatalogueEvent& event) {
  EndGroup(site);
  HtmlIndexRow row{site.CurrentArea, event.Tally->AreaFiles, event.Tally->AreaBytes,
                   site.CurrentNewFiles, 1};
  if (!site.IndexRows.empty()) {
    HtmlIndexRow& last = site.IndexRows.back();
    if (last.Area == row.Area && last.Files == row.Files && last.Bytes == row.Bytes &&
        last.NewFiles == row.NewFiles && last.Repeat < UINT32_MAX) {
      last.Repeat += 1;
      row.Repeat = 0;
    }
  }
  if (row.Repeat > 0) site.IndexRows.push_back(row);
  if (!site.WritingPage) return;
  CloseAreaTable(site);
  std::string& out = site.Html;
  AppendAreaPager(out, site.Areas[site.CurrentArea].Number, site.PageNumber, false);
  out += "<p class=\"totals\">";
  AppendNumber(out, event.Tally->AreaFiles);
  out += " files, ";
  AppendReadableSize(out, event.Tally->AreaBytes);
  out += ", ";
  AppendNumber(out, site.CurrentNewFiles);
  out += " new.</p>\n";
  FinishAreaPage(site);
  site.WritingPage = false;
}

bool WriteWholeFile(HtmlSite& site, std::string_view name, std::string_view text) {
  StartPage(site, std::string(name));
  site.Html += text;
  return EndPage(site);
}

// A page made whole, or, when big, written as it is made: `make` appends
// to the markup and calls flush between rows (new.html without PAGE_ROWS
// lists every new file).
template <typename Make>
bool WriteStreamedFile(HtmlSite& site, std::string_view name, Make make) {
  StartPage(site, std::string(name));
  make(site.Html, [&] { FlushPage(site); });
  return EndPage(site);
}

std::string NewFilesHeading(const WebCutoff& cutoff) {
  if (!cutoff.Active) return "New files";
  return "New files of the last " + std::to_string(cutoff.Days) + " days";
}

template <typename Flush>
void IndexPage(HtmlSite& site, const std::vector<std::string>& header,
               const std::vector<std::string>& footer, std::string& out, Flush flush) {
  const std::string& heading = site.Settings.BoardName.empty() ? std::string("File catalogue")
                                                                : site.BoardHeading;
  AppendHead(out, site, heading, "index.html", true);
  out += "<h1>" + heading + "</h1>\n<p class=\"created\">Created by ";
  out += kProgram;
  std::string created = IsoDateTime(site.Now);
  out += " on " + created.substr(0, 10) + " at " + created.substr(11, 5) + ". ";
  out += "<a href=\"new.html\">" + NewFilesHeading(site.Cutoff) + "</a></p>\n";
  AppendBoardText(out, header, BoardPageOf(site));
  // The script makes the box and loads the data files when a search starts.
  if (site.Settings.Search)
    out += "<div class=\"site-search\" data-chunks=\"" + std::to_string(SearchChunks(site.SearchRows)) +
           "\"></div>\n";
  out += "<div class=\"scroll\"><table class=\"areas\">\n<thead><tr><th class=\"num\">Area</th>"
         "<th>Name</th><th class=\"num\">Files</th><th class=\"num\">Size</th>"
         "<th class=\"num\">New</th></tr></thead>\n<tbody>\n";
  int64_t files = 0, bytes = 0, kilobytes = 0, newFiles = 0;
  for (const HtmlIndexRow& row : site.IndexRows) {
    const HtmlAreaSummary& area = site.Areas[row.Area];
    for (uint32_t copy = 0; copy < row.Repeat; ++copy) {
      out += "<tr><td class=\"num\">" + std::to_string(area.Number) + "</td><td><a href=\"" +
             AreaPageName(area.Number) + "\">";
      AppendHtmlText(out, area.Name, PageOfArea(area));
      out += "</a></td><td class=\"num\">" + std::to_string(row.Files) + "</td>";
      AppendSizeCell(out, row.Bytes, kNumberCellStart);
      out += "<td class=\"num\">" + std::to_string(row.NewFiles) + "</td></tr>\n";
      files += row.Files;
      bytes = AddBytes(bytes, row.Bytes);
      kilobytes = AddBytes(kilobytes, row.Bytes / 1024);
      newFiles += row.NewFiles;
      flush();
    }
  }
  out += "</tbody>\n<tfoot><tr><td></td><td>All areas</td><td class=\"num\">" +
         std::to_string(files) + "</td>";
  // The total as the listings give it: the sum of the areas' kilobytes.
  out += kNumberCellStart;
  AppendNumber(out, bytes);
  out += " bytes\">";
  AppendReadableSize(out, kilobytes * 1024);
  out += "</td><td class=\"num\">" + std::to_string(newFiles) + "</td></tr></tfoot>\n</table></div>\n";
  AppendBoardText(out, footer, BoardPageOf(site));
  AppendEnd(out);
}

// Links to every page of the new files, the current one plain.
void AppendNewPager(std::string& out, int page, int pages) {
  if (pages <= 1) return;
  out += "<nav class=\"pages\">Pages:";
  for (int p = 1; p <= pages; ++p) {
    if (p == page) {
      out += " <strong>" + std::to_string(p) + "</strong>";
    } else {
      out += " <a href=\"" + NewPageName(p) + "\">" + std::to_string(p) + "</a>";
    }
  }
  out += "</nav>\n";
}

int NewPages(const HtmlSite& site) {
  size_t rows = static_cast<size_t>(site.Settings.PageRows);
  if (rows == 0 || site.Fresh.size() <= rows) return 1;
  return static_cast<int>((site.Fresh.size() + rows - 1) / rows);
}

// Page `page` (from 1) of the new files; they are sorted newest first.
// The failure of reading their rows back.
template <typename Flush>
Error NewFilesPage(const HtmlSite& site, int page, std::string& out, Flush flush) {
  std::string heading = NewFilesHeading(site.Cutoff);
  int pages = NewPages(site);
  std::string title = heading;
  if (page > 1) title += ", page " + std::to_string(page);
  AppendHead(out, site, title, NewPageName(page), true);
  AppendNav(out);
  AppendBoardHeading(out, site);
  out += "<h1>" + title + "</h1>\n";
  if (!site.Cutoff.Active) {
    out += "<p>No new-files period is configured (NEWDAYS).</p>\n";
  } else if (site.Fresh.empty()) {
    out += "<p>No new files.</p>\n";
  } else {
    AppendNewPager(out, page, pages);
    out += "<div class=\"scroll\"><table class=\"catalogue\">\n<thead><tr><th>Name</th>"
           "<th class=\"num\">Size</th><th>Date</th><th>Area</th><th>Description</th></tr>"
           "</thead>\n";
    size_t rows = pages == 1 ? site.Fresh.size() : static_cast<size_t>(site.Settings.PageRows);
    size_t first = static_cast<size_t>(page - 1) * rows;
    size_t last = std::min(site.Fresh.size(), first + rows);
    std::string piece;
    for (size_t i = first; i < last; ++i) {
      const HtmlNewEntry& fresh = site.Fresh[i];
      Error failure = ReadFromSpool(site.FreshRows, fresh.Offset, fresh.Length, piece,
                                    [&](std::string_view bytes) {
                                      out += bytes;
                                      flush();
                                    });
      if (Failed(failure)) return failure;
    }
    out += "</table></div>\n";
    AppendNewPager(out, page, pages);
  }
  AppendEnd(out);
  return {};
}

// Page `page` of the new files into its file of the new site. Only reads
// the site: the pages are made side by side.
Error WriteNewFilesPage(const HtmlSite& site, int page) {
  SiteFile file;
  file.Name = NewPageName(page);
  std::string out;
  Error failure = NewFilesPage(site, page, out, [&] {
    KeepFirst(failure, FlushSiteFile(site.Directory, file, out, kWholePage));
  });
  if (!Failed(failure)) failure = FinishSiteFile(site.Directory, file, out);
  if (Failed(failure)) AbandonSiteFile(file);
  return failure;
}

// new.atom: the newest kFeedEntries new files, newest first.
template <typename Flush>
void FeedDocument(HtmlSite& site, std::string& out, Flush flush) {
  std::string base = site.Settings.SiteUrl.empty() ? "" : site.Settings.SiteUrl + "/";
  std::string baseHtml;
  AppendHtmlEscaped(baseHtml, base);
  out += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n<title>";
  if (!site.Settings.BoardName.empty()) out += site.BoardHeading + ": ";
  out += NewFilesHeading(site.Cutoff) + "</title>\n<id>" +
         UrlNameUuid("tivok-file:" + site.Settings.BoardName + "/new.atom") + "</id>\n<updated>" +
         IsoDateTimeWithOffset(site.Now) + "</updated>\n<link rel=\"alternate\" type=\"text/html\" href=\"" +
         baseHtml + "new.html\"/>\n";
  if (!base.empty()) out += "<link rel=\"self\" href=\"" + baseHtml + "new.atom\"/>\n";
  out += "<author><name>";
  out += site.Settings.BoardName.empty() ? std::string("Tivok File") : site.BoardHeading;
  out += "</name></author>\n<generator version=\"";
  out += kTfileVersion;
  out += "\">Tivok File</generator>\n";
  size_t count = std::min(site.Fresh.size(), kFeedEntries);
  for (size_t i = 0; i < count; ++i) {
    const HtmlNewEntry& fresh = site.Fresh[i];
    CopyFromSpool(site.FeedRows, fresh.FeedOffset, fresh.FeedLength, [&](std::string_view piece) {
      out += piece;
      flush();
    });
  }
  out += "</feed>\n";
}

}  // namespace

bool BeginHtmlSite(HtmlSite& site, FileSystem& fs, std::string_view dosName,
                   const WebSettings& settings, const ClockReading& now) {
  site.Settings = settings;
  if (settings.BoardPage) site.BoardPage = settings.BoardPage;
  site.Cutoff = settings.Cutoff;
  site.BoardHeading.clear();
  AppendHtmlText(site.BoardHeading, settings.BoardName, BoardPageOf(site));
  SetDownloadLinks(site.Links, settings.DownloadUrls);
  site.Now = now;
  if (!PrepareSiteDirectory(fs, dosName, site.Directory)) return false;
  site.FreshRows.Directory = site.FeedRows.Directory = site.Notes.Directory =
      site.Directory.Temporary.Path;
  return true;
}

void HtmlSiteEvent(HtmlSite& site, const CatalogueEvent& event) {
  switch (event.Kind) {
    case EventKind::AreaStart: StartArea(site, event); break;
    case EventKind::Entry: {
      EndGroup(site);
      CloseLines(site);
      bool isNew = IsNewOnWeb(*event.Entry, *event.Area, site.Cutoff);
      if (isNew) site.CurrentNewFiles += 1;
      StartGroup(site, *event.Entry, isNew, PageOf(*event.Area));
      break;
    }
    case EventKind::FollowingLine:
      if (site.Group.Open && event.Entry) {
        if (ContinuesDescription(event.Following)) {
          AddDescriptionLine(site, DescriptionText(event.Following, event.Line), LinePage(event));
        } else {
          AddNote(site, NoteText(event.Line), LinePage(event));
        }
      } else {
        WriteLine(site, NoteText(event.Line), LinePage(event));
      }
      break;
    case EventKind::OtherLine:
      // After an entry, a line stays with it (and moves with it when the
      // table is sorted); before the area's first entry it stands alone.
      if (site.Group.Open) {
        if (!event.Line.empty()) AddNote(site, event.Line, LinePage(event));
      } else {
        WriteLine(site, event.Line, LinePage(event));
      }
      break;
    case EventKind::AreaEnd: EndArea(site, event); break;
  }
}

bool FinishHtmlSite(HtmlSite& site, const std::vector<std::string>& header,
                    const std::vector<std::string>& footer, TaskPool* tasks) {
  NoteSpoolFailure(site, site.FreshRows);
  NoteSpoolFailure(site, site.FeedRows);
  if (Failed(site.Failure)) return false;
  // Newest first; entries of the same moment keep the listing's order.
  std::stable_sort(site.Fresh.begin(), site.Fresh.end(),
                   [](const HtmlNewEntry& a, const HtmlNewEntry& b) { return a.Stamp > b.Stamp; });
  if (!WriteWholeFile(site, "tfile.css", SiteStylesheet()) ||
      !WriteWholeFile(site, "tfile.js", SiteScript()))
    return false;
  // Each page reads its rows back one by one, scattered over the spool:
  // side by side, they are no longer most of the site's end. A few at a
  // time, as each is held whole.
  std::vector<Error> failures(static_cast<size_t>(NewPages(site)));
  size_t lanes = std::min(failures.size(), kNewPagesAtOnce);
  RunEach(tasks, lanes, [&](size_t lane) {
    for (size_t i = lane; i < failures.size(); i += lanes)
      failures[i] = WriteNewFilesPage(site, static_cast<int>(i) + 1);
  });
  for (const Error& failure : failures) KeepFirst(site.Failure, failure);
  if (Failed(site.Failure)) return false;
  if (site.Settings.Feed &&
      !WriteStreamedFile(site, "new.atom",
                         [&](std::string& out, auto flush) { FeedDocument(site, out, flush); }))
    return false;
  NoteSpoolFailure(site, site.FeedRows);  // the feed's rows read back (the pages' are above)
  // Given up before the commit syncs the file system: the rows put aside
  // are then never written to the disk, nor their blocks freed again.
  ReleaseSpool(site.FreshRows);
  ReleaseSpool(site.FeedRows);
  return !Failed(site.Failure) &&
         WriteStreamedFile(site, "index.html", [&](std::string& out, auto flush) {
           IndexPage(site, header, footer, out, flush);
         });
}

void AbandonHtmlSite(HtmlSite& site) {
  AbandonSiteFile(site.Page);
  site.FreshRows.File.Reset();
  site.FeedRows.File.Reset();
  site.Notes.File.Reset();
  AbandonSiteDirectory(site.Directory);
}

std::string DescribeHtmlFailure(const HtmlSite& site) {
  if (SiteFailed(site.Directory)) return DescribeSiteFailure(site.Directory);
  return DescribeSiteError(site, site.Failure);
}

std::string DescribeSiteError(const HtmlSite& site, Error failure) {
  // A file of the new site by its name in the site.
  std::string inside = site.Directory.Temporary.Path + "/";
  if (!site.Directory.Temporary.Path.empty() && failure.Path.starts_with(inside))
    failure.Path.erase(0, inside.size());
  return "HTML_DIR " + site.Directory.Name + ": " + DescribeError(failure);
}

size_t HtmlPagesWritten(const HtmlSite& site) {
  return site.PagesWritten + static_cast<size_t>(NewPages(site)) + 1;
}
