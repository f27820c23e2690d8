#include "web/json_catalogue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/temp_dir.h"
#include "web/event_feed.h"

namespace {

// Monday, the 20th of May 2024, 14:05:09; new: after the 13th at 23:59:58.
ClockReading Today() {
  ClockReading now;
  now.Year = 2024, now.Month = 5, now.Day = 20, now.DayOfWeek = 1;
  now.Hour = 14, now.Minute = 5, now.Second = 9;
  return now;
}

WebSettings SevenDays() {
  WebSettings settings;
  settings.Cutoff = WebCutoff{true, PackDosStamp(2024, 5, 13, 23, 59, 58), 7};
  return settings;
}

struct JsonFixture {
  TempDir dir;
  FileSystem fs;
  JsonCatalogue json;
  EventFeed feed;

  explicit JsonFixture(const WebSettings& settings = SevenDays()) {
    EXPECT_TRUE(BeginJsonCatalogue(json, fs, dir.At("files.json"), settings, Today()));
    feed.sink = [this](const CatalogueEvent& event) { JsonCatalogueEvent(json, event); };
  }
  std::string Finish() {
    EXPECT_TRUE(FinishJsonCatalogue(json));
    EXPECT_TRUE(CommitOutputFile(json.File));
    return ReadFile(dir.At("files.json"));
  }
};

CatalogueEntry WithHostName(CatalogueEntry entry, const std::string& hostName) {
  entry.HostName = hostName;
  return entry;
}

// The whole document of a small board, written from the rules: found, new,
// offline and listed entries, continuations joined by LF, the other lines
// where they stand (before the first entry, under an entry), counts after
// the entries, and an empty area.
TEST(JsonCatalogue, DocumentHoldsTheFactsOfEveryEntry) {
  JsonFixture f;
  f.feed.Start(1, "Games");
  f.feed.Other("| a line before the first entry");
  f.feed.Other("");
  f.feed.Entry(WithHostName(Found("GAME.ZIP", 5220, PackDosStamp(1995, 2, 1, 12, 0, 0), "A game"),
                            "Game.zip"));
  f.feed.Follow(FollowingKind::Continuation, "+  for two players ");
  f.feed.Follow(FollowingKind::Text, "!a text line is no description");
  f.feed.Follow(FollowingKind::Continuation, "+and a board");
  f.feed.Other("");
  f.feed.Other("-- between the entries --");
  f.feed.Entry(WithHostName(Found("NEW.ZIP", 100, PackDosStamp(2024, 5, 14, 0, 0, 0), "Fresh", true),
                            "NEW.ZIP"));
  f.feed.Entry(Offline("GONE.ZIP", "Not on disk"));
  f.feed.Follow(FollowingKind::Comment, "; a comment");
  f.feed.End();
  f.feed.Start(3, "CD-ROM", true);
  f.feed.Entry(Listed("DISK.ZIP", "999", 999, "01-02-95", "On the disc"));
  // On a CD-ROM nothing is new, whatever its date.
  // A host name in UTF-8 stays so; the listing's name is CP437.
  f.feed.Entry(WithHostName(Found("CD\x82.ZIP", 10, PackDosStamp(2024, 5, 19, 0, 0, 0), ""),
                            "cd\xC3\xA9.zip"));
  f.feed.End();
  f.feed.Start(4, "Empty");
  f.feed.Other("! only a line");
  f.feed.End();
  EXPECT_EQ(f.Finish(),
            "{\"generator\":\"Tivok File 1.13\",\"board\":null,\"created\":\"2024-05-20T14:05:09Z\","
            "\"newer_than\":\"2024-05-13T23:59:58\",\"areas\":["
            "{\"number\":1,\"name\":\"Games\","
            "\"lines_before\":[\"| a line before the first entry\",\"\"],\"entries\":["
            "{\"name\":\"GAME.ZIP\",\"status\":\"found\",\"size\":5220,\"date\":\"1995-02-01\","
            "\"date_text\":null,\"new\":false,\"host_name\":\"Game.zip\",\"url\":null,"
            "\"description\":\"A game\\nfor two players\\nand a board\","
            "\"notes\":[\"!a text line is no description\",\"\",\"-- between the entries --\"]},"
            "{\"name\":\"NEW.ZIP\",\"status\":\"found\",\"size\":100,\"date\":\"2024-05-14\","
            "\"date_text\":null,\"new\":true,\"host_name\":\"NEW.ZIP\",\"url\":null,"
            "\"description\":\"Fresh\",\"notes\":[]},"
            "{\"name\":\"GONE.ZIP\",\"status\":\"offline\",\"size\":null,\"date\":null,"
            "\"date_text\":null,\"new\":false,\"host_name\":null,\"url\":null,"
            "\"description\":\"Not on disk\",\"notes\":[\"; a comment\"]}],"
            "\"files\":3,\"bytes\":5320,\"new_files\":1,\"new_bytes\":100},"
            "{\"number\":3,\"name\":\"CD-ROM\",\"lines_before\":[],\"entries\":["
            "{\"name\":\"DISK.ZIP\",\"status\":\"listed\",\"size\":999,\"date\":null,"
            "\"date_text\":\"01-02-95\",\"new\":false,\"host_name\":null,\"url\":null,"
            "\"description\":\"On the disc\",\"notes\":[]},"
            "{\"name\":\"CDé.ZIP\",\"status\":\"found\",\"size\":10,\"date\":\"2024-05-19\","
            "\"date_text\":null,\"new\":false,\"host_name\":\"cdé.zip\",\"url\":null,"
            "\"description\":\"\",\"notes\":[]}],"
            "\"files\":2,\"bytes\":1009,\"new_files\":0,\"new_bytes\":0},"
            "{\"number\":4,\"name\":\"Empty\",\"lines_before\":[\"! only a line\"],\"entries\":[],"
            "\"files\":0,\"bytes\":0,\"new_files\":0,\"new_bytes\":0}],"
            "\"totals\":{\"files\":5,\"bytes\":6329}}\n");
}

// Descriptions that JSON must escape: quotes, backslashes, control bytes;
// bytes above 127 are CP437 and come out as their characters in UTF-8.
TEST(JsonCatalogue, AwkwardDescriptionsAreEscaped) {
  const std::pair<std::string, std::string> kCases[] = {
      {"say \"hi\"", "say \\\"hi\\\""},
      {"C:\\DOS\\", "C:\\\\DOS\\\\"},
      {"tab\there", "tab\\there"},
      {"\x01\x1B[0m\x7F", "\\u0001\\u001B[0m\x7F"},
      {"\x0A lone LF", "\\n lone LF"},
      {"caf\x82 \xC9\xCD\xBB \xE1", "café ╔═╗ ß"},
      {"</script>", "</script>"},
  };
  JsonFixture f;
  f.feed.Start(1, "Odd \"area\" \\ \x82");
  for (const auto& [description, json] : kCases) f.feed.Entry(Offline("X", description));
  f.feed.End();
  std::string document = f.Finish();
  EXPECT_NE(document.find("\"name\":\"Odd \\\"area\\\" \\\\ é\""), std::string::npos) << document;
  for (const auto& [description, json] : kCases)
    EXPECT_NE(document.find("\"description\":\"" + json + "\""), std::string::npos) << json;
}

// Text of another code page, and a line saved as UTF-8, are escaped the
// same way: quotes, backslashes and control bytes, whatever the page.
TEST(JsonCatalogue, TextOfEveryPageIsEscaped) {
  CodePage cp866;
  std::string problem;
  ASSERT_TRUE(LoadCodePage(866, cp866, problem)) << problem;
  JsonFixture f;
  f.feed.Start(2, "Mir");
  f.feed.area.Page = &cp866;  // from here on
  f.feed.Entry(Offline("X", "\x80\"\x1B\\\xAF"));
  CatalogueEntry utf8 = Offline("Y", "caf\xC3\xA9 \"\t\\");
  utf8.Utf8 = true;
  f.feed.Entry(utf8);
  f.feed.End();
  std::string document = f.Finish();
  EXPECT_NE(document.find("\"description\":\"А\\\"\\u001B\\\\п\""), std::string::npos)
      << document;
  EXPECT_NE(document.find("\"description\":\"café \\\"\\t\\\\\""), std::string::npos)
      << document;
}

// Every byte below 0x20 comes out escaped, with the JSON library's
// settings as built: one description holding them all, each after 15
// letters, so that each lies alone in any block of 16 bytes a vector scan
// looks at.
TEST(JsonCatalogue, EveryControlByteIsEscaped) {
  const std::string kLetters(15, 'x');
  std::string description;
  for (int byte = 1; byte < 0x20; ++byte) description += kLetters + static_cast<char>(byte);
  JsonFixture f;
  f.feed.Start(1, "Colours");
  f.feed.Entry(Offline("ANSI.ZIP", description + description));
  f.feed.End();
  std::string document = f.Finish();
  ASSERT_EQ(document.back(), '\n');
  for (char byte : document.substr(0, document.size() - 1))
    EXPECT_GE(static_cast<unsigned char>(byte), 0x20) << document;
  // Python's reader is strict about control characters in strings.
  std::string check = std::string(TFILE_PYTHON) +
                      " -c 'import json, sys; json.load(open(sys.argv[1]), strict=True)' " +
                      f.dir.At("files.json");
  EXPECT_EQ(std::system(check.c_str()), 0);
  std::string expected;
  for (int byte = 1; byte < 0x20; ++byte) {
    expected += kLetters;
    switch (byte) {
      case 8: expected += "\\b"; break;
      case 9: expected += "\\t"; break;
      case 10: expected += "\\n"; break;
      case 12: expected += "\\f"; break;
      case 13: expected += "\\r"; break;
      default: {
        const char* hex = "0123456789ABCDEF";
        expected += std::string("\\u00") + hex[byte >> 4] + hex[byte & 15];
      }
    }
  }
  EXPECT_NE(document.find("\"description\":\"" + expected + expected + "\""), std::string::npos)
      << document;
}

// Plain text is passed over eight bytes at a time: a byte to escape is
// found wherever it stands in a longer description, of the area's page or
// saved as UTF-8.
TEST(JsonCatalogue, EveryPlaceOfALongTextIsEscaped) {
  const std::string plain = "abcdefghijklmnopq";  // 17: two words and one byte
  const std::pair<char, std::string> kBytes[] = {
      {'"', "\\\""}, {'\\', "\\\\"}, {'\x1B', "\\u001B"}};
  JsonFixture f;
  f.feed.Start(1, "Places");
  for (const auto& [byte, escaped] : kBytes) {
    for (size_t at = 0; at < plain.size(); ++at) {
      std::string text = plain;
      text[at] = byte;
      f.feed.Entry(Offline("X", text));
      CatalogueEntry utf8 = Offline("Y", text + "\xC3\xA9");
      utf8.Utf8 = true;
      f.feed.Entry(utf8);
    }
  }
  f.feed.End();
  std::string document = f.Finish();
  for (const auto& [byte, escaped] : kBytes) {
    for (size_t at = 0; at < plain.size(); ++at) {
      SCOPED_TRACE(at);
      std::string json = plain.substr(0, at) + escaped + plain.substr(at + 1);
      EXPECT_NE(document.find("\"description\":\"" + json + "\""), std::string::npos) << json;
      EXPECT_NE(document.find("\"description\":\"" + json + "é\""), std::string::npos) << json;
    }
  }
}

// Without NEWDAYS there is no cut-off: nothing is new and newer_than is null.
TEST(JsonCatalogue, WithoutACutOffNothingIsNew) {
  JsonFixture f(WebSettings{});
  f.feed.Start(2, "A");
  f.feed.Entry(Found("TODAY.ZIP", 1, PackDosStamp(2024, 5, 20, 9, 0, 0), "", true));
  f.feed.End();
  std::string document = f.Finish();
  EXPECT_NE(document.find("\"newer_than\":null,"), std::string::npos);
  EXPECT_NE(document.find("\"new\":false"), std::string::npos);
  EXPECT_NE(document.find("\"new_files\":0,\"new_bytes\":0"), std::string::npos);
}

}  // namespace
