#pragma once
// The forms of the catalogue this run makes, filled from the configuration:
// one member per form, null when it is not made. The area reader's events
// go to each of them in turn; a new form is one more member here. The web
// site and the JSON document take them each on a thread of its own (the
// relay), and so do the text listings (with their UTF-8 copies) when the
// relay runs; else the listings take them on the reader's thread.

#include <memory>

#include "catalogue/catalogue_event.h"
#include "catalogue/frame_text.h"
#include "catalogue/tallies.h"
#include "check/board_check.h"
#include "config/list_settings.h"
#include "listing/text_listings.h"
#include "platform/clock.h"
#include "run/event_relay.h"
#include "web/html_site.h"
#include "web/json_catalogue.h"

struct CatalogueOutputs {
  TextListings* Listings = nullptr;  // with their UTF-8 copies
  HtmlSite* Site = nullptr;
  JsonCatalogue* Json = nullptr;
  BoardCheck* Check = nullptr;  // tfile --check: the only form then
  // The threads of the web forms while they run; joined when this goes.
  std::unique_ptr<EventRelay> Relay;
  bool ListingsRelayed = false;  // the listings are one of the relay's forms
};

// Before the first area: the listings' first lines; the web forms' threads
// start. The totals are the run's, complete once the last area is read.
void BeginCatalogue(CatalogueOutputs& outputs, const ListSettings& settings,
                    const ClockReading& now, const FrameText& frame, const RunTotals& totals);
void DeliverEvent(CatalogueOutputs& outputs, const ListSettings& settings,
                  const CatalogueEvent& event);
// After the last area: the run totals and the closing lines; the web site's
// index and new-files page, the end of the JSON document. The threads are
// joined. On their thread the listings are then also finished (synced)
// side by side with the other forms' ends.
void EndCatalogue(CatalogueOutputs& outputs, const ListSettings& settings,
                  const RunTotals& totals, const FrameText& frame);
// Waits until every form has taken every event so far, so that
// CatalogueFailed then says what it would have said with no threads.
void SettleCatalogue(CatalogueOutputs& outputs);
// The run ends early: the threads stop and are joined; the forms do not
// finish (their outputs are abandoned).
void StopCatalogue(CatalogueOutputs& outputs);
// A write to any of them has failed. While the threads run, as far as they
// have come.
bool CatalogueFailed(const CatalogueOutputs& outputs);
