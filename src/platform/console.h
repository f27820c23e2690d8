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

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

enum class ConsoleMode { Memory, Terminal, Plain };

struct ScreenCell {
  uint8_t Ch = ' ';
  uint8_t Fg = 7;
  uint8_t Bg = 0;
};

struct Console {
  ScreenCell Cells[kScreenRows][kScreenColumns];
  int Column = 1;  // cursor, counted from 1
  int Row = 1;
  uint8_t Fg = 7;
  uint8_t Bg = 0;
  ConsoleMode Mode = ConsoleMode::Memory;
  bool Utf8 = false;     // translate CP437 to UTF-8 when writing out
  bool Colour = true;    // false under NO_COLOR: layout kept, no colours
  bool Cleared = false;  // the screen has been cleared once
  bool CursorHidden = false;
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
// Memory, Terminal or Plain with explicit choices (tests).
void ConsoleStartWith(Console& console, ConsoleMode mode, int fd, bool utf8,
                      bool colour);
// Whether the locale asks for UTF-8: the first of LC_ALL, LC_CTYPE and LANG
// that is not empty decides.
bool IsUtf8Locale(std::string_view lcAll, std::string_view lcCtype, std::string_view lang);

void ConsoleClearScreen(Console& console);
void ConsoleSetForeground(Console& console, uint8_t colour);
void ConsoleSetBackground(Console& console, uint8_t colour);
void ConsoleGotoXY(Console& console, int column, int row);
// The program's own text: the bell (7), backspace (8), line feed (10) and
// carriage return (13) act as the console's controls.
void ConsoleWrite(Console& console, std::string_view text);
// Text from outside (an area name): every byte is a character cell, shown
// as its glyph, so that nothing in it can act on the screen or terminal.
void ConsoleWriteGlyphs(Console& console, std::string_view text);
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
