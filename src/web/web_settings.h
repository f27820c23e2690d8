#pragma once
// What the web forms are told by the configuration: the cut-off, and the
// settings that only they use (each off when not given).

#include <string>
#include <vector>

#include "config/list_settings.h"
#include "web/entry_group.h"

struct WebSettings {
  WebCutoff Cutoff;
  std::string BoardName;  // in the board's code page; empty: none
  const CodePage* BoardPage = nullptr;  // of the board's own texts; none: CP437
  std::vector<DownloadUrl> DownloadUrls;
  std::string SiteUrl;  // empty: links stay relative
  CdRomDateOrder CdRomDates = CdRomDateOrder::MonthDayYear;
  bool Feed = false;    // ATOM_FEED: new.atom
  bool Search = false;  // SITE_SEARCH: the index's search across areas
  int PageRows = 0;     // PAGE_ROWS: rows of a new-files or area page; 0: one page
};

WebSettings WebSettingsOf(const ListSettings& settings);
