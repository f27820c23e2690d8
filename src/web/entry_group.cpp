#include "web/entry_group.h"

namespace {

// Blanks dropped at both ends, as TrimSpaces does, without a copy.
std::string_view Trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace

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
    case FollowingKind::Continuation: group.description.emplace_back(Trimmed(text)); break;
    case FollowingKind::Indented: {
      // " | more" and "|more" alike: the bar is the marker, not text.
      std::string_view trimmed = Trimmed(line);
      if (!trimmed.empty() && trimmed[0] == '|') trimmed = Trimmed(trimmed.substr(1));
      group.description.emplace_back(trimmed);
      break;
    }
    case FollowingKind::Text:
    case FollowingKind::Comment: group.notes.emplace_back(text); break;
  }
}
