/*
 * Drives the text-screen model and compares both its cells and the bytes it sends out. Most tests
 * start a Console with ConsoleStartWith on descriptor -1, write to it, and read the result from
 * Cells, the cursor or Emitted, which gathers output until a test clears it. Text written before
 * the first ConsoleClearScreen goes out directly; after it, a terminal gets changes at
 * ConsoleFlush and plain output gets the final screen at ConsoleFinish. The locale tests set
 * environment variables before the call that reads them, and the stop test runs a real child
 * process over a pipe.
 */
#include "platform/console.h"
#include "platform/cp437.h"
#include "support/board.h"
#include "support/scoped_variable.h"
#include "support/sanitizers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Columns and rows count from 1 as in ConsoleGotoXY, while the array counts from 0 and takes the
// row first: column 80, row 25 is Cells[24][79].
const ScreenCell& Cell(const Console& console, int column, int row) {
  return console.Cells[row - 1][column - 1];
}

// The arguments after the mode are the descriptor, whether output is UTF-8, and whether colours
// are used.
std::unique_ptr<Console> MemoryConsole() {
  auto console = std::make_unique<Console>();
  ConsoleStartWith(*console, ConsoleMode::Memory, -1, false, true);
  return console;
}

struct ModelCase {
  const char* name;
  std::function<void(Console&)> act;
  int column, row;                             // cursor afterwards
  std::vector<std::pair<int, std::string>> rows;  // expected row texts
};

// Expected positions follow from three rules: a written cell moves the cursor on at once, "\r"
// returns to column 1, and "\n" goes down in the same column. So "ab\rc\nd" from column 5 of row 2
// puts "c" in column 1, then "d" in column 2 of row 3, and ends in column 3.
TEST(ConsoleModel, CursorMovesWrapsAndScrolls) {
  const ModelCase cases[] = {
      {"wraps after column 80",
       [](Console& c) { ConsoleGotoXY(c, 79, 1); ConsoleWrite(c, "abc"); },
       2, 2, {{1, std::string(78, ' ') + "ab"}, {2, "c"}}},
      {"line end goes to column 1 of the next row",
       [](Console& c) { ConsoleGotoXY(c, 5, 3); ConsoleWrite(c, "x"); ConsoleLineEnd(c); },
       1, 4, {{3, "    x"}, {4, ""}}},
      {"backspace moves left without erasing",
       [](Console& c) { ConsoleWrite(c, "abc\b\b"); },
       2, 1, {{1, "abc"}}},
      {"backspace stops at column 1",
       [](Console& c) { ConsoleGotoXY(c, 2, 4); ConsoleWrite(c, "\b\b\bX"); },
       2, 4, {{4, "X"}}},
      {"bell shows nothing",
       [](Console& c) { ConsoleWrite(c, "a\ab"); },
       3, 1, {{1, "ab"}}},
      {"carriage return and line feed characters",
       [](Console& c) { ConsoleGotoXY(c, 5, 2); ConsoleWrite(c, "ab\rc\nd"); },
       3, 3, {{2, "c   ab"}, {3, " d"}}},
      {"line end in the bottom row scrolls",
       [](Console& c) {
         // Rows 1, 2 and 25 are filled, so the scroll shows in three places: "top" is lost,
         // "second" moves up to row 1 and "bottom" to row 24, leaving row 25 blank.
         ConsoleWrite(c, "top");
         ConsoleGotoXY(c, 1, 2);
         ConsoleWrite(c, "second");
         ConsoleGotoXY(c, 1, 25);
         ConsoleWrite(c, "bottom");
         ConsoleLineEnd(c);
       },
       1, 25, {{1, "second"}, {24, "bottom"}, {25, ""}}},
      {"writing the last cell scrolls at once",
       [](Console& c) { ConsoleGotoXY(c, 80, 25); ConsoleWrite(c, "z"); },
       1, 25, {{24, std::string(79, ' ') + "z"}, {25, ""}}},
      {"line feed in the bottom row scrolls and keeps the column",
       [](Console& c) { ConsoleGotoXY(c, 3, 25); ConsoleWrite(c, "a\nb"); },
       5, 25, {{24, "  a"}, {25, "   b"}}},
      {"positions outside the screen do nothing",
       [](Console& c) {
         // Only the first position is valid. The others are each one step beyond an edge of the 80
         // by 25 screen and must leave the cursor at 5, 5 rather than move it to the nearest edge.
         ConsoleGotoXY(c, 5, 5);
         ConsoleGotoXY(c, 0, 3);
         ConsoleGotoXY(c, 81, 3);
         ConsoleGotoXY(c, 3, 0);
         ConsoleGotoXY(c, 3, 26);
       },
       5, 5, {}},
  };
  for (const ModelCase& test : cases) {
    SCOPED_TRACE(test.name);
    auto console = MemoryConsole();
    test.act(*console);
    EXPECT_EQ(console->Column, test.column);
    EXPECT_EQ(console->Row, test.row);
    // Only the rows a case lists are compared, and their text comes without the blanks at the
    // right, so a blank row reads as "".
    for (const auto& [row, text] : test.rows) EXPECT_EQ(ScreenRowText(*console, row), text) << row;
  }
}

