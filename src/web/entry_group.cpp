/*
 * Decides which entries are new for the web forms, which code page a text is in, and how the lines
 * after an entry read without their markers. StartEntryGroup records what those later lines need.
 */
#include "web/entry_group.h"

#include "platform/blanks.h"

WebCutoff WebCutoffOf(const ListSettings& settings) {
  WebCutoff cutoff;
  cutoff.Active = settings.WebHasCutoff;
  cutoff.NewerThan = settings.WebNewerThan;
  cutoff.Days = settings.NewDays;
  return cutoff;
}

bool IsNewOnWeb(const CatalogueEntry& entry, const FileArea& area, const WebCutoff& cutoff) {
  // A stamp equal to the cut-off is not new.
  return cutoff.Active && entry.Lookup == EntryLookup::Found && !area.IsCdRom &&
         !entry.IsDirectory && entry.Stamp > cutoff.NewerThan;
}

void StartEntryGroup(EntryGroup& group, const CatalogueEntry& entry, bool isNew,
                     const CodePage* page) {
  group.Open = true;
  // Kept as a pointer, so the page must outlive the group.
  group.Page = page;
  group.Utf8 = entry.Utf8;
  group.IsNew = isNew;
}

const CodePage& LinePage(const CatalogueEvent& event) {
  // Tested first, so a UTF-8 line ignores its area's page.
  if (event.Utf8) return Utf8Page();
  return event.Area ? PageOf(*event.Area) : DefaultCodePage();
}

const CodePage& EntryPage(const EntryGroup& group) {
  if (group.Utf8) return Utf8Page();
  return group.Page ? *group.Page : DefaultCodePage();
}

bool ContinuesDescription(FollowingKind kind) {
  return kind == FollowingKind::Continuation || kind == FollowingKind::Indented;
}

std::string_view DescriptionText(FollowingKind kind, std::string_view line) {
  if (kind == FollowingKind::Indented) {
    // " | more" and "|more" alike: the bar is the marker, not text.
    std::string_view trimmed = TrimBlanks(line);
    // One bar is dropped: "||more" keeps its second.
    if (!trimmed.empty() && trimmed[0] == '|') trimmed = TrimBlanks(trimmed.substr(1));
    return trimmed;
  }
  return TrimBlanks(NoteText(line));
}

// The test for an empty line is needed because substr(1) throws on one.
std::string_view NoteText(std::string_view line) { return line.empty() ? line : line.substr(1); }
