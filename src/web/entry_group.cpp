#include "web/entry_group.h"

#include "util/text.h"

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
  group.description.assign(1, entry.Description);
  group.notes.clear();
}

void AddFollowingLine(EntryGroup& group, FollowingKind kind, std::string_view line) {
  std::string_view text = line.empty() ? line : line.substr(1);
  switch (kind) {
    case FollowingKind::Continuation: group.description.push_back(TrimSpaces(text)); break;
    case FollowingKind::Indented: {
      // " | more" and "|more" alike: the bar is the marker, not text.
      std::string trimmed = TrimSpaces(line);
      if (!trimmed.empty() && trimmed[0] == '|') trimmed = TrimSpaces(trimmed.substr(1));
      group.description.push_back(trimmed);
      break;
    }
    case FollowingKind::Text:
    case FollowingKind::Comment: group.notes.emplace_back(text); break;
  }
}

std::string JoinedDescription(const EntryGroup& group) {
  std::string joined;
  for (size_t i = 0; i < group.description.size(); ++i) {
    if (i > 0) joined += '\n';
    joined += group.description[i];
  }
  return joined;
}
