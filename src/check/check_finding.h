#pragma once
// One thing the board check found, and the kinds it reports.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class FindingKind {
  Offline,    // listed, not on disk
  Unlisted,   // on disk, in no listing of its directory
  CaseTwins,  // host names of one directory that differ only in case
  NotDos,     // listed and found under a host name DOS cannot hold
  Duplicate,  // one name listed more than once
  Skipped,    // a selected area the listings leave out
  PathTwins,  // a DOS directory that several host directories match
  Directory,  // an entry that names a directory
  NeedsQuotes,  // on disk under a name with blanks (only with QUOTED_NAMES)
  BrokenArchive,  // with --archives: a found archive libarchive cannot read
};
constexpr size_t kFindingKinds = 10;

// "offline", "unlisted", "case-twins", ... as the report spells them.
const char* FindingKindName(FindingKind kind);

// Texts are UTF-8 for the report: DOS texts translated from code page 437,
// host paths as the host spells them (bytes that are no UTF-8 read as
// code page 437).
struct Finding {
  FindingKind Kind = FindingKind::Offline;
  std::vector<int16_t> Areas;  // every area concerned; the first is where it stands
  std::string DosName;
  std::string HostPath;
  std::string Detail;
  // With --archives, for an unlisted file: the listing line (and "+" lines)
  // to paste, one a line.
  std::string SuggestedLines;
  uint32_t Position = 0;  // list position of the first area: the report's order
};

struct CheckReport {
  std::vector<Finding> Findings;  // in report order
  std::array<uint64_t, kFindingKinds> Counts{};
  std::vector<std::string> Errors;  // inputs that could not be read
  bool QuotedNames = false;         // QUOTED_NAMES: needs-quotes is reported
  bool Archives = false;  // the archives were opened: their kind is counted
};

// A kind that needs a keyword or an option is counted and shown only with
// it: needs-quotes with QUOTED_NAMES, broken-archive with --archives.
bool KindReported(FindingKind kind, const CheckReport& report);
