/*
 * Wraps each output of the catalogue as a CatalogueForm, with closures to take an event, to finish
 * and to abandon, and drives the forms together through one run. BeginCatalogue opens the run,
 * DeliverEvent passes on each event, and EndCatalogue or AbandonCatalogue closes it; forms called
 * in place can also do without BeginCatalogue, as the board check does. Whether Relay is set
 * decides the path: with it, events and endings go through the relay, without it each form is
 * called here and FailedForms records which ones take no more.
 */
#include "run/catalogue_outputs.h"

#include <algorithm>
#include <cstdint>
#include <ctime>

#include "archive/zip_listing.h"
#include "listing/listing_documents.h"
#include "listing/listing_outputs.h"

namespace {

// What the FILE_ID.DIZ of a packed listing says.
ListingZipFacts PackedFacts(const char* member, const char* title, const ListSettings& settings,
                            int64_t files, int64_t kiloBytes, time_t moment) {
  ListingZipFacts facts;
  facts.MemberName = member;
  facts.BoardName = settings.BoardName;
  facts.Title = title;
  // Totals are signed but the facts are not: a total of -1 would turn into a huge count, so it is
  // written as 0.
  facts.Files = static_cast<uint64_t>(std::max<int64_t>(files, 0));
  facts.KiloBytes = static_cast<uint64_t>(std::max<int64_t>(kiloBytes, 0));
  facts.Moment = moment;
  return facts;
}

// Each packed listing from its complete listing; the first failure.
Error PackListings(ListingOutputs& outputs, const ListSettings& settings,
                   const RunTotals& totals, time_t moment) {
  if (outputs.AllFilesZipOpen)
    PackListingFile(outputs.AllFiles, outputs.AllFilesZip,
                    PackedFacts("ALLFILES.TXT", "All files", settings, totals.TotalFiles,
                                totals.TotalKBytes, moment));
  // Once a packed listing has failed, no work is spent on the second one.
  if (outputs.NewFilesZipOpen && !FailedPackedListing(outputs))
    PackListingFile(outputs.NewFiles, outputs.NewFilesZip,
                    PackedFacts("NEWFILES.TXT", "New files", settings, totals.TotalNewFiles,
                                totals.TotalNewKBytes, moment));
  const OutputFile* failed = FailedPackedListing(outputs);
  return failed ? failed->Failure : Error{};
}

}  // namespace

// The closures hold pointers and references to the listings, settings, totals and frame, so these
// must outlive the form; only the moment is copied. The totals are read when the form finishes, so
// the summary shows their final values.
CatalogueForm ListingsForm(TextListings& listings, const ListSettings& settings,
                           const RunTotals& totals, const FrameText& frame, time_t moment) {
  TextListings* form = &listings;
  const ListSettings* options = &settings;
  return {[form, options](const CatalogueEvent& event) {
            WriteListingEvent(*form, *options, event);
            return !ListingsFailed(form->Outputs);
          },
          [form, options, &totals, &frame, moment] {
            WriteListingSummary(form->Outputs, *options, totals, frame.Footer);
            // The one place the listings and their copies are finished and synced.
            FinishOutputFiles(ListingFiles(form->Outputs));
            // Packing reads the finished listings, so a failed one returns its error here before
            // any archive is made from it.
            if (const OutputFile* failed = FailedListing(form->Outputs)) return failed->Failure;
            return PackListings(form->Outputs, *options, totals, moment);
          },
          [form] {
            for (OutputFile* file : ListingFiles(form->Outputs)) AbandonOutputFile(*file);
            for (OutputFile* file : PackedListingFiles(form->Outputs)) AbandonOutputFile(*file);
          }};
}

// The site keeps its own failure, which is asked for after every event, so the first event that
// breaks it makes the closure return false. The frame is held by reference until the finish.
CatalogueForm SiteForm(HtmlSite& site, const FrameText& frame, TaskPool* tasks) {
  HtmlSite* form = &site;
  return {[form](const CatalogueEvent& event) {
            HtmlSiteEvent(*form, event);
            return !Failed(form->Failure);
          },
          [form, &frame, tasks] {
            FinishHtmlSite(*form, frame.Header, frame.Footer, tasks);
            return form->Failure;
          },
          [form] { AbandonHtmlSite(*form); }};
}

// Errors on events are read from the search's Failure, while the finish hands back its own error
// directly.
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

// Never reports a failure and has nothing to finish or abandon: the findings stay in the
// BoardCheck, which the caller completes itself.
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
  // Written before the relay starts, while no other thread can be using the listings.
  if (outputs.Listings)
    WriteListingPreamble(outputs.Listings->Outputs, settings, now, frame.Header);
  if (!tasks || outputs.Forms.empty()) return;
  outputs.Relay = std::make_unique<EventRelay>();
  // A relay that did not start is dropped, because the other functions take a set Relay to mean
  // that the threads have the forms.
  if (!StartRelay(*outputs.Relay, outputs.Forms, *tasks)) outputs.Relay.reset();
}

void DeliverEvent(CatalogueOutputs& outputs, const CatalogueEvent& event) {
  if (outputs.Relay) {
    RelayEvent(*outputs.Relay, event);
    return;
  }
  // Gives each form a flag that starts as false; once the sizes agree this changes nothing, so
  // earlier failures stay marked.
  outputs.FailedForms.resize(outputs.Forms.size());
  // The flag is tested first, so a failed form is not called again while the others go on. If the
  // second of three forms fails on an event, the third still gets that event, and later ones go to
  // the first and third.
  for (size_t i = 0; i < outputs.Forms.size(); ++i)
    if (!outputs.FailedForms[i] && !outputs.Forms[i].Take(event)) outputs.FailedForms[i] = true;
}

void EndCatalogue(CatalogueOutputs& outputs) {
  if (outputs.Relay) {
    KeepFirst(outputs.Ended, FinishRelay(*outputs.Relay));
    return;
  }
  // Needed here too: when no event was delivered the flags are still empty, and the loop would
  // read past their end.
  outputs.FailedForms.resize(outputs.Forms.size());
  for (size_t i = 0; i < outputs.Forms.size(); ++i)
    if (!outputs.FailedForms[i]) KeepFirst(outputs.Ended, outputs.Forms[i].Finish());
}

// In place there is nothing to wait for, since DeliverEvent returns after the forms have been
// called.
void SettleCatalogue(CatalogueOutputs& outputs) {
  if (outputs.Relay) SettleRelay(*outputs.Relay);
}

void StopCatalogue(CatalogueOutputs& outputs) {
  if (outputs.Relay) StopRelay(*outputs.Relay);
}

void AbandonCatalogue(CatalogueOutputs& outputs) {
  // The threads must be joined before the forms are abandoned, or a form could still be taking an
  // event while its files are given up.
  StopCatalogue(outputs);
  for (CatalogueForm& form : outputs.Forms) form.Abandon();
}

bool CatalogueFailed(const CatalogueOutputs& outputs) {
  if (outputs.Relay && RelayFailed(*outputs.Relay)) return true;
  // In place, a failure on an event is marked only in these flags; Ended holds errors from
  // finishing, so both are looked at.
  for (bool failed : outputs.FailedForms)
    if (failed) return true;
  return Failed(outputs.Ended);
}
