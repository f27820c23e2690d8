#include "web/html_site.h"

#include <algorithm>
#include <charconv>

#include "web/html_text.h"
#include "web/site_assets.h"
#include "web/web_format.h"

namespace {

constexpr const char* kProgram = "Tivok File 1.13";
constexpr size_t kFlushAt = 64 * 1024;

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

void AppendEnd(std::string& out) { out += "</body>\n</html>\n"; }

void AppendSizeCell(std::string& out, int64_t size) {
  out += "<td class=\"size\" data-sort=\"";
  AppendNumber(out, size);
  out += "\" title=\"";
  AppendNumber(out, size);
  out += " bytes\">";
  AppendReadableSize(out, size);
  out += "</td>";
}

void AppendDateCell(std::string& out, uint32_t stamp) {
  out += "<td class=\"date\">";
  AppendIsoDate(out, stamp);
  out += "</td>";
}

// name, size, date and the start of the description cell of one entry.
void AppendEntryCells(std::string& out, const CatalogueEntry& entry, bool isNew) {
  out += "<td class=\"name\" data-sort=\"";
  AppendHtmlText(out, entry.Name);
  out += "\"><span class=\"file\">";
  AppendHtmlText(out, entry.Name);
  out += "</span>";
  if (isNew) out += "<span class=\"mark new\">new</span>";
  out += "</td>";
  switch (entry.Lookup) {
    case EntryLookup::Found:
      AppendSizeCell(out, entry.Size);
      AppendDateCell(out, entry.Stamp);
      break;
    case EntryLookup::Offline:
      out += "<td class=\"size\" data-sort=\"-1\"><span class=\"mark offline\">offline</span></td>"
             "<td class=\"date\"></td>";
      break;
    case EntryLookup::Listed:
      AppendSizeCell(out, entry.Size);
      out += "<td class=\"date\">";
      AppendHtmlText(out, entry.DateField);
      out += "</td>";
      break;
  }
}

void AppendDescription(std::string& out, const std::vector<std::string>& lines) {
  out += "<td class=\"desc\">";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += "<br>";
    AppendHtmlText(out, lines[i]);
  }
  out += "</td>";
}

void AppendNote(std::string& out, std::string_view text, int columns) {
  out += "<tr class=\"note\"><td colspan=\"";
  AppendNumber(out, columns);
  out += "\">";
  AppendHtmlText(out, text);
  out += "</td></tr>\n";
}

void AppendBoardText(std::string& out, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  out += "<pre class=\"board\">";
  for (const std::string& line : lines) {
    AppendHtmlText(out, line);
    out += '\n';
  }
  out += "</pre>\n";
}

void NoteFailure(HtmlSite& site, const OutputFile& file) {
  if (site.failure.empty() && file.failed) site.failure = DescribeOutputFailure(file);
}

void Flush(HtmlSite& site, bool force) {
  if (!site.writingPage || (!force && site.html.size() < kFlushAt)) return;
  WriteOutputText(site.page, site.html);
  site.html.clear();
}

void OpenTable(HtmlSite& site) {
  if (site.tableOpen) return;
  site.tableOpen = true;
  site.html += "<div class=\"scroll\"><table class=\"catalogue\">\n<thead><tr><th>Name</th>"
               "<th class=\"num\">Size</th><th>Date</th><th>Description</th></tr></thead>\n";
}

void CloseLines(HtmlSite& site) {
  if (!site.linesOpen) return;
  site.linesOpen = false;
  site.html += "</tbody>\n";
}

// The gathered entry as its group of rows, and into the new-files page.
void WriteGroup(HtmlSite& site) {
  EntryGroup& group = site.group;
  if (!group.open) return;
  group.open = false;
  if (group.isNew) {
    HtmlNewEntry fresh;
    fresh.stamp = group.entry.Stamp;
    fresh.areaNumber = site.areas.back().number;
    fresh.areaIndex = site.areas.size() - 1;
    fresh.name = group.entry.Name;
    fresh.size = group.entry.Size;
    fresh.description = group.description;
    site.fresh.push_back(std::move(fresh));
  }
  if (!site.writingPage) return;
  OpenTable(site);
  std::string& out = site.html;
  out += "<tbody class=\"entry\"><tr class=\"entry";
  if (group.isNew) out += " new";
  if (group.entry.Lookup == EntryLookup::Offline) out += " offline";
  out += "\">";
  AppendEntryCells(out, group.entry, group.isNew);
  AppendDescription(out, group.description);
  out += "</tr>\n";
  for (const std::string& note : group.notes) AppendNote(out, note, 4);
  out += "</tbody>\n";
  Flush(site, false);
}

