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

namespace {

std::string AsUtf8(std::string_view text, const CodePage& page) {
  std::string out;
  AppendPageAsUtf8(out, text, page);
  return out;
}

// The group's texts from the area's code page into UTF-8, for a UTF-8
// line to join them.
void MakeGroupUtf8(EntryGroup& group) {
  const CodePage& page = group.AreaPage ? *group.AreaPage : DefaultCodePage();
  group.Page = &Utf8Page();
  if (!group.Entry.Utf8) {
    group.Entry.Name = AsUtf8(group.Entry.Name, page);
    group.Entry.SizeField = AsUtf8(group.Entry.SizeField, page);
    group.Entry.DateField = AsUtf8(group.Entry.DateField, page);
    group.Description[0] = AsUtf8(group.Description[0], page);
  }
  for (size_t i = 1; i < group.Description.size(); ++i)
    group.Description[i] = AsUtf8(group.Description[i], page);
  for (std::string& note : group.Notes) note = AsUtf8(note, page);
}

// A line's text as the group holds its texts.
std::string InGroupForm(EntryGroup& group, std::string_view text, bool utf8) {
  bool groupUtf8 = group.Page && group.Page->Number == kUtf8Page;
  if (utf8 && !groupUtf8) MakeGroupUtf8(group);
  if (!utf8 && groupUtf8) return AsUtf8(text, group.AreaPage ? *group.AreaPage : DefaultCodePage());
  return std::string(text);
}

}  // namespace

void StartEntryGroup(EntryGroup& group, const CatalogueEntry& entry, bool isNew,
                     const CodePage* page) {
  group.Open = true;
  group.AreaPage = page;
  group.Page = entry.Utf8 ? &Utf8Page() : page;
  group.Entry = entry;
  group.IsNew = isNew;
  // The first line's string is kept, and with it its room: most entries
  // have no other line.
  group.Description.resize(1);
  group.Description[0] = entry.Description;
  group.Notes.clear();
}

void AddFollowingLine(EntryGroup& group, FollowingKind kind, std::string_view line, bool utf8) {
  std::string_view text = line.empty() ? line : line.substr(1);
  switch (kind) {
    case FollowingKind::Continuation:
      group.Description.push_back(InGroupForm(group, TrimBlanks(text), utf8));
      break;
    case FollowingKind::Indented: {
      // " | more" and "|more" alike: the bar is the marker, not text.
      std::string_view trimmed = TrimBlanks(line);
      if (!trimmed.empty() && trimmed[0] == '|') trimmed = TrimBlanks(trimmed.substr(1));
      group.Description.push_back(InGroupForm(group, trimmed, utf8));
      break;
    }
    case FollowingKind::Text:
    case FollowingKind::Comment: group.Notes.push_back(InGroupForm(group, text, utf8)); break;
  }
}

void AddGroupNote(EntryGroup& group, std::string_view line, bool utf8) {
  group.Notes.push_back(InGroupForm(group, line, utf8));
}
