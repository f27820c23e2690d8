#include "web/html_text.h"

#include <cstdint>

#include "platform/cp437.h"
#include "platform/plain_words.h"

namespace {

const char* Reference(char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&#39;";
    default: return nullptr;
  }
}

struct MarkupTable {
  bool Markup[256];
  PlainWords Words;  // of the bytes that are no markup
};

MarkupTable MakeMarkupTable() {
  MarkupTable table{};
  bool plain[256];
  for (unsigned ch = 0; ch < 256; ++ch) {
    table.Markup[ch] = Reference(static_cast<char>(ch));
    plain[ch] = !table.Markup[ch];
  }
  table.Words = PlainWordsOf(plain);
  return table;
}

// Copies runs between markup characters in one piece.
template <typename AppendRun>
void Escape(std::string& out, std::string_view text, AppendRun appendRun) {
  static const MarkupTable table = MakeMarkupTable();
  size_t start = 0;
  for (size_t i = 0; (i = SkipPlainWords(table.Words, text.data(), i, text.size())) < text.size();
       ++i) {
    if (!table.Markup[static_cast<uint8_t>(text[i])]) continue;
    const char* reference = Reference(text[i]);
    appendRun(out, text.substr(start, i - start));
    out += reference;
    start = i + 1;
  }
  appendRun(out, text.substr(start));
}

// What each board byte becomes on a page, in one table: the markup
// characters as references, the others as their glyphs. Board text is most
// of every page, and most of it is copied as it is, a run at a time.
struct HtmlTable {
  char Bytes[256][8];
  uint8_t Length[256];
  bool Plain[256];  // the byte stands for itself
  PlainWords Words;
};

HtmlTable MakeHtmlTable() {
  HtmlTable table{};
  for (unsigned ch = 0; ch < 256; ++ch) {
    char byte = static_cast<char>(ch);
    std::string form;
    if (const char* reference = Reference(byte)) {
      form = reference;
    } else {
      AppendCp437GlyphsAsUtf8(form, std::string_view(&byte, 1));
    }
    form.copy(table.Bytes[ch], sizeof table.Bytes[ch]);
    table.Length[ch] = static_cast<uint8_t>(form.size());
    table.Plain[ch] = form.size() == 1 && form[0] == byte;
  }
  table.Words = PlainWordsOf(table.Plain);
  return table;
}

}  // namespace

void AppendHtmlText(std::string& out, std::string_view text, const CodePage& page) {
  static const HtmlTable table = MakeHtmlTable();
  const char* data = text.data();
  size_t start = 0;
  size_t size = text.size();
  if (page.Number == 437) {
    for (size_t i = 0; (i = SkipPlainWords(table.Words, data, i, size)) < size; ++i) {
      auto ch = static_cast<uint8_t>(data[i]);
      if (table.Plain[ch]) continue;
      out.append(data + start, i - start);
      out.append(table.Bytes[ch], table.Length[ch]);
      start = i + 1;
    }
  } else {
    // ASCII and the markup characters are the same in every code page.
    for (size_t i = 0; (i = SkipPlainWords(table.Words, data, i, size)) < size; ++i) {
      auto ch = static_cast<uint8_t>(data[i]);
      if (ch < 0x80 && table.Plain[ch]) continue;
      out.append(data + start, i - start);
      if (ch < 0x80 && Reference(data[i])) {
        out += Reference(data[i]);
      } else {
        out.append(page.Glyph.Bytes[ch], page.Glyph.Length[ch]);
      }
      start = i + 1;
    }
  }
  out.append(data + start, text.size() - start);
}

void AppendHtmlEscaped(std::string& out, std::string_view utf8) {
  Escape(out, utf8, [](std::string& o, std::string_view run) { o.append(run); });
}
