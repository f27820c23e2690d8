#include "listing/copied_line.h"

#include <algorithm>

#include "platform/cp437.h"

namespace {

// The end in Written of the characters that Shown's bytes up to `end` stand
// for: a character shown as several bytes ("EUR" for the euro sign) is
// whole in the copy once any of its bytes is shown.
size_t WrittenEnd(const MappedText& text, size_t end) {
  if (end == 0) return text.From.empty() ? 0 : text.From[0];
  while (end < text.From.size() && text.From[end] == text.From[end - 1]) ++end;
  return end < text.From.size() ? text.From[end] : text.Written.size();
}

}  // namespace

MappedText MapUtf8Text(std::string_view written, const CodePage& page) {
  MappedText text;
  text.Shown = Utf8ToPage(written, page, true, &text.From);
  // A line cut at the listings' capacity can end inside a character: the
  // listing shows "?" for each byte of that rest, the copy nothing.
  size_t valid = 0;
  for (size_t i = 0; i < written.size() && DecodeUtf8(written, i) != kInvalidCode;) valid = i;
  text.Written = written.substr(0, valid);
  for (uint32_t& from : text.From) from = std::min(from, static_cast<uint32_t>(valid));
  return text;
}

void AddOwnText(CopiedLine& line, std::string_view ascii) {
  if (ascii.empty()) return;
  line.Parts.push_back({line.Shown.size(), line.Written.size(), nullptr, 0});
  line.Shown += ascii;
  line.Written += ascii;
}

void AddTextPart(CopiedLine& line, const MappedText& text, size_t begin, size_t end) {
  if (begin >= end) return;
  line.Parts.push_back({line.Shown.size(), line.Written.size(), &text, begin});
  line.Shown.append(text.Shown, begin, end - begin);
  size_t from = text.From[begin];
  line.Written.append(text.Written.substr(from, WrittenEnd(text, end) - from));
}

void AddWrappedLine(CopiedLine& line, const MappedText& text, std::string_view wrapped,
                    size_t& cursor) {
  // The wrapped line's words, parted by single blanks, are the text's next
  // pieces between blanks.
  bool first = true;
  for (size_t start = 0; start < wrapped.size();) {
    size_t blank = std::min(wrapped.find(' ', start), wrapped.size());
    size_t length = blank - start;
    if (length > 0) {
      cursor = std::min(text.Shown.find_first_not_of(' ', cursor), text.Shown.size());
      if (!first) AddOwnText(line, " ");
      AddTextPart(line, text, cursor, std::min(cursor + length, text.Shown.size()));
      cursor += length;
      first = false;
    }
    start = blank + 1;
  }
}

void CutCopiedLine(CopiedLine& line, size_t capacity) {
  if (line.Shown.size() <= capacity) return;
  auto part = std::upper_bound(line.Parts.begin(), line.Parts.end(), capacity,
                               [](size_t at, const CopiedLine::Part& p) { return at < p.Shown; });
  // Parts start within Shown, so the first starts at 0 <= capacity.
  const CopiedLine::Part& cut = *(part - 1);
  size_t kept = capacity - cut.Shown;
  size_t written = !cut.Text || kept == 0
                       ? kept
                       : WrittenEnd(*cut.Text, cut.From + kept) - cut.Text->From[cut.From];
  line.Shown.resize(capacity);
  line.Written.resize(cut.Written + written);
  line.Parts.erase(part, line.Parts.end());
}
