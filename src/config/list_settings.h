#pragma once
// The configuration of one run: what TFILE.CFG and the command line say,
// and the switches derived from them.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/code_page.h"

// DOWNLOAD_URL: files under a DOS directory are served under a URL.
struct DownloadUrl {
  std::string DosPrefix;  // upper-cased, without a final "\"
  std::string UrlPrefix;  // as written, without a final "/"
};

// How the date fields of CD-ROM listing lines are read for sorting.
enum class CdRomDateOrder { MonthDayYear, DayMonthYear, YearMonthDay };

struct ListSettings {
  std::string ConfigFileName = "TFILE.CFG";  // capacity 255
  bool Quiet = false;
  std::string FileCfgPath;   // the full path of FILECFG.PRO, never cut
  // The four names are kept whole (a line holds at most 255 characters).
  std::string AllFilesName;
  std::string NewFilesName;
  std::string HeaderName;
  std::string FooterName;
  bool CdRomRaCompatible = false;
  bool StripLeadingSpaces = false;
  uint8_t NewDays = 0;
  uint8_t CounterLength = 0;
  bool MakeNewFiles = false;
  bool UseHeader = false;
  bool UseFooter = false;
  uint8_t DescriptionWidth = 52;
  uint32_t NewerThan = 0;  // DosStamp; compared unsigned
  // The further forms of the catalogue, each made only when named. The
  // names are kept as written, whole: a new file is created so.
  std::string Utf8AllFilesName;
  std::string Utf8NewFilesName;
  std::string HtmlDirName;
  std::string JsonCatalogueName;
  // ALLFILES_ZIP, NEWFILES_ZIP: the listings packed into ZIPs (DOS names,
  // in capitals like the listings'); the second only with the new-files
  // listing.
  std::string AllFilesZipName;
  std::string NewFilesZipName;
  // Lines that begin with a blank or "|" continue the entry before them.
  bool IndentedContinuations = false;
  // QUOTED_NAMES: a line that begins with a name in double quotes (which
  // may hold blanks) is a file entry of that name.
  bool QuotedNames = false;
  // WHOLE_LINES: the text listings read listing lines whole (up to 64 KiB)
  // too, instead of cutting them at 255 characters.
  bool WholeLines = false;
  // DIZ_DESCRIPTIONS: a found archive listed without a description takes
  // the one packed in it (FILE_ID.DIZ, else DESC.SDI).
  bool DizDescriptions = false;
  // CODEPAGE: the board's code page, and (CODEPAGE n a-b) the areas whose
  // listings are in another, in file order; the tables of every page named
  // but 437, which the program knows itself.
  uint16_t CodePage = 437;
  struct CodePageRange {
    uint16_t Low = 0;
    uint16_t High = 0;
    uint16_t Number = 437;
  };
  std::vector<CodePageRange> CodePageRanges;
  std::vector<::CodePage> CodePages;
  // UTF8_TEXT YES or NO: whether a listing line in UTF-8 is taken as such
  // (by default only in areas of code page 437).
  enum class Utf8Choice { ByCodePage, Yes, No } Utf8Text = Utf8Choice::ByCodePage;
  // The cut-off of the web forms: the new-files listing's, or the one it
  // would have when NEWDAYS is set without NEWFILES. None without NEWDAYS.
  bool WebHasCutoff = false;
  uint32_t WebNewerThan = 0;
  // The web forms' further settings, each off when not given.
  std::string BoardName;  // BOARD_NAME, in the board's code page
  std::vector<DownloadUrl> DownloadUrls;
  std::string SiteUrl;  // SITE_URL, without a final "/"
  CdRomDateOrder CdRomDates = CdRomDateOrder::MonthDayYear;
  bool AtomFeed = false;    // ATOM_FEED: new.atom in the site
  bool SiteSearch = false;  // SITE_SEARCH: the index searches every area
  int PageRows = 0;         // PAGE_ROWS: at most so many rows a page; 0: no paging
};
