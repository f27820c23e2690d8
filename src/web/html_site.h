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
  int16_t number = 0;
  std::string name;
  int64_t files = 0;
  int64_t bytes = 0;
  int64_t newFiles = 0;
};

struct HtmlNewEntry {
  uint32_t stamp = 0;
  int16_t areaNumber = 0;
  size_t areaIndex = 0;  // into HtmlSite::areas, for the area's name
  std::string name;
  int64_t size = 0;
  std::vector<std::string> description;
};

struct HtmlSite {
  SiteDirectory directory;
  WebCutoff cutoff;
  ClockReading now;
  OutputFile page;  // the area page being written
  bool writingPage = false;
  bool tableOpen = false;
  bool linesOpen = false;  // a group of lines between entries is open
  std::vector<HtmlAreaSummary> areas;
  std::vector<HtmlNewEntry> fresh;
  std::unordered_set<int16_t> pagesWritten;  // an area listed twice has one page
  EntryGroup group;
  std::string html;  // markup waiting to be written
  std::string failure;  // set once something could not be written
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
