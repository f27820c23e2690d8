#include "listing/line_classification.h"

#include <string>

#include "listing/description_wrap.h"
#include "util/text.h"

namespace {

void WriteLine(ListingOutputs& outputs, const ListSettings& settings, bool followsNew,
               std::string_view line) {
  WriteOutputLine(outputs.AllFiles, line);
  if (followsNew && settings.MakeNewFiles) WriteToNewFiles(outputs, line);
}

}  // namespace

void WriteFollowingLine(ListingOutputs& outputs, const ListSettings& settings,
                        FollowingKind kind, std::string_view line, bool followsNew) {
  switch (kind) {
    case FollowingKind::Continuation:
      WriteTextLine(outputs, settings, line, static_cast<uint8_t>(settings.CounterLength + 28),
                    followsNew);
      break;
    case FollowingKind::Text: WriteTextLine(outputs, settings, line, 0, followsNew); break;
    case FollowingKind::Comment: WriteCommentLine(outputs, settings, line, followsNew); break;
    case FollowingKind::Indented: WriteLine(outputs, settings, followsNew, line); break;
  }
}

void WriteTextLine(ListingOutputs& outputs, const ListSettings& settings, std::string_view line,
                   uint8_t indent, bool followsNew) {
  std::string prefix(indent, ' ');
  std::string_view text = line.substr(1);
  if (line.size() > static_cast<size_t>(settings.DescriptionWidth) + 12) {
    for (const std::string& wrapped : WrapDescription(text, settings.DescriptionWidth))
      WriteLine(outputs, settings, followsNew, CutText(prefix + wrapped, kTextCapacity));
  } else {
    WriteLine(outputs, settings, followsNew, CutText(prefix + std::string(text), kTextCapacity));
  }
}

void WriteCommentLine(ListingOutputs& outputs, const ListSettings& settings,
                      std::string_view line, bool followsNew) {
  WriteLine(outputs, settings, followsNew, line.substr(1));
}
