#include "run/catalogue_outputs.h"

#include "listing/listing_documents.h"

void BeginCatalogue(CatalogueOutputs& outputs, const ListSettings& settings,
                    const ClockReading& now, const FrameText& frame) {
  if (outputs.Listings)
    WriteListingPreamble(outputs.Listings->outputs, settings, now, frame.Header);
}

void DeliverEvent(CatalogueOutputs& outputs, const ListSettings& settings,
                  const CatalogueEvent& event) {
  if (outputs.Listings) WriteListingEvent(*outputs.Listings, settings, event);
  if (outputs.Site) HtmlSiteEvent(*outputs.Site, event);
  if (outputs.Json) JsonCatalogueEvent(*outputs.Json, event);
}

void EndCatalogue(CatalogueOutputs& outputs, const ListSettings& settings,
                  const RunTotals& totals, const FrameText& frame) {
  if (outputs.Listings)
    WriteListingSummary(outputs.Listings->outputs, settings, totals, frame.Footer);
  if (outputs.Site) FinishHtmlSite(*outputs.Site, frame.Header, frame.Footer);
  if (outputs.Json) FinishJsonCatalogue(*outputs.Json);
}

bool CatalogueFailed(const CatalogueOutputs& outputs) {
  return (outputs.Listings && ListingsFailed(outputs.Listings->outputs)) ||
         (outputs.Site && !outputs.Site->failure.empty()) ||
         (outputs.Json && outputs.Json->file.failed);
}
