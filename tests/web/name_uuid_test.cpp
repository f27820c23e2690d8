#include "web/name_uuid.h"

#include <gtest/gtest.h>

namespace {

std::string Hex(const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  return text;
}

// FIPS 180-4's examples, and lengths around the padding's block edge.
TEST(NameUuid, Sha1Digests) {
  const std::pair<std::string, const char*> kCases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000, 'a'), "291e9a6c66994949b57ba5e650361e98fc36b1ba"},
  };
  for (const auto& [input, digest] : kCases) EXPECT_EQ(Hex(Sha1(input)), digest) << input.size();
}

// The values of RFC 4122's version 5 in the URL namespace (as Python's
// uuid.uuid5(uuid.NAMESPACE_URL, name) gives them).
TEST(NameUuid, Version5InTheUrlNamespace) {
  EXPECT_EQ(UrlNameUuid("python.org"), "urn:uuid:7af94e2b-4dd9-50f0-9c9a-8a48519bdef0");
  EXPECT_EQ(UrlNameUuid(""), "urn:uuid:1b4db7eb-4057-5ddf-91e0-36dec72071f5");
}

}  // namespace
