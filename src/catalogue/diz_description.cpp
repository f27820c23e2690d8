#include "catalogue/diz_description.h"

#include <algorithm>

#include "archive/diz_reader.h"
#include "archive/diz_text.h"
#include "platform/blanks.h"
#include "platform/text_reader.h"

namespace {

uint32_t CutBeyond(const ListSettings& settings, size_t lineSize, size_t textSize) {
  if (settings.WholeLines || lineSize <= kTextLineCapacity) return 0;
  return static_cast<uint32_t>(std::min(textSize, lineSize - kTextLineCapacity));
}

}  // namespace

bool TakesDizDescription(const ListSettings& settings, const CatalogueEntry& entry) {
  return settings.DizDescriptions && entry.Lookup == EntryLookup::Found && !entry.IsDirectory &&
         entry.Description.empty() && !entry.HostName.empty();
}

std::vector<std::string> ReadDizDescription(const Fd& directory, const std::string& name) {
  // Non-blocking: a FIFO listed as a file must not hold the reader.
  Fd file = OpenAt(directory, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (!file.IsOpen()) return {};
  DizReading reading = ReadDiz(file, name);
  if (reading.Status != DizStatus::Described) return {};
  return DizDescriptionLines(reading.Text);
}

void DescribeEntry(const ListSettings& settings, const FileArea& area, CatalogueEntry& entry,
                   const std::vector<std::string>& lines, uint32_t& listingCut,
                   std::vector<std::string>& continuations) {
  continuations.clear();
  listingCut = 0;
  if (lines.empty()) return;
  // A description read from a line has no blanks before it; a centred
  // DIZ's first line has.
  std::string_view first = TrimBlanks(lines.front());
  entry.Description.clear();
  if (entry.Utf8)
    AppendPageAsUtf8(entry.Description, first, PageOf(area));
  else
    entry.Description.assign(first);
  // The line it would have been: the name (in its quotes), a blank, the text.
  size_t line = entry.Name.size() + (entry.Quoted ? 2 : 0) + 1 + entry.Description.size();
  listingCut = CutBeyond(settings, line, entry.Description.size());
  for (size_t i = 1; i < lines.size(); ++i) continuations.push_back("+" + lines[i]);
}

uint32_t FollowingLineCut(const ListSettings& settings, const std::string& line) {
  return CutBeyond(settings, line.size(), line.size());
}
