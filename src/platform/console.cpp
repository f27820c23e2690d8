#include "platform/console.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/ascii.h"
#include "platform/blanks.h"
#include "platform/cp437.h"
#include "platform/environment.h"
#include "platform/termination.h"
#include "platform/write_all.h"

namespace {

constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";
constexpr char kResetAttributes[] = "\x1b[0m";

// DOS colour (low three bits) to the ANSI colour of the same name.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Where the hidden cursor has to be shown again, for the signal handlers
// (termination.h has the one for the signals that end the run). -1: nothing.
volatile sig_atomic_t gHiddenCursorFd = -1;

void SetHiddenCursorFd(int fd) {
  gHiddenCursorFd = fd;
  SetCursorToRestore(fd);
}

// Job control. Ctrl-Z shows the cursor before the process stops; on fg the
// cursor is hidden again at once, and the next flush draws the whole screen
// anew, since the shell and whatever ran meanwhile have written over it.
volatile sig_atomic_t gRedrawScreen = 0;

void InstallStopHandler();

void StopOnSignal(int) {
  int savedErrno = errno;
  int fd = gHiddenCursorFd;
  if (fd >= 0) {
    static const char kRestore[] = "\x1b[0m\x1b[?25h";
    WriteAll(fd, kRestore, sizeof kRestore - 1);
  }
  // The handler was reset to the default action on entry: stop by it, and
  // take the next Ctrl-Z again once continued.
  raise(SIGTSTP);
  InstallStopHandler();
  errno = savedErrno;
}

void ContinueOnSignal(int) {
  int fd = gHiddenCursorFd;
  if (fd < 0) return;
  WriteAll(fd, kHideCursor, sizeof kHideCursor - 1);
  gRedrawScreen = 1;
}

bool HandlerIsFree(int signalNumber, void (*handler)(int)) {
  struct sigaction old {};
  if (sigaction(signalNumber, nullptr, &old) != 0) return false;
  // An ignored signal (a shell without job control) stays ignored.
  return old.sa_handler != SIG_IGN && old.sa_handler != handler;
}

void InstallStopHandler() {
  struct sigaction action {};
  action.sa_handler = StopOnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_RESTART;
  sigaction(SIGTSTP, &action, nullptr);
}

void InstallJobControlHandlers() {
  if (HandlerIsFree(SIGTSTP, StopOnSignal)) InstallStopHandler();
  if (HandlerIsFree(SIGCONT, ContinueOnSignal)) {
    struct sigaction action {};
    action.sa_handler = ContinueOnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGCONT, &action, nullptr);
  }
}

void SendPending(Console& console) {
  if (console.pending.empty()) return;
  if (console.fd < 0) {
    console.emitted += console.pending;
  } else {
    // Nothing sensible is left to do when the screen is gone.
    WriteAll(console.fd, console.pending.data(), console.pending.size());
  }
  console.pending.clear();
}

// Before the first clear, text goes out as it is written, at wherever the
// cursor of the terminal (or the end of the log) happens to be.
bool WritesDirectly(const Console& console) {
  return console.mode != ConsoleMode::Memory && !console.cleared;
}

void ScrollUp(Console& console) {
  std::memmove(&console.cells[0], &console.cells[1],
               sizeof console.cells[0] * (kScreenRows - 1));
  for (ScreenCell& cell : console.cells[kScreenRows - 1])
    cell = ScreenCell{' ', console.fg, console.bg};
}

void NextRow(Console& console) {
  if (console.row < kScreenRows) {
    ++console.row;
  } else {
    ScrollUp(console);
  }
}

void PutCell(Console& console, uint8_t ch) {
  console.cells[console.row - 1][console.column - 1] = ScreenCell{ch, console.fg, console.bg};
  if (++console.column > kScreenColumns) {
    console.column = 1;
    NextRow(console);
  }
}

int AnsiForeground(uint8_t colour) {
  return (colour < 8 ? 30 : 90) + kAnsiColour[colour & 7];
}

