#include "platform/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/ascii.h"
#include "platform/blanks.h"
#include "platform/cp437.h"
#include "platform/environment.h"
#include "platform/resize_flag.h"
#include "platform/termination.h"
#include "platform/write_all.h"

namespace {

constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";
constexpr char kResetAttributes[] = "\x1b[0m";

// DOS colour (low three bits) to the ANSI colour of the same name.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Where the hidden cursor has to be shown again, for the job-control
// handlers and the last resort of termination.h. -1: nothing.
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
  if (console.Pending.empty()) return;
  if (console.Fd < 0) {
    console.Emitted += console.Pending;
  } else {
    // Nothing sensible is left to do when the screen is gone.
    WriteAll(console.Fd, console.Pending.data(), console.Pending.size());
  }
  console.Pending.clear();
}

// Before the first clear, text goes out as it is written, at wherever the
// cursor of the terminal (or the end of the log) happens to be.
bool WritesDirectly(const Console& console) {
  return console.Mode != ConsoleMode::Memory && !console.Cleared;
}

void ScrollUp(Console& console) {
  std::memmove(&console.Cells[0], &console.Cells[1],
               sizeof console.Cells[0] * (kScreenRows - 1));
  for (ScreenCell& cell : console.Cells[kScreenRows - 1])
    cell = ScreenCell{' ', console.Fg, console.Bg};
}

void NextRow(Console& console) {
  if (console.Row < kScreenRows) {
    ++console.Row;
  } else {
    ScrollUp(console);
  }
}

void PutCell(Console& console, uint8_t ch, const CodePage* page = nullptr) {
  console.Cells[console.Row - 1][console.Column - 1] = ScreenCell{ch, console.Fg, console.Bg, page};
  if (++console.Column > kScreenColumns) {
    console.Column = 1;
    NextRow(console);
  }
}

int AnsiForeground(uint8_t colour) {
  return (colour < 8 ? 30 : 90) + kAnsiColour[colour & 7];
}

// SGR for the colours that differ from what the terminal has now.
void SendColours(Console& console, uint8_t fg, uint8_t bg) {
  if (!console.Colour) return;
  std::string parameters;
  if (fg != console.ShownFg) parameters = std::to_string(AnsiForeground(fg));
  if (bg != console.ShownBg) {
    if (!parameters.empty()) parameters += ';';
    parameters += std::to_string(40 + kAnsiColour[bg & 7]);
  }
  if (parameters.empty()) return;
  console.Pending += "\x1b[" + parameters + "m";
  console.ShownFg = fg;
  console.ShownBg = bg;
}

void MoveTerminalCursor(Console& console, int column, int row) {
  if (console.ShownColumn == column && console.ShownRow == row) return;
  console.Pending += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  console.ShownColumn = column;
  console.ShownRow = row;
}

const CodePage& PageOf(const ScreenCell& cell) {
  return cell.Page ? *cell.Page : DefaultCodePage();
}

bool CellsDiffer(const Console& console, const ScreenCell& a, const ScreenCell& b) {
  if (a.Ch != b.Ch || a.Page != b.Page) return true;
  return console.Colour && (a.Fg != b.Fg || a.Bg != b.Bg);
}

int VisibleColumns(const Console& console) {
  return std::clamp(console.Columns, 1, kScreenColumns);
}

// Sends the cells that differ from what the terminal shows, row by row, and
// puts the terminal's cursor where the model has it. Only the columns the
// terminal has are sent: past its last one a terminal would wrap.
void SendChanges(Console& console) {
  const int columns = VisibleColumns(console);
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const ScreenCell& cell = console.Cells[r][c];
      ScreenCell& seen = console.Shown[r][c];
      if (!CellsDiffer(console, cell, seen)) continue;
      MoveTerminalCursor(console, c + 1, r + 1);
      SendColours(console, cell.Fg, cell.Bg);
      AppendScreenGlyph(console, console.Pending, cell.Ch, PageOf(cell));
      seen = cell;
      // After the last column terminals differ in where the cursor is.
      console.ShownColumn = c + 1 < columns ? c + 2 : 0;
    }
  }
  MoveTerminalCursor(console, std::min(console.Column, columns), console.Row);
}

// After the process was continued, or the terminal changed its width:
// nothing of what the terminal shows is known any more, so erase it and
// send every cell that is not blank.
void SendScreen(Console& console) {
  // The width is asked again only after the signal thread saw SIGWINCH.
  if (console.Fd >= 0 && TakeResize()) {
    int columns = TerminalColumns(console.Fd);
    if (columns > 0 && columns != console.Columns) ConsoleResize(console, columns);
  }
  if (gRedrawScreen || console.RedrawPending) {
    gRedrawScreen = 0;
    console.RedrawPending = false;
    console.Pending += kResetAttributes;
    console.ShownFg = -1;
    console.ShownBg = -1;
    SendColours(console, 7, 0);
    console.Pending += "\x1b[2J";
    for (auto& row : console.Shown)
      for (ScreenCell& cell : row) cell = ScreenCell{' ', 7, 0};
    console.ShownColumn = 0;
    console.ShownRow = 0;
  }
  SendChanges(console);
}