void WriteLine(HtmlSite& site, std::string_view text) {
  if (!site.writingPage || text.empty()) return;
  OpenTable(site);
  if (!site.linesOpen) site.html += "<tbody class=\"lines\">\n";
  site.linesOpen = true;
  AppendNote(site.html, text, 4);
  Flush(site, false);
}

void StartArea(HtmlSite& site, const CatalogueEvent& event) {
  HtmlAreaSummary summary;
  summary.number = event.AreaNumber;
  summary.name = event.Area->Name;
  site.areas.push_back(summary);
  site.tableOpen = site.linesOpen = false;
  site.writingPage = site.failure.empty() && site.pagesWritten.insert(event.AreaNumber).second;
  if (!site.writingPage) return;
  if (!CreateFileInDirectory(site.directory.temporary.path, AreaPageName(event.AreaNumber),
                             site.page)) {
    NoteFailure(site, site.page);
    site.writingPage = false;
    return;
  }
  std::string title = "Area " + std::to_string(event.AreaNumber) + ": ";
  AppendHtmlText(title, event.Area->Name);
  site.html.clear();
  AppendHead(site.html, title);
  AppendNav(site.html);
  site.html += "<h1>" + title + "</h1>\n";
}

void EndArea(HtmlSite& site, const CatalogueEvent& event) {
  WriteGroup(site);
  HtmlAreaSummary& summary = site.areas.back();
  summary.files = event.Tally->AreaFiles;
  summary.bytes = event.Tally->AreaBytes;
  if (!site.writingPage) return;
  CloseLines(site);
  std::string& out = site.html;
  if (site.tableOpen) {
    out += "</table></div>\n";
  } else {
    out += "<p>This area lists no files.</p>\n";
  }
  out += "<p class=\"totals\">";
  AppendNumber(out, summary.files);
  out += " files, ";
  AppendReadableSize(out, summary.bytes);
  out += ", ";
  AppendNumber(out, summary.newFiles);
  out += " new.</p>\n";
  AppendEnd(out);
  Flush(site, true);
  FinishOutputFile(site.page);
  NoteFailure(site, site.page);
  site.writingPage = false;
}

bool WriteWholeFile(HtmlSite& site, std::string_view name, std::string_view text) {
  OutputFile file;
  if (CreateFileInDirectory(site.directory.temporary.path, name, file)) {
    WriteOutputText(file, text);
    FinishOutputFile(file);
  }
  NoteFailure(site, file);
  return !file.failed;
}

