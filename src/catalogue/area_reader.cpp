/*
 * Turns one area's listing into catalogue events, pulled one per call. OpenAreaReader resets the
 * state and must come first; NextCatalogueEvent then steps from the area's start through its lines
 * to its end. Each line is trimmed if so configured and classified, and a file entry goes to
 * ReadEntryFacts, which fills the entry and the tally. Events point into the reader's own Line,
 * Entry and Tally, so reading on changes what they show. Overlong lines are counted on the way and
 * warned of at the end.
 */
#include "catalogue/area_reader.h"

#include <algorithm>

#include "catalogue/entry_facts.h"
#include "catalogue/line_kind.h"
#include "config/code_pages.h"
#include "platform/ascii.h"
#include "platform/blanks.h"
#include "platform/code_page.h"
#include "util/text.h"

namespace {

// A fresh event leaves the fields not set here at their defaults, so nothing carries over from the
// event before. Tally points at the live counts, which later entries still raise.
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
  // An empty line ends the entry, so an indented line after it continues nothing.
  if (reader.Line.empty()) {
    reader.InEntry = false;
    event = Event(reader, EventKind::OtherLine);
    return true;
  }
  // The 255-character limit counts the line as read, so its size and leading spaces are taken
  // before trimming. Of 300 characters with 10 leading spaces, the text listings keep 255 - 10 =
  // 245 characters of the trimmed text.
  size_t rawSize = reader.Line.size();
  size_t lead = 0;
  if (reader.Settings->StripLeadingSpaces) {
    while (lead < rawSize && reader.Line[lead] == ' ') ++lead;
    reader.Line = TrimSpaces(reader.Line);
  }
  std::string_view text = reader.Line;
  bool utf8 = reader.TakesUtf8 && IsUtf8Text(text);
  // The text listings' part of the line: its first 255 characters as read.
  std::string_view listed = text;
  if (!reader.Settings->WholeLines && rawSize > kTextLineCapacity) {
    listed = text.substr(0, kTextLineCapacity > lead ? kTextLineCapacity - lead : 0);
    if (reader.Settings->StripLeadingSpaces) listed = TrimTrailingBlanks(listed);
  }
  // "_" can begin a file name, so without this test ahead of KindOfLine such a line would be
  // counted as an entry. InEntry stays as it was.
  if (text.size() >= 6 && AsciiUpper(text.substr(0, 6)) == "_ETAG_") return false;
  LineKind kind = KindOfLine(text);
  if (kind == LineKind::Other && reader.Settings->QuotedNames && BeginsQuotedName(text))
    kind = LineKind::FileEntry;
  if (kind == LineKind::FileEntry) {
    ReadEntryFacts(*reader.Fs, *reader.Settings, *reader.Area, text, reader.Entry, reader.Tally);
    reader.Entry.Utf8 = utf8;
    reader.HasEntry = true;
    reader.InEntry = true;
    event = Event(reader, EventKind::Entry);
    event.Entry = &reader.Entry;
    // The shortened line is split by the same rules and the description lengths are compared:
    // "A.ZIP", a blank and 294 non-blank characters make 300, of which 255 - 6 = 249 stay, a cut
    // of 45. The minimum keeps the difference from going below zero, as when a closing quote lies
    // past the cut and the shortened line splits at a blank inside the name.
    if (listed.size() < text.size()) {
      SplitEntryLine(*reader.Settings, *reader.Area, listed, reader.Shortened);
      size_t whole = reader.Entry.Description.size();
      size_t kept = std::min(whole, reader.Shortened.Description.size());
      event.ListingCut = static_cast<uint32_t>(whole - kept);
    }
    return true;
  }
  bool indented = kind == LineKind::Other && IsIndentedContinuation(reader, text);
  if (kind == LineKind::Other && !indented) {
    // A line of blanks alone, trimmed to nothing, is an empty other line.
    reader.InEntry = false;
    event = Event(reader, EventKind::OtherLine);
    event.Line = text;
    event.ListingCut = static_cast<uint32_t>(text.size() - listed.size());
    event.Utf8 = utf8;
    return true;
  }
  // A marker line such as "+" still refers to the area's latest entry after an empty or other line
  // has cleared InEntry; before the first entry it has none.
  event = Event(reader, EventKind::FollowingLine);
  event.Following = indented ? FollowingKind::Indented : FollowingOf(kind);
  event.Line = text;
  event.ListingCut = static_cast<uint32_t>(text.size() - listed.size());
  event.Utf8 = utf8;
  event.FollowsNew = reader.Tally.LastEntryNew;
  event.Entry = reader.HasEntry ? &reader.Entry : nullptr;
  return true;
}

