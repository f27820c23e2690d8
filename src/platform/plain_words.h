// Runs of bytes that a translation passes through as they are, found eight
// bytes at a time: most board text is printable ASCII, and the web forms
// and the UTF-8 copies translate every byte of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The printable ASCII bytes (0x20 to 0x7E) a translation does not pass
// through, each repeated in every byte of a word. Bytes below 0x20, 0x7F
// and those above always end a run of plain words; the caller looks at
// each of them itself.
struct PlainWords {
  static constexpr size_t kMost = 6;
  uint64_t Special[kMost] = {};
  uint8_t Count = 0;
  bool Usable = true;  // no more than kMost such bytes
};

// From a table that says of each byte whether it stands for itself.
template <typename Plain>
PlainWords PlainWordsOf(const Plain& plain) {
  PlainWords words;
  for (unsigned byte = 0x20; byte < 0x7F; ++byte) {
    if (plain[byte]) continue;
    if (words.Count == PlainWords::kMost) {
      words.Usable = false;
      break;
    }
    words.Special[words.Count++] = 0x0101010101010101 * byte;
  }
  return words;
}

// Whether all eight bytes are printable ASCII and none of the special ones.
inline bool IsPlainWord(const PlainWords& words, uint64_t bytes) {
  constexpr uint64_t kOnes = 0x0101010101010101, kHigh = 0x8080808080808080;
  // A byte's high bit: at or above 0x80; below 0x20; equal to 0x7F.
  uint64_t flags = bytes | ((bytes - kOnes * 0x20) & ~bytes);
  uint64_t rubout = bytes ^ (kOnes * 0x7F);
  flags |= (rubout - kOnes) & ~rubout;
  for (size_t i = 0; i < words.Count; ++i) {
    uint64_t same = bytes ^ words.Special[i];
    flags |= (same - kOnes) & ~same;
  }
  return (flags & kHigh) == 0;
}

// The first place at or after `at` where a byte that may need translating
// can stand: every whole word before it is plain.
inline size_t SkipPlainWords(const PlainWords& words, const char* data, size_t at, size_t size) {
  if (!words.Usable) return at;
  for (uint64_t bytes; at + 8 <= size; at += 8) {
    std::memcpy(&bytes, data + at, 8);
    if (!IsPlainWord(words, bytes)) break;
  }
  return at;
}