// The rows of the screen as lines of a log: blank rows at the end dropped,
// and a run of blank rows (the screen's layout) kept as one.
void AppendFinalScreen(Console& console) {
  int lastRow = kScreenRows;
  while (lastRow > 0 && ScreenRowText(console, lastRow).empty()) --lastRow;
  for (int row = 1; row <= lastRow; ++row) {
    if (row > 1 && ScreenRowText(console, row).empty() &&
        ScreenRowText(console, row - 1).empty())
      continue;
    size_t length = ScreenRowText(console, row).size();
    for (size_t column = 0; column < length; ++column) {
      const ScreenCell& cell = console.Cells[row - 1][column];
      AppendScreenGlyph(console, console.Pending, cell.Ch, PageOf(cell));
    }
    console.Pending += '\n';
  }
}

bool NamesUtf8(std::string_view locale) {
  std::string lower = AsciiLower(locale);
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

std::string_view DecidingLocale(std::string_view lcAll, std::string_view lcCtype,
                                std::string_view lang) {
  for (std::string_view value : {lcAll, lcCtype, lang})
    if (!value.empty()) return value;
  return {};
}

// "en_US.CP437", "de_DE.IBM437@euro", "C.437": the code page itself.
bool NamesCodePage(std::string_view locale, std::string_view number) {
  size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return false;
  std::string charset = AsciiLower(locale.substr(dot + 1, locale.find('@', dot) - dot - 1));
  for (std::string_view prefix : {"cp", "ibm-", "ibm"}) {
    if (charset.starts_with(prefix)) {
      charset.erase(0, prefix.size());
      break;
    }
  }
  return charset == number;
}

// Frame lines of the code page's box-drawing glyphs, in ASCII.
char AsciiOfGlyph(char32_t code) {
  if (code >= 32 && code < 127) return static_cast<char>(code);
  if (code == 0x2502 || code == 0x2551) return '|';
  if (code == 0x2500 || code == 0x2550) return '-';
  if (code >= 0x2500 && code <= 0x256C) return '+';
  return '?';
}

}  // namespace

void AppendScreenGlyph(const Console& console, std::string& out, uint8_t ch,
                       const CodePage& page) {
  char32_t glyph = page.Glyphs[ch];
  bool control = ch < 32 || ch == 127;
  switch (console.Charset) {
    case ConsoleCharset::Utf8:
      AppendBmpAsUtf8(out, glyph);
      return;
    case ConsoleCharset::CodePage: {
      const CodePage& shown = console.LocalePage ? *console.LocalePage : DefaultCodePage();
      int byte = shown.Number == page.Number ? ch : control ? -1 : PageByteOf(shown, glyph);
      if (byte < 0) {
        out += control ? '?' : AsciiOfGlyph(glyph);
      } else {
        // The C1 range and the controls could act on a terminal.
        out += byte < 32 || byte == 127 || (byte >= 0x80 && byte <= 0x9F) ? '?'
                                                                          : static_cast<char>(byte);
      }
      return;
    }
    case ConsoleCharset::Ascii:
      out += control ? '?' : AsciiOfGlyph(glyph);
      return;
  }
}

bool IsUtf8Locale(std::string_view lcAll, std::string_view lcCtype, std::string_view lang) {
  return NamesUtf8(DecidingLocale(lcAll, lcCtype, lang));
}

ConsoleCharset LocaleCharset(std::string_view lcAll, std::string_view lcCtype,
                             std::string_view lang, const std::vector<const CodePage*>& pages,
                             const CodePage** named) {
  std::string_view locale = DecidingLocale(lcAll, lcCtype, lang);
  if (NamesUtf8(locale)) return ConsoleCharset::Utf8;
  for (const CodePage* page : pages) {
    if (NamesCodePage(locale, std::to_string(page->Number))) {
      if (named) *named = page;
      return ConsoleCharset::CodePage;
    }
  }
  if (NamesCodePage(locale, "437")) {
    if (named) *named = &DefaultCodePage();
    return ConsoleCharset::CodePage;
  }
  return ConsoleCharset::Ascii;
}

void ConsoleStart(Console& console, int fd) {
  bool terminal = fd >= 0 && isatty(fd) == 1 && GetEnvironment("TERM") != "dumb";
  ConsoleStartWith(console, terminal ? ConsoleMode::Terminal : ConsoleMode::Plain, fd, false,
                   GetEnvironment("NO_COLOR").empty());
  ConsoleUseCodePages(console, {});
  if (terminal && TerminalColumns(fd) > 0) console.Columns = TerminalColumns(fd);
}

void ConsoleSetCharset(Console& console, ConsoleCharset charset) { console.Charset = charset; }

void ConsoleUseCodePages(Console& console, const std::vector<const CodePage*>& pages) {
  console.LocalePage = nullptr;
  console.Charset = LocaleCharset(GetEnvironment("LC_ALL"), GetEnvironment("LC_CTYPE"),
                                  GetEnvironment("LANG"), pages, &console.LocalePage);
}

