/*
 * Builds small FILECFG.PRO files from record specs and reads single areas back with ReadFileArea.
 * The fixture makes a download directory and a listing that exist, so a record from Valid passes,
 * and a test spoils the one thing it is about. Open must come before Read, as it writes the file
 * and opens the record file that Read uses. The cases cover the range of area numbers, fields
 * without room for a NUL, the paths as they come back after the check, and what makes an area not
 * valid.
 */
#include "areas/file_area_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/board.h"
#include "support/temp_dir.h"
#include "platform/ascii.h"
#include "util/text.h"

namespace {

// A board with one download directory and one area listing file, and a
// FILECFG.PRO made of the records a test gives.
struct RecordTest : ::testing::Test {
  // Declared first because files and listing below are built from it, and members are initialised
  // in the order of their declaration.
  TempDir dir;
  FileSystem fs;
  RecordFile records;
  std::string files = dir.At("files");
  std::string listing = dir.At("games.lst");

  RecordTest() {
    MakeDirectories(files);
    WriteFile(listing, "GAME.ZIP A game\r\n");
  }
  // The body of a destructor runs before the members go, so the record file is closed while its
  // directory still exists.
  ~RecordTest() override { CloseRecordFile(records); }

  // The directory ends in a backslash already; the tests of that backslash write their specs
  // themselves.
  AreaRecordSpec Valid(const std::string& name = "Games") const {
    return AreaRecordSpec{name, listing, files + "\\", 0};
  }
  void Open(const std::string& bytes) {
    WriteFile(dir.At("FILECFG.PRO"), bytes);
    // ASSERT leaves Open alone, not the test that called it, so the test goes on after a failed
    // open.
    ASSERT_EQ(OpenRecordFile(fs, dir.At("FILECFG.PRO"), kFileAreaRecordSize, records), 0);
  }
  // Reduces the reason for skipping to yes or no. The area is filled in even where the answer is
  // no, and some tests look at how far the reading came.
  bool Read(int16_t number, FileArea& area) {
    return ReadFileArea(fs, records, number, area) == AreaSkipReason::None;
  }
  bool Read(int16_t number) {
    FileArea area;
    return Read(number, area);
  }
};

TEST_F(RecordTest, ValidAreaIsReadWithItsPathsChecked) {
  Open(FileCfgBytes({Valid("Games and more")}));
  FileArea area;
  ASSERT_TRUE(Read(1, area));
  EXPECT_EQ(area.Name, "Games and more");
  // The checked paths come back in upper case, though the record holds them as the host spells
  // them.
  EXPECT_EQ(area.ListPath, AsciiUpper(listing));
  EXPECT_EQ(area.FilePath, AsciiUpper(files) + "\\");
  EXPECT_FALSE(area.IsCdRom);
}

TEST_F(RecordTest, RecordCountIgnoresAPartialRecord) {
  std::string bytes = FileCfgBytes({Valid("One"), Valid("Two"), Valid("Three")});
  // Two whole records of 266 bytes and 100 bytes of the third, 632 in all: 632 / 266 is 2.
  bytes.resize(2 * 266 + 100);
  Open(bytes);
  EXPECT_EQ(RecordCount(records), 2u);
  FileArea area;
  ASSERT_TRUE(Read(2, area));
  EXPECT_EQ(area.Name, "Two");
  EXPECT_FALSE(Read(3));
  // The largest number an int16_t can hold, far past the end of the file.
  EXPECT_FALSE(Read(32767));
}

TEST_F(RecordTest, EmptyFileHoldsNoArea) {
  Open("");
  EXPECT_FALSE(Read(1));
  EXPECT_FALSE(Read(2));
}

// Numbers below 1 name no record: nothing before the file is read for them.
TEST_F(RecordTest, AreaNumbersBelowOneAreNotValid) {
  Open(FileCfgBytes({Valid("One"), Valid("Two")}));
  for (int16_t number : {int16_t{0}, int16_t{-1}, int16_t{-2}, int16_t{-32768}}) {
    SCOPED_TRACE(number);
    EXPECT_FALSE(Read(number));
  }
  // The refused numbers leave the open record file usable.
  EXPECT_TRUE(Read(1));
}

TEST_F(RecordTest, NameFieldUpToItsFirstNul) {
  // Eighty characters fill the field and leave no NUL to stop at. The different first and last
  // letters would show a name that is shifted or cut short.
  std::string eighty(80, 'N');
  eighty[0] = 'A';
  eighty[79] = 'Z';
  Open(FileCfgBytes({{eighty, listing, files, 0},
                     {std::string("Games\0junk", 10), listing, files, 0}}));
  FileArea area;
  ASSERT_TRUE(Read(1, area));
  EXPECT_EQ(area.Name, eighty);
  ASSERT_TRUE(Read(2, area));
  EXPECT_EQ(area.Name, "Games");
  EXPECT_EQ(area.ListPath, AsciiUpper(listing));
}

// A name that starts with NUL ends the reading before any presence check,
// which would have upper-cased the paths.
TEST_F(RecordTest, EmptyNameIsNotValid) {
  Open(FileCfgBytes({{std::string("\0Hidden", 7), listing, files, 0}}));
  FileArea area;
  EXPECT_FALSE(Read(1, area));
  EXPECT_EQ(area.Name, "");
  // Still as the record has them, in their own case and with no backslash added.
  EXPECT_EQ(area.ListPath, listing);
  EXPECT_EQ(area.FilePath, files);
}

TEST_F(RecordTest, OnlyKindOneIsCdRom) {
  // Besides 1 and 0, the value next to 1 and the largest a byte holds: a test for "not zero" would
  // take 2 and 255 for CD-ROMs too.
  const uint8_t kinds[] = {1, 0, 2, 255};
  std::vector<AreaRecordSpec> discs;
  for (uint8_t kind : kinds) discs.push_back({"Disc", listing, files, kind});
  Open(FileCfgBytes(discs));
  for (int16_t number = 1; number <= 4; ++number) {
    SCOPED_TRACE(number);
    FileArea area;
    ASSERT_TRUE(Read(number, area));
    // Area numbers start at 1, so number 1 is kinds[0], the one record with kind 1.
    EXPECT_EQ(area.IsCdRom, number == 1);
  }
}

TEST_F(RecordTest, DownloadDirectoryGetsOneFinalBackslash) {
  MakeDirectories(dir.At("lower/dir"));
  // Three spellings of one directory must give one form: a backslash is added where it is missing
  // and not doubled where it stands, and backslashes between the parts are understood.
  Open(FileCfgBytes({{"No backslash", listing, dir.At("lower/dir"), 0},
                     {"One backslash", listing, dir.At("lower/dir") + "\\", 0},
                     {"DOS separators", listing, dir.path + "\\lower\\dir", 0}}));
  FileArea area;
  ASSERT_TRUE(Read(1, area));
  EXPECT_EQ(area.FilePath, AsciiUpper(dir.At("lower/dir")) + "\\");
  ASSERT_TRUE(Read(2, area));
  EXPECT_EQ(area.FilePath, AsciiUpper(dir.At("lower/dir")) + "\\");
  ASSERT_TRUE(Read(3, area));
  EXPECT_EQ(area.FilePath, AsciiUpper(dir.path) + "\\LOWER\\DIR\\");
}

// An 80-character directory field has no room left for the "\".
TEST_F(RecordTest, EightyCharacterDirectoryLosesTheBackslash) {
  // Fills the path to exactly 80: a directory of 20 characters takes one for the slash and 59 for
  // the name. The temporary path must therefore be shorter than 79 characters.
  std::string longDir = dir.path + "/" + std::string(80 - dir.path.size() - 1, 'd');
  ASSERT_EQ(longDir.size(), 80u);
  MakeDirectories(longDir);
  Open(FileCfgBytes({{"Long", listing, longDir, 0}}));
  FileArea area;
  ASSERT_TRUE(Read(1, area));
  EXPECT_EQ(area.FilePath, AsciiUpper(longDir));
}

TEST_F(RecordTest, MissingPathsMakeTheAreaNotValid) {
  Open(FileCfgBytes({{"No directory", listing, dir.At("nowhere"), 0},
                     {"No listing", dir.At("none.lst"), files, 0},
                     {"Neither", dir.At("none.lst"), dir.At("nowhere"), 0},
                     {"Listing is a directory path", dir.At("nowhere/x.lst"), files, 0}}));
  FileArea area;
  EXPECT_FALSE(Read(1, area));
  // Both checks ran: both paths were replaced.
  EXPECT_EQ(area.FilePath, AsciiUpper(dir.At("nowhere")) + "\\");
  EXPECT_EQ(area.ListPath, AsciiUpper(listing));
  EXPECT_FALSE(Read(2, area));
  EXPECT_FALSE(Read(3, area));
  // With both paths missing, the listing's is still replaced by its checked form.
  EXPECT_EQ(area.ListPath, AsciiUpper(dir.At("none.lst")));
  EXPECT_FALSE(Read(4, area));
}

// An empty listing path would read the area from standard input.
TEST_F(RecordTest, EmptyListingPathIsNotValid) {
  Open(FileCfgBytes({{"No listing path", "", files, 0}}));
  EXPECT_FALSE(Read(1));
}

TEST_F(RecordTest, FromNulFieldTakesAllEightyWithoutNul) {
  // No NUL within the eighty, so the field's own length has to end the text; further down the
  // first NUL does, at index 3 leaving "xxx" and at index 0 nothing.
  std::string field(80, 'x');
  EXPECT_EQ(FromNulField(field.data()), field);
  field[3] = '\0';
  EXPECT_EQ(FromNulField(field.data()), "xxx");
  field[0] = '\0';
  EXPECT_EQ(FromNulField(field.data()), "");
}

}  // namespace