TEST(ConsoleModel, CellsTakeTheCurrentColoursAndBackgroundKeepsThreeBits) {
  // The background keeps its low three bits: 12 becomes 4, 15 becomes 7 and 9 becomes 1. The
  // foreground keeps all values up to 15.
  const struct {
    uint8_t fg, bg, cellFg, cellBg;
  } cases[] = {{14, 4, 14, 4}, {15, 12, 15, 4}, {0, 15, 0, 7}, {9, 9, 9, 1}};
  for (const auto& test : cases) {
    auto console = MemoryConsole();
    ConsoleSetForeground(*console, test.fg);
    ConsoleSetBackground(*console, test.bg);
    // Byte 1 is no cursor control for ConsoleWrite, unlike "\a", "\b", "\r" and "\n", so it is
    // stored as a cell.
    ConsoleWrite(*console, "\x01");
    const ScreenCell& cell = Cell(*console, 1, 1);
    EXPECT_EQ(cell.Ch, 1);
    EXPECT_EQ(cell.Fg, test.cellFg);
    EXPECT_EQ(cell.Bg, test.cellBg);
  }
}

TEST(ConsoleModel, ClearFillsWithTheCurrentColoursAndHomesTheCursor) {
  auto console = MemoryConsole();
  ConsoleGotoXY(*console, 10, 10);
  ConsoleWrite(*console, "old");
  ConsoleSetForeground(*console, 14);
  ConsoleSetBackground(*console, 1);
  ConsoleClearScreen(*console);
  EXPECT_EQ(ScreenRowText(*console, 10), "");
  // Nothing was written to this corner, so its colours can only come from the clear.
  EXPECT_EQ(Cell(*console, 80, 25).Fg, 14);
  EXPECT_EQ(Cell(*console, 80, 25).Bg, 1);
  EXPECT_EQ(console->Column, 1);
  EXPECT_EQ(console->Row, 1);
}

// A screen holding box and control characters, ended like a run ends.
std::string PlainOutput(bool utf8) {
  auto console = std::make_unique<Console>();
  ConsoleStartWith(*console, ConsoleMode::Plain, -1, utf8, true);
  ConsoleWrite(*console, "pre\xB3");
  ConsoleLineEnd(*console);
  ConsoleClearScreen(*console);
  // After a clear the bell leaves no trace in plain output, and the blanks behind the "a" are
  // trimmed at the end.
  ConsoleWrite(*console, "a\a   ");
  ConsoleGotoXY(*console, 3, 3);
  ConsoleWrite(*console, "\xB3\x01\x1b[31m\x7f");
  ConsoleGotoXY(*console, 1, 5);
  // A row of blanks below the last text counts as empty. The expected output therefore stops after
  // row 3, while the empty row 2 between two texts stays as an empty line.
  ConsoleWrite(*console, "    ");
  ConsoleFlush(*console);
  // Nothing of the cleared screen goes out before the end.
  EXPECT_EQ(console->Emitted, utf8 ? "pre\u2502\n" : "pre\xB3\n");
  ConsoleFinish(*console);
  return console->Emitted;
}

