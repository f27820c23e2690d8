#include "catalogue/frame_text.h"

#include "platform/cp437.h"
#include "platform/text_reader.h"

namespace {

// A file saved as UTF-8 is turned into the CP437 of every other text; any
// other file is kept as it is.
std::vector<std::string> ReadLines(FileSystem& fs, const std::string& name) {
  std::vector<std::string> lines;
  std::string text;
  TextReader reader;
  OpenTextReader(fs, name, reader);
  while (!TextAtEnd(reader)) {
    lines.push_back(ReadTextLine(reader));
    text += lines.back() + '\n';
  }
  CloseTextReader(reader);
  NoteReadFailure(fs.Failure, reader.Failure);
  if (IsUtf8BeyondAscii(text)) {
    for (std::string& line : lines) line = Utf8ToCp437(line);
  }
  return lines;
}

}  // namespace

FrameText ReadFrameText(FileSystem& fs, const ListSettings& settings) {
  FrameText text;
  if (settings.UseHeader) text.Header = ReadLines(fs, settings.HeaderName);
  if (settings.UseFooter) text.Footer = ReadLines(fs, settings.FooterName);
  return text;
}
