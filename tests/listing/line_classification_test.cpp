/*
 * Checks how a line of a file list is told apart by its first character and where it then goes. A
 * file name opens an entry; "+", "!" and ";" lines lose their marker and go on as text, the "+"
 * line behind an indent; lines opening with "|" or a blank are copied as they stand. LastEntryNew
 * in the tally links the calls: an entry sets it, and later marker lines go to the new-files
 * listing as well when it is true. The tests therefore feed lines in listing order with one shared
 * tally.
 */
#include "listing/line_classification.h"

#include <gtest/gtest.h>

#include <string>

#include "listing/listing_fixture.h"
#include "support/board.h"

namespace {

constexpr int16_t kArea = 3;

// Line passes false for the CD-ROM flag and reuses the tally, so a marker line sees what the entry
// before it left there.
struct ClassifyTest : ::testing::Test {
  ListingFixture board;
  AreaTally tally;

  void Line(const std::string& line) {
    ClassifyListingLine(board.run, line, board.filePath, false, kArea, "Demos", tally);
  }
};

// "+", "!" and ";" lines follow the latest entry into the new-files listing;
// other lines never go there.
TEST_F(ClassifyTest, FollowingLinesGoWhereTheirEntryWent) {
  board.AddFile("NEW.ZIP", 2048, 1995, 2, 1);
  board.AddFile("OLD.ZIP", 1024, 1994, 2, 1);
  Line("+ before any entry");
  Line("! before any entry");
  Line("; before any entry");
  Line("NEW.ZIP New file");
  Line("+ after new");
  Line("!after new");
  Line(";after new");
  Line("|after new");
  Line(" after new");
  Line("OLD.ZIP Old file");
  Line("+ after old");
  Line("!after old");
  Line(";after old");
  Line("GONE.ZIP Missing file");
  Line("+ after missing");
  Line("!after missing");
  Line(";after missing");
  std::string indent(28, ' ');
  EXPECT_EQ(board.AllFiles(), CrLf({indent + " before any entry",
                                    " before any entry",
                                    " before any entry",
                                    "NEW.ZIP         2K 01-02-95 New file",
                                    indent + " after new",
                                    "after new",
                                    "after new",
                                    "|after new",
                                    " after new",
                                    "OLD.ZIP         1K 01-02-94 Old file",
                                    indent + " after old",
                                    "after old",
                                    "after old",
                                    "GONE.ZIP       *OFFLINE*    Missing file",
                                    indent + " after missing",
                                    "after missing",
                                    "after missing"}));
  EXPECT_EQ(board.NewFiles(), AreaBox(kArea, "Demos") +
                                  CrLf({"NEW.ZIP         2K 01-02-95 New file",
                                        indent + " after new", "after new", "after new"}));
  // Just the three lines with a file name count as files, the missing one included; marker lines
  // are not counted.
  EXPECT_EQ(tally.AreaFiles, 3);
  EXPECT_EQ(tally.NewFiles, 1);
}

// The "+" line comes through Line with the CD-ROM flag false. What keeps it out of the new-files
// listing is thus the state left in the tally by the disc entry, not the flag of its own call.
TEST_F(ClassifyTest, CdRomEntryIsNeverFollowedIntoNewFiles) {
  board.run.Settings.CdRomRaCompatible = true;
  board.AddFile("NEW.ZIP", 2048, 1995, 2, 1);
  ClassifyListingLine(board.run, "NEW.ZIP On the disc", board.filePath, true, kArea, "Demos",
                      tally);
  Line("+ after the disc entry");
  EXPECT_EQ(board.AllFiles(), CrLf({"NEW.ZIP         2K 01-02-95 On the disc",
                                    std::string(28, ' ') + " after the disc entry"}));
  EXPECT_EQ(board.NewFiles(), "");
}

TEST_F(ClassifyTest, MarkersAlone) {
  Line("+");
  Line("!");
  Line(";");
  // A line of blanks that the trimming emptied is written as an empty line.
  Line("");
  EXPECT_EQ(board.AllFiles(), CrLf({std::string(28, ' '), "", "", ""}));
}

// The sum is kept in 8 bits: 230 + 28 = 258, less 256, is 2. The "!" line has no indent, so the
// counter length does not move it.
TEST_F(ClassifyTest, ContinuationIndentIsCounterLengthPlus28Modulo256) {
  board.SetCounterLength(5);
  Line("+");
  Line("+x");
  board.SetCounterLength(230);  // 258 blanks wrap round to 2
  Line("+");
  Line("!x");
  EXPECT_EQ(board.AllFiles(),
            CrLf({std::string(33, ' '), std::string(33, ' ') + "x", "  ", "x"}));
}

TEST_F(ClassifyTest, ShortTextLineKeepsAllItsBlanks) {
  Line("+  two  words");
  Line("!  two  words ");
  EXPECT_EQ(board.AllFiles(), CrLf({std::string(28, ' ') + "  two  words", "  two  words "}));
}

// Width 52: a "+" or "!" line wraps when longer than 64 characters.
TEST_F(ClassifyTest, TextLineWrapsPastWidthPlus12) {
  // The marker counts towards the limit: 1 + 30 + 1 + 32 = 64 stays one line, 28 + 63 = 91 places
  // long with its indent. One character more and the text wraps, then to 52 and not to 64, so the
  // two words part.
  std::string a(30, 'a');
  std::string indent(28, ' ');
  Line("+" + a + " " + std::string(32, 'b'));  // 64 characters
  Line("+" + a + " " + std::string(33, 'b'));  // 65
  Line("!" + a + " " + std::string(33, 'b'));
  std::string unwrapped = indent + a + " " + std::string(32, 'b');
  EXPECT_EQ(unwrapped.size(), 91u);
  EXPECT_EQ(board.AllFiles(), CrLf({unwrapped, indent + a, indent + std::string(33, 'b'), a,
                                    std::string(33, 'b')}));
}

TEST_F(ClassifyTest, WrappedTextLineLosesItsExtraBlanks) {
  std::string indent(28, ' ');
  // Blanks collapse; two trailing blanks after a full last line make an
  // empty line, which is written as the prefix alone.
  Line("+  " + std::string(20, 'a') + "   " + std::string(52, 'b') + "  ");
  // Here the extra blanks leave no empty line, because the 30 b leave room for them within 52
  // places; behind the full line of 52 b above there was none.
  Line("!" + std::string(40, 'a') + "    " + std::string(30, 'b'));
  EXPECT_EQ(board.AllFiles(), CrLf({indent + std::string(20, 'a'), indent + std::string(52, 'b'),
                                    indent, std::string(40, 'a'), std::string(30, 'b')}));
}

TEST_F(ClassifyTest, WrapWidthFollowsCounterLength) {
  board.SetCounterLength(12);  // width 40: lines over 52 wrap
  std::string indent(40, ' ');
  std::string fits = std::string(25, 'a') + " " + std::string(25, 'b');  // 52 with the "+"
  Line("+" + fits);
  Line("+" + fits + "b");
  EXPECT_EQ(board.AllFiles(), CrLf({indent + fits, indent + std::string(25, 'a'),
                                    indent + std::string(26, 'b')}));
}

TEST_F(ClassifyTest, CommentLineIsNeverWrapped) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "word ";
  // 40 words make 200 characters, and cutting to 199 takes off just the last blank. With its
  // marker the line is far over the 64 at which "+" and "!" lines wrap.
  text.resize(199, 'z');
  Line(";" + text);
  EXPECT_EQ(board.AllFiles(), CrLf({text}));
}

