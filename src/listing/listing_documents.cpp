#include "listing/listing_documents.h"

#include "util/text.h"
#include "version.h"

namespace {

const char* const kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[12] = {"January", "February", "March", "April",
                                     "May", "June", "July", "August",
                                     "September", "October", "November", "December"};

constexpr size_t kDateTextCapacity = 37;
constexpr int kBoxWidth = 76;
constexpr int kNameWidth = 54;

// CP437 box drawing: double lines and the "identical to" sign.
constexpr char kTopLeft = '\xC9', kTopRight = '\xBB', kBottomLeft = '\xC8',
               kBottomRight = '\xBC', kHorizontal = '\xCD';
const char* const kNamePrefix = "\xBA -==\xF0\xF0\xF0==- ";
const char* const kNameSuffix = "-==\xF0\xF0\xF0==- \xBA";

uint16_t Field(int value) { return static_cast<uint16_t>(value); }

}  // namespace

std::string DateText(const ClockReading& now) {
  std::string text = kDayNames[(now.DayOfWeek % 7 + 7) % 7];
  text += " ";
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

void WriteAreaHeader(OutputFile& listing, int16_t areaNumber, std::string_view name) {
  WriteOutputLine(listing, "");
  WriteOutputLine(listing, kTopLeft + std::string(kBoxWidth, kHorizontal) + kTopRight);
  WriteOutputLine(listing, kNamePrefix + CenterText(name, kNameWidth) + kNameSuffix);
  WriteOutputLine(listing, kBottomLeft + std::string(kBoxWidth, kHorizontal) + kBottomRight);
  WriteOutputLine(listing, "Areanumber: " + CutText(std::to_string(areaNumber), 5));
  WriteOutputLine(listing, "");
}

void WriteAreaTotals(OutputFile& listing, ListingKind kind, int64_t bytes, int64_t files) {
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
  WriteOutputLine(outputs.AllFiles, AllFilesSummaryLine(totals));
  if (settings.MakeNewFiles) WriteToNewFiles(outputs, NewFilesSummaryLine(totals));
  if (settings.UseFooter)
    for (const std::string& line : footer) WriteToListings(outputs, line);
}
