#pragma once
// What the catalogue consists of, as the area reader produces it in file
// order: an area begins, its file entries (plain facts, no layout), the lines
// that follow an entry, the other lines, and the area ends with its tally.
// Every output form (text listings, web pages, JSON, the board check) is a
// consumer of these events; none of them reads the board itself.

#include <cstdint>
#include <string>
#include <string_view>

#include "areas/file_area.h"
#include "catalogue/tallies.h"

// How an entry's size and date were found.
enum class EntryLookup {
  Found,    // on disk: Size and Stamp are the file's
  Offline,  // not on disk: no size, no date
  Listed,   // a CD-ROM listing line: SizeField and DateField as written
};

struct CatalogueEntry {
  std::string Name;  // the whole first field, as written in the listing
  EntryLookup Lookup = EntryLookup::Offline;
  // Found: the file's size in bytes. Listed: the size field read as a
  // number, as the area's total counts it. Offline: 0.
  int64_t Size = 0;
  uint32_t Stamp = 0;     // DosStamp of a found file
  // Dated after the cut-off (found, not CD-ROM, no directory).
  bool IsNew = false;
  // Found: the name is a directory's. Its date moves with every change
  // inside it, so it is never new.
  bool IsDirectory = false;
  std::string Description;  // the rest of the line, blanks around it dropped
  std::string SizeField;    // Listed: the size field as written
  std::string DateField;    // Listed: the date field as written
  std::string HostName;     // Found: the host's spelling of the file's name
  // Written in double quotes (QUOTED_NAMES): Name is what stands between
  // them; the text listings show the quotes.
  bool Quoted = false;
  // The line was UTF-8 (a UTF-8 editor's, UTF8_TEXT): Name, Description
  // and the fields are UTF-8 as written, not in the area's code page.
  bool Utf8 = false;
};

// A line that belongs to the entry before it.
enum class FollowingKind {
  Continuation,  // "+": more description
  Text,          // "!": a text line
  Comment,       // ";": a comment line
  Indented,      // begins with a blank or "|" (only when configured)
};

enum class EventKind { AreaStart, Entry, FollowingLine, OtherLine, AreaEnd };

struct CatalogueEvent {
  EventKind Kind = EventKind::AreaStart;
  int16_t AreaNumber = 0;
  const FileArea* Area = nullptr;  // every event
  // Entry: the entry. FollowingLine: the entry it follows (nullptr when no
  // entry came before it in the area).
  const CatalogueEntry* Entry = nullptr;
  FollowingKind Following = FollowingKind::Continuation;
  // FollowingLine: the line as read, marker included; the line follows a new
  // entry when FollowsNew. OtherLine: the line as read (may be empty).
  std::string_view Line;
  bool FollowsNew = false;
  // How many characters at the end of the text (Entry: the description;
  // FollowingLine, OtherLine: the line) the text listings leave out: their
  // lines hold 255 characters (unless WHOLE_LINES), the other forms 64 KiB.
  uint32_t ListingCut = 0;
  // FollowingLine, OtherLine: the line is UTF-8 as written.
  bool Utf8 = false;
  const AreaTally* Tally = nullptr;  // every event: the area's counts so far
};