TEST(ConsolePlain, WritesTheFinalScreenAsTrimmedLines) {
  EXPECT_EQ(PlainOutput(true), "pre\u2502\na\n\n  \u2502\u263A\u2190[31m\u2302\n");
  // Without UTF-8 the box byte B3 goes out unchanged, but 01, 1B and 7F turn into "?", so the
  // "[31m" behind the escape byte stays plain text.
  EXPECT_EQ(PlainOutput(false), "pre\xB3\na\n\n  \xB3??[31m?\n");
}

// Text from outside: every byte a cell, whatever it is.
TEST(ConsoleGlyphs, ControlBytesAreCellsAndGoOutAsGlyphsOrQuestionMarks) {
  // The literal is split before the last "b" because that letter is a hex digit and would
  // otherwise become part of the \x9b escape. The text has eight bytes, hence column 9 further
  // down.
  const std::string text = "a\a\n\r\b\x1b\x9b" "b";
  const struct {
    ConsoleMode mode;
    bool utf8, cleared;
    std::string out;
  } cases[] = {
      {ConsoleMode::Terminal, true, true,
       "\x1b[2J\x1b[1;1Ha\u2022\u25D9\u266A\u25D8\u2190\u00A2b"},
      {ConsoleMode::Terminal, false, true, "\x1b[2J\x1b[1;1Ha??????b"},
      // Before the first clear text goes out as it is written.
      {ConsoleMode::Terminal, true, false, "a\u2022\u25D9\u266A\u25D8\u2190\u00A2b"},
      {ConsoleMode::Terminal, false, false, "a??????b"},
      {ConsoleMode::Plain, true, true, "a\u2022\u25D9\u266A\u25D8\u2190\u00A2b\n"},
      {ConsoleMode::Plain, false, true, "a??????b\n"},
      {ConsoleMode::Plain, false, false, "a??????b"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::string(test.mode == ConsoleMode::Plain ? "plain" : "terminal") +
                 (test.utf8 ? ", UTF-8" : ", C") + (test.cleared ? ", cleared" : ""));
    auto console = std::make_unique<Console>();
    ConsoleStartWith(*console, test.mode, -1, test.utf8, false);
    // The clear decides how plain output ends: with it the final screen is written as lines, each
    // with a line end; without it the text goes out as it stands and gets none.
    if (test.cleared) ConsoleClearScreen(*console);
    ConsoleWriteGlyphs(*console, text);
    EXPECT_EQ(ScreenRowText(*console, 1), text);
    EXPECT_EQ(console->Column, 9);
    EXPECT_EQ(console->Row, 1);
    ConsoleFinish(*console);
    EXPECT_EQ(console->Emitted, test.out);
  }
}

// The bytes 80 to 9F are control codes in eight-bit character sets, so they become "?" like those
// below 20. From A0 on the byte itself is sent. The rows 9F and A0 mark that border.
TEST(ConsoleGlyphs, OutsideUtf8TheEightBitControlsAreQuestionMarks) {
  const struct {
    uint8_t ch;
    std::string c, utf8;
  } cases[] = {
      {0x00, "?", " "},       {0x1F, "?", "\u25BC"}, {0x7E, "~", "~"},
      {0x7F, "?", "\u2302"}, {0x80, "?", "\u00C7"}, {0x9B, "?", "\u00A2"},
      {0x9F, "?", "\u0192"}, {0xA0, "\xA0", "\u00E1"}, {0xB3, "\xB3", "\u2502"},
      {0xFF, "\xFF", "\u00A0"},
  };
  for (const auto& test : cases) {
    std::string c, utf8;
    AppendCp437Glyph(c, test.ch, false);
    AppendCp437Glyph(utf8, test.ch, true);
    EXPECT_EQ(c, test.c) << int{test.ch};
    EXPECT_EQ(utf8, test.utf8) << int{test.ch};
  }
}

