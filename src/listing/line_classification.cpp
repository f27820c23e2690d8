#include "listing/line_classification.h"

#include <string>

#include "listing/description_wrap.h"
#include "listing/file_entry.h"
#include "util/text.h"

namespace {

bool BeginsFileName(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("#$&()-@_{}").find(c) != std::string_view::npos;
}

void WriteFollowingLine(Run& run, bool isNew, std::string_view line) {
  WriteOutputLine(run.outputs.AllFiles, line);
  if (isNew && run.settings.MakeNewFiles) WriteToNewFiles(run.outputs, line);
}

}  // namespace

LineKind KindOfLine(std::string_view line) {
  if (line.empty()) return LineKind::Other;
  char first = line[0];
  if (first == '+') return LineKind::Continuation;
  if (first == '!') return LineKind::Text;
  if (first == ';') return LineKind::Comment;
  return BeginsFileName(first) ? LineKind::FileEntry : LineKind::Other;
}

void ClassifyListingLine(Run& run, std::string_view line, std::string_view filePath,
                         bool isCdRom, int16_t areaNumber, std::string_view areaName,
                         AreaTally& tally) {
  switch (KindOfLine(line)) {
    case LineKind::Continuation:
      WriteTextLine(run, line, static_cast<uint8_t>(run.settings.CounterLength + 28),
                    tally.LastEntryNew);
      break;
    case LineKind::Text: WriteTextLine(run, line, 0, tally.LastEntryNew); break;
    case LineKind::Comment: WriteCommentLine(run, line, tally.LastEntryNew); break;
    case LineKind::FileEntry:
      WriteFileEntry(run, line, filePath, isCdRom, areaNumber, areaName, tally);
      break;
    // A line of blanks alone, trimmed to nothing, comes here as an empty
    // line and is written as one, like any other line.
    case LineKind::Other: WriteOutputLine(run.outputs.AllFiles, line); break;
  }
}

void WriteTextLine(Run& run, std::string_view line, uint8_t indent, bool isNew) {
  std::string prefix(indent, ' ');
  std::string_view text = line.substr(1);
  if (line.size() > static_cast<size_t>(run.settings.DescriptionWidth) + 12) {
    for (const std::string& wrapped : WrapDescription(text, run.settings.DescriptionWidth))
      WriteFollowingLine(run, isNew, CutText(prefix + wrapped, kTextCapacity));
  } else {
    WriteFollowingLine(run, isNew, CutText(prefix + std::string(text), kTextCapacity));
  }
}

void WriteCommentLine(Run& run, std::string_view line, bool isNew) {
  WriteFollowingLine(run, isNew, line.substr(1));
}