// SGR for the colours that differ from what the terminal has now.
void SendColours(Console& console, uint8_t fg, uint8_t bg) {
  if (!console.colour) return;
  std::string parameters;
  if (fg != console.shownFg) parameters = std::to_string(AnsiForeground(fg));
  if (bg != console.shownBg) {
    if (!parameters.empty()) parameters += ';';
    parameters += std::to_string(40 + kAnsiColour[bg & 7]);
  }
  if (parameters.empty()) return;
  console.pending += "\x1b[" + parameters + "m";
  console.shownFg = fg;
  console.shownBg = bg;
}

void MoveTerminalCursor(Console& console, int column, int row) {
  if (console.shownColumn == column && console.shownRow == row) return;
  console.pending += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  console.shownColumn = column;
  console.shownRow = row;
}

bool CellsDiffer(const Console& console, const ScreenCell& a, const ScreenCell& b) {
  if (a.ch != b.ch) return true;
  return console.colour && (a.fg != b.fg || a.bg != b.bg);
}

// Sends the cells that differ from what the terminal shows, row by row, and
// puts the terminal's cursor where the model has it.
void SendChanges(Console& console) {
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      const ScreenCell& cell = console.cells[r][c];
      ScreenCell& seen = console.shown[r][c];
      if (!CellsDiffer(console, cell, seen)) continue;
      MoveTerminalCursor(console, c + 1, r + 1);
      SendColours(console, cell.fg, cell.bg);
      AppendCp437Glyph(console.pending, cell.ch, console.utf8);
      seen = cell;
      // After the last column terminals differ in where the cursor is.
      console.shownColumn = c + 1 < kScreenColumns ? c + 2 : 0;
    }
  }
  MoveTerminalCursor(console, console.column, console.row);
}

// After the process was continued: nothing of what the terminal shows is
// known any more, so erase it and send every cell that is not blank.
void SendScreen(Console& console) {
  if (gRedrawScreen) {
    gRedrawScreen = 0;
    console.pending += kResetAttributes;
    console.shownFg = -1;
    console.shownBg = -1;
    SendColours(console, 7, 0);
    console.pending += "\x1b[2J";
    for (auto& row : console.shown)
      for (ScreenCell& cell : row) cell = ScreenCell{' ', 7, 0};
    console.shownColumn = 0;
    console.shownRow = 0;
  }
  SendChanges(console);
}

void AppendFinalScreen(Console& console) {
  int lastRow = kScreenRows;
  while (lastRow > 0 && ScreenRowText(console, lastRow).empty()) --lastRow;
  for (int row = 1; row <= lastRow; ++row) {
    for (char ch : ScreenRowText(console, row))
      AppendCp437Glyph(console.pending, static_cast<uint8_t>(ch), console.utf8);
    console.pending += '\n';
  }
}

bool NamesUtf8(std::string_view locale) {
  std::string lower = AsciiLower(locale);
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

}  // namespace

bool IsUtf8Locale(std::string_view lcAll, std::string_view lcCtype, std::string_view lang) {
  for (std::string_view value : {lcAll, lcCtype, lang})
    if (!value.empty()) return NamesUtf8(value);
  return false;
}

void ConsoleStart(Console& console, int fd) {
  bool terminal = fd >= 0 && isatty(fd) == 1 && GetEnvironment("TERM") != "dumb";
  bool utf8 = IsUtf8Locale(GetEnvironment("LC_ALL"), GetEnvironment("LC_CTYPE"),
                           GetEnvironment("LANG"));
  ConsoleStartWith(console, terminal ? ConsoleMode::Terminal : ConsoleMode::Plain, fd, utf8,
                   GetEnvironment("NO_COLOR").empty());
}

void ConsoleStartWith(Console& console, ConsoleMode mode, int fd, bool utf8, bool colour) {
  console = Console{};
  console.mode = mode;
  console.fd = fd;
  console.utf8 = utf8;
  console.colour = colour;
}