TEST(ConsoleLocale, CharsetOfTheScreen) {
  const struct {
    const char *lcAll, *lcCtype, *lang;
    ConsoleCharset charset;
  } cases[] = {
      {"", "", "en_US.UTF-8", ConsoleCharset::Utf8},
      {"", "", "", ConsoleCharset::Ascii},  // no locale, as under cron
      {"C", "", "en_US.UTF-8", ConsoleCharset::Ascii},
      {"", "", "en_US.CP437", ConsoleCharset::CodePage},
      {"", "de_DE.ibm437@euro", "", ConsoleCharset::CodePage},
      {"", "", "C.437", ConsoleCharset::CodePage},
      {"", "", "en_US.CP850", ConsoleCharset::Ascii},
      {"", "", "en_US.ISO-8859-1", ConsoleCharset::Ascii},
  };
  // With the empty last argument, only the locales naming 437 give CodePage here; CP850 and
  // ISO-8859-1 fall back to Ascii. An "@euro" behind the charset does not disturb the match.
  for (const auto& test : cases)
    EXPECT_EQ(LocaleCharset(test.lcAll, test.lcCtype, test.lang, {}), test.charset)
        << test.lcAll << "|" << test.lcCtype << "|" << test.lang;
}

// A board with a CP850 area: its locale gets the bytes, those of the
// program's own CP437 bar too where CP850 has the same character; a UTF-8
// locale gets the glyphs; a CP437 locale CP437's byte of a CP850 character
// it has ("á" is A0 in both), "?" for one it lacks ("ð"); a locale of no
// page of the board plain ASCII.
TEST(ConsoleLocale, EachCellIsShownFromItsCodePage) {
  CodePage cp850;
  std::string problem;
  ASSERT_TRUE(LoadCodePage(850, cp850, problem)) << problem;
  // LC_ALL and LC_CTYPE come before LANG, so they are unset; otherwise the settings of the machine
  // running the test could override each case.
  ScopedVariable lcAll("LC_ALL", std::nullopt);
  ScopedVariable lcCtype("LC_CTYPE", std::nullopt);
  const struct {
    const char* lang;
    std::string bar, accent, eth;
  } cases[] = {
      {"en_US.CP850", "\xB3", "\xA0", "\xD0"},
      {"en_US.UTF-8", "\u2502", "\u00E1", "\u00F0"},
      {"en_US.CP437", "\xB3", "\xA0", "?"},
      {"en_US.CP866", "|", "?", "?"},
      {"C", "|", "?", "?"},
  };
  for (const auto& test : cases) {
    ScopedVariable lang("LANG", test.lang);
    auto console = std::make_unique<Console>();
    ConsoleStartWith(*console, ConsoleMode::Plain, -1, false, true);
    // ConsoleStartWith was told "no UTF-8" in every case, yet the UTF-8 locale must yield glyphs:
    // this call picks the charset again from the environment, so LANG has to be set before it.
    ConsoleUseCodePages(*console, {&cp850});
    std::string bar, accent, eth;
    // Without a page argument the byte is taken as CP437, which is how the program's own bar
    // differs from the two CP850 characters below.
    AppendScreenGlyph(*console, bar, 0xB3);
    AppendScreenGlyph(*console, accent, 0xA0, cp850);
    AppendScreenGlyph(*console, eth, 0xD0, cp850);
    EXPECT_EQ(bar, test.bar) << test.lang;
    EXPECT_EQ(accent, test.accent) << test.lang;
    EXPECT_EQ(eth, test.eth) << test.lang;
  }
}

