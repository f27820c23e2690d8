#pragma once
// SITE_SEARCH: the site's search data, search-N.js in the new site's
// directory: each entry as [name, url, area, page, size, date,
// description], the texts as HTML, the description cut at 1,000
// characters, in files of kSearchRows entries that the index loads when a
// search starts. A form of its own beside the site's pages, so that a big
// board's site is made on two threads; the index learns the number of
// files from SearchChunks.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "catalogue/catalogue_event.h"
#include "platform/error.h"
#include "web/byte_forms.h"
#include "web/download_links.h"
#include "web/entry_group.h"
#include "web/site_directory.h"
#include "web/web_settings.h"

constexpr int64_t kSearchRows = 10000;

struct SiteSearch {
  const SiteDirectory* Site = nullptr;  // the new site, being made
  int PageRows = 0;       // of the area pages, which the rows link to
  DownloadLinks Links;
  std::unordered_set<int16_t> AreasSeen;  // an area read again adds no rows
  bool FirstReading = false;
  int16_t Area = 0;
  std::string DownloadHtml;  // of the current area, as HTML: "" when it has no links
  int RowsInArea = 0;
  bool RowOpen = false;  // an entry's row waits for the rest of its description
  // The file being made, its text held in Chunk (see SiteFile).
  SiteFile File;
  std::string Chunk;
  int Chunks = 0;
  int64_t Rows = 0;
  std::string Row;   // the current entry's row, up to its description
  std::string Text;  // the description's first 1,000 characters, as HTML
  size_t Characters = 0;
  ByteFormsMade Forms;  // the code pages' bytes as HTML of their UTF-8
  std::string Scratch;
  Error Failure;  // the file by its host path in the new site
};

// The files that `rows` entries make.
int SearchChunks(int64_t rows);

// Into the new site's directory (made by BeginHtmlSite).
void BeginSiteSearch(SiteSearch& search, const SiteDirectory& site, const WebSettings& settings);
void SiteSearchEvent(SiteSearch& search, const CatalogueEvent& event);
// The last file closed. The first failure.
Error FinishSiteSearch(SiteSearch& search);
// The file being written is dropped (the site's directory goes with the site).
void AbandonSiteSearch(SiteSearch& search);
