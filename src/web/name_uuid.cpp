/*
 * Turns a name into an identifier that depends on nothing but that name. UrlNameUuid puts a
 * 16-byte namespace before the name, hashes the two together with Sha1 and writes the first 16 of
 * the 20 digest bytes as hex. Sha1 pads its input to whole 64-byte blocks and hands them in order
 * to Block, which mixes each into a five-word state carried on to the next. Nothing is kept
 * between calls.
 */
#include "web/name_uuid.h"

namespace {

// `bits` must be 1 to 31: at 0 the right shift would be by 32, which is undefined for a 32-bit
// value. The callers pass 1, 5 and 30.
uint32_t Rotate(uint32_t value, int bits) { return value << bits | value >> (32 - bits); }

// Reads exactly 64 bytes at `block`, so the caller has to pad first, and updates `state` in place.
void Block(uint32_t state[5], const unsigned char* block) {
  uint32_t w[80];
  // Words are built with the first byte highest, whatever the host's byte order: 61 62 63 80 gives
  // 0x61626380. Each byte is widened before its shift, so a high byte never lands in the sign bit
  // of an int.
  for (int i = 0; i < 16; ++i)
    w[i] = uint32_t{block[4 * i]} << 24 | uint32_t{block[4 * i + 1]} << 16 |
           uint32_t{block[4 * i + 2]} << 8 | uint32_t{block[4 * i + 3]};
  // Starts at 16 because each word needs the one 16 places before it.
  for (int i = 16; i < 80; ++i) w[i] = Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (int i = 0; i < 80; ++i) {
    uint32_t f, k;
    if (i < 20) {
      // Takes the bit of c where b has a 1 and the bit of d where it has a 0.
      f = (b & c) | (~b & d), k = 0x5A827999;
    } else if (i < 40) {
      f = b ^ c ^ d, k = 0x6ED9EBA1;
    } else if (i < 60) {
      // Each bit is the one that at least two of b, c and d agree on.
      f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d, k = 0xCA62C1D6;
    }
    // The sum is meant to wrap at 32 bits. It is taken before the shift below, while a and e still
    // hold this round's values.
    uint32_t next = Rotate(a, 5) + f + e + k + w[i];
    // Runs from e back to a, so that each variable is copied before it is overwritten.
    e = d, d = c, c = Rotate(b, 30), b = a, a = next;
  }
  // Adding to the old state, not replacing it, makes the digest depend on all blocks so far.
  state[0] += a, state[1] += b, state[2] += c, state[3] += d, state[4] += e;
}

}  // namespace

std::string Sha1(std::string_view bytes) {
  uint32_t state[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::string message(bytes);
  // The length is that of the input alone, in bits, so it is taken from `bytes` and not from the
  // growing message.
  uint64_t bits = static_cast<uint64_t>(bytes.size()) * 8;
  // The marker byte is added even when the input fills its block. 55 bytes become 56 and need no
  // zeros, so one block is enough; 56 become 57, are filled up to 120 and end as two blocks.
  message += static_cast<char>(0x80);
  while (message.size() % 64 != 56) message += '\0';
  // Eight length bytes, highest first, bring the 56 left over in the last block to 64.
  for (int shift = 56; shift >= 0; shift -= 8) message += static_cast<char>(bits >> shift);
  for (size_t at = 0; at < message.size(); at += 64)
    Block(state, reinterpret_cast<const unsigned char*>(message.data() + at));
  std::string digest;
  // Highest byte first again, so five words give the same 20 bytes on every host.
  for (uint32_t word : state)
    for (int shift = 24; shift >= 0; shift -= 8) digest += static_cast<char>(word >> shift);
  return digest;
}

std::string UrlNameUuid(std::string_view name) {
  // Hashed as 16 raw bytes, not as text. Changing one of them would change every id.
  static const unsigned char kUrlNamespace[16] = {0x6b, 0xa7, 0xb8, 0x11, 0x9d, 0xad, 0x11, 0xd1,
                                                  0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};
  // The length is given because the array holds a zero byte, where a plain C string would end.
  std::string input(reinterpret_cast<const char*>(kUrlNamespace), 16);
  input += name;
  std::string hash = Sha1(input);
  // The high four bits become the version, 5, and the low four stay from the hash: 0xA7 becomes
  // 0x57.
  hash[6] = static_cast<char>((hash[6] & 0x0F) | 0x50);
  // The top two bits become 10, the variant, so this group starts with 8, 9, a or b: 0xFF becomes
  // 0xBF.
  hash[8] = static_cast<char>((hash[8] & 0x3F) | 0x80);
  static const char kHex[] = "0123456789abcdef";
  std::string text = "urn:uuid:";
  for (int i = 0; i < 16; ++i) {
    // Dashes before these bytes give groups of 8, 4, 4, 4 and 12 digits. The last four digest
    // bytes are not used.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    // Without the cast a byte from 0x80 up could be negative where char is signed, and index
    // outside kHex.
    auto byte = static_cast<unsigned char>(hash[i]);
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  return text;
}
