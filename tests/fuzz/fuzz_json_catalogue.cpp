// Random catalogue events into the JSON catalogue: the document must pass a
// strict JSON reader (RapidJSON's, validating UTF-8 and refusing control
// characters in strings) and hold every area and entry that was sent, in
// order, with its name, its description's lines and whether it is new.

#include <rapidjson/document.h>

#include <cstdint>
#include <string>

#include "fuzz_events.h"
#include "fuzz_support.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "web/json_catalogue.h"

namespace {

constexpr uint32_t kNewerThan = 0x58000000;  // 2024-...

// Counts separators plus one, so an empty description is one line and "a\nb" is two.
// DescriptionLines must count in the same way.
size_t Lines(const std::string& text) {
  size_t lines = 1;
  for (char c : text) lines += c == '\n';
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = ScratchDirectory() + "/files.json";
  const int descriptors = LowestFreeDescriptor();
  std::vector<FuzzedArea> areas;
  {
    FileSystem fs;
    JsonCatalogue json;
    ClockReading now;
    now.Year = 2024, now.Month = 5, now.Day = 20;
    // The first byte's bit 8 adds a board's name and download links.
    WebSettings settings;
    settings.Cutoff = WebCutoff{true, kNewerThan, 7};
    // The byte is not used up here. The events are made from the whole input, this byte included.
    if (size > 0 && (data[0] & 8)) {
      // A control character, a quote, a backslash and a byte above 127 are each something the
      // strict reader refuses when it stands raw in a string.
      settings.BoardName = "B\x01\"\\\x82";
      settings.DownloadUrls.push_back(DownloadUrl{"C:", "https://x.example/a\"b"});
    }
    FUZZ_CHECK(BeginJsonCatalogue(json, fs, path, settings, now));
    areas = SendFuzzedEvents(std::string_view(reinterpret_cast<const char*>(data), size),
                             kNewerThan,
                             [&](const CatalogueEvent& event) { JsonCatalogueEvent(json, event); });
    FUZZ_CHECK(FinishJsonCatalogue(json));
    FUZZ_CHECK(CommitOutputFile(json.File));
  }
  // Checked after the scope has ended, so that descriptors held by the file system or the
  // catalogue object are closed by then.
  FUZZ_CHECK(LowestFreeDescriptor() == descriptors);

  std::string text = ReadBytes(path);
  rapidjson::Document document;
  // Without the flag RapidJSON would take over string bytes without checking them as UTF-8. The
  // default parse also refuses anything but white space after the document.
  document.Parse<rapidjson::kParseValidateEncodingFlag>(text.data(), text.size());
  FUZZ_CHECK(!document.HasParseError());
  const rapidjson::Value& list = document["areas"];
  // The sizes must agree before the loop, which uses the same index for both lists.
  FUZZ_CHECK(list.IsArray() && list.Size() == areas.size());
  for (rapidjson::SizeType a = 0; a < list.Size(); ++a) {
    const rapidjson::Value& area = list[a];
    const FuzzedArea& sent = areas[a];
    FUZZ_CHECK(area["number"].GetInt() == sent.Number);
    std::string name;
    // The events carry code page 437 bytes and the document UTF-8, so the sent name is converted
    // before the comparison.
    AppendCp437AsUtf8(name, sent.Name);
    // Built with the stored length, because a name may hold a NUL, at which a plain C string would
    // end early.
    FUZZ_CHECK(std::string(area["name"].GetString(), area["name"].GetStringLength()) == name);
    FUZZ_CHECK(area["lines_before"].IsArray());
    const rapidjson::Value& entries = area["entries"];
    FUZZ_CHECK(entries.Size() == sent.Names.size());
    for (rapidjson::SizeType e = 0; e < entries.Size(); ++e) {
      const rapidjson::Value& entry = entries[e];
      // The conversion appends, so the name before it has to be cleared first.
      name.clear();
      AppendCp437AsUtf8(name, sent.Names[e]);
      FUZZ_CHECK(std::string(entry["name"].GetString(), entry["name"].GetStringLength()) == name);
      // Only the number of lines is compared, not their text.
      FUZZ_CHECK(Lines(std::string(entry["description"].GetString(),
                                   entry["description"].GetStringLength())) ==
                 sent.DescriptionLines[e]);
      FUZZ_CHECK(entry["new"].GetBool() == sent.IsNew[e]);
      // The comparison binds tighter than the "and": host_name must be a string exactly when the
      // status is "found", and some other type for any other status.
      FUZZ_CHECK(entry["notes"].IsArray() && entry["host_name"].IsString() ==
                                                 (std::string(entry["status"].GetString()) == "found"));
    }
  }
  return 0;
}
