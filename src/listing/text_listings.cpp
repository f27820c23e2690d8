#include "listing/text_listings.h"

#include "listing/file_entry.h"
#include "listing/line_classification.h"
#include "listing/listing_documents.h"

void WriteListingEvent(TextListings& listings, const ListSettings& settings,
                       const CatalogueEvent& event) {
  ListingOutputs& outputs = listings.Outputs;
  switch (event.Kind) {
    case EventKind::AreaStart:
      listings.NewHeaderWritten = false;
      WriteAreaHeader(outputs.AllFiles, event.AreaNumber, event.Area->Name);
      break;
    case EventKind::Entry:
      WriteFileEntry(listings.Outputs, listings.NewHeaderWritten, settings, *event.Entry,
                     event.AreaNumber, event.Area->Name);
      break;
    case EventKind::FollowingLine:
      WriteFollowingLine(outputs, settings, event.Following, event.Line, event.FollowsNew);
      break;
    // Empty lines and the lines of no other kind go to the all-files
    // listing alone.
    case EventKind::OtherLine: WriteOutputLine(outputs.AllFiles, event.Line); break;
    case EventKind::AreaEnd: {
      const AreaTally& tally = *event.Tally;
      WriteAreaTotals(outputs.AllFiles, ListingKind::AllFiles, tally.AreaBytes, tally.AreaFiles);
      if (listings.NewHeaderWritten && settings.MakeNewFiles)
        WriteAreaTotals(outputs.NewFiles, ListingKind::NewFiles, tally.NewBytes, tally.NewFiles);
      break;
    }
  }
}
