/*
 * Turns text from a single-byte code page into UTF-8 and back. LoadCodePage asks iconv about all
 * 256 bytes once, and FinishPage makes the answers into two byte-to-UTF-8 tables and a list sorted
 * by character, so that both Append functions are plain lookups. The way back, Utf8ToPage, decodes
 * one character at a time, searches that list through PageByteOf and falls back on iconv's
 * transliteration or a question mark. A page must have gone through FinishPage before that search
 * can find anything beyond ASCII.
 */
#include "platform/code_page.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/cp437.h"
#include "platform/plain_words.h"

namespace {

// Doubles as the mark of a byte the page leaves undefined: such a byte still shows as this
// character but is kept out of the reverse list.
constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kByteOrderMark = 0xFEFF;

bool IsControl(unsigned byte) { return byte < 32 || byte == 127; }

void Encode(char32_t code, char* bytes, uint8_t& length) {
  if (code < 0x80) {
    bytes[0] = static_cast<char>(code);
    length = 1;
  } else if (code < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (code >> 6));
    bytes[1] = static_cast<char>(0x80 | (code & 0x3F));
    length = 2;
  } else if (code < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (code >> 12));
    bytes[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (code & 0x3F));
    length = 3;
  } else {
    bytes[0] = static_cast<char>(0xF0 | (code >> 18));
    bytes[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes[3] = static_cast<char>(0x80 | (code & 0x3F));
    length = 4;
  }
}

// The tables of a page whose characters (control bytes excluded) are known.
void FinishPage(CodePage& page, const std::array<char32_t, 256>& characters) {
  page.ByCharacter.clear();
  for (unsigned byte = 0; byte < 256; ++byte) {
    bool control = IsControl(byte);
    char32_t glyph = control ? Cp437ToUnicode(static_cast<uint8_t>(byte)) : characters[byte];
    page.Glyphs[byte] = glyph;
    // Only for control bytes can the two tables differ: Plain keeps the byte, Glyph gets its
    // picture.
    Encode(control ? byte : glyph, page.Plain.Bytes[byte], page.Plain.Length[byte]);
    Encode(glyph, page.Glyph.Bytes[byte], page.Glyph.Length[byte]);
    if (!control && glyph != kReplacement) page.ByCharacter.emplace_back(glyph, byte);
  }
  // By character, the lowest byte first where two bytes show the same.
  std::stable_sort(page.ByCharacter.begin(), page.ByCharacter.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

// Runs of printable ASCII, the bulk of every text, are copied in one piece.
void AppendWith(const CodePage::Utf8Bytes& table, std::string& out, std::string_view text) {
  static const PlainWords kAscii;
  const char* data = text.data();
  size_t size = text.size(), start = 0;
  // The bytes from start up to i are seen but not yet copied. For "ab", 0xC9, "c" the loop stops
  // at 2, copies "ab", adds the table's bytes for 0xC9 and sets start to 3; the append after the
  // loop copies the "c".
  for (size_t i = 0; (i = SkipPlainWords(kAscii, data, i, size)) < size;) {
    auto ch = static_cast<uint8_t>(data[i]);
    if (ch >= 0x20 && ch < 0x7F) {
      ++i;
      continue;
    }
    out.append(data + start, i - start);
    out.append(table.Bytes[ch], table.Length[ch]);
    start = ++i;
  }
  out.append(data + start, size - start);
}

// An iconv descriptor, closed when it goes.
struct Converter {
  iconv_t Handle = reinterpret_cast<iconv_t>(-1);
  Converter(const char* to, const char* from) : Handle(iconv_open(to, from)) {}
  // A copy would close the same descriptor a second time.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  ~Converter() {
    if (Open()) iconv_close(Handle);
  }
  bool Open() const { return Handle != reinterpret_cast<iconv_t>(-1); }
};

std::string IconvName(uint16_t number) { return "CP" + std::to_string(number); }

// One byte of the page as a code point, or kReplacement.
char32_t ByteToCode(Converter& converter, unsigned byte) {
  char in = static_cast<char>(byte);
  char32_t code = 0;
  char* inPointer = &in;
  size_t inLeft = 1;
  char* outPointer = reinterpret_cast<char*>(&code);
  size_t outLeft = sizeof code;
  // Resets the descriptor, so that an earlier byte that was only half a character cannot affect
  // this one.
  iconv(converter.Handle, nullptr, nullptr, nullptr, nullptr);
  size_t done = iconv(converter.Handle, &inPointer, &inLeft, &outPointer, &outLeft);
  // A lead byte alone is an incomplete character to iconv and counts as undefined, like a byte
  // with no mapping. Room left in code means that less than a whole code point came out.
  if (done == static_cast<size_t>(-1) || inLeft != 0 || outLeft != 0) return kReplacement;
  return code;
}

// The stand-ins for the program's own characters, for pages without them.
struct StandIn {
  char32_t Code;
  char Ascii;
};
constexpr StandIn kStandIns[] = {
    {0x2550, '='}, {0x2551, '|'}, {0x2554, '+'}, {0x2557, '+'},
    {0x255A, '+'}, {0x255D, '+'}, {0x2261, '='},
};

// A character the page lacks, by iconv's transliteration; "?" when it has
// none or gives more than the page can show.
void AppendTransliterated(std::string& out, char32_t code, const CodePage& page,
                          Converter& converter) {
  if (!converter.Open()) {
    out += '?';
    return;
  }
  char in[4];
  uint8_t length = 0;
  Encode(code, in, length);
  char result[16];
  char* inPointer = in;
  size_t inLeft = length;
  char* outPointer = result;
  size_t outLeft = sizeof result;
  iconv(converter.Handle, nullptr, nullptr, nullptr, nullptr);
  size_t done = iconv(converter.Handle, &inPointer, &inLeft, &outPointer, &outLeft);
  size_t produced = sizeof result - outLeft;
  // iconv returns how many characters it converted irreversibly, so a transliteration may give a
  // positive count and only -1 is a failure. A result longer than 16 bytes fails too and ends as
  // the question mark.
  bool usable = done != static_cast<size_t>(-1) && inLeft == 0 && produced > 0;
  // One character may become several bytes; each must be printable in this page before any of them
  // is appended.
  for (size_t i = 0; usable && i < produced; ++i) {
    auto byte = static_cast<uint8_t>(result[i]);
    usable = !IsControl(byte) && page.Glyphs[byte] != kReplacement;
  }
  if (usable) {
    out.append(result, produced);
  } else {
    out += '?';
  }
}

}  // namespace

