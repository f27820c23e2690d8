#include "web/html_site.h"

#include <algorithm>
#include <charconv>

#include "web/html_text.h"
#include "web/site_assets.h"
#include "web/web_format.h"

namespace {

constexpr const char* kProgram = "Tivok File 1.13";
constexpr size_t kFlushAt = 64 * 1024;
constexpr const char* kNumberCellStart = "<td class=\"num\" title=\"";

std::string AreaPageName(int16_t number) { return "area-" + std::to_string(number) + ".html"; }

void AppendNumber(std::string& out, int64_t value) {
  char digits[24];
  std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end.ptr);
}

void AppendAreaPageName(std::string& out, int16_t number) {
  out += "area-";
  AppendNumber(out, number);
  out += ".html";
}

void AppendHead(std::string& out, const std::string& title) {
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  out += title;
  out += "</title>\n<link rel=\"stylesheet\" href=\"tfile.css\">\n"
         "<script src=\"tfile.js\" defer></script>\n</head>\n<body>\n";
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

void AppendDateCell(std::string& out, uint32_t stamp) {
  out += "<td>";
  AppendIsoDate(out, stamp);
  out += "</td>";
}

// The name, size and date cells of one entry. The cells go by their place
// in the row (the stylesheet and the script know them so), since a board
// has hundreds of thousands of rows.
void AppendEntryCells(std::string& out, const CatalogueEntry& entry, bool isNew,
                      const CodePage& page) {
  out += "<td>";
  AppendHtmlText(out, entry.Name, page);
  if (isNew) out += "<span class=\"mark new\">new</span>";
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
      AppendSizeCell(out, entry.Size);
      out += "<td>";
      AppendHtmlText(out, entry.DateField, page);
      out += "</td>";
      break;
  }
}

void AppendDescription(std::string& out, const std::vector<std::string>& lines,
                       const CodePage& page) {
  out += "<td>";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += "<br>";
    AppendHtmlText(out, lines[i], page);
  }
  out += "</td>";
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

void NoteFailure(HtmlSite& site, const OutputFile& file) {
  if (site.Failure.empty() && file.Failed) site.Failure = DescribeOutputFailure(file);
}

