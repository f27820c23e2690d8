#pragma once
// The CP437 text listings as one consumer of the catalogue events: every
// event becomes its lines in the all-files and the new-files listing.

#include "catalogue/catalogue_event.h"
#include "config/list_settings.h"
#include "listing/file_entry.h"
#include "listing/listing_outputs.h"

struct TextListings {
  ListingOutputs Outputs;
  // The current area's header box stands in the new-files listing: it is
  // written just before the area's first new entry.
  bool NewHeaderWritten = false;
  EntryLines Lines;  // reused from entry to entry
};

void WriteListingEvent(TextListings& listings, const ListSettings& settings,
                       const CatalogueEvent& event);