CodePage Cp437Page() {
  CodePage page;
  page.Number = 437;
  std::array<char32_t, 256> characters{};
  for (unsigned byte = 0; byte < 256; ++byte)
    characters[byte] = Cp437ToUnicode(static_cast<uint8_t>(byte));
  FinishPage(page, characters);
  return page;
}

const CodePage& DefaultCodePage() {
  static const CodePage page = Cp437Page();
  return page;
}

const CodePage& Utf8Page() {
  static const CodePage page = [] {
    CodePage utf8;
    utf8.Number = kUtf8Page;
    for (unsigned byte = 0; byte < 256; ++byte) {
      bool control = IsControl(byte);
      utf8.Glyphs[byte] = control ? Cp437ToUnicode(static_cast<uint8_t>(byte)) : byte;
      // Bytes above 127 stand for themselves too, so a sequence such as C3 A9 passes through
      // AppendWith in two lookups and comes out whole. ByCharacter stays empty, which leaves
      // PageByteOf only ASCII to find in this page.
      utf8.Plain.Bytes[byte][0] = static_cast<char>(byte);
      utf8.Plain.Length[byte] = 1;
      if (control) {
        Encode(utf8.Glyphs[byte], utf8.Glyph.Bytes[byte], utf8.Glyph.Length[byte]);
      } else {
        utf8.Glyph.Bytes[byte][0] = static_cast<char>(byte);
        utf8.Glyph.Length[byte] = 1;
      }
    }
    return utf8;
  }();
  return page;
}

