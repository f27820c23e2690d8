#include "run/catalogue_outputs.h"

#include "listing/listing_documents.h"
#include "listing/listing_outputs.h"

CatalogueForm ListingsForm(TextListings& listings, const ListSettings& settings,
                           const RunTotals& totals, const FrameText& frame) {
  TextListings* form = &listings;
  const ListSettings* options = &settings;
  return {[form, options](const CatalogueEvent& event) {
            WriteListingEvent(*form, *options, event);
            return !ListingsFailed(form->Outputs);
          },
          [form, options, &totals, &frame] {
            WriteListingSummary(form->Outputs, *options, totals, frame.Footer);
            // The one place the listings and their copies are finished and synced.
            FinishOutputFiles(ListingFiles(form->Outputs));
            const OutputFile* failed = FailedListing(form->Outputs);
            return failed ? failed->Failure : Error{};
          },
          [form] {
            for (OutputFile* file : ListingFiles(form->Outputs)) AbandonOutputFile(*file);
          }};
}

CatalogueForm SiteForm(HtmlSite& site, const FrameText& frame) {
  HtmlSite* form = &site;
  return {[form](const CatalogueEvent& event) {
            HtmlSiteEvent(*form, event);
            return !Failed(form->Failure);
          },
          [form, &frame] {
            FinishHtmlSite(*form, frame.Header, frame.Footer);
            return form->Failure;
          },
          [form] { AbandonHtmlSite(*form); }};
}

CatalogueForm SearchForm(SiteSearch& search) {
  SiteSearch* form = &search;
  return {[form](const CatalogueEvent& event) {
            SiteSearchEvent(*form, event);
            return !Failed(form->Failure);
          },
          [form] { return FinishSiteSearch(*form); }, [form] { AbandonSiteSearch(*form); }};
}

CatalogueForm JsonForm(JsonCatalogue& json) {
  JsonCatalogue* form = &json;
  return {[form](const CatalogueEvent& event) {
            JsonCatalogueEvent(*form, event);
            return !OutputFailed(form->File);
          },
          [form] {
            FinishJsonCatalogue(*form);
            return form->File.Failure;
          },
          [form] { AbandonOutputFile(form->File); }};
}

CatalogueForm CheckForm(BoardCheck& check) {
  BoardCheck* form = &check;
  return {[form](const CatalogueEvent& event) {
            CheckEvent(*form, event);
            return true;
          },
          [] { return Error{}; }, [] {}};
}

void BeginCatalogue(CatalogueOutputs& outputs, const ListSettings& settings,
                    const ClockReading& now, const FrameText& frame, TaskPool* tasks) {
  if (outputs.Listings)
    WriteListingPreamble(outputs.Listings->Outputs, settings, now, frame.Header);
  if (!tasks || outputs.Forms.empty()) return;
  outputs.Relay = std::make_unique<EventRelay>();
  if (!StartRelay(*outputs.Relay, outputs.Forms, *tasks)) outputs.Relay.reset();
}

void DeliverEvent(CatalogueOutputs& outputs, const CatalogueEvent& event) {
  if (outputs.Relay) {
    RelayEvent(*outputs.Relay, event);
    return;
  }
  outputs.FailedForms.resize(outputs.Forms.size());
  for (size_t i = 0; i < outputs.Forms.size(); ++i)
    if (!outputs.FailedForms[i] && !outputs.Forms[i].Take(event)) outputs.FailedForms[i] = true;
}

void EndCatalogue(CatalogueOutputs& outputs) {
  if (outputs.Relay) {
    KeepFirst(outputs.Ended, FinishRelay(*outputs.Relay));
    return;
  }
  outputs.FailedForms.resize(outputs.Forms.size());
  for (size_t i = 0; i < outputs.Forms.size(); ++i)
    if (!outputs.FailedForms[i]) KeepFirst(outputs.Ended, outputs.Forms[i].Finish());
}

void SettleCatalogue(CatalogueOutputs& outputs) {
  if (outputs.Relay) SettleRelay(*outputs.Relay);
}

void StopCatalogue(CatalogueOutputs& outputs) {
  if (outputs.Relay) StopRelay(*outputs.Relay);
}

void AbandonCatalogue(CatalogueOutputs& outputs) {
  StopCatalogue(outputs);
  for (CatalogueForm& form : outputs.Forms) form.Abandon();
}

bool CatalogueFailed(const CatalogueOutputs& outputs) {
  if (outputs.Relay && RelayFailed(*outputs.Relay)) return true;
  for (bool failed : outputs.FailedForms)
    if (failed) return true;
  return Failed(outputs.Ended);
}
