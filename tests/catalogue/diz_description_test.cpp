#include "catalogue/diz_description.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/archive_fixture.h"
#include "support/temp_dir.h"

namespace {

CatalogueEntry Found(const std::string& name, const std::string& description = "") {
  CatalogueEntry entry;
  entry.Name = name;
  entry.Lookup = EntryLookup::Found;
  entry.HostName = name;
  entry.Description = description;
  return entry;
}

// Only a file found on disk and listed without a description, and only
// with the switch.
TEST(DizDescription, WhichEntriesTakeOne) {
  ListSettings on;
  on.DizDescriptions = true;
  CatalogueEntry offline = Found("GONE.ZIP");
  offline.Lookup = EntryLookup::Offline;
  CatalogueEntry listed = Found("DISK.ZIP");
  listed.Lookup = EntryLookup::Listed;
  CatalogueEntry directory = Found("SUBDIR");
  directory.IsDirectory = true;
  struct Row {
    const char* what;
    CatalogueEntry entry;
    bool takes;
  };
  const Row rows[] = {
      {"found without a description", Found("GAME.ZIP"), true},
      {"with a description of its own", Found("GAME.ZIP", "A game"), false},
      {"offline", offline, false},
      {"a CD-ROM listing line", listed, false},
      {"a directory", directory, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(TakesDizDescription(on, row.entry), row.takes) << row.what;
    EXPECT_FALSE(TakesDizDescription(ListSettings{}, row.entry)) << row.what << ", switch off";
  }
}

TEST(DizDescription, FirstLineOnTheEntryTheRestAsPlusLines) {
  ListSettings settings;
  FileArea area;
  CatalogueEntry entry = Found("GAME.ZIP");
  uint32_t cut = 99;
  std::vector<std::string> more = {"stale"};
  DescribeEntry(settings, area, entry, {"   Centred title", "second", "", "  fourth"}, cut, more);
  EXPECT_EQ(entry.Description, "Centred title");
  EXPECT_EQ(more, (std::vector<std::string>{"+second", "+", "+  fourth"}));
  EXPECT_EQ(cut, 0u);

  CatalogueEntry none = Found("NONE.ZIP");
  DescribeEntry(settings, area, none, {}, cut, more);
  EXPECT_EQ(none.Description, "");
  EXPECT_TRUE(more.empty());
}

// An entry line saved as UTF-8 holds UTF-8: the DIZ's bytes of the area's
// page are translated for it (0x82 is é in CP437).
TEST(DizDescription, Utf8EntryGetsItsDescriptionInUtf8) {
  CatalogueEntry entry = Found("CAF\xC3\x89.ZIP");
  entry.Utf8 = true;
  uint32_t cut = 0;
  std::vector<std::string> more;
  DescribeEntry(ListSettings{}, FileArea{}, entry, {"caf\x82", "caf\x82"}, cut, more);
  EXPECT_EQ(entry.Description, "caf\xC3\xA9");
  EXPECT_EQ(more, std::vector<std::string>{"+caf\x82"});  // a line of its own, in the page
}

// The text listings cut the line the entry would have been at 255
// characters, as they cut a line read so long; WHOLE_LINES keeps it.
TEST(DizDescription, LongLinesAreCutAsReadLinesAre) {
  ListSettings settings;
  std::vector<std::string> more;
  uint32_t cut = 0;
  CatalogueEntry entry = Found("GAME.ZIP");  // 8 + 1 + 250 = 259 characters
  DescribeEntry(settings, FileArea{}, entry, {std::string(250, 'x')}, cut, more);
  EXPECT_EQ(cut, 4u);
  CatalogueEntry quoted = Found("MY GAME.ZIP");  // "MY GAME.ZIP" in its quotes: 13 + 1 + 250
  quoted.Quoted = true;
  DescribeEntry(settings, FileArea{}, quoted, {std::string(250, 'x')}, cut, more);
  EXPECT_EQ(cut, 9u);
  EXPECT_EQ(FollowingLineCut(settings, "+" + std::string(299, 'y')), 45u);
  EXPECT_EQ(FollowingLineCut(settings, "+" + std::string(254, 'y')), 0u);

  settings.WholeLines = true;
  DescribeEntry(settings, FileArea{}, entry, {std::string(250, 'x')}, cut, more);
  EXPECT_EQ(cut, 0u);
  EXPECT_EQ(FollowingLineCut(settings, "+" + std::string(299, 'y')), 0u);
}

// Opened by its name in its directory, or by a whole path; whatever cannot
// be read gives no lines.
TEST(DizDescription, ReadsTheArchiveInItsDirectory) {
  TempDir dir;
  PythonZip(dir, "game.zip", {{"FILE_ID.DIZ", "A game\r\nfor two\r\n"}});
  WriteFile(dir.At("plain.zip"), "no archive");
  Fd directory = OpenPath(dir.path.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_TRUE(directory.IsOpen());
  EXPECT_EQ(ReadDizDescription(directory, "game.zip"),
            (std::vector<std::string>{"A game", "for two"}));
  EXPECT_EQ(ReadDizDescription(Fd(), dir.At("game.zip")),
            (std::vector<std::string>{"A game", "for two"}));
  EXPECT_TRUE(ReadDizDescription(directory, "plain.zip").empty());
  EXPECT_TRUE(ReadDizDescription(directory, "missing.zip").empty());
}

}  // namespace