void Flush(HtmlSite& site, bool force) {
  if (!site.WritingPage || (!force && site.Html.size() < kFlushAt)) return;
  WriteOutputText(site.Page, site.Html);
  site.Html.clear();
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

// The gathered entry as its group of rows, and into the new-files page.
void WriteGroup(HtmlSite& site) {
  EntryGroup& group = site.Group;
  if (!group.Open) return;
  group.Open = false;
  if (group.IsNew) {
    HtmlNewEntry fresh;
    fresh.Stamp = group.Entry.Stamp;
    fresh.AreaNumber = site.Areas.back().Number;
    fresh.AreaIndex = site.Areas.size() - 1;
    fresh.Name = group.Entry.Name;
    fresh.Size = group.Entry.Size;
    fresh.Description = group.Description;
    fresh.Page = group.Page;
    site.Fresh.push_back(std::move(fresh));
  }
  if (!site.WritingPage) return;
  OpenTable(site);
  std::string& out = site.Html;
  out += "<tbody><tr";
  if (group.IsNew) out += " class=\"new\"";
  if (group.Entry.Lookup == EntryLookup::Offline) out += " class=\"offline\"";
  out += ">";
  const CodePage& page = group.Page ? *group.Page : DefaultCodePage();
  AppendEntryCells(out, group.Entry, group.IsNew, page);
  AppendDescription(out, group.Description, page);
  out += "</tr>\n";
  for (const std::string& note : group.Notes) AppendNote(out, note, 4, page);
  out += "</tbody>\n";
  Flush(site, false);
}

void WriteLine(HtmlSite& site, std::string_view text, bool utf8) {
  if (!site.WritingPage || text.empty()) return;
  OpenTable(site);
  if (!site.LinesOpen) site.Html += "<tbody class=\"lines\">\n";
  site.LinesOpen = true;
  AppendNote(site.Html, text, 4, utf8 ? Utf8Page() : PageOfArea(site.Areas.back()));
  Flush(site, false);
}

void StartArea(HtmlSite& site, const CatalogueEvent& event) {
  HtmlAreaSummary summary;
  summary.Number = event.AreaNumber;
  summary.Name = event.Area->Name;
  summary.Page = &PageOf(*event.Area);
  site.Areas.push_back(summary);
  site.TableOpen = site.LinesOpen = false;
  site.WritingPage = site.Failure.empty() && site.PagesWritten.insert(event.AreaNumber).second;
  if (!site.WritingPage) return;
  if (!CreateFileInDirectory(site.Directory.Temporary.Path, AreaPageName(event.AreaNumber),
                             site.Page)) {
    NoteFailure(site, site.Page);
    site.WritingPage = false;
    return;
  }
  std::string title = "Area " + std::to_string(event.AreaNumber) + ": ";
  AppendHtmlText(title, event.Area->Name, PageOf(*event.Area));
  site.Html.clear();
  AppendHead(site.Html, title);
  AppendNav(site.Html);
  site.Html += "<h1>" + title + "</h1>\n";
}

void EndArea(HtmlSite& site, const CatalogueEvent& event) {
  WriteGroup(site);
  HtmlAreaSummary& summary = site.Areas.back();
  summary.Files = event.Tally->AreaFiles;
  summary.Bytes = event.Tally->AreaBytes;
  if (!site.WritingPage) return;
  CloseLines(site);
  std::string& out = site.Html;
  if (site.TableOpen) {
    out += "</table></div>\n";
  } else {
    out += "<p>This area lists no files.</p>\n";
  }
  out += "<p class=\"totals\">";
  AppendNumber(out, summary.Files);
  out += " files, ";
  AppendReadableSize(out, summary.Bytes);
  out += ", ";
  AppendNumber(out, summary.NewFiles);
  out += " new.</p>\n";
  AppendEnd(out);
  Flush(site, true);
  FinishOutputFile(site.Page);
  NoteFailure(site, site.Page);
  site.WritingPage = false;
}

bool WriteWholeFile(HtmlSite& site, std::string_view name, std::string_view text) {
  OutputFile file;
  if (CreateFileInDirectory(site.Directory.Temporary.Path, name, file)) {
    WriteOutputText(file, text);
    FinishOutputFile(file);
  }
  NoteFailure(site, file);
  return !file.Failed;
}

// A page made as it is written: `make` appends to the markup and calls
// flush between rows, which hands what is there to the file now and then,
// so that no page is ever held whole (new.html lists every new file).
template <typename Make>
bool WriteStreamedFile(HtmlSite& site, std::string_view name, Make make) {
  OutputFile file;
  if (CreateFileInDirectory(site.Directory.Temporary.Path, name, file)) {
    std::string& out = site.Html;
    out.clear();
    auto flush = [&] {
      if (out.size() < kFlushAt) return;
      WriteOutputText(file, out);
      out.clear();
    };
    make(out, flush);
    WriteOutputText(file, out);
    out.clear();
    FinishOutputFile(file);
  }
  NoteFailure(site, file);
  return !file.Failed;
}

std::string NewFilesHeading(const WebCutoff& cutoff) {
  if (!cutoff.Active) return "New files";
  return "New files of the last " + std::to_string(cutoff.Days) + " days";
}

template <typename Flush>
void IndexPage(HtmlSite& site, const std::vector<std::string>& header,
               const std::vector<std::string>& footer, std::string& out, Flush flush) {
  AppendHead(out, "File catalogue");
  out += "<h1>File catalogue</h1>\n<p class=\"created\">Created by ";
  out += kProgram;
  std::string created = IsoDateTime(site.Now);
  out += " on " + created.substr(0, 10) + " at " + created.substr(11, 5) + ". ";
  out += "<a href=\"new.html\">" + NewFilesHeading(site.Cutoff) + "</a></p>\n";
  AppendBoardText(out, header, BoardPageOf(site));
  out += "<div class=\"scroll\"><table class=\"areas\">\n<thead><tr><th class=\"num\">Area</th>"
         "<th>Name</th><th class=\"num\">Files</th><th class=\"num\">Size</th>"
         "<th class=\"num\">New</th></tr></thead>\n<tbody>\n";
  int64_t files = 0, bytes = 0, newFiles = 0;
  for (const HtmlAreaSummary& area : site.Areas) {
    out += "<tr><td class=\"num\">" + std::to_string(area.Number) + "</td><td><a href=\"" +
           AreaPageName(area.Number) + "\">";
    AppendHtmlText(out, area.Name, PageOfArea(area));
    out += "</a></td><td class=\"num\">" + std::to_string(area.Files) + "</td>";
    AppendSizeCell(out, area.Bytes, kNumberCellStart);
    out += "<td class=\"num\">" + std::to_string(area.NewFiles) + "</td></tr>\n";
    files += area.Files;
    bytes += area.Bytes;
    newFiles += area.NewFiles;
    flush();
  }
  out += "</tbody>\n<tfoot><tr><td></td><td>All areas</td><td class=\"num\">" +
         std::to_string(files) + "</td>";
  AppendSizeCell(out, bytes, kNumberCellStart);
  out += "<td class=\"num\">" + std::to_string(newFiles) + "</td></tr></tfoot>\n</table></div>\n";
  AppendBoardText(out, footer, BoardPageOf(site));
  AppendEnd(out);
}

template <typename Flush>
void NewFilesPage(HtmlSite& site, std::string& out, Flush flush) {
  std::string heading = NewFilesHeading(site.Cutoff);
  AppendHead(out, heading);
  AppendNav(out);
  out += "<h1>" + heading + "</h1>\n";
  if (!site.Cutoff.Active) {
    out += "<p>No new-files period is configured (NEWDAYS).</p>\n";
  } else if (site.Fresh.empty()) {
    out += "<p>No new files.</p>\n";
  } else {
    // Newest first; entries of the same moment keep the listing's order.
    std::stable_sort(site.Fresh.begin(), site.Fresh.end(),
                     [](const HtmlNewEntry& a, const HtmlNewEntry& b) { return a.Stamp > b.Stamp; });
    out += "<div class=\"scroll\"><table class=\"catalogue\">\n<thead><tr><th>Name</th>"
           "<th class=\"num\">Size</th><th>Date</th><th>Area</th><th>Description</th></tr>"
           "</thead>\n";
    for (const HtmlNewEntry& fresh : site.Fresh) {
      out += "<tbody><tr class=\"new\"><td>";
      const CodePage& page = fresh.Page ? *fresh.Page : DefaultCodePage();
      AppendHtmlText(out, fresh.Name, page);
      out += "</td>";
      AppendSizeCell(out, fresh.Size);
      AppendDateCell(out, fresh.Stamp);
      out += "<td><a href=\"";
      AppendAreaPageName(out, fresh.AreaNumber);
      out += "\">";
      const HtmlAreaSummary& area = site.Areas[fresh.AreaIndex];
      AppendHtmlText(out, area.Name, PageOfArea(area));
      out += "</a></td>";
      AppendDescription(out, fresh.Description, page);
      out += "</tr></tbody>\n";
      flush();
    }
    out += "</table></div>\n";
  }
  AppendEnd(out);
}

}  // namespace