// A cell keeps its page: the final screen of a log shows an area's name
// from the area's page, the program's own bytes from CP437's.
TEST(ConsoleGlyphs, FinalScreenShowsEachCellFromItsPage) {
  CodePage cp866;
  std::string problem;
  ASSERT_TRUE(LoadCodePage(866, cp866, problem)) << problem;
  auto console = std::make_unique<Console>();
  ConsoleStartWith(*console, ConsoleMode::Plain, -1, true, true);
  ConsoleClearScreen(*console);
  // Byte E0 is written twice on purpose: as CP437 it is "α", and through the CP866 call below it
  // is "р". Keeping one page for the whole screen would show one of them wrongly.
  ConsoleWrite(*console, "\xB3\xE0 ");
  ConsoleWriteGlyphs(*console, "\x91\xA0\xA4 \xE0", cp866);
  ConsoleFinish(*console);
  EXPECT_EQ(console->Emitted, "\u2502\u03B1 Сад р\n");
}

// Outside a UTF-8 locale and the code page's own, the frame is ASCII and
// everything else beyond it a "?".
TEST(ConsoleGlyphs, InPlainAsciiTheFrameIsLinesAndCorners) {
  const struct {
    uint8_t ch;
    char ascii;
  } cases[] = {
      {'A', 'A'},  {'~', '~'},  {0xB3, '|'}, {0xBA, '|'}, {0xC4, '-'}, {0xCD, '-'},
      {0xC9, '+'}, {0xBC, '+'}, {0xC5, '+'}, {0xDA, '+'}, {0x82, '?'}, {0xDB, '?'},
      {0xF0, '?'}, {0x07, '?'}, {0x1B, '?'}, {0x7F, '?'}, {0x00, '?'},
  };
  auto console = std::make_unique<Console>();
  ConsoleStartWith(*console, ConsoleMode::Plain, -1, false, true);
  // Starting without UTF-8 is not enough, as B3 would then go out as a raw byte. The charset has
  // to be set to Ascii to get "|" for it.
  ConsoleSetCharset(*console, ConsoleCharset::Ascii);
  for (const auto& test : cases) {
    std::string out;
    AppendScreenGlyph(*console, out, test.ch);
    EXPECT_EQ(out, std::string(1, test.ascii)) << int{test.ch};
  }
}

TEST(ConsolePlain, StartupMessageGoesOutAsWrittenWithItsBell) {
  auto console = std::make_unique<Console>();
  ConsoleStartWith(*console, ConsoleMode::Plain, -1, true, true);
  // Hiding and showing the cursor sends nothing in plain mode, so no escape sequences end up in a
  // redirected log.
  ConsoleHideCursor(*console);
  ConsoleWrite(*console, "\a");
  // Nothing was cleared, so the bell goes out at once and needs no flush.
  EXPECT_EQ(console->Emitted, "\a");
  ConsoleWrite(*console, "Tivok Configuration file not found!");
  ConsoleLineEnd(*console);
  ConsoleShowCursor(*console);
  ConsoleFinish(*console);
  EXPECT_EQ(console->Emitted, "\aTivok Configuration file not found!\n");
}

TEST(ConsoleTerminal, StartupMessageShowsTheCursorAgain) {
  auto console = std::make_unique<Console>();
  ConsoleStartWith(*console, ConsoleMode::Terminal, -1, true, true);
  ConsoleHideCursor(*console);
  ConsoleWrite(*console, "\a");
  ConsoleWrite(*console, "No area's INCLUDEd!");
  ConsoleLineEnd(*console);
  ConsoleFlush(*console);
  ConsoleShowCursor(*console);
  ConsoleFinish(*console);
  // Before the first clear a terminal gets "\r\n" for a line end and no colour codes, although
  // colour is on. ConsoleFinish does not show the cursor a second time.
  EXPECT_EQ(console->Emitted, "\x1b[?25l\aNo area's INCLUDEd!\r\n\x1b[?25h");
}

