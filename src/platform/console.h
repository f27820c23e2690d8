#pragma once
// The 80 by 25 text console. The screen is always kept as a model of cells;
// how it reaches the user depends on where standard output goes:
//  - Terminal: every change is shown as it happens with ANSI/VT sequences.
//  - Plain (pipe, file, TERM=dumb): text written before the first clear goes
//    out as it is written; from the first clear on, the final screen is
//    written as plain lines by ConsoleFinish.
//  - Memory: nothing is written anywhere (tests inspect the cells).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

enum class ConsoleMode { Memory, Terminal, Plain };

// How the screen's bytes reach the user: in a UTF-8 locale as the glyphs of
// their code pages; in a locale whose character set is a code page of the
// board as that page's bytes (the other pages' characters it has too);
// otherwise as plain ASCII (frame lines as |, - and +, "?" for the rest),
// so that a log under cron holds no byte a tool takes for binary.
enum class ConsoleCharset { Utf8, CodePage, Ascii };

// A cell's byte, in its code page: the program's own texts are CP437
// (nullptr), an area's name is in the area's page.
struct ScreenCell {
  uint8_t Ch = ' ';
  uint8_t Fg = 7;
  uint8_t Bg = 0;
  const CodePage* Page = nullptr;
};

struct Console {
  ScreenCell Cells[kScreenRows][kScreenColumns];
  int Column = 1;  // cursor, counted from 1
  int Row = 1;
  uint8_t Fg = 7;
  uint8_t Bg = 0;
  ConsoleMode Mode = ConsoleMode::Memory;
  ConsoleCharset Charset = ConsoleCharset::CodePage;
  // With the CodePage charset: the page the locale names (CP437 when none is set).
  const CodePage* LocalePage = nullptr;
  bool Colour = true;    // false under NO_COLOR: layout kept, no colours
  bool Cleared = false;  // the screen has been cleared once
  bool CursorHidden = false;
  // The terminal's width: a narrower one shows the screen clipped to it,
  // so that no row wraps into the next.
  int Columns = kScreenColumns;
  bool RedrawPending = false;  // the width changed: draw everything anew
  int Fd = -1;           // where output goes; -1 keeps it in `emitted`
  std::string Emitted;   // bytes written so far when fd is -1
  std::string Pending;   // bytes not yet flushed
  // What the terminal shows now, so that only changes are sent.
  ScreenCell Shown[kScreenRows][kScreenColumns];
  int ShownColumn = 0;
  int ShownRow = 0;
  int ShownFg = -1;
  int ShownBg = -1;
};

// Decides the mode from fd (isatty, TERM), the locale and NO_COLOR.
void ConsoleStart(Console& console, int fd);
// Memory, Terminal or Plain with explicit choices (tests); utf8 false
// writes the code page's bytes.
void ConsoleStartWith(Console& console, ConsoleMode mode, int fd, bool utf8,
                      bool colour);
void ConsoleSetCharset(Console& console, ConsoleCharset charset);
// The board's code pages for the screen (CP437 is always one), the charset
// decided anew from the locale for them (ConsoleStart takes CP437 alone).
void ConsoleUseCodePages(Console& console, const std::vector<const CodePage*>& pages);
// Whether the locale asks for UTF-8: the first of LC_ALL, LC_CTYPE and LANG
// that is not empty decides.
bool IsUtf8Locale(std::string_view lcAll, std::string_view lcCtype, std::string_view lang);
// The charset of the locale (the same variables) for a screen of these
// pages; for CodePage, `named` is the page the locale names.
ConsoleCharset LocaleCharset(std::string_view lcAll, std::string_view lcCtype,
                             std::string_view lang, const std::vector<const CodePage*>& pages,
                             const CodePage** named = nullptr);
// Appends one screen byte of that page as the console's charset has it; a
// control code never goes out as itself.
void AppendScreenGlyph(const Console& console, std::string& out, uint8_t ch,
                       const CodePage& page = DefaultCodePage());

// The terminal is now `columns` wide (from TIOCGWINSZ, after SIGWINCH):
// the next flush draws the screen anew, clipped to that width.
void ConsoleResize(Console& console, int columns);
// The width of the terminal on fd, or 0 when it does not say.
int TerminalColumns(int fd);

void ConsoleClearScreen(Console& console);
void ConsoleSetForeground(Console& console, uint8_t colour);
void ConsoleSetBackground(Console& console, uint8_t colour);
void ConsoleGotoXY(Console& console, int column, int row);
// The program's own text: the bell (7), backspace (8), line feed (10) and
// carriage return (13) act as the console's controls.
void ConsoleWrite(Console& console, std::string_view text);
// Text from outside (an area name) in its code page: every byte is a
// character cell, shown as its glyph, so that nothing in it can act on the
// screen or terminal.
void ConsoleWriteGlyphs(Console& console, std::string_view text,
                        const CodePage& page = DefaultCodePage());
void ConsoleLineEnd(Console& console);
// On a terminal the cursor stays hidden until ConsoleShowCursor or
// ConsoleFinish (which a run stopped by a signal reaches too); Ctrl-Z
// shows it before the process stops, and after fg the screen is drawn again.
void ConsoleHideCursor(Console& console);
void ConsoleShowCursor(Console& console);
// Sends what is pending (terminal mode: the changed cells).
void ConsoleFlush(Console& console);
// End of the run: plain mode writes the final screen; the terminal gets
// its cursor and colours back.
void ConsoleFinish(Console& console);

// The text of one screen row with trailing blanks removed, untranslated.
std::string ScreenRowText(const Console& console, int row);
