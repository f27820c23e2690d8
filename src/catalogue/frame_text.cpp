#include "catalogue/frame_text.h"

#include "platform/text_reader.h"

namespace {

std::vector<std::string> ReadLines(FileSystem& fs, const std::string& name) {
  std::vector<std::string> lines;
  TextReader reader;
  OpenTextReader(fs, name, reader);
  while (!TextAtEnd(reader)) lines.push_back(ReadTextLine(reader));
  CloseTextReader(reader);
  NoteReadFailure(fs.failure, reader.failure);
  return lines;
}

}  // namespace

FrameText ReadFrameText(FileSystem& fs, const ListSettings& settings) {
  FrameText text;
  if (settings.UseHeader) text.Header = ReadLines(fs, settings.HeaderName);
  if (settings.UseFooter) text.Footer = ReadLines(fs, settings.FooterName);
  return text;
}
