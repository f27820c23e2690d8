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
         !entry.IsDirectory && entry.Stamp > cutoff.NewerThan;
}

void StartEntryGroup(EntryGroup& group, const CatalogueEntry& entry, bool isNew,
                     const CodePage* page) {
  group.Open = true;
  group.Page = page;
  group.Entry = entry;
  group.IsNew = isNew;
  // The first line's string is kept, and with it its room: most entries
  // have no other line.
  group.Description.resize(1);
  group.Description[0] = entry.Description;
  group.Notes.clear();
}

void AddFollowingLine(EntryGroup& group, FollowingKind kind, std::string_view line) {
  std::string_view text = line.empty() ? line : line.substr(1);
  switch (kind) {
    case FollowingKind::Continuation: group.Description.emplace_back(TrimBlanks(text)); break;
    case FollowingKind::Indented: {
      // " | more" and "|more" alike: the bar is the marker, not text.
      std::string_view trimmed = TrimBlanks(line);
      if (!trimmed.empty() && trimmed[0] == '|') trimmed = TrimBlanks(trimmed.substr(1));
      group.Description.emplace_back(trimmed);
      break;
    }
    case FollowingKind::Text:
    case FollowingKind::Comment: group.Notes.emplace_back(text); break;
  }
}
