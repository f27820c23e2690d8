/*
 * Builds the fixed text around the entries of both listings: the opening lines, a box and totals
 * for each area, and the closing summary. Preamble and summary go through ListingOutputs, which
 * leaves out a new-files listing that is not open. The area functions take a single OutputFile
 * instead, so the caller picks the listing and must know that it is open. Nothing is counted here;
 * the totals arrive finished.
 */
#include "listing/listing_documents.h"

#include "util/text.h"
#include "version.h"

namespace {

const char* const kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[12] = {"January", "February", "March", "April",
                                     "May", "June", "July", "August",
                                     "September", "October", "November", "December"};

// The longest text with a four-digit year just fits: "Wednesday September 30, 1997 at 14:05" has
// 37 characters.
constexpr size_t kDateTextCapacity = 37;
constexpr int kBoxWidth = 76;
constexpr int kNameWidth = 54;

// The box's double lines and the "identical to" sign of its marks, in the
// area's code page (CP437: C9 BB C8 BC CD BA and F0).
constexpr char32_t kTopLeft = 0x2554, kTopRight = 0x2557, kBottomLeft = 0x255A,
                   kBottomRight = 0x255D, kHorizontal = 0x2550, kVertical = 0x2551,
                   kIdentical = 0x2261;

// One byte for each corner and 76 between them make a line of 78 bytes.
std::string BoxLine(const CodePage& page, char32_t left, char32_t right) {
  return ProgramCharacter(page, left) +
         std::string(kBoxWidth, ProgramCharacter(page, kHorizontal)) +
         ProgramCharacter(page, right);
}

// "-==≡≡≡==- " as the page has it.
std::string Mark(const CodePage& page) {
  return "-==" + std::string(3, ProgramCharacter(page, kIdentical)) + "==- ";
}

uint16_t Field(int value) { return static_cast<uint16_t>(value); }

}  // namespace

std::string DateText(const ClockReading& now) {
  // The double modulo keeps the index within 0 to 6 for a negative day too: -1 becomes 6,
  // Saturday, and 7 becomes 0, Sunday.
  std::string text = kDayNames[(now.DayOfWeek % 7 + 7) % 7];
  text += " ";
  // Months count from 1, so 3 gives index 2, March. Adding 12 before the modulo turns month 0 into
  // index 11, December, instead of -1.
  text += kMonthNames[(now.Month - 1 + 12) % 12];
  text += " " + TwoDigits(Field(now.Day)) + ", " + std::to_string(now.Year);
  text = CutText(text, kDateTextCapacity);
  text += " at " + TwoDigits(Field(now.Hour)) + ":" + TwoDigits(Field(now.Minute));
  return CutText(text, kDateTextCapacity);
}

void WriteListingPreamble(ListingOutputs& outputs, const ListSettings& settings,
                          const ClockReading& now, const std::vector<std::string>& header) {
  WriteToListings(outputs, std::string("Created by Tivok File ") + kTfileVersion + " on " +
                               DateText(now));
  WriteToNewFiles(outputs,
                  "Newfiles listing for the last " + std::to_string(settings.NewDays) + " days.");
  WriteToListings(outputs, "");
  if (settings.UseHeader) {
    for (const std::string& line : header) WriteToListings(outputs, line);
    WriteToListings(outputs, "");
  }
}

void WriteAreaHeader(OutputFile& listing, int16_t areaNumber, std::string_view name,
                     const CodePage& page) {
  char vertical = ProgramCharacter(page, kVertical);
  WriteOutputLine(listing, "");
  WriteOutputLine(listing, BoxLine(page, kTopLeft, kTopRight));
  // The parentheses make a std::string first; a char added directly to the literal " " would be
  // pointer arithmetic, not text.
  WriteOutputLine(listing, vertical + (" " + Mark(page)) + CenterText(name, kNameWidth) +
                               Mark(page) + vertical);
  WriteOutputLine(listing, BoxLine(page, kBottomLeft, kBottomRight));
  // An area number of zero or more has at most five digits (32767), so the limit of 5 matters only
  // from -10000 down.
  WriteOutputLine(listing, "Areanumber: " + CutText(std::to_string(areaNumber), 5));
  WriteOutputLine(listing, "");
}

void WriteAreaTotals(OutputFile& listing, ListingKind kind, int64_t bytes, int64_t files) {
  // Whole kilobytes, the rest dropped: 2047 bytes count as 1 and 1023 as 0.
  std::string kilobytes = std::to_string(bytes / 1024);
  WriteOutputLine(listing, "");
  if (kind == ListingKind::AllFiles) {
    WriteOutputLine(listing, "Totals for this area: " + kilobytes + " KBytes in " +
                                 std::to_string(files) + " files.");
  } else {
    WriteOutputLine(listing, "Totals for this area: " + kilobytes + " Kbytes in " +
                                 std::to_string(files) + " new files.");
  }
}

// The total is in kilobytes already, so unlike the area totals it is not divided here.
std::string AllFilesSummaryLine(const RunTotals& totals) {
  return "This list contains " + std::to_string(totals.TotalFiles) + " files. They total to " +
         std::to_string(totals.TotalKBytes) + " Kbytes.";
}

std::string NewFilesSummaryLine(const RunTotals& totals) {
  return "This list contains " + std::to_string(totals.TotalNewFiles) +
         " new files. They total to " + std::to_string(totals.TotalNewKBytes) + " Kbytes.";
}

void WriteListingSummary(ListingOutputs& outputs, const ListSettings& settings,
                         const RunTotals& totals, const std::vector<std::string>& footer) {
  WriteToListings(outputs, "");
  // Each listing closes with its own sentence, so this one bypasses WriteToListings, which would
  // put it in both.
  WriteOutputLine(outputs.AllFiles, AllFilesSummaryLine(totals));
  if (settings.MakeNewFiles) WriteToNewFiles(outputs, NewFilesSummaryLine(totals));
  if (settings.UseFooter)
    for (const std::string& line : footer) WriteToListings(outputs, line);
}
