#include "catalogue/area_reader.h"

#include "catalogue/entry_facts.h"
#include "catalogue/line_kind.h"
#include "platform/ascii.h"
#include "util/text.h"

namespace {

CatalogueEvent Event(const AreaReader& reader, EventKind kind) {
  CatalogueEvent event;
  event.Kind = kind;
  event.AreaNumber = reader.Number;
  event.Area = reader.Area;
  event.Tally = &reader.Tally;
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
  return reader.Settings->IndentedContinuations && reader.InEntry && !text.empty() &&
         (text[0] == ' ' || text[0] == '|');
}

// The event of reader.line, which holds the line as read.
bool EventOfLine(AreaReader& reader, CatalogueEvent& event) {
  if (reader.Line.empty()) {
    reader.InEntry = false;
    event = Event(reader, EventKind::OtherLine);
    return true;
  }
  if (reader.Settings->StripLeadingSpaces) reader.Line = TrimSpaces(reader.Line);
  std::string_view text = reader.Line;
  if (text.size() >= 6 && AsciiUpper(text.substr(0, 6)) == "_ETAG_") return false;
  LineKind kind = KindOfLine(text);
  if (kind == LineKind::FileEntry) {
    ReadEntryFacts(*reader.Fs, *reader.Settings, *reader.Area, text, reader.Entry, reader.Tally);
    reader.HasEntry = true;
    reader.InEntry = true;
    event = Event(reader, EventKind::Entry);
    event.Entry = &reader.Entry;
    return true;
  }
  bool indented = kind == LineKind::Other && IsIndentedContinuation(reader, text);
  if (kind == LineKind::Other && !indented) {
    // A line of blanks alone, trimmed to nothing, is an empty other line.
    reader.InEntry = false;
    event = Event(reader, EventKind::OtherLine);
    event.Line = text;
    return true;
  }
  event = Event(reader, EventKind::FollowingLine);
  event.Following = indented ? FollowingKind::Indented : FollowingOf(kind);
  event.Line = text;
  event.FollowsNew = reader.Tally.LastEntryNew;
  event.Entry = reader.HasEntry ? &reader.Entry : nullptr;
  return true;
}

}  // namespace

void OpenAreaReader(AreaReader& reader, FileSystem& fs, const ListSettings& settings,
                    int16_t areaNumber, const FileArea& area) {
  CloseTextReader(reader.Text);
  reader.Fs = &fs;
  reader.Settings = &settings;
  reader.Number = areaNumber;
  reader.Area = &area;
  reader.Tally = AreaTally{};
  reader.HasEntry = false;
  reader.InEntry = false;
  reader.Stage = AreaReader::Stage::Start;
  // A listing file that cannot be opened or read ends its area at once,
  // with its failure noted in fs.Failure for the run to end at.
  OpenTextReader(fs, area.ListPath, reader.Text);
}

bool EventOfListingLine(AreaReader& reader, std::string_view line, CatalogueEvent& event) {
  reader.Line.assign(line);
  return EventOfLine(reader, event);
}

bool NextCatalogueEvent(AreaReader& reader, CatalogueEvent& event) {
  switch (reader.Stage) {
    case AreaReader::Stage::Start:
      reader.Stage = AreaReader::Stage::Lines;
      event = Event(reader, EventKind::AreaStart);
      return true;
    case AreaReader::Stage::Lines:
      while (!TextAtEnd(reader.Text)) {
        ReadTextLine(reader.Text, reader.Line);
        if (EventOfLine(reader, event)) return true;
      }
      CloseTextReader(reader.Text);
      NoteReadFailure(reader.Fs->Failure, reader.Text.Failure);
      reader.Stage = AreaReader::Stage::Done;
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
