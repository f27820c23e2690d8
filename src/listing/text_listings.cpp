#include "listing/text_listings.h"

#include <algorithm>

#include "listing/file_entry.h"
#include "listing/line_classification.h"
#include "listing/listing_documents.h"

namespace {

// The part of an event's text that the listings hold (their lines end at
// 255 characters unless WHOLE_LINES).
std::string_view ListedPart(std::string_view text, const CatalogueEvent& event) {
  return text.substr(0, text.size() - std::min<size_t>(event.ListingCut, text.size()));
}

// A line event's text as the listings hold it: a UTF-8 line in the area's
// code page (what it lacks transliterated), kept in `room`.
std::string_view ListedText(const CatalogueEvent& event, std::string& room) {
  std::string_view text = ListedPart(event.Line, event);
  if (!event.Utf8) return text;
  room = Utf8ToPage(text, PageOf(*event.Area), true);
  return room;
}

}  // namespace

void WriteListingEvent(TextListings& listings, const ListSettings& settings,
                       const CatalogueEvent& event) {
  ListingOutputs& outputs = listings.Outputs;
  std::string room;
  switch (event.Kind) {
    case EventKind::AreaStart:
      listings.NewHeaderWritten = false;
      WriteAreaHeader(outputs.AllFiles, event.AreaNumber, event.Area->Name, PageOf(*event.Area));
      break;
    case EventKind::Entry: {
      const CatalogueEntry& entry = *event.Entry;
      const CodePage& page = PageOf(*event.Area);
      std::string_view description = ListedPart(entry.Description, event);
      if (!entry.Utf8) {
        WriteFileEntry(listings.Outputs, listings.NewHeaderWritten, settings, entry, description,
                       event.AreaNumber, event.Area->Name, page);
        break;
      }
      // Laid out as the area's code page has it: the widths are its.
      CatalogueEntry translated = entry;
      translated.Name = Utf8ToPage(entry.Name, page, true);
      translated.SizeField = Utf8ToPage(entry.SizeField, page, true);
      translated.DateField = Utf8ToPage(entry.DateField, page, true);
      translated.Description = Utf8ToPage(description, page, true);
      WriteFileEntry(listings.Outputs, listings.NewHeaderWritten, settings, translated,
                     translated.Description, event.AreaNumber, event.Area->Name, page);
      break;
    }
    case EventKind::FollowingLine:
      WriteFollowingLine(outputs, settings, event.Following, ListedText(event, room),
                         event.FollowsNew);
      break;
    // Empty lines and the lines of no other kind go to the all-files
    // listing alone.
    case EventKind::OtherLine: WriteOutputLine(outputs.AllFiles, ListedText(event, room)); break;
    case EventKind::AreaEnd: {
      const AreaTally& tally = *event.Tally;
      WriteAreaTotals(outputs.AllFiles, ListingKind::AllFiles, tally.AreaBytes, tally.AreaFiles);
      if (listings.NewHeaderWritten && settings.MakeNewFiles)
        WriteAreaTotals(outputs.NewFiles, ListingKind::NewFiles, tally.NewBytes, tally.NewFiles);
      break;
    }
  }
}
