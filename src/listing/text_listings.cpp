/*
 * Turns each catalogue event into lines of the text listings. An area's events must come in order:
 * its start sets the code page and clears NewHeaderWritten, entries and other lines follow, and
 * its end writes the totals and restores the board's page. NewHeaderWritten links these steps, as
 * WriteFileEntry works with it and the area's end reads it.
 */
#include "listing/text_listings.h"

#include <algorithm>

#include "config/code_pages.h"
#include "listing/copied_line.h"
#include "listing/file_entry.h"
#include "listing/line_classification.h"
#include "listing/listing_documents.h"

namespace {

// The part of an event's text that the listings hold (their lines end at
// 255 characters unless WHOLE_LINES).
std::string_view ListedPart(std::string_view text, const CatalogueEvent& event) {
  // The cut is taken off the end: a text of 300 bytes with a ListingCut of 45 keeps 255. The
  // minimum stops the unsigned subtraction from wrapping when the cut exceeds the text, which then
  // becomes empty.
  return text.substr(0, text.size() - std::min<size_t>(event.ListingCut, text.size()));
}

}  // namespace

void WriteListingEvent(TextListings& listings, const ListSettings& settings,
                       const CatalogueEvent& event) {
  ListingOutputs& outputs = listings.Outputs;
  switch (event.Kind) {
    case EventKind::AreaStart:
      listings.NewHeaderWritten = false;
      // The area's section is in its code page, its box too.
      SetCopyPage(outputs, PageOf(*event.Area));
      WriteAreaHeader(outputs.AllFiles, event.AreaNumber, event.Area->Name, PageOf(*event.Area));
      break;
    case EventKind::Entry:
      WriteFileEntry(outputs, listings.Lines, listings.NewHeaderWritten, settings, *event.Entry,
                     ListedPart(event.Entry->Description, event), event.AreaNumber,
                     event.Area->Name, PageOf(*event.Area));
      break;
    case EventKind::FollowingLine: {
      std::string_view line = ListedPart(event.Line, event);
      if (event.Utf8) {
        WriteUtf8FollowingLine(outputs, settings, event.Following,
                               MapUtf8Text(line, PageOf(*event.Area)), event.FollowsNew);
      } else {
        WriteFollowingLine(outputs, settings, event.Following, line, event.FollowsNew);
      }
      break;
    }
    // Empty lines and the lines of no other kind go to the all-files
    // listing alone.
    case EventKind::OtherLine: {
      std::string_view line = ListedPart(event.Line, event);
      if (event.Utf8) {
        MappedText text = MapUtf8Text(line, PageOf(*event.Area));
        // The listing gets the text in the area's code page, its UTF-8 copy the text as written.
        WriteOutputLineWithCopy(outputs.AllFiles, text.Shown, text.Written);
      } else {
        WriteOutputLine(outputs.AllFiles, line);
      }
      break;
    }
    case EventKind::AreaEnd: {
      const AreaTally& tally = *event.Tally;
      WriteAreaTotals(outputs.AllFiles, ListingKind::AllFiles, tally.AreaBytes, tally.AreaFiles);
      // An area without new entries has no box in the new-files listing, and so gets no totals
      // there either.
      if (listings.NewHeaderWritten && settings.MakeNewFiles)
        WriteAreaTotals(outputs.NewFiles, ListingKind::NewFiles, tally.NewBytes, tally.NewFiles);
      // Has to come after the totals, which still belong to the area's section; lines written
      // between areas and after the last one are in the board's page.
      SetCopyPage(outputs, BoardCodePage(settings));
      break;
    }
  }
}