bool BeginHtmlSite(HtmlSite& site, FileSystem& fs, std::string_view dosName,
                   const WebCutoff& cutoff, const ClockReading& now) {
  site.Cutoff = cutoff;
  site.Now = now;
  return PrepareSiteDirectory(fs, dosName, site.Directory);
}

void HtmlSiteEvent(HtmlSite& site, const CatalogueEvent& event) {
  switch (event.Kind) {
    case EventKind::AreaStart: StartArea(site, event); break;
    case EventKind::Entry: {
      WriteGroup(site);
      CloseLines(site);
      bool isNew = IsNewOnWeb(*event.Entry, *event.Area, site.Cutoff);
      if (isNew) site.Areas.back().NewFiles += 1;
      StartEntryGroup(site.Group, *event.Entry, isNew, &PageOf(*event.Area));
      break;
    }
    case EventKind::FollowingLine:
      if (site.Group.Open && event.Entry) {
        AddFollowingLine(site.Group, event.Following, event.Line, event.Utf8);
      } else {
        WriteLine(site, event.Line.substr(event.Line.empty() ? 0 : 1), event.Utf8);
      }
      break;
    case EventKind::OtherLine:
      // After an entry, a line stays with it (and moves with it when the
      // table is sorted); before the area's first entry it stands alone.
      if (site.Group.Open) {
        if (!event.Line.empty()) AddGroupNote(site.Group, event.Line, event.Utf8);
      } else {
        WriteLine(site, event.Line, event.Utf8);
      }
      break;
    case EventKind::AreaEnd: EndArea(site, event); break;
  }
}

bool FinishHtmlSite(HtmlSite& site, const std::vector<std::string>& header,
                    const std::vector<std::string>& footer) {
  if (!site.Failure.empty()) return false;
  return WriteWholeFile(site, "tfile.css", SiteStylesheet()) &&
         WriteWholeFile(site, "tfile.js", SiteScript()) &&
         WriteStreamedFile(site, "new.html",
                           [&](std::string& out, auto flush) { NewFilesPage(site, out, flush); }) &&
         WriteStreamedFile(site, "index.html", [&](std::string& out, auto flush) {
           IndexPage(site, header, footer, out, flush);
         });
}

void AbandonHtmlSite(HtmlSite& site) {
  AbandonOutputFile(site.Page);
  AbandonSiteDirectory(site.Directory);
}

std::string DescribeHtmlFailure(const HtmlSite& site) {
  if (!site.Directory.Problem.empty()) return DescribeSiteFailure(site.Directory);
  return "HTML_DIR " + site.Directory.Name + ": " + site.Failure;
}
