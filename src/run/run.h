#pragma once
// The state of one run, made in main: the run sequence hands each step the
// parts it uses.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "catalogue/frame_text.h"
#include "catalogue/tallies.h"
#include "config/area_list.h"
#include "config/list_settings.h"
#include "listing/text_listings.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/same_file.h"
#include "web/html_site.h"
#include "web/json_catalogue.h"
#include "web/site_search.h"

struct Run {
  ListSettings Settings;
  AreaList Areas;
  RunTotals Totals;
  TextListings Listings;
  HtmlSite Site;
  SiteSearch Search;
  JsonCatalogue Json;
  FrameText Frame;
  FileSystem Fs;
  Console Screen;
  ClockReading Now;  // read once: a run that passes midnight keeps its day
  time_t Moment = 0;  // the same moment, for the packed listings' member times
  uint8_t SpinnerPosition = 0;
  int16_t StartupError = 0;
  // The outputs, which no listing file met on the way may be.
  OutputGuard Guard;
  // Warnings of the run, printed at its end ("tfile: warning: " + each).
  std::vector<std::string> Warnings;
  // The commit is under way, or memory ran out in it and its journal
  // stays (its temporaries are the journal's then); the commit is done.
  bool Committing = false;
  bool Committed = false;
};