TEST(ConsoleTerminal, SendsOnlyChangedCellsWithPositionsAndColours) {
  const struct {
    bool utf8, colour;
    std::string first, second, end;
  } cases[] = {
      {true, true,
       "\x1b[?25l\x1b[37;40m\x1b[2J\x1b[1;1H\x1b[93;41mA\u2502\x1b[2;1H\x1b[37;40mb\u2190",
       "\x1b[1;5HZ\x1b[3;80Hx\x1b[4;1Hy\x1b[17;1H", "\x1b[?25h\x1b[0m"},
      {false, true,
       "\x1b[?25l\x1b[37;40m\x1b[2J\x1b[1;1H\x1b[93;41mA\xB3\x1b[2;1H\x1b[37;40mb?",
       "\x1b[1;5HZ\x1b[3;80Hx\x1b[4;1Hy\x1b[17;1H", "\x1b[?25h\x1b[0m"},
      {true, false, "\x1b[?25l\x1b[2J\x1b[1;1HA\u2502\x1b[2;1Hb\u2190",
       "\x1b[1;5HZ\x1b[3;80Hx\x1b[4;1Hy\x1b[17;1H", "\x1b[?25h"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::string("utf8 ") + (test.utf8 ? "on" : "off") + ", colour " +
                 (test.colour ? "on" : "off"));
    auto console = std::make_unique<Console>();
    ConsoleStartWith(*console, ConsoleMode::Terminal, -1, test.utf8, test.colour);
    ConsoleHideCursor(*console);
    ConsoleClearScreen(*console);
    // PC colours hold red and blue in the opposite bits from ANSI. Foreground 14 is bright plus 6,
    // which maps to 3 and gives 93; background 4 maps to 1 and gives 41.
    ConsoleSetForeground(*console, 14);
    ConsoleSetBackground(*console, 4);
    ConsoleWrite(*console, "A\xB3");
    ConsoleGotoXY(*console, 1, 2);
    ConsoleSetForeground(*console, 7);
    ConsoleSetBackground(*console, 0);
    // The escape byte is written as a cell and must come out as its glyph or "?", never as the
    // start of a terminal sequence.
    ConsoleWrite(*console, "b\x1b");
    ConsoleFlush(*console);
    EXPECT_EQ(console->Emitted, test.first);

    // Emitted is emptied so that the next comparison holds only what the second flush adds.
    console->Emitted.clear();
    ConsoleGotoXY(*console, 5, 1);
    ConsoleWrite(*console, "Z");
    ConsoleGotoXY(*console, 80, 3);
    // "x" takes the last column and "y" wraps to row 4. The expected bytes give "y" a position of
    // its own instead of relying on the terminal to wrap. Escape positions are row first, so
    // column 80 of row 3 is 3;80.
    ConsoleWrite(*console, "xy");
    ConsoleGotoXY(*console, 1, 17);
    ConsoleFlush(*console);
    EXPECT_EQ(console->Emitted, test.second);

    console->Emitted.clear();
    // With no cell changed and the cursor where it was, a flush sends nothing, not even a
    // position.
    ConsoleFlush(*console);
    EXPECT_EQ(console->Emitted, "");
    ConsoleShowCursor(*console);
    ConsoleFinish(*console);
    EXPECT_EQ(console->Emitted, test.end);
  }
}

