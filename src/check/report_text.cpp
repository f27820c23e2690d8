/*
 * Converts raw bytes to UTF-8 for the report. DosText sends the whole text through the code page,
 * while HostText decides sequence by sequence whether to copy or to convert.
 */
#include "check/report_text.h"

#include <cstdint>

#include "platform/code_page.h"

namespace {

// Length of the UTF-8 sequence at text[i] (shortest forms, no surrogates),
// or 0 when none starts there.
size_t Utf8Length(std::string_view text, size_t i) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  uint8_t first = byte(i);
  // C0 and C1 could only begin overlong forms, and F5 upwards would pass U+10FFFF, so none of them
  // starts a sequence.
  size_t length = first < 0x80 ? 1 : first >= 0xC2 && first <= 0xDF ? 2
                : first >= 0xE0 && first <= 0xEF                   ? 3
                : first >= 0xF0 && first <= 0xF4                   ? 4
                                                                    : 0;
  if (length == 0 || i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  // The second byte settles the rest: after E0 or F0 a low one is overlong, after ED a high one is
  // a surrogate, after F4 a high one passes U+10FFFF.
  if (first == 0xE0 && byte(i + 1) < 0xA0) return 0;
  if (first == 0xED && byte(i + 1) >= 0xA0) return 0;
  if (first == 0xF0 && byte(i + 1) < 0x90) return 0;
  if (first == 0xF4 && byte(i + 1) >= 0x90) return 0;
  return length;
}

}  // namespace

std::string DosText(std::string_view text, const CodePage& page) {
  std::string out;
  out.reserve(text.size());
  AppendPageGlyphsAsUtf8(out, text, page);
  return out;
}

std::string HostText(std::string_view bytes, const CodePage& page) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    auto first = static_cast<uint8_t>(bytes[i]);
    size_t length = Utf8Length(bytes, i);
    if (length == 0 || first < 32 || first == 127) {
      AppendPageGlyphsAsUtf8(out, bytes.substr(i, 1), page);
      // Moves on by one byte only, so a valid sequence right after a broken one is still
      // recognised.
      ++i;
      continue;
    }
    out.append(bytes.substr(i, length));
    i += length;
  }
  return out;
}
