#pragma once
// The catalogue as a static web site: index.html (the areas at a glance),
// one page per listed area (area-N.html), new.html (the new files, newest
// first), a stylesheet and a small script. The area pages are written as
// their entries come; only what the index and the new-files page need is
// kept until the end.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "catalogue/catalogue_event.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/output_file.h"
#include "web/entry_group.h"
#include "web/site_directory.h"

struct HtmlAreaSummary {
  int16_t Number = 0;
  std::string Name;
  const CodePage* Page = nullptr;  // of its name and texts
  int64_t Files = 0;
  int64_t Bytes = 0;
  int64_t NewFiles = 0;
};

struct HtmlNewEntry {
  uint32_t Stamp = 0;
  int16_t AreaNumber = 0;
  size_t AreaIndex = 0;  // into HtmlSite::areas, for the area's name
  std::string Name;
  int64_t Size = 0;
  std::vector<std::string> Description;
  const CodePage* Page = nullptr;  // of its texts (its group's)
};

struct HtmlSite {
  SiteDirectory Directory;
  WebCutoff Cutoff;
  ClockReading Now;
  OutputFile Page;  // the area page being written
  bool WritingPage = false;
  bool TableOpen = false;
  bool LinesOpen = false;  // a group of lines between entries is open
  std::vector<HtmlAreaSummary> Areas;
  std::vector<HtmlNewEntry> Fresh;
  std::unordered_set<int16_t> PagesWritten;  // an area listed twice has one page
  EntryGroup Group;
  std::string Html;  // markup waiting to be written
  std::string Failure;  // set once something could not be written
  const CodePage* BoardPage = nullptr;  // of the header and footer
};

// Claims the directory (see site_directory.h). False with the reason in
// DescribeHtmlFailure; nothing is changed then.
bool BeginHtmlSite(HtmlSite& site, FileSystem& fs, std::string_view dosName,
                   const WebCutoff& cutoff, const ClockReading& now);
void HtmlSiteEvent(HtmlSite& site, const CatalogueEvent& event);
// Writes the index (the sysop's header and footer lines at its top and
// bottom), the new-files page, the stylesheet and the script, and closes
// every file of the new site. The site is put in place by
// CommitSiteDirectory. False when anything could not be written.
bool FinishHtmlSite(HtmlSite& site, const std::vector<std::string>& header,
                    const std::vector<std::string>& footer);
// Removes the new site; the old one stays.
void AbandonHtmlSite(HtmlSite& site);
std::string DescribeHtmlFailure(const HtmlSite& site);
