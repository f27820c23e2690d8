/*
 * Lays out the listing lines that follow a file entry and writes each to the all-files listing,
 * and to the new-files listing too when the entry before it was new. The two entry points run the
 * same templates, once on plain strings and once on CopiedLine, so that the UTF-8 copies get the
 * same line breaks with the text as written. Wrapping is decided on the text in the area's code
 * page in both cases.
 */
#include "listing/line_classification.h"

#include <string>

#include "listing/copied_line.h"
#include "listing/description_wrap.h"
#include "util/text.h"

namespace {

template <typename Line>
void WriteLine(ListingOutputs& outputs, const ListSettings& settings, bool followsNew,
               const Line& line) {
  WriteOutput(outputs.AllFiles, line);
  if (followsNew && settings.MakeNewFiles && outputs.NewFilesOpen)
    WriteOutput(outputs.NewFiles, line);
}

// The text after the line's marker.
inline void AddAfterMarker(std::string& line, std::string_view text) { line += text.substr(1); }
inline void AddAfterMarker(CopiedLine& line, const MappedText& text) {
  AddTextPart(line, text, 1, text.Shown.size());
}

template <typename Line, typename Text>
void LayOutTextLine(ListingOutputs& outputs, const ListSettings& settings, const Text& line,
                    uint8_t indent, bool followsNew) {
  std::string prefix(indent, ' ');
  std::string_view shown = ShownOf(line);
  // The length counts the marker: with a width of 45 a line of 57 bytes stays whole, its text
  // running 11 bytes past the width, and one of 58 is wrapped.
  if (shown.size() > static_cast<size_t>(settings.DescriptionWidth) + 12) {
    // Starts behind the marker, as the wrapped text does, because positions count in the whole
    // line.
    size_t cursor = 1;
    for (const std::string& wrapped : WrapDescription(shown.substr(1), settings.DescriptionWidth)) {
      Line out;
      AddOwn(out, prefix);
      AddWrapped(out, line, wrapped, cursor);
      Cut(out, kTextCapacity);
      WriteLine(outputs, settings, followsNew, out);
    }
  } else {
    Line out;
    AddOwn(out, prefix);
    AddAfterMarker(out, line);
    Cut(out, kTextCapacity);
    WriteLine(outputs, settings, followsNew, out);
  }
}

template <typename Line, typename Text>
void LayOutFollowingLine(ListingOutputs& outputs, const ListSettings& settings,
                         FollowingKind kind, const Text& line, bool followsNew) {
  Line out;
  switch (kind) {
    case FollowingKind::Continuation:
      // A CounterLength of 4 gives an indent of 32 blanks. The return is needed: after the switch
      // the still empty line would be written as well.
      LayOutTextLine<Line>(outputs, settings, line,
                           static_cast<uint8_t>(settings.CounterLength + 28), followsNew);
      return;
    case FollowingKind::Text: LayOutTextLine<Line>(outputs, settings, line, 0, followsNew); return;
    case FollowingKind::Comment: AddAfterMarker(out, line); break;
    case FollowingKind::Indented: AddAll(out, line); break;
  }
  WriteLine(outputs, settings, followsNew, out);
}

}  // namespace

void WriteFollowingLine(ListingOutputs& outputs, const ListSettings& settings,
                        FollowingKind kind, std::string_view line, bool followsNew) {
  LayOutFollowingLine<std::string>(outputs, settings, kind, line, followsNew);
}

void WriteUtf8FollowingLine(ListingOutputs& outputs, const ListSettings& settings,
                            FollowingKind kind, const MappedText& line, bool followsNew) {
  LayOutFollowingLine<CopiedLine>(outputs, settings, kind, line, followsNew);
}