// The indented line is still cut at 255 characters.
TEST_F(ClassifyTest, IndentedLineIsCutAt255) {
  board.SetCounterLength(53);  // indent 81, width 255: nothing wraps
  // 81 of indent leave 255 - 81 = 174 places for the text, so its last 26 characters are lost.
  std::string text(200, 't');
  Line("+" + text);
  EXPECT_EQ(board.AllFiles(), CrLf({std::string(81, ' ') + text.substr(0, 174)}));
}

// The entry is new and LastEntryNew is true, yet the marker lines have no second listing to go to:
// both conditions are needed.
TEST_F(ClassifyTest, WithoutNewFilesListingNothingFollows) {
  ListingFixture solo(false);
  solo.AddFile("NEW.ZIP", 2048, 1995, 2, 1);
  AreaTally soloTally;
  for (const char* line : {"NEW.ZIP New file", "+more", ";note", "!text"})
    ClassifyListingLine(solo.run, line, solo.filePath, false, kArea, "Demos", soloTally);
  EXPECT_EQ(solo.AllFiles(), CrLf({"NEW.ZIP         2K 01-02-95 New file",
                                   std::string(28, ' ') + "more", "note", "text"}));
  EXPECT_FALSE(PathExists(solo.dir.At("NEWFILES.TXT")));
  EXPECT_TRUE(soloTally.LastEntryNew);
}

}  // namespace
