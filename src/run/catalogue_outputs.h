#pragma once
// The forms of the catalogue this run makes, each one CatalogueForm, in
// the order the run lists them. Every form goes the same way: with several
// threads each takes the reader's events on a thread of its own, through
// the relay; with one (TFILE_THREADS=1) each is called in place, on the
// reader's thread.

#include <ctime>
#include <memory>
#include <vector>

#include "catalogue/catalogue_event.h"
#include "catalogue/frame_text.h"
#include "catalogue/tallies.h"
#include "check/board_check.h"
#include "config/list_settings.h"
#include "listing/text_listings.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/task_pool.h"
#include "run/catalogue_form.h"
#include "run/event_relay.h"
#include "web/html_site.h"
#include "web/json_catalogue.h"
#include "web/site_search.h"

struct CatalogueOutputs {
  std::vector<CatalogueForm> Forms;
  // The forms the run's messages and commit look at (null when not made).
  TextListings* Listings = nullptr;  // with their UTF-8 copies
  HtmlSite* Site = nullptr;
  SiteSearch* Search = nullptr;  // the site's search data, a form of its own
  JsonCatalogue* Json = nullptr;
  std::unique_ptr<EventRelay> Relay;  // while the forms run beside the reader
  std::vector<bool> FailedForms;      // in place: the forms that take no more
  Error Ended;                        // the first error of the forms' ends
};

// The forms. Each keeps references to what it is given. The listings
// pack themselves, when asked, with the run's moment as the time of every
// member.
CatalogueForm ListingsForm(TextListings& listings, const ListSettings& settings,
                           const RunTotals& totals, const FrameText& frame, time_t moment);
// The site makes its last pages side by side on `tasks` (null: in place).
CatalogueForm SiteForm(HtmlSite& site, const FrameText& frame, TaskPool* tasks);
CatalogueForm SearchForm(SiteSearch& search);
CatalogueForm JsonForm(JsonCatalogue& json);
// The board check's findings from the events; the check run reads them
// between areas, so it calls it in place.
CatalogueForm CheckForm(BoardCheck& check);

// Before the first area: the listings' first lines; with `tasks`, the
// forms' threads start on it (else, or when it gives no threads, every
// form is called in place).
void BeginCatalogue(CatalogueOutputs& outputs, const ListSettings& settings,
                    const ClockReading& now, const FrameText& frame, TaskPool* tasks);
void DeliverEvent(CatalogueOutputs& outputs, const CatalogueEvent& event);
// After the last area: every form ends (the listings' summary, the site's
// index and new-files page, the end of the JSON document) with its files
// complete and synced, side by side on the threads; they are joined.
void EndCatalogue(CatalogueOutputs& outputs);
// Waits until every form has taken every event so far, so that
// CatalogueFailed then says what it would have said with no threads.
void SettleCatalogue(CatalogueOutputs& outputs);
// The run ends early: the threads stop and are joined; the forms do not
// finish.
void StopCatalogue(CatalogueOutputs& outputs);
// The run ends without these outputs: stopped first, every form abandoned.
void AbandonCatalogue(CatalogueOutputs& outputs);
// A form has failed. While the threads run, as far as they have come.
bool CatalogueFailed(const CatalogueOutputs& outputs);
