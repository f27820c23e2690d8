/*
 * Copies one area's listing between its header and its totals, gathering counts in a tally of its
 * own that joins the run's totals last.
 */
#include "listing/area_section.h"

#include <string>

#include "listing/line_classification.h"
#include "listing/listing_documents.h"
#include "platform/text_reader.h"
#include "util/text.h"

void ProcessArea(Run& run, int16_t areaNumber, const FileArea& area) {
  AreaTally tally;
  WriteAreaHeader(run.outputs.AllFiles, areaNumber, area.Name);
  TextReader reader;
  // A listing file that cannot be opened now reads as empty: the section
  // keeps its box and zero totals.
  OpenTextReader(run.fs, area.ListPath, reader);
  while (!TextAtEnd(reader)) {
    std::string line = ReadTextLine(reader);
    if (line.empty()) {
      WriteOutputLine(run.outputs.AllFiles, "");
      continue;
    }
    // The empty test is already past, so a line emptied here still goes to ClassifyListingLine.
    if (run.settings.StripLeadingSpaces) line = TrimSpaces(line);
    if (line.size() >= 6 && UpperText(std::string_view(line).substr(0, 6)) == "_ETAG_") continue;
    ClassifyListingLine(run, line, area.FilePath, area.IsCdRom, areaNumber, area.Name, tally);
  }
  CloseTextReader(reader);
  WriteAreaTotals(run.outputs.AllFiles, ListingKind::AllFiles, tally.AreaBytes, tally.AreaFiles);
  // Without a new-files header in this area, totals there would stand under another area's box.
  if (tally.NewHeaderWritten && run.settings.MakeNewFiles)
    WriteAreaTotals(run.outputs.NewFiles, ListingKind::NewFiles, tally.NewBytes, tally.NewFiles);
  run.totals.TotalFiles += tally.AreaFiles;
  // Rounded down per area: two areas of 1,536 bytes add 1 each, giving 2, not 3.
  run.totals.TotalKBytes = AddBytes(run.totals.TotalKBytes, tally.AreaBytes / 1024);
  run.totals.TotalNewFiles += tally.NewFiles;
  run.totals.TotalNewKBytes = AddBytes(run.totals.TotalNewKBytes, tally.NewBytes / 1024);
}