// A page made as it is written: `make` appends to the markup and calls
// flush between rows, which hands what is there to the file now and then,
// so that no page is ever held whole (new.html lists every new file).
template <typename Make>
bool WriteStreamedFile(HtmlSite& site, std::string_view name, Make make) {
  OutputFile file;
  if (CreateFileInDirectory(site.directory.temporary.path, name, file)) {
    std::string& out = site.html;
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
  return !file.failed;
}

std::string NewFilesHeading(const WebCutoff& cutoff) {
  if (!cutoff.active) return "New files";
  return "New files of the last " + std::to_string(cutoff.days) + " days";
}

template <typename Flush>
void IndexPage(HtmlSite& site, const std::vector<std::string>& header,
               const std::vector<std::string>& footer, std::string& out, Flush flush) {
  AppendHead(out, "File catalogue");
  out += "<h1>File catalogue</h1>\n<p class=\"created\">Created by ";
  out += kProgram;
  std::string created = IsoDateTime(site.now);
  out += " on " + created.substr(0, 10) + " at " + created.substr(11, 5) + ". ";
  out += "<a href=\"new.html\">" + NewFilesHeading(site.cutoff) + "</a></p>\n";
  AppendBoardText(out, header);
  out += "<div class=\"scroll\"><table class=\"areas\">\n<thead><tr><th class=\"num\">Area</th>"
         "<th>Name</th><th class=\"num\">Files</th><th class=\"num\">Size</th>"
         "<th class=\"num\">New</th></tr></thead>\n<tbody>\n";
  int64_t files = 0, bytes = 0, newFiles = 0;
  for (const HtmlAreaSummary& area : site.areas) {
    out += "<tr><td class=\"num\">" + std::to_string(area.number) + "</td><td><a href=\"" +
           AreaPageName(area.number) + "\">";
    AppendHtmlText(out, area.name);
    out += "</a></td><td class=\"num\">" + std::to_string(area.files) + "</td>";
    AppendSizeCell(out, area.bytes);
    out += "<td class=\"num\">" + std::to_string(area.newFiles) + "</td></tr>\n";
    files += area.files;
    bytes += area.bytes;
    newFiles += area.newFiles;
    flush();
  }
  out += "</tbody>\n<tfoot><tr><td></td><td>All areas</td><td class=\"num\">" +
         std::to_string(files) + "</td>";
  AppendSizeCell(out, bytes);
  out += "<td class=\"num\">" + std::to_string(newFiles) + "</td></tr></tfoot>\n</table></div>\n";
  AppendBoardText(out, footer);
  AppendEnd(out);
}

template <typename Flush>
void NewFilesPage(HtmlSite& site, std::string& out, Flush flush) {
  std::string heading = NewFilesHeading(site.cutoff);
  AppendHead(out, heading);
  AppendNav(out);
  out += "<h1>" + heading + "</h1>\n";
  if (!site.cutoff.active) {
    out += "<p>No new-files period is configured (NEWDAYS).</p>\n";
  } else if (site.fresh.empty()) {
    out += "<p>No new files.</p>\n";
  } else {
    // Newest first; entries of the same moment keep the listing's order.
    std::stable_sort(site.fresh.begin(), site.fresh.end(),
                     [](const HtmlNewEntry& a, const HtmlNewEntry& b) { return a.stamp > b.stamp; });
    out += "<div class=\"scroll\"><table class=\"catalogue\">\n<thead><tr><th>Name</th>"
           "<th class=\"num\">Size</th><th>Date</th><th>Area</th><th>Description</th></tr>"
           "</thead>\n";
    for (const HtmlNewEntry& fresh : site.fresh) {
      out += "<tbody class=\"entry\"><tr class=\"entry new\"><td class=\"name\" data-sort=\"";
      AppendHtmlText(out, fresh.name);
      out += "\"><span class=\"file\">";
      AppendHtmlText(out, fresh.name);
      out += "</span></td>";
      AppendSizeCell(out, fresh.size);
      AppendDateCell(out, fresh.stamp);
      out += "<td class=\"area\"><a href=\"";
      AppendAreaPageName(out, fresh.areaNumber);
      out += "\">";
      AppendHtmlText(out, site.areas[fresh.areaIndex].name);
      out += "</a></td>";
      AppendDescription(out, fresh.description);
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
  site.cutoff = cutoff;
  site.now = now;
  return PrepareSiteDirectory(fs, dosName, site.directory);
}

void HtmlSiteEvent(HtmlSite& site, const CatalogueEvent& event) {
  switch (event.Kind) {
    case EventKind::AreaStart: StartArea(site, event); break;
    case EventKind::Entry: {
      WriteGroup(site);
      CloseLines(site);
      bool isNew = IsNewOnWeb(*event.Entry, *event.Area, site.cutoff);
      if (isNew) site.areas.back().newFiles += 1;
      StartEntryGroup(site.group, *event.Entry, isNew);
      break;
    }
    case EventKind::FollowingLine:
      if (site.group.open && event.Entry) {
        AddFollowingLine(site.group, event.Following, event.Line);
      } else {
        WriteLine(site, event.Line.substr(event.Line.empty() ? 0 : 1));
      }
      break;
    case EventKind::OtherLine:
      // After an entry, a line stays with it (and moves with it when the
      // table is sorted); before the area's first entry it stands alone.
      if (site.group.open) {
        if (!event.Line.empty()) site.group.notes.emplace_back(event.Line);
      } else {
        WriteLine(site, event.Line);
      }
      break;
    case EventKind::AreaEnd: EndArea(site, event); break;
  }
}

bool FinishHtmlSite(HtmlSite& site, const std::vector<std::string>& header,
                    const std::vector<std::string>& footer) {
  if (!site.failure.empty()) return false;
  return WriteWholeFile(site, "tfile.css", SiteStylesheet()) &&
         WriteWholeFile(site, "tfile.js", SiteScript()) &&
         WriteStreamedFile(site, "new.html",
                           [&](std::string& out, auto flush) { NewFilesPage(site, out, flush); }) &&
         WriteStreamedFile(site, "index.html", [&](std::string& out, auto flush) {
           IndexPage(site, header, footer, out, flush);
         });
}

void AbandonHtmlSite(HtmlSite& site) {
  AbandonOutputFile(site.page);
  AbandonSiteDirectory(site.directory);
}

std::string DescribeHtmlFailure(const HtmlSite& site) {
  if (!site.directory.problem.empty()) return DescribeSiteFailure(site.directory);
  return "HTML_DIR " + site.directory.name + ": " + site.failure;
}
