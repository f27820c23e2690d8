#include "run/catalogue_outputs.h"

#include "listing/listing_documents.h"

namespace {

bool Running(const CatalogueOutputs& outputs) {
  return outputs.Relay && !RelayJoined(*outputs.Relay);
}

// The listings' state is the reader's to read: no thread writes them.
bool ListingsHere(const CatalogueOutputs& outputs) {
  return outputs.Listings && !(outputs.ListingsRelayed && Running(outputs));
}

bool WebFailed(const CatalogueOutputs& outputs) {
  return (outputs.Site && !outputs.Site->Failure.empty()) ||
         (outputs.Json && OutputFailed(outputs.Json->File));
}

}  // namespace

void BeginCatalogue(CatalogueOutputs& outputs, const ListSettings& settings,
                    const ClockReading& now, const FrameText& frame, const RunTotals& totals) {
  if (outputs.Listings)
    WriteListingPreamble(outputs.Listings->Outputs, settings, now, frame.Header);
  std::vector<RelayForm> forms;
  if (HtmlSite* site = outputs.Site)
    forms.push_back({[site](const CatalogueEvent& event) { HtmlSiteEvent(*site, event); },
                     [site, &frame] { FinishHtmlSite(*site, frame.Header, frame.Footer); },
                     [site] { return !site->Failure.empty(); }});
  if (JsonCatalogue* json = outputs.Json)
    forms.push_back({[json](const CatalogueEvent& event) { JsonCatalogueEvent(*json, event); },
                     [json] { FinishJsonCatalogue(*json); },
                     [json] { return OutputFailed(json->File); }});
  if (forms.empty()) return;
  // With threads for the web forms anyway, the listings get one too: the
  // reader then only reads and looks up, and the listings' sync at the end
  // runs beside the other forms' ends.
  TextListings* listings = outputs.Listings;
  if (listings)
    forms.push_back({[listings, &settings](const CatalogueEvent& event) {
                       WriteListingEvent(*listings, settings, event);
                     },
                     [listings, &settings, &totals, &frame] {
                       WriteListingSummary(listings->Outputs, settings, totals, frame.Footer);
                       FinishOutputFiles(ListingFiles(listings->Outputs));
                     },
                     [listings] { return ListingsFailed(listings->Outputs); }});
  outputs.Relay = std::make_unique<EventRelay>();
  if (StartRelay(*outputs.Relay, std::move(forms))) {
    outputs.ListingsRelayed = listings != nullptr;
  } else {
    outputs.Relay.reset();
  }
}

void DeliverEvent(CatalogueOutputs& outputs, const ListSettings& settings,
                  const CatalogueEvent& event) {
  if (outputs.Listings && !outputs.ListingsRelayed)
    WriteListingEvent(*outputs.Listings, settings, event);
  // On the reader's thread.
  if (outputs.Check) CheckEvent(*outputs.Check, event);
  if (Running(outputs)) {
    RelayEvent(*outputs.Relay, event);
    return;
  }
  if (outputs.Site) HtmlSiteEvent(*outputs.Site, event);
  if (outputs.Json) JsonCatalogueEvent(*outputs.Json, event);
}

void EndCatalogue(CatalogueOutputs& outputs, const ListSettings& settings,
                  const RunTotals& totals, const FrameText& frame) {
  if (outputs.Relay) {
    // Every form ends on its thread, the listings among them.
    FinishRelay(*outputs.Relay);
    return;
  }
  if (outputs.Listings)
    WriteListingSummary(outputs.Listings->Outputs, settings, totals, frame.Footer);
  if (outputs.Site) FinishHtmlSite(*outputs.Site, frame.Header, frame.Footer);
  if (outputs.Json) FinishJsonCatalogue(*outputs.Json);
}

void SettleCatalogue(CatalogueOutputs& outputs) {
  if (Running(outputs)) SettleRelay(*outputs.Relay);
}

void StopCatalogue(CatalogueOutputs& outputs) {
  if (outputs.Relay) StopRelay(*outputs.Relay);
}

bool CatalogueFailed(const CatalogueOutputs& outputs) {
  if (ListingsHere(outputs) && ListingsFailed(outputs.Listings->Outputs)) return true;
  // The forms' own state belongs to their threads until they are joined.
  if (Running(outputs)) return RelayFailed(*outputs.Relay);
  return WebFailed(outputs);
}