// A terminal narrower than the screen gets each row cut at its width, so
// nothing wraps; when it changes its width the screen is drawn anew.
TEST(ConsoleTerminal, NarrowTerminalIsClippedAndRedrawnOnAResize) {
  auto console = std::make_unique<Console>();
  ConsoleStartWith(*console, ConsoleMode::Terminal, -1, false, false);
  // The limit applies to what is sent, not to the model. Ten of the sixteen characters go out and
  // "far" at column 75 does not, but both stay in the cells and appear in full once the width
  // allows it.
  ConsoleResize(*console, 10);
  ConsoleClearScreen(*console);
  ConsoleWrite(*console, "0123456789ABCDEF");
  ConsoleGotoXY(*console, 75, 2);
  ConsoleWrite(*console, "far");
  ConsoleGotoXY(*console, 1, 3);
  ConsoleFlush(*console);
  EXPECT_EQ(console->Emitted, "\x1b[2J\x1b[1;1H0123456789\x1b[3;1H");

  console->Emitted.clear();
  // A redraw begins with a reset of the attributes even though colour is off here.
  ConsoleResize(*console, 12);
  ConsoleFlush(*console);
  EXPECT_EQ(console->Emitted, "\x1b[0m\x1b[2J\x1b[1;1H0123456789AB\x1b[3;1H");

  console->Emitted.clear();
  ConsoleResize(*console, 12);  // no change: nothing to draw
  ConsoleFlush(*console);
  EXPECT_EQ(console->Emitted, "");

  console->Emitted.clear();
  ConsoleResize(*console, 200);  // wider than the screen: all of it
  ConsoleFlush(*console);
  EXPECT_EQ(console->Emitted,
            "\x1b[0m\x1b[2J\x1b[1;1H0123456789ABCDEF\x1b[2;75Hfar\x1b[3;1H");
}

TEST(ConsoleTerminal, FinishShowsACursorLeftHidden) {
  auto console = std::make_unique<Console>();
  ConsoleStartWith(*console, ConsoleMode::Terminal, -1, true, true);
  ConsoleHideCursor(*console);
  ConsoleFinish(*console);
  // Nothing was cleared or coloured, so the finish adds only the cursor sequence and no attribute
  // reset.
  EXPECT_EQ(console->Emitted, "\x1b[?25l\x1b[?25h");
}

// Reads until read returns 0 or fails. On a non-blocking pipe that means "until it is empty for
// now"; on a blocking one, "until the last writer has closed it". The stop test uses both.
std::string ReadAvailable(int fd) {
  std::string output;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<size_t>(got));
  return output;
}

// Ctrl-Z and fg: the cursor is shown before the stop, hidden again after it,
// and the screen is drawn anew, as the shell has written over it.
TEST(ConsoleTerminal, StoppedShowsTheCursorAndContinuedRedrawsTheScreen) {
  if (TFILE_UNDER_THREAD_SANITIZER)
    GTEST_SKIP() << "ThreadSanitizer defers signal handlers: the stop never comes";
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    // A group of its own, so that the stop is not discarded as it would be
    // in an orphaned group.
    setpgid(0, 0);
    auto console = std::make_unique<Console>();
    ConsoleStartWith(*console, ConsoleMode::Terminal, pipeFds[1], true, true);
    ConsoleHideCursor(*console);
    ConsoleClearScreen(*console);
    ConsoleGotoXY(*console, 3, 2);
    ConsoleSetForeground(*console, 14);
    ConsoleWrite(*console, "ab");
    ConsoleFlush(*console);
    // The process stops here and goes on from the same place after SIGCONT. No cell changes
    // afterwards, so a redraw in the later output is due to the stop alone.
    raise(SIGTSTP);
    ConsoleFlush(*console);
    ConsoleFinish(*console);
    // _exit leaves without running the exit handlers or flushing the stdio buffers inherited from
    // the test process, which would repeat its output.
    _exit(0);
  }
  // The parent must give up its copy of the write end, or the second read would never see the end
  // of the pipe.
  close(pipeFds[1]);
  int status = 0;
  // WUNTRACED makes waitpid return for a stopped child too. Once it reports the stop, everything
  // sent before it is already in the pipe.
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  // The stopped child still holds the write end, so a blocking read would wait forever after the
  // last byte.
  ASSERT_EQ(fcntl(pipeFds[0], F_SETFL, O_NONBLOCK), 0);
  std::string stopped = ReadAvailable(pipeFds[0]);
  // Blocking again before the child continues: the next read then waits for its output and ends
  // when the child exits.
  ASSERT_EQ(fcntl(pipeFds[0], F_SETFL, 0), 0);
  kill(child, SIGCONT);
  std::string continued = ReadAvailable(pipeFds[0]);
  close(pipeFds[0]);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // Only the foreground differs from the 37;40 set at the clear, so the colour change is just 93
  // and does not repeat the background.
  EXPECT_EQ(stopped, "\x1b[?25l\x1b[37;40m\x1b[2J\x1b[1;1H\x1b[2;3H\x1b[93mab"
                     "\x1b[0m\x1b[?25h");
  EXPECT_EQ(continued, "\x1b[?25l\x1b[0m\x1b[37;40m\x1b[2J\x1b[2;3H\x1b[93mab"
                       "\x1b[0m\x1b[?25h");
}

