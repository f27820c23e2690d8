#pragma once
// The catalogue as a static web site: index.html (the areas at a glance),
// one page per listed area (area-N.html), new.html (the new files, newest
// first), a stylesheet and a small script. The area pages are written as
// their lines come; the index keeps a few figures per area, the new-files
// page its rows in a spool until the end.

#include <cstdint>
#include <functional>
#include <queue>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogue/catalogue_event.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/output_file.h"
#include "web/download_links.h"
#include "web/entry_group.h"
#include "web/site_directory.h"
#include "web/web_settings.h"
#include "web/web_spool.h"

struct TaskPool;

// An area as the index names it (once, however often it is selected).
struct HtmlAreaSummary {
  int16_t Number = 0;
  std::string Name;
  const CodePage* Page = nullptr;  // of its name and texts
};

// Rows of the index: an area read `Repeat` times in a row with the same
// figures is one of these, so that an area selected 200,000 times costs
// no more than once.
struct HtmlIndexRow {
  size_t Area = 0;  // into HtmlSite::Areas
  int64_t Files = 0;
  int64_t Bytes = 0;
  int64_t NewFiles = 0;
  uint32_t Repeat = 1;
};

// A row of the new-files page, made as its entry was read and kept in
// HtmlSite::FreshRows until the page is written, newest first.
struct HtmlNewEntry {
  uint32_t Stamp = 0;
  int64_t Offset = 0;
  int64_t Length = 0;
  int64_t FeedOffset = 0;  // its entry of the feed, in HtmlSite::FeedRows
  int64_t FeedLength = 0;  // 0: never among the newest the feed holds
};

struct HtmlSite {
  SiteDirectory Directory;
  WebSettings Settings;
  WebCutoff Cutoff;
  std::string BoardHeading;  // the board's name as HTML
  DownloadLinks Links;
  std::string DownloadBase;  // of the current area: "" when it has no links
  std::string DownloadHtml;  // the same as HTML
  ClockReading Now;
  // The page being made (site.Html), held whole and written with one call
  // when done, unless it grew too big to hold (see SiteFile).
  SiteFile Page;
  bool WritingPage = false;  // an area page is being made
  bool FirstReading = false;  // the area is read for the first time in this run
  bool TableOpen = false;
  bool LinesOpen = false;  // a group of lines between entries is open
  std::vector<HtmlAreaSummary> Areas;
  std::unordered_map<int16_t, size_t> AreaByNumber;
  std::vector<HtmlIndexRow> IndexRows;
  size_t CurrentArea = 0;  // into Areas
  int64_t CurrentNewFiles = 0;
  std::vector<HtmlNewEntry> Fresh;
  WebSpool FreshRows;
  WebSpool FeedRows;
  // The stamps of the newest new files so far, as many as the feed holds
  // (the oldest on top): only a file among them gets an entry of the feed.
  std::priority_queue<uint32_t, std::vector<uint32_t>, std::greater<uint32_t>> FeedStamps;
  bool InFeed = false;  // the entry being written has an entry of the feed
  uint32_t OffsetHour = UINT32_MAX;  // the hour of the stamp Offset is of
  long Offset = 0;
  WebSpool Notes;  // the lines under the entry being written
  // PAGE_ROWS: the page of the current area being written.
  int PageNumber = 1;
  int RowsOnPage = 0;
  std::string PageName;
  int64_t SearchRows = 0;  // entries of the search data (see site_search.h)
  EntryGroup Group;
  std::string Html;  // markup waiting to be written
  std::string Scratch;
  // Once something could not be written; a file of the new site is named
  // by its host path in the temporary directory.
  Error Failure;
  size_t PagesWritten = 0;  // HTML pages finished so far
  const CodePage* BoardPage = nullptr;  // of the header, the footer and the board's name
};

// Claims the directory (see site_directory.h). False with the reason in
// DescribeHtmlFailure; nothing is changed then.
bool BeginHtmlSite(HtmlSite& site, FileSystem& fs, std::string_view dosName,
                   const WebSettings& settings, const ClockReading& now);
void HtmlSiteEvent(HtmlSite& site, const CatalogueEvent& event);
// Writes the index (the sysop's header and footer lines at its top and
// bottom), the new-files page, the stylesheet and the script, and closes
// every file of the new site. The site is put in place by
// CommitSiteDirectory. False when anything could not be written.
// The new files' pages are made side by side on `tasks` (null: in place).
bool FinishHtmlSite(HtmlSite& site, const std::vector<std::string>& header,
                    const std::vector<std::string>& footer, TaskPool* tasks);
// Removes the new site; the old one stays.
void AbandonHtmlSite(HtmlSite& site);
std::string DescribeHtmlFailure(const HtmlSite& site);
// "HTML_DIR C:\BBS\WEB: cannot write search-2.js: ..." for a failure of
// the site or of a form that writes into it.
std::string DescribeSiteError(const HtmlSite& site, Error failure);
// The HTML pages of the finished site: the index, the new files' pages and
// every page of every area.
size_t HtmlPagesWritten(const HtmlSite& site);