void Count(uint64_t& count, uint64_t& first, uint64_t line) {
  if (count++ == 0) first = line;
}

// Must run once per line read, before EventOfLine trims Line, so that sizes are as read and
// dropped lines keep their place in the numbering.
void NoteLongLine(AreaReader& reader) {
  ++reader.LineNumber;
  if (reader.Text.Cut) Count(reader.LongCuts, reader.FirstLongCut, reader.LineNumber);
  if (!reader.Settings->WholeLines && reader.Line.size() > kTextLineCapacity)
    Count(reader.ListingCuts, reader.FirstListingCut, reader.LineNumber);
}

std::string LongLineWarning(const AreaReader& reader, uint64_t count, uint64_t first,
                            size_t capacity, const char* where) {
  return "area " + std::to_string(reader.Number) + ": " + std::to_string(count) +
         (count == 1 ? " line of " : " lines of ") + reader.Area->ListPath + " (" +
         reader.Text.Failure.Path + (count == 1 ? ") is" : ") are") + " longer than " +
         std::to_string(capacity) + " characters and cut there " + where + "; the first is line " +
         std::to_string(first);
}

void WarnOfLongLines(AreaReader& reader) {
  if (reader.ListingCuts > 0)
    reader.Fs->CutLines.push_back(LongLineWarning(reader, reader.ListingCuts,
                                                  reader.FirstListingCut, kTextLineCapacity,
                                                  "in the text listings"));
  if (reader.LongCuts > 0)
    reader.Fs->CutLines.push_back(LongLineWarning(reader, reader.LongCuts, reader.FirstLongCut,
                                                  kLongLineCapacity, "in every form"));
}

}  // namespace

// The area is copied so that its code page can be set on the copy, which the events point to; fs
// and settings are kept by address and must outlive the reading. Closing the old text first lets
// one reader serve several areas in turn.
void OpenAreaReader(AreaReader& reader, FileSystem& fs, const ListSettings& settings,
                    int16_t areaNumber, const FileArea& area) {
  CloseTextReader(reader.Text);
  reader.Fs = &fs;
  reader.Settings = &settings;
  reader.Number = areaNumber;
  reader.Own = area;
  reader.Own.Page = &AreaCodePage(settings, areaNumber);
  reader.Area = &reader.Own;
  // Short words of other code pages can be valid UTF-8 ("сад" in CP866 is
  // E1 A0 A4), so there the test needs UTF8_TEXT YES.
  using Choice = ListSettings::Utf8Choice;
  reader.TakesUtf8 = settings.Utf8Text == Choice::Yes ||
                     (settings.Utf8Text == Choice::ByCodePage && reader.Own.Page->Number == 437);
  reader.Tally = AreaTally{};
  reader.HasEntry = false;
  reader.InEntry = false;
  reader.Stage = AreaReader::Stage::Start;
  reader.LineNumber = reader.ListingCuts = reader.FirstListingCut = 0;
  reader.LongCuts = reader.FirstLongCut = 0;
  reader.Text.Capacity = kLongLineCapacity;
  // A listing file that cannot be opened or read ends its area at once,
  // with its failure noted in fs.Failure for the run to end at.
  OpenTextReader(fs, area.ListPath, reader.Text);
}

// Line numbers and long-line counts are left alone here, but InEntry, the entry and the tally move
// on as in a normal read.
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
        NoteLongLine(reader);
        if (EventOfLine(reader, event)) return true;
      }
      CloseTextReader(reader.Text);
      WarnOfLongLines(reader);
      KeepFirst(reader.Fs->Failure, reader.Text.Failure);
      reader.Stage = AreaReader::Stage::Done;
      event = Event(reader, EventKind::AreaEnd);
      return true;
    case AreaReader::Stage::Done: return false;
  }
  return false;
}

// Kilobytes are rounded down per area before they are summed: two areas of 1,536 bytes add 1 each
// and give 2, where their 3,072 bytes together would make 3.
void AddToRunTotals(RunTotals& totals, const AreaTally& tally) {
  totals.TotalFiles += tally.AreaFiles;
  totals.TotalKBytes = AddBytes(totals.TotalKBytes, tally.AreaBytes / 1024);
  totals.TotalNewFiles += tally.NewFiles;
  totals.TotalNewKBytes = AddBytes(totals.TotalNewKBytes, tally.NewBytes / 1024);
}
