#pragma once
// A UTF-8 line of a listing file is laid out on its text in the area's
// code page, as the text listings show it; the UTF-8 copies get the same
// lines, with the same breaks, in the characters as written. A listing
// line is made of the program's own text (blanks, the size column) and
// parts of such a text; each part is copied as written.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"
#include "platform/output_file.h"

// A UTF-8 text and what the text listings show of it.
struct MappedText {
  std::string_view Written;    // as written, UTF-8
  std::string Shown;           // in the area's code page
  std::vector<uint32_t> From;  // for each byte of Shown, its character's offset in Written
};

MappedText MapUtf8Text(std::string_view written, const CodePage& page);

// A line of the text listings (Shown) beside its line of the copies.
struct CopiedLine {
  std::string Shown;
  std::string Written;
  // Where each part starts in both, for the cut at the listings' capacity.
  struct Part {
    size_t Shown = 0;
    size_t Written = 0;
    const MappedText* Text = nullptr;  // nullptr: the program's own, ASCII
    size_t From = 0;                   // of a text: where in its Shown the part starts
  };
  std::vector<Part> Parts;
};

// The program's own ASCII text, the same in both.
void AddOwnText(CopiedLine& line, std::string_view ascii);
// The bytes [begin, end) of the text's Shown, and in the copy the
// characters they stand for.
void AddTextPart(CopiedLine& line, const MappedText& text, size_t begin, size_t end);
// Adds a line of WrapDescription(text.Shown, ...), whose words are the
// text's next words from `cursor` on, and moves the cursor past them.
void AddWrappedLine(CopiedLine& line, const MappedText& text, std::string_view wrapped,
                    size_t& cursor);
// Keeps the first `capacity` bytes of Shown, and of Written what they stand for.
void CutCopiedLine(CopiedLine& line, size_t capacity);

// The layout works on either form of a line: the bytes of a line in the
// area's code page, or a UTF-8 line with its copy beside it.
inline void AddOwn(std::string& line, std::string_view ascii) { line += ascii; }
inline void AddOwn(CopiedLine& line, std::string_view ascii) { AddOwnText(line, ascii); }
inline void AddAll(std::string& line, std::string_view text) { line += text; }
inline void AddAll(CopiedLine& line, const MappedText& text) {
  AddTextPart(line, text, 0, text.Shown.size());
}
inline void AddWrapped(std::string& line, std::string_view, std::string_view wrapped, size_t&) {
  line += wrapped;
}
inline void AddWrapped(CopiedLine& line, const MappedText& text, std::string_view wrapped,
                       size_t& cursor) {
  AddWrappedLine(line, text, wrapped, cursor);
}
inline std::string_view ShownOf(std::string_view text) { return text; }
inline std::string_view ShownOf(const MappedText& text) { return text.Shown; }
inline size_t ShownSize(const std::string& line) { return line.size(); }
inline size_t ShownSize(const CopiedLine& line) { return line.Shown.size(); }
inline void Cut(std::string& line, size_t capacity) {
  if (line.size() > capacity) line.resize(capacity);
}
inline void Cut(CopiedLine& line, size_t capacity) { CutCopiedLine(line, capacity); }
inline void WriteOutput(OutputFile& file, std::string_view line) { WriteOutputLine(file, line); }
inline void WriteOutput(OutputFile& file, const CopiedLine& line) {
  WriteOutputLineWithCopy(file, line.Shown, line.Written);
}