void ConsoleClearScreen(Console& console) {
  for (auto& row : console.cells)
    for (ScreenCell& cell : row) cell = ScreenCell{' ', console.fg, console.bg};
  console.column = 1;
  console.row = 1;
  console.cleared = true;
  if (console.mode != ConsoleMode::Terminal) return;
  // The terminal erases in its current background, so set the colours first.
  SendColours(console, console.fg, console.bg);
  console.pending += "\x1b[2J\x1b[1;1H";
  std::memcpy(console.shown, console.cells, sizeof console.shown);
  console.shownColumn = 1;
  console.shownRow = 1;
}

void ConsoleSetForeground(Console& console, uint8_t colour) {
  console.fg = static_cast<uint8_t>(colour & 15);
}

void ConsoleSetBackground(Console& console, uint8_t colour) {
  console.bg = static_cast<uint8_t>(colour & 7);
}

void ConsoleGotoXY(Console& console, int column, int row) {
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return;
  console.column = column;
  console.row = row;
}

void ConsoleWrite(Console& console, std::string_view text) {
  bool direct = WritesDirectly(console);
  for (char raw : text) {
    uint8_t ch = static_cast<uint8_t>(raw);
    switch (ch) {
      case 7:  // the bell sounds and leaves no mark on the screen
        if (direct || console.mode == ConsoleMode::Terminal) console.pending += '\a';
        break;
      case 8:
        if (console.column > 1) --console.column;
        if (direct) console.pending += '\b';
        break;
      case 10:
        NextRow(console);
        if (direct) console.pending += '\n';
        break;
      case 13:
        console.column = 1;
        if (direct) console.pending += '\r';
        break;
      default:
        PutCell(console, ch);
        if (direct) AppendCp437Glyph(console.pending, ch, console.utf8);
        break;
    }
  }
  if (direct) SendPending(console);
}

void ConsoleWriteGlyphs(Console& console, std::string_view text) {
  bool direct = WritesDirectly(console);
  for (char raw : text) {
    uint8_t ch = static_cast<uint8_t>(raw);
    PutCell(console, ch);
    if (direct) AppendCp437Glyph(console.pending, ch, console.utf8);
  }
  if (direct) SendPending(console);
}

void ConsoleLineEnd(Console& console) {
  console.column = 1;
  NextRow(console);
  if (!WritesDirectly(console)) return;
  console.pending += console.mode == ConsoleMode::Terminal ? "\r\n" : "\n";
  SendPending(console);
}

void ConsoleHideCursor(Console& console) {
  console.cursorHidden = true;
  if (console.mode != ConsoleMode::Terminal) return;
  console.pending += kHideCursor;
  if (console.fd >= 0) {
    // A termination signal must not leave the terminal without its cursor,
    // nor Ctrl-Z.
    SetHiddenCursorFd(console.fd);
    InstallTerminationHandlers();
    InstallJobControlHandlers();
  }
  ConsoleFlush(console);
}

void ConsoleShowCursor(Console& console) {
  console.cursorHidden = false;
  if (console.mode != ConsoleMode::Terminal) return;
  ConsoleFlush(console);
  console.pending += kShowCursor;
  SendPending(console);
  SetHiddenCursorFd(-1);
}

void ConsoleFlush(Console& console) {
  if (console.mode == ConsoleMode::Terminal && console.cleared) SendScreen(console);
  SendPending(console);
}

void ConsoleFinish(Console& console) {
  if (console.mode == ConsoleMode::Terminal) {
    if (console.cleared) SendScreen(console);
    if (console.shownFg >= 0 || console.shownBg >= 0) {
      console.pending += kResetAttributes;
      console.shownFg = -1;
      console.shownBg = -1;
    }
    if (console.cursorHidden) {
      console.pending += kShowCursor;
      console.cursorHidden = false;
    }
    SendPending(console);
    SetHiddenCursorFd(-1);
  } else if (console.mode == ConsoleMode::Plain) {
    if (console.cleared) AppendFinalScreen(console);
    SendPending(console);
  }
}

std::string ScreenRowText(const Console& console, int row) {
  if (row < 1 || row > kScreenRows) return {};
  std::string text;
  for (const ScreenCell& cell : console.cells[row - 1]) text += static_cast<char>(cell.ch);
  text.resize(TrimTrailingBlanks(text).size());
  return text;
}
