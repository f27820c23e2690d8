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
  return cutoff.Active && entry.Lookup == EntryLookup::Found && !area.IsCdRom &&
         entry.Stamp > cutoff.NewerThan;
}

void StartEntryGroup(EntryGroup& group, const CatalogueEntry& entry, bool isNew) {
  group.Open = true;
  group.Entry = entry;
  group.IsNew = isNew;
}

bool ContinuesDescription(FollowingKind kind) {
  return kind == FollowingKind::Continuation || kind == FollowingKind::Indented;
}

std::string_view DescriptionText(FollowingKind kind, std::string_view line) {
  if (kind == FollowingKind::Indented) {
    // " | more" and "|more" alike: the bar is the marker, not text.
    std::string_view trimmed = TrimBlanks(line);
    if (!trimmed.empty() && trimmed[0] == '|') trimmed = TrimBlanks(trimmed.substr(1));
    return trimmed;
  }
  return TrimBlanks(NoteText(line));
}

std::string_view NoteText(std::string_view line) { return line.empty() ? line : line.substr(1); }