void ConsoleStartWith(Console& console, ConsoleMode mode, int fd, bool utf8, bool colour) {
  console = Console{};
  console.Mode = mode;
  console.Fd = fd;
  console.Charset = utf8 ? ConsoleCharset::Utf8 : ConsoleCharset::CodePage;
  console.Colour = colour;
}

void ConsoleResize(Console& console, int columns) {
  if (columns <= 0 || columns == console.Columns) return;
  console.Columns = columns;
  console.RedrawPending = true;
}

int TerminalColumns(int fd) {
  struct winsize size {};
  if (fd < 0 || ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

void ConsoleClearScreen(Console& console) {
  for (auto& row : console.Cells)
    for (ScreenCell& cell : row) cell = ScreenCell{' ', console.Fg, console.Bg};
  console.Column = 1;
  console.Row = 1;
  console.Cleared = true;
  if (console.Mode != ConsoleMode::Terminal) return;
  // The terminal erases in its current background, so set the colours first.
  SendColours(console, console.Fg, console.Bg);
  console.Pending += "\x1b[2J\x1b[1;1H";
  console.RedrawPending = false;  // the clear draws from nothing anyway
  std::memcpy(console.Shown, console.Cells, sizeof console.Shown);
  console.ShownColumn = 1;
  console.ShownRow = 1;
}

void ConsoleSetForeground(Console& console, uint8_t colour) {
  console.Fg = static_cast<uint8_t>(colour & 15);
}

void ConsoleSetBackground(Console& console, uint8_t colour) {
  console.Bg = static_cast<uint8_t>(colour & 7);
}

void ConsoleGotoXY(Console& console, int column, int row) {
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return;
  console.Column = column;
  console.Row = row;
}

void ConsoleWrite(Console& console, std::string_view text) {
  bool direct = WritesDirectly(console);
  for (char raw : text) {
    uint8_t ch = static_cast<uint8_t>(raw);
    switch (ch) {
      case 7:  // the bell sounds and leaves no mark on the screen
        if (direct || console.Mode == ConsoleMode::Terminal) console.Pending += '\a';
        break;
      case 8:
        if (console.Column > 1) --console.Column;
        if (direct) console.Pending += '\b';
        break;
      case 10:
        NextRow(console);
        if (direct) console.Pending += '\n';
        break;
      case 13:
        console.Column = 1;
        if (direct) console.Pending += '\r';
        break;
      default:
        PutCell(console, ch);
        if (direct) AppendScreenGlyph(console, console.Pending, ch);
        break;
    }
  }
  if (direct) SendPending(console);
}

void ConsoleWriteGlyphs(Console& console, std::string_view text, const CodePage& page) {
  bool direct = WritesDirectly(console);
  const CodePage* own = &page == &DefaultCodePage() ? nullptr : &page;
  for (char raw : text) {
    uint8_t ch = static_cast<uint8_t>(raw);
    PutCell(console, ch, own);
    if (direct) AppendScreenGlyph(console, console.Pending, ch, page);
  }
  if (direct) SendPending(console);
}

void ConsoleLineEnd(Console& console) {
  console.Column = 1;
  NextRow(console);
  if (!WritesDirectly(console)) return;
  console.Pending += console.Mode == ConsoleMode::Terminal ? "\r\n" : "\n";
  SendPending(console);
}

void ConsoleHideCursor(Console& console) {
  console.CursorHidden = true;
  if (console.Mode != ConsoleMode::Terminal) return;
  console.Pending += kHideCursor;
  if (console.Fd >= 0) {
    // Ctrl-Z must not leave the terminal without its cursor (a run that is
    // stopped gives it back on its way out).
    SetHiddenCursorFd(console.Fd);
    InstallJobControlHandlers();
  }
  ConsoleFlush(console);
}

void ConsoleShowCursor(Console& console) {
  console.CursorHidden = false;
  if (console.Mode != ConsoleMode::Terminal) return;
  ConsoleFlush(console);
  console.Pending += kShowCursor;
  SendPending(console);
  SetHiddenCursorFd(-1);
}

void ConsoleFlush(Console& console) {
  if (console.Mode == ConsoleMode::Terminal && console.Cleared) SendScreen(console);
  SendPending(console);
}

void ConsoleFinish(Console& console) {
  if (console.Mode == ConsoleMode::Terminal) {
    if (console.Cleared) SendScreen(console);
    if (console.ShownFg >= 0 || console.ShownBg >= 0) {
      console.Pending += kResetAttributes;
      console.ShownFg = -1;
      console.ShownBg = -1;
    }
    if (console.CursorHidden) {
      console.Pending += kShowCursor;
      console.CursorHidden = false;
    }
    SendPending(console);
    SetHiddenCursorFd(-1);
  } else if (console.Mode == ConsoleMode::Plain) {
    if (console.Cleared) AppendFinalScreen(console);
    SendPending(console);
  }
}

std::string ScreenRowText(const Console& console, int row) {
  if (row < 1 || row > kScreenRows) return {};
  std::string text;
  for (const ScreenCell& cell : console.Cells[row - 1]) text += static_cast<char>(cell.Ch);
  text.resize(TrimTrailingBlanks(text).size());
  return text;
}