bool LoadCodePage(uint16_t number, CodePage& page, std::string& problem) {
  if (number == 437) {
    page = Cp437Page();
    return true;
  }
  std::string name = IconvName(number);
  // With the byte order named in the encoding, iconv puts no byte-order mark in front, so one
  // character is exactly the four bytes ByteToCode has room for.
  Converter converter("UTF-32LE", name.c_str());
  if (!converter.Open()) {
    problem = "the system's iconv knows no code page " + name;
    return false;
  }
  std::array<char32_t, 256> characters{};
  unsigned undefined = 0;
  for (unsigned byte = 0; byte < 256; ++byte) {
    characters[byte] = ByteToCode(converter, byte);
    // An undefined byte below 128 comes back as kReplacement and fails here as well, so the count
    // of undefined bytes concerns only those from 128 up.
    if (byte < 128 && characters[byte] != byte) {
      problem = name + " is no code page of the DOS or Windows kind (ASCII is not itself in it)";
      return false;
    }
    if (characters[byte] == kReplacement) ++undefined;
  }
  // A page of several bytes a character has lead bytes, which alone are none.
  if (undefined > 16) {
    problem = name + " is no single-byte code page";
    return false;
  }
  // The caller's page is first written here; each failure above leaves it as it was.
  page.Number = number;
  FinishPage(page, characters);
  return true;
}

void AppendPageAsUtf8(std::string& out, std::string_view text, const CodePage& page) {
  AppendWith(page.Plain, out, text);
}

void AppendPageGlyphsAsUtf8(std::string& out, std::string_view text, const CodePage& page) {
  AppendWith(page.Glyph, out, text);
}

int PageByteOf(const CodePage& page, char32_t code) {
  if (code < 0x80) return static_cast<int>(code);
  // Lands on the first of several equal characters, which the stable sort in FinishPage made the
  // lowest byte.
  auto found = std::lower_bound(page.ByCharacter.begin(), page.ByCharacter.end(), code,
                                [](const std::pair<char32_t, uint8_t>& entry, char32_t wanted) {
                                  return entry.first < wanted;
                                });
  if (found == page.ByCharacter.end() || found->first != code) return -1;
  return found->second;
}

char ProgramCharacter(const CodePage& page, char32_t code) {
  // CP437 has 0x2550 as byte 0xCD; a page without it gets '=' from kStandIns. Either way it is one
  // byte, so box lines keep their width.
  int byte = PageByteOf(page, code);
  if (byte >= 0) return static_cast<char>(byte);
  for (const StandIn& standIn : kStandIns)
    if (standIn.Code == code) return standIn.Ascii;
  return '?';
}

std::string Utf8ToPage(std::string_view utf8, const CodePage& page, bool transliterate,
                       std::vector<uint32_t>* from) {
  std::string out;
  out.reserve(utf8.size());
  if (from) from->clear();
  std::string target = IconvName(page.Number) + "//TRANSLIT";
  // Opened at the first character the page lacks: most lines have none.
  std::unique_ptr<Converter> converter;
  for (size_t i = 0; i < utf8.size();) {
    // Saved first, because DecodeUtf8 moves i past the character.
    auto start = static_cast<uint32_t>(i);
    char32_t code = DecodeUtf8(utf8, i);
    if (code == kByteOrderMark) continue;
    int byte = code == kInvalidCode ? -1 : PageByteOf(page, code);
    if (byte >= 0) {
      out += static_cast<char>(byte);
    } else if (transliterate && code != kInvalidCode) {
      if (!converter) converter = std::make_unique<Converter>(target.c_str(), "UTF-8");
      AppendTransliterated(out, code, page, *converter);
    } else {
      out += '?';
    }
    // resize fills only the bytes just added, so a character that became several bytes repeats its
    // offset: "x" and a euro sign transliterated to "EUR" give 0, 1, 1, 1. A dropped byte-order
    // mark gets no entry but still counts in later offsets.
    if (from) from->resize(out.size(), start);
  }
  return out;
}

bool IsUtf8Text(std::string_view text) {
  bool multiByte = false;
  for (size_t i = 0; i < text.size();) {
    if (static_cast<uint8_t>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    // One malformed sequence settles it: a code page text with a lone 0x82 among ASCII is not
    // UTF-8.
    if (DecodeUtf8(text, i) == kInvalidCode) return false;
    multiByte = true;
  }
  return multiByte;
}
