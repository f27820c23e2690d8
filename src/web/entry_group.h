#pragma once
// What the web forms know of a file entry: its facts, whether it is new by
// their cut-off, and the lines after it that belong to it, gathered until
// the next entry comes.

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

struct EntryGroup {
  bool Open = false;  // an entry is gathered and not yet written
  CatalogueEntry Entry;
  bool IsNew = false;
  // The description, then each continuation ("+" and indented lines) as
  // plain text: the marker and the blanks around it dropped.
  std::vector<std::string> Description;
  // The lines shown under it: "!" and ";" lines without their marker, and
  // (on the web pages) the other lines up to the next entry.
  std::vector<std::string> Notes;
  // What the texts are in: the area's code page, or (once a UTF-8 line
  // came) UTF-8, into which the others are then translated.
  const CodePage* Page = nullptr;
  const CodePage* AreaPage = nullptr;
};

void StartEntryGroup(EntryGroup& group, const CatalogueEntry& entry, bool isNew,
                     const CodePage* page);
// utf8: the line is UTF-8 as written.
void AddFollowingLine(EntryGroup& group, FollowingKind kind, std::string_view line, bool utf8);
// An other line after the entry, shown under it.
void AddGroupNote(EntryGroup& group, std::string_view line, bool utf8);
