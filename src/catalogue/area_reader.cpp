#include "catalogue/area_reader.h"

#include "catalogue/entry_facts.h"
#include "catalogue/line_kind.h"
#include "util/text.h"

namespace {

CatalogueEvent Event(const AreaReader& reader, EventKind kind) {
  CatalogueEvent event;
  event.Kind = kind;
  event.AreaNumber = reader.number;
  event.Area = reader.area;
  event.Tally = &reader.tally;
  return event;
}

FollowingKind FollowingOf(LineKind kind) {
  switch (kind) {
    case LineKind::Text: return FollowingKind::Text;
    case LineKind::Comment: return FollowingKind::Comment;
    default: return FollowingKind::Continuation;
  }
}

// With INDENTED_CONTINUATIONS, a line that begins with a blank or "|"
// right after an entry (or the lines that belong to it) continues it.
bool IsIndentedContinuation(const AreaReader& reader, std::string_view text) {
  return reader.settings->IndentedContinuations && reader.inEntry && !text.empty() &&
         (text[0] == ' ' || text[0] == '|');
}

// The event of reader.line, which holds the line as read.
bool EventOfLine(AreaReader& reader, CatalogueEvent& event) {
  if (reader.line.empty()) {
    reader.inEntry = false;
    event = Event(reader, EventKind::OtherLine);
    return true;
  }
  if (reader.settings->StripLeadingSpaces) reader.line = TrimSpaces(reader.line);
  std::string_view text = reader.line;
  if (text.size() >= 6 && UpperText(text.substr(0, 6)) == "_ETAG_") return false;
  LineKind kind = KindOfLine(text);
  if (kind == LineKind::FileEntry) {
    ReadEntryFacts(*reader.fs, *reader.settings, *reader.area, text, reader.entry, reader.tally);
    reader.hasEntry = true;
    reader.inEntry = true;
    event = Event(reader, EventKind::Entry);
    event.Entry = &reader.entry;
    return true;
  }
  bool indented = kind == LineKind::Other && IsIndentedContinuation(reader, text);
  if (kind == LineKind::Other && !indented) {
    // A line of blanks alone, trimmed to nothing, is an empty other line.
    reader.inEntry = false;
    event = Event(reader, EventKind::OtherLine);
    event.Line = text;
    return true;
  }
  event = Event(reader, EventKind::FollowingLine);
  event.Following = indented ? FollowingKind::Indented : FollowingOf(kind);
  event.Line = text;
  event.FollowsNew = reader.tally.LastEntryNew;
  event.Entry = reader.hasEntry ? &reader.entry : nullptr;
  return true;
}

}  // namespace

void OpenAreaReader(AreaReader& reader, FileSystem& fs, const ListSettings& settings,
                    int16_t areaNumber, const FileArea& area) {
  CloseTextReader(reader.text);
  reader.fs = &fs;
  reader.settings = &settings;
  reader.number = areaNumber;
  reader.area = &area;
  reader.tally = AreaTally{};
  reader.hasEntry = false;
  reader.inEntry = false;
  reader.stage = AreaReader::Stage::Start;
  // A listing file that cannot be opened or read ends its area at once,
  // with its failure noted in fs.failure for the run to end at.
  OpenTextReader(fs, area.ListPath, reader.text);
}

bool EventOfListingLine(AreaReader& reader, std::string_view line, CatalogueEvent& event) {
  reader.line.assign(line);
  return EventOfLine(reader, event);
}

bool NextCatalogueEvent(AreaReader& reader, CatalogueEvent& event) {
  switch (reader.stage) {
    case AreaReader::Stage::Start:
      reader.stage = AreaReader::Stage::Lines;
      event = Event(reader, EventKind::AreaStart);
      return true;
    case AreaReader::Stage::Lines:
      while (!TextAtEnd(reader.text)) {
        reader.line = ReadTextLine(reader.text);
        if (EventOfLine(reader, event)) return true;
      }
      CloseTextReader(reader.text);
      NoteReadFailure(reader.fs->failure, reader.text.failure);
      reader.stage = AreaReader::Stage::Done;
      event = Event(reader, EventKind::AreaEnd);
      return true;
    case AreaReader::Stage::Done: return false;
  }
  return false;
}

void AddToRunTotals(RunTotals& totals, const AreaTally& tally) {
  totals.TotalFiles += tally.AreaFiles;
  totals.TotalKBytes = AddBytes(totals.TotalKBytes, tally.AreaBytes / 1024);
  totals.TotalNewFiles += tally.NewFiles;
  totals.TotalNewKBytes = AddBytes(totals.TotalNewKBytes, tally.NewBytes / 1024);
}
