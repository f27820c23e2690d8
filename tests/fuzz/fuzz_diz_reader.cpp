// Any bytes behind the magic number of an archive kind, read by the DIZ
// reader from memory and from a file: the two readings agree, the bounds
// hold, no descriptor is left open, and the description lines made of what
// it found keep their contract.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/diz_reader.h"
#include "archive/diz_text.h"
#include "fuzz_support.h"

namespace {

using namespace std::string_view_literals;

// The first byte of the input picks the kind; the rest follows its magic.
const std::string_view kMagic[] = {
    ""sv,                                  // as it is (whole archives in the corpus)
    "PK\x03\x04"sv,                        // ZIP
    "7z\xbc\xaf\x27\x1c"sv,                // 7-Zip
    "Rar!\x1a\x07\x00"sv,                  // RAR 4
    "Rar!\x1a\x07\x01\x00"sv,              // RAR 5
    "\x00\x00-lh5-"sv,                     // LHA (the level byte and the rest follow)
    "MSCF\x00\x00\x00\x00"sv,              // CAB
    "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03"sv,  // gzip
    "\x60\xea"sv,                          // ARJ, which is not read
};
constexpr size_t kKinds = sizeof kMagic / sizeof kMagic[0];

// A tar header: "ustar" at offset 257 of the first block.
std::string TarInput(std::string_view rest) {
  std::string bytes(rest.substr(0, 257));
  bytes.resize(257, '\0');
  bytes += "ustar\x00" "00"sv;
  if (rest.size() > 257) bytes += rest.substr(257);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  size_t kind = data[0] % (kKinds + 1);
  std::string bytes = kind == kKinds ? TarInput(rest) : std::string(kMagic[kind]) + std::string(rest);

  const int descriptors = LowestFreeDescriptor();
  DizReading fromMemory = ReadDizFromMemory(bytes);
  std::string path = ScratchDirectory() + "/ARCHIVE";
  WriteBytes(path, bytes);
  DizReading fromFile = ReadDiz(path);
  FUZZ_CHECK(LowestFreeDescriptor() == descriptors);

  FUZZ_CHECK(fromMemory.Status != DizStatus::Unreadable);
  FUZZ_CHECK(fromFile.Status == fromMemory.Status);
  FUZZ_CHECK(fromFile.Text == fromMemory.Text);
  FUZZ_CHECK(fromFile.Reason == fromMemory.Reason);
  FUZZ_CHECK(fromMemory.Text.size() <= kMaxDizBytes);
  if (fromMemory.Status != DizStatus::Described) FUZZ_CHECK(fromMemory.Text.empty());

  std::vector<std::string> lines = DizDescriptionLines(fromMemory.Text);
  if (!lines.empty()) FUZZ_CHECK(!lines.front().empty() && !lines.back().empty());
  for (const std::string& line : lines) {
    for (char c : line) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20);
    FUZZ_CHECK(line.empty() || line.back() != ' ');
  }
  return 0;
}