// "C" or "POSIX" counts as a decision, so it hides a UTF-8 value in a later variable; an empty
// string is passed over.
TEST(ConsoleLocale, FirstNonEmptyVariableDecides) {
  const struct {
    const char *lcAll, *lcCtype, *lang;
    bool utf8;
  } cases[] = {
      {"", "", "en_US.UTF-8", true},   {"", "", "de_DE.utf8", true},
      {"C", "", "en_US.UTF-8", false}, {"", "C.UTF-8", "C", true},
      {"", "POSIX", "C.UTF-8", false}, {"", "", "", false},
      {"", "", "en_US.ISO-8859-1", false},
  };
  for (const auto& test : cases)
    EXPECT_EQ(IsUtf8Locale(test.lcAll, test.lcCtype, test.lang), test.utf8)
        << test.lcAll << "|" << test.lcCtype << "|" << test.lang;
}


TEST(ConsoleStartTest, ModeFollowsTheOutputTermAndNoColor) {
  // A pseudo-terminal stands in for the screen and a pipe for redirected output, since the choice
  // of mode depends on the kind of descriptor.
  PseudoTerminal pty = OpenPseudoTerminal();
  int master = pty.Master;
  int terminal = pty.Terminal;
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);

  // An unset TERM on a terminal still gives Terminal, while "dumb" gives Plain. An empty NO_COLOR
  // leaves colour on; "1" turns it off.
  const struct {
    bool onTerminal;
    std::optional<std::string> term, noColor, lang;
    ConsoleMode mode;
    bool colour;
    ConsoleCharset charset;
  } cases[] = {
      {true, "xterm", std::nullopt, "C.UTF-8", ConsoleMode::Terminal, true, ConsoleCharset::Utf8},
      {true, std::nullopt, "", "C", ConsoleMode::Terminal, true, ConsoleCharset::Ascii},
      {true, "xterm", "1", std::nullopt, ConsoleMode::Terminal, false, ConsoleCharset::Ascii},
      {true, "dumb", std::nullopt, "C.UTF-8", ConsoleMode::Plain, true, ConsoleCharset::Utf8},
      {false, "xterm", std::nullopt, "C.UTF-8", ConsoleMode::Plain, true, ConsoleCharset::Utf8},
      {false, "xterm", std::nullopt, "en_US.CP437", ConsoleMode::Plain, true,
       ConsoleCharset::CodePage},
  };
  ScopedVariable lcAll("LC_ALL", std::nullopt);
  ScopedVariable lcCtype("LC_CTYPE", std::nullopt);
  for (const auto& test : cases) {
    ScopedVariable term("TERM", test.term);
    ScopedVariable noColor("NO_COLOR", test.noColor);
    ScopedVariable lang("LANG", test.lang);
    auto console = std::make_unique<Console>();
    int fd = test.onTerminal ? terminal : pipeFds[1];
    // ConsoleStart works out mode, colour and charset itself, so the three variables must be set
    // before it is called.
    ConsoleStart(*console, fd);
    SCOPED_TRACE(test.term.value_or("(unset)"));
    EXPECT_EQ(console->Mode, test.mode);
    EXPECT_EQ(console->Colour, test.colour);
    EXPECT_EQ(console->Charset, test.charset);
    EXPECT_EQ(console->Fd, fd);
  }
  close(terminal);
  close(master);
  close(pipeFds[0]);
  close(pipeFds[1]);
}

}  // namespace
