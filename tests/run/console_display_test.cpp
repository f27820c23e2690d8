/*
 * Tests the run's screen output at three depths. Some tests draw on a console held in memory and
 * read its cells, colours and cursor back; others compare the exact bytes gathered in Emitted by a
 * terminal or plain console; the last ones start the real program on a pseudo-terminal and search
 * what it sent. A console is started before anything is drawn on it, and the full sequence is
 * banner, labels, area steps, end of progress, clearing, summary lines, finish message. Rows and
 * columns count from 1, as in terminal cursor moves.
 */
#include "run/console_display.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "run/board_fixture.h"

namespace {

// Takes screen coordinates from 1 and turns them into indices from 0, row first; a 0 for either
// would index before the array.
const ScreenCell& Cell(const Console& console, int column, int row) {
  return console.Cells[row - 1][column - 1];
}

// A console in memory with the banner drawn, as the run has it.
std::unique_ptr<Console> ScreenWithBanner() {
  auto console = std::make_unique<Console>();
  ConsoleStartWith(*console, ConsoleMode::Memory, -1, false, true);
  ShowBanner(*console);
  return console;
}

FileArea Area(const std::string& name) {
  FileArea area;
  area.Name = name;
  return area;
}

// The spinner starts at 0 on each call and is dropped afterwards, so this helper suits the
// non-quiet display; tests of the spinner must keep their own variable across calls.
void ShowArea(Console& console, const RunTotals& totals, int16_t number, const std::string& name) {
  uint8_t spinner = 0;
  ShowAreaProgress(console, false, totals, spinner, number, Area(name));
}

TEST(ShowAreaProgressTest, FirstAreaShowsZerosUnderTheLabels) {
  auto console = ScreenWithBanner();
  ShowProgressLabels(*console, false);
  ShowArea(*console, RunTotals{}, 1, "Main");
  // The file count is right-aligned in six columns, 32 to 37, and the size in five, 65 to 69, with
  // the unit after one blank.
  EXPECT_EQ(ScreenRowText(*console, 6), std::string(19, ' ') + "Total files:     0" +
                                            std::string(15, ' ') + "Total size:     0 KBytes");
  EXPECT_EQ(ScreenRowText(*console, 8), "Processing area: Main (1)");
}

TEST(ShowAreaProgressTest, CountersAndSizeUnit) {
  // The unit changes above 10000 KBytes, and the division by 1024 drops the remainder: 10001 gives
  // 9 MBytes, 10240 gives 10. Numbers wider than their field grow to the right instead of being
  // cut, and the last case goes beyond 32 bits in the size and beyond signed 32 bits in the files.
  const struct {
    int64_t files, kilobytes;
    std::string filesField, sizeField;  // from column 32 and from column 65
  } cases[] = {
      {0, 0, "     0", "    0 KBytes"},
      {12, 10000, "    12", "10000 KBytes"},
      {12, 10001, "    12", "    9 MBytes"},
      {999999, 10239, "999999", "    9 MBytes"},
      {1234567, 10240, "1234567", "   10 MBytes"},
      {3000000000, 5000000000, "3000000000", "4882812 MBytes"},
  };
  for (const auto& test : cases) {
    auto console = ScreenWithBanner();
    ShowProgressLabels(*console, false);
    RunTotals totals;
    totals.TotalFiles = test.files;
    totals.TotalKBytes = test.kilobytes;
    ShowArea(*console, totals, 1, "A");
    std::string row = ScreenRowText(*console, 6);
    // Offsets in the string count from 0, so 19 is column 20 and 31 is column 32. The size is
    // compared up to the end of the row, which also shows that nothing follows the unit.
    EXPECT_EQ(row.substr(19, 12), "Total files:");
    EXPECT_EQ(row.substr(31, test.filesField.size()), test.filesField) << test.files;
    EXPECT_EQ(row.substr(52, 12), "Total size: ");
    EXPECT_EQ(row.substr(64), test.sizeField) << test.kilobytes;
  }
}

TEST(ShowAreaProgressTest, AreaLineCoversRowEightAndLongerOnesRunIntoRowNine) {
  const std::string name59(59, 'n');  // "Processing area: " + 59 + " (7)" = 80
  const std::string name80 = std::string(40, 'x') + std::string(40, 'y');
  // The column and row are where the cursor must end. The prefix takes 17 columns, so 63
  // characters of name80 fit in row 8; the other 17 and the 8 of " (10000)" fill 25 columns of row
  // 9, leaving the cursor at 26. A short line also ends at column 1 of row 9, as if all 80 columns
  // had been written.
  const struct {
    std::string name;
    int16_t number;
    std::string row8, row9;
    int column, row;
  } cases[] = {
      {"Utilities", 12, "Processing area: Utilities (12)", "", 1, 9},
      {name59, 7, "Processing area: " + name59 + " (7)", "", 1, 9},
      {name80, 10000, "Processing area: " + name80.substr(0, 63),
       std::string(17, 'y') + " (10000)", 26, 9},
  };
  for (const auto& test : cases) {
    auto console = ScreenWithBanner();
    ShowArea(*console, RunTotals{}, test.number, test.name);
    EXPECT_EQ(ScreenRowText(*console, 8), test.row8);
    EXPECT_EQ(ScreenRowText(*console, 9), test.row9);
    EXPECT_EQ(console->Column, test.column);
    EXPECT_EQ(console->Row, test.row);
  }
}

TEST(ShowAreaProgressTest, ShorterNameLeavesNothingOfTheLongerOne) {
  auto console = ScreenWithBanner();
  ShowArea(*console, RunTotals{}, 3, "Games and amusements for everyone");
  ShowArea(*console, RunTotals{}, 4, "Text");
  EXPECT_EQ(ScreenRowText(*console, 8), "Processing area: Text (4)");
}

TEST(ShowAreaProgressTest, RestOfALongLineStaysInRowNineAfterTheSummary) {
  auto console = ScreenWithBanner();
  ShowProgressLabels(*console, false);
  // 17 columns of prefix and 63 of the name fill row 8, so 7 letters and the number go to row 9,
  // which neither the clearing nor the summary in row 8 touches.
  ShowArea(*console, RunTotals{}, 5, std::string(70, 'z'));
  EndProgressDisplay(*console);
  ClearProgressRows(*console);
  ShowSummaryLine(*console, 8, "This list contains 0 files. They total to 0 Kbytes.");
  EXPECT_EQ(ScreenRowText(*console, 6), "");
  EXPECT_EQ(ScreenRowText(*console, 8), "This list contains 0 files. They total to 0 Kbytes.");
  EXPECT_EQ(ScreenRowText(*console, 9), std::string(7, 'z') + " (5)");
}

// An area name comes from the board: a bell, line ends, a backspace, an
// escape or 0x9B (CSI of 8-bit terminals) in it is shown, never obeyed.
TEST(ShowAreaProgressTest, ControlBytesOfANameAreShownAsGlyphs) {
  // The literal is split before the last B because B is a hex digit and would otherwise be read as
  // part of the \x9b escape.
  const std::string name = "A\a\n\r\b\x1b[2J\x9b" "B";
  const struct {
    bool utf8;
    std::string shown;
  } cases[] = {
      {true, "A\u2022\u25D9\u266A\u25D8\u2190[2J\u00A2B"},
      {false, "A?????[2J?B"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.utf8 ? "UTF-8" : "C");
    auto console = std::make_unique<Console>();
    ConsoleStartWith(*console, ConsoleMode::Terminal, -1, test.utf8, false);
    ConsoleClearScreen(*console);
    ConsoleFlush(*console);
    // Drops the bytes of the initial clear, so that the comparison below covers the area step
    // alone, drawn on a screen known to be blank.
    console->Emitted.clear();
    ShowArea(*console, RunTotals{}, 3, name);
    // The cells keep the raw bytes of the name; glyphs or "?" replace them when the output is
    // made. Each byte takes one cell, so the 11 bytes fill columns 18 to 28 and "(3)" starts at
    // 30.
    EXPECT_EQ(ScreenRowText(*console, 8), "Processing area: " + name + " (3)");
    EXPECT_EQ(ScreenRowText(*console, 9), "");
    EXPECT_EQ(console->Row, 9);
    // Only cells that change are sent: the blanks are skipped.
    EXPECT_EQ(console->Emitted, "\x1b[6;37H0\x1b[6;69H0\x1b[6;71HKBytes"
                                "\x1b[8;1HProcessing\x1b[8;12Harea:\x1b[8;18H" +
                                    test.shown + "\x1b[8;30H(3)\x1b[9;1H");
  }
}

TEST(ShowAreaProgressTest, QuietSpinnerTurnsInColumnNine) {
  auto console = ScreenWithBanner();
  ShowQuietIndicator(*console);
  ShowProgressLabels(*console, true);
  EXPECT_EQ(ScreenRowText(*console, 6), "");
  EXPECT_EQ(ScreenRowText(*console, 8), "Working");
  // ShowAreaProgress advances this through its reference argument, so the same variable must be
  // passed at each step. The four shapes repeat: the fifth step shows "|" again and leaves 1, not
  // 5.
  uint8_t spinner = 0;
  std::string shown;
  for (int16_t area = 1; area <= 5; ++area) {
    ShowAreaProgress(*console, true, RunTotals{}, spinner, area, Area("Name"));
    shown += static_cast<char>(Cell(*console, 9, 8).Ch);
    EXPECT_EQ(ScreenRowText(*console, 8).substr(0, 8), "Working ");
    EXPECT_EQ(console->Column, 10);
  }
  EXPECT_EQ(shown, "|/-\\|");
  EXPECT_EQ(spinner, 1);
}

TEST(ShowBannerTest, RowsColoursAndWidths) {
  auto console = std::make_unique<Console>();
  ConsoleStartWith(*console, ConsoleMode::Memory, -1, false, true);
  // Leaves text far below the banner, so that the empty row 20 checked later proves that
  // ShowBanner clears the old screen.
  ConsoleGotoXY(*console, 1, 20);
  ConsoleWrite(*console, "shell prompt");
  ShowBanner(*console);
  EXPECT_EQ(ScreenRowText(*console, 1),
            "\xB3  Product       Tivok File 1.13                 Portable build for POSIX hosts");
  EXPECT_EQ(ScreenRowText(*console, 4), "\xB3");
  EXPECT_EQ(ScreenRowText(*console, 5), "");
  EXPECT_EQ(ScreenRowText(*console, 20), "");
  // The cells sit at the edges of each colour run: the bar in column 1, the label in 2 to 12, the
  // text in 13 to 79, and column 80 back in the default 7 on 0.
  const struct {
    int column, row;
    uint8_t fg, bg;
  } cells[] = {
      {1, 1, 15, 0},  {2, 1, 14, 4},  {12, 1, 14, 4}, {13, 1, 12, 0}, {79, 1, 12, 0},
      {80, 1, 7, 0},  {1, 2, 15, 0},  {2, 2, 0, 7},   {12, 2, 0, 7},  {13, 2, 15, 0},
      {79, 2, 15, 0}, {80, 2, 7, 0},  {1, 3, 15, 0},  {2, 3, 11, 1},  {12, 3, 11, 1},
      {13, 3, 3, 0},  {79, 3, 3, 0},  {80, 3, 7, 0},  {1, 4, 15, 0},  {2, 4, 7, 0},
  };
  for (const auto& test : cells) {
    const ScreenCell& cell = Cell(*console, test.column, test.row);
    EXPECT_EQ(cell.Fg, test.fg) << test.column << "," << test.row;
    EXPECT_EQ(cell.Bg, test.bg) << test.column << "," << test.row;
  }
  for (int row = 1; row <= 4; ++row) EXPECT_EQ(Cell(*console, 1, row).Ch, 179) << row;
  // Starts at row 2 because the text of row 1 begins further right, at column 18, while that of
  // rows 2 and 3 begins at column 14.
  for (int row = 2; row <= 3; ++row) EXPECT_NE(Cell(*console, 14, row).Ch, ' ') << row;
  EXPECT_EQ(console->Fg, 7);
  EXPECT_EQ(console->Bg, 0);
  EXPECT_EQ(console->Column, 1);
  EXPECT_EQ(console->Row, 6);
}

TEST(ShowFinishMessageTest, LeavesTheCursorInRowSeventeen) {
  auto console = ScreenWithBanner();
  ShowFinishMessage(*console);
  EXPECT_EQ(ScreenRowText(*console, 13), "Tivok File finished!");
  EXPECT_EQ(console->Column, 1);
  EXPECT_EQ(console->Row, 17);
}

TEST(ConsoleDisplayTerminal, QuietStepsSendOnlyTheSpinner) {
  auto console = std::make_unique<Console>();
  ConsoleStartWith(*console, ConsoleMode::Terminal, -1, true, true);
  HideCursor(*console);
  EXPECT_EQ(console->Emitted, "\x1b[?25l");
  ConsoleClearScreen(*console);
  ConsoleFlush(*console);
  console->Emitted.clear();

  ShowQuietIndicator(*console);
  EXPECT_EQ(console->Emitted, "\x1b[8;1HWorking");
  console->Emitted.clear();
  uint8_t spinner = 0;
  ShowAreaProgress(*console, true, RunTotals{}, spinner, 1, Area("One"));
  ShowAreaProgress(*console, true, RunTotals{}, spinner, 2, Area("Two"));
  // Writing the spinner moves the cursor on to column 10, so every step has to send a move back to
  // column 9 first.
  EXPECT_EQ(console->Emitted, "\x1b[8;9H|\x1b[8;9H/");
  console->Emitted.clear();
  RestoreCursor(*console);
  ConsoleFinish(*console);
  EXPECT_EQ(console->Emitted, "\x1b[?25h\x1b[0m");
}

// The final screen as a log: one blank line at most between its blocks; in
// UTF-8 the bar is its glyph, outside it a plain "|".
TEST(ConsoleDisplayPlain, RunWritesTheFinalScreenOnce) {
  for (ConsoleCharset charset : {ConsoleCharset::Utf8, ConsoleCharset::Ascii}) {
    const std::string bar = charset == ConsoleCharset::Utf8 ? "\u2502" : "|";
    SCOPED_TRACE(bar);
    auto console = std::make_unique<Console>();
    ConsoleStartWith(*console, ConsoleMode::Plain, -1, true, true);
    // Replaces the character set chosen by the UTF-8 argument at the start, which is true for both
    // passes.
    ConsoleSetCharset(*console, charset);
    HideCursor(*console);
    ShowBanner(*console);
    ShowProgressLabels(*console, false);
    RunTotals totals;
    uint8_t spinner = 0;
    ShowAreaProgress(*console, false, totals, spinner, 1, Area("Main"));
    EndProgressDisplay(*console);
    ClearProgressRows(*console);
    ShowSummaryLine(*console, 8, "This list contains 3 files. They total to 42 Kbytes.");
    ShowSummaryLine(*console, 9, "This list contains 1 new files. They total to 7 Kbytes.");
    ShowFinishMessage(*console);
    RestoreCursor(*console);
    // A plain console holds everything back until ConsoleFinish, so progress that was overwritten
    // or cleared never reaches the log. Blank rows 5 to 7 and 10 to 12 of the final screen each
    // shrink to one empty line.
    EXPECT_EQ(console->Emitted, "");
    ConsoleFinish(*console);
    EXPECT_EQ(console->Emitted,
              bar + "  Product       Tivok File 1.13                 Portable build for POSIX hosts\n" +
              bar + "  Purpose   Writes the file listings of the file areas of a ProBoard board\n" +
              bar + "  Output    ALLFILES.TXT with every file, and a listing of the new files\n" +
              bar + "\n"
              "\n"
              "This list contains 3 files. They total to 42 Kbytes.\n"
              "This list contains 1 new files. They total to 7 Kbytes.\n"
              "\n"
              "Tivok File finished!\n");
  }
}

// The real tfile on the board with a pseudo-terminal of that width as its
// standard output, in that locale: what the terminal was sent.
std::string RunOnTerminal(Board& board, int columns, const std::string& locale,
                          RunResult& result) {
  board.Write();
  PseudoTerminal pty = OpenPseudoTerminal(columns);
  int master = pty.Master;
  int terminal = pty.Terminal;
  std::string screen;
  // Reads while the program runs, since a full terminal buffer would block its writes. The thread
  // owns screen until it is joined.
  std::thread reader([&] {
    char buffer[4096];
    ssize_t got;
    while ((got = read(master, buffer, sizeof buffer)) > 0) screen.append(buffer, got);
  });
  // LC_ALL overrides LANG and the other locale settings, so the locale under test wins over that
  // of the host.
  StartedRun run = StartTfile(board.dir.path, {},
                              {{"TFILE_DRIVE_C", board.dir.At("c")}, {"SOURCE_DATE_EPOCH", kToday},
                               {"LANG", locale}, {"LC_ALL", locale}, {"TERM", "xterm"}},
                              {.timeoutSeconds = 60, .outputFd = terminal});
  // The program has its own copy by now. If this one stayed open, the read on the master would not
  // end when the program exits, and the join below would hang.
  close(terminal);
  result = FinishTfile(run);
  reader.join();
  close(master);
  return screen;
}

// A whole run on a terminal of 60 columns: every row is cut at column 60
// (the cursor is never sent past it, and no text is written beyond), so
// nothing wraps.
TEST(ConsoleDisplayTerminal, RunOnANarrowTerminalIsClippedToItsWidth) {
  Board board;
  board.Area("Games", "GAMES.LST", "GAMES");
  board.Listing("bbs/lists/games.lst", CrLf({"GAME.ZIP A game"}));
  board.Download("bbs/Files/games/game.zip", 5 * 1024 + 100, Feb1995());
  board.config.push_back("INCLUDE 1");
  RunResult result;
  std::string screen = RunOnTerminal(board, 60, "C", result);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // The product row, 79 characters wide, ends at its 60th.
  EXPECT_NE(screen.find("Portable bu"), std::string::npos) << screen;
  // "Portable" starts at column 50, so "Portable bu" fills 50 to 60 and the "i" would be in column
  // 61.
  EXPECT_EQ(screen.find("Portable bui"), std::string::npos) << screen;
  EXPECT_NE(screen.find("finished!"), std::string::npos) << screen;  // blanks are moves
  // The second group is the column. The failure message leaves out the escape byte, so that
  // printing it does not move the cursor of the terminal showing the test log.
  std::regex move("\x1b\\[([0-9]+);([0-9]+)H");
  for (auto it = std::sregex_iterator(screen.begin(), screen.end(), move);
       it != std::sregex_iterator(); ++it)
    EXPECT_LE(std::atoi((*it)[2].str().c_str()), 60) << (*it)[0].str().substr(1);
}

// The area's name on a terminal, from the area's code page: in a UTF-8
// locale as its characters, in a locale of no page of the board as "?".
TEST(ConsoleDisplayTerminal, AreaNameIsShownFromItsCodePage) {
  const struct {
    const char* locale;
    std::string shown;
  } cases[] = {
      {"en_US.UTF-8", "Processing area: Семья (1)"},
      {"C", "Processing area: ????? (1)"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.locale);
    Board board;
    // Five bytes, one for each letter, which is why the C locale shows five question marks.
    board.Area("\x91\xA5\xAC\xEC\xEF", "RU.LST", "RU");  // "Семья" in CP866
    board.Listing("bbs/lists/ru.lst", CrLf({"GAME.ZIP A game"}));
    MakeDirectories(board.OnC("bbs/Files/ru"));
    board.config.insert(board.config.end(), {"CODEPAGE 866", "INCLUDE 1"});
    RunResult result;
    std::string screen = RunOnTerminal(board, 80, test.locale, result);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(screen.find(test.shown), std::string::npos) << screen;
  }
}

}  // namespace
