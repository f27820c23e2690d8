#include "catalogue/frame_text.h"

#include "config/code_pages.h"
#include "platform/code_page.h"
#include "platform/cp437.h"
#include "platform/text_reader.h"

namespace {

// A file saved as UTF-8 is turned into the board's code page, like every
// other text; any other file is kept as it is.
std::vector<std::string> ReadLines(FileSystem& fs, const std::string& name, const CodePage& page) {
  std::vector<std::string> lines;
  std::string text;
  TextReader reader;
  OpenTextReader(fs, name, reader);
  while (!TextAtEnd(reader)) {
    lines.push_back(ReadTextLine(reader));
    text += lines.back() + '\n';
  }
  CloseTextReader(reader);
  KeepFirst(fs.Failure, reader.Failure);
  if (IsUtf8BeyondAscii(text)) {
    for (std::string& line : lines) line = Utf8ToPage(line, page, false);
  }
  return lines;
}

}  // namespace

FrameText ReadFrameText(FileSystem& fs, const ListSettings& settings) {
  FrameText text;
  const CodePage& page = BoardCodePage(settings);
  if (settings.UseHeader) text.Header = ReadLines(fs, settings.HeaderName, page);
  if (settings.UseFooter) text.Footer = ReadLines(fs, settings.FooterName, page);
  return text;
}
