#include "web/entry_group.h"

#include "platform/blanks.h"

WebCutoff WebCutoffOf(const ListSettings& settings) {
  WebCutoff cutoff;
  cutoff.active = settings.WebHasCutoff;
  cutoff.newerThan = settings.WebNewerThan;
  cutoff.days = settings.NewDays;
  return cutoff;
}

bool IsNewOnWeb(const CatalogueEntry& entry, const FileArea& area, const WebCutoff& cutoff) {
  return cutoff.active && entry.Lookup == EntryLookup::Found && !area.IsCdRom &&
         entry.Stamp > cutoff.newerThan;
}

void StartEntryGroup(EntryGroup& group, const CatalogueEntry& entry, bool isNew) {
  group.open = true;
  group.entry = entry;
  group.isNew = isNew;
  // The first line's string is kept, and with it its room: most entries
  // have no other line.
  group.description.resize(1);
  group.description[0] = entry.Description;
  group.notes.clear();
}

void AddFollowingLine(EntryGroup& group, FollowingKind kind, std::string_view line) {
  std::string_view text = line.empty() ? line : line.substr(1);
  switch (kind) {
    case FollowingKind::Continuation: group.description.emplace_back(TrimBlanks(text)); break;
    case FollowingKind::Indented: {
      // " | more" and "|more" alike: the bar is the marker, not text.
      std::string_view trimmed = TrimBlanks(line);
      if (!trimmed.empty() && trimmed[0] == '|') trimmed = TrimBlanks(trimmed.substr(1));
      group.description.emplace_back(trimmed);
      break;
    }
    case FollowingKind::Text:
    case FollowingKind::Comment: group.notes.emplace_back(text); break;
  }
}
