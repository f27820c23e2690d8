// What each byte of a single-byte code page becomes in one web output's
// text (its UTF-8, escaped as that output escapes it). Each byte goes on its
// own, so board text is translated and escaped in one pass, its plain runs
// copied whole.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/code_page.h"
#include "platform/plain_words.h"

struct ByteForms {
  char Bytes[256][8];
  uint8_t Length[256];
  bool Plain[256];  // the byte stands for itself
  PlainWords Words;
};

// The forms of each code page met so far.
using ByteFormsMade = std::vector<std::pair<const CodePage*, std::unique_ptr<ByteForms>>>;

// The forms of `page`, made the first time it is met: `form(byte, page)`
// gives a byte's text.
template <typename Form>
const ByteForms& FormsOf(ByteFormsMade& made, const CodePage& page, Form form) {
  for (const auto& [known, forms] : made)
    if (known == &page) return *forms;
  auto forms = std::make_unique<ByteForms>();
  for (unsigned ch = 0; ch < 256; ++ch) {
    std::string text = form(static_cast<char>(ch), page);
    text.copy(forms->Bytes[ch], sizeof forms->Bytes[ch]);
    forms->Length[ch] = static_cast<uint8_t>(text.size());
    forms->Plain[ch] = text.size() == 1 && static_cast<unsigned char>(text[0]) == ch;
  }
  forms->Words = PlainWordsOf(forms->Plain);
  made.emplace_back(&page, std::move(forms));
  return *made.back().second;
}

inline void AppendThrough(std::string& out, std::string_view text, const ByteForms& forms) {
  const char* data = text.data();
  size_t start = 0, size = text.size();
  for (size_t i = 0; (i = SkipPlainWords(forms.Words, data, i, size)) < size; ++i) {
    auto ch = static_cast<uint8_t>(data[i]);
    if (forms.Plain[ch]) continue;
    out.append(data + start, i - start);
    out.append(forms.Bytes[ch], forms.Length[ch]);
    start = i + 1;
  }
  out.append(data + start, text.size() - start);
}
