/*
 * Draws the screen of a run at fixed positions: the banner, the running totals on row 6, and the
 * area name or quiet spinner on row 8. The functions depend on each other's columns, since labels
 * are drawn once and only the values after them are rewritten. Each function that other files call
 * to draw text flushes at its end, so that the text shows while the run goes on. The only state
 * kept between calls, the spinner's position, belongs to the caller.
 */
#include "run/console_display.h"

#include <string>

#include "util/text.h"
#include "version.h"

namespace {

// Banner rows 1 to 3: a bar, an 11-character label and a 67-character text.
struct BannerRow {
  // Only the label has a background colour of its own; ShowBanner draws the text on background 0.
  uint8_t LabelFg, LabelBg;
  std::string_view Label;
  uint8_t TextFg;
  std::string_view Text;
};

// The product row's text is the name and version, then the release note
// from column 38.
constexpr std::string_view kProductName = "     Tivok File ";
constexpr std::string_view kReleaseNote = "Portable build for POSIX hosts";
constexpr size_t kReleaseNoteColumn = 37;
// The name takes 16 characters, which leaves 21 for the version before the note's column; the - 1
// leaves out the terminating NUL. The note's 30 characters then make 37 + 30 = 67.
static_assert(kProductName.size() + sizeof(kTfileVersion) - 1 <= kReleaseNoteColumn &&
                  kReleaseNoteColumn + kReleaseNote.size() == 67,
              "the product row is 67 columns wide");

std::string ProductText() {
  std::string text = std::string(kProductName) + kTfileVersion;
  // Fills up with blanks to the note's column; the assertion above ensures that this never cuts
  // the version.
  text.resize(kReleaseNoteColumn, ' ');
  text += kReleaseNote;
  return text;
}

// The empty text marks the product row, which ShowBanner fills from ProductText. Lengths here are
// checked at compile time, so a changed text must keep its trailing blanks.
constexpr BannerRow kBanner[] = {
    {14, 4, "  Product  ", 12, ""},
    {0, 7, "  Purpose  ", 15,
     " Writes the file listings of the file areas of a ProBoard board    "},
    {11, 1, "  Output   ", 3,
     " ALLFILES.TXT with every file, and a listing of the new files      "},
};

// The bar, label and text make 1 + 11 + 67 = 79 columns. An empty text passes because the product
// row's width is asserted separately.
constexpr bool BannerWidthsRight() {
  for (const BannerRow& row : kBanner)
    if (row.Label.size() != 11 || (row.Text.size() != 67 && !row.Text.empty())) return false;
  return true;
}
static_assert(BannerWidthsRight(), "banner rows are 79 columns wide");

constexpr uint8_t kBannerBar = 179;
constexpr char kSpinner[] = "|/-\\";

void WriteInColours(Console& console, uint8_t fg, uint8_t bg, std::string_view text) {
  ConsoleSetForeground(console, fg);
  ConsoleSetBackground(console, bg);
  ConsoleWrite(console, text);
}

void WriteBar(Console& console) {
  // A single character without a terminator, so the view is given its length of 1.
  const char bar = static_cast<char>(kBannerBar);
  WriteInColours(console, 15, 0, std::string_view(&bar, 1));
}

void WriteAt(Console& console, int column, int row, std::string_view text) {
  ConsoleGotoXY(console, column, row);
  ConsoleWrite(console, text);
}

// Up to five digits, both forms are 12 characters wide, so a new size covers the old one. 10000
// stays "10000 KBytes", while 10001 is divided and rounded down to "    9 MBytes".
std::string SizeText(int64_t kilobytes) {
  if (kilobytes <= 10000) return PadLeft(std::to_string(kilobytes), 5) + " KBytes";
  return PadLeft(std::to_string(kilobytes / 1024), 5) + " MBytes";
}

}  // namespace

void HideCursor(Console& console) { ConsoleHideCursor(console); }

void RestoreCursor(Console& console) { ConsoleShowCursor(console); }

void ShowBanner(Console& console) {
  ConsoleClearScreen(console);
  for (const BannerRow& row : kBanner) {
    WriteBar(console);
    WriteInColours(console, row.LabelFg, row.LabelBg, row.Label);
    WriteInColours(console, row.TextFg, 0, row.Text.empty() ? ProductText() : std::string(row.Text));
    ConsoleLineEnd(console);
  }
  WriteBar(console);
  ConsoleLineEnd(console);
  ConsoleLineEnd(console);
  // The bar left the foreground at 15; what is written after the banner goes back to 7.
  ConsoleSetForeground(console, 7);
  ConsoleFlush(console);
}

void ShowQuietIndicator(Console& console) {
  WriteAt(console, 1, 8, "Working");
  ConsoleFlush(console);
}

void ShowProgressLabels(Console& console, bool quiet) {
  if (quiet) return;
  // This label ends with a blank in column 32 and the next one in column 64; ShowAreaProgress puts
  // its values at columns 32 and 65, so move them together.
  WriteAt(console, 20, 6, "Total files: ");
  WriteAt(console, 53, 6, "Total size: ");
  ConsoleFlush(console);
}

void ShowAreaProgress(Console& console, bool quiet, const RunTotals& totals,
                      uint8_t& spinnerPosition, int16_t areaNumber, const FileArea& area) {
  if (quiet) {
    ConsoleGotoXY(console, 10, 8);
    // Runs from 1 to 4 and then starts over: a position of 0 becomes 1 and shows the first
    // character, and 4 goes back to 1.
    if (++spinnerPosition > 4) spinnerPosition = 1;
    // The backspace puts the spinner in column 9, one blank after "Working".
    ConsoleWrite(console, std::string{'\b', kSpinner[spinnerPosition - 1]});
    ConsoleFlush(console);
    return;
  }
  // Padding on the left keeps the digits aligned; a count of six digits also fills the blank at
  // the label's end.
  WriteAt(console, 32, 6, PadLeft(std::to_string(totals.TotalFiles), 6));
  WriteAt(console, 65, 6, SizeText(totals.TotalKBytes));
  std::string line = CutText(
      "Processing area: " + area.Name + " (" + std::to_string(areaNumber) + ")", kTextCapacity);
  // Padded to the full row so that no rest of a longer name stays behind.
  // The name comes from the board: its bytes are shown in the area's code
  // page, never obeyed.
  ConsoleGotoXY(console, 1, 8);
  ConsoleWriteGlyphs(console, PadRight(line, kScreenColumns), PageOf(area));
  ConsoleFlush(console);
}

void EndProgressDisplay(Console& console) {
  ConsoleLineEnd(console);
  ConsoleFlush(console);
}

void ClearProgressRows(Console& console) {
  const std::string blanks(kScreenColumns, ' ');
  // The rows that ShowProgressLabels, ShowQuietIndicator and ShowAreaProgress write on; full-width
  // blanks leave nothing of them behind.
  for (int row : {6, 8}) {
    WriteAt(console, 1, row, blanks);
    ConsoleLineEnd(console);
  }
  ConsoleFlush(console);
}

void ShowSummaryLine(Console& console, int row, std::string_view line) {
  WriteAt(console, 1, row, line);
  ConsoleLineEnd(console);
  ConsoleFlush(console);
}

void ShowFinishMessage(Console& console) {
  WriteAt(console, 1, 13, "Tivok File finished!");
  // Moves the cursor down from the message, so that whatever is printed next does not land on it.
  for (int i = 0; i < 4; ++i) ConsoleLineEnd(console);
  ConsoleFlush(console);
}
