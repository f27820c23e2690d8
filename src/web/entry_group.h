#pragma once
// What the web forms know of a file entry: its facts, whether it is new by
// their cut-off, and how the lines after it belong to it. The forms write
// an entry's description as its lines come; the other lines under it wait
// in a spool until the next entry comes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "areas/file_area.h"
#include "catalogue/catalogue_event.h"
#include "config/list_settings.h"

// The cut-off of the web forms; inactive (nothing new) without NEWDAYS.
struct WebCutoff {
  bool Active = false;
  uint32_t NewerThan = 0;  // DosStamp, compared as the listings compare it
  uint8_t Days = 0;
};

WebCutoff WebCutoffOf(const ListSettings& settings);

// The same rule as the new-files listing's: found, no directory, not on a
// CD-ROM, and stamped after the cut-off.
bool IsNewOnWeb(const CatalogueEntry& entry, const FileArea& area, const WebCutoff& cutoff);

// The entry itself is the reader's, and gone by its next event: a group
// keeps only what the lines after it need.
struct EntryGroup {
  bool Open = false;  // an entry is being written
  bool Utf8 = false;  // the entry's texts are UTF-8 as written
  bool IsNew = false;
  const CodePage* Page = nullptr;  // the area's: of the entry's texts unless they are UTF-8
};

void StartEntryGroup(EntryGroup& group, const CatalogueEntry& entry, bool isNew,
                     const CodePage* page);

// The page a line after an entry is in: UTF-8 as written, else the area's.
const CodePage& LinePage(const CatalogueEvent& event);
// The page of an entry's own texts (name, fields, description).
const CodePage& EntryPage(const EntryGroup& group);

// "+" and indented lines continue the description; "!" and ";" lines are
// shown under the entry.
bool ContinuesDescription(FollowingKind kind);
// A continuation as plain text: the marker and the blanks around it dropped.
std::string_view DescriptionText(FollowingKind kind, std::string_view line);
// A "!" or ";" line without its marker.
std::string_view NoteText(std::string_view line);
