#pragma once
// The forms of the catalogue this run makes, filled from the configuration:
// one member per form, null when it is not made. The area reader's events
// go to each of them in turn; a new form is one more member here.

#include "catalogue/catalogue_event.h"
#include "catalogue/frame_text.h"
#include "catalogue/tallies.h"
#include "config/list_settings.h"
#include "listing/text_listings.h"
#include "platform/clock.h"
#include "web/html_site.h"
#include "web/json_catalogue.h"

struct CatalogueOutputs {
  TextListings* Listings = nullptr;  // with their UTF-8 copies
  HtmlSite* Site = nullptr;
  JsonCatalogue* Json = nullptr;
};

// Before the first area: the listings' first lines.
void BeginCatalogue(CatalogueOutputs& outputs, const ListSettings& settings,
                    const ClockReading& now, const FrameText& frame);
void DeliverEvent(CatalogueOutputs& outputs, const ListSettings& settings,
                  const CatalogueEvent& event);
// After the last area: the run totals and the closing lines; the web site's
// index and new-files page, the end of the JSON document.
void EndCatalogue(CatalogueOutputs& outputs, const ListSettings& settings,
                  const RunTotals& totals, const FrameText& frame);
// A write to any of them has failed.
bool CatalogueFailed(const CatalogueOutputs& outputs);
