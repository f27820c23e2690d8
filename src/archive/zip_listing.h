#pragma once
// A listing packed for file requests: a ZIP (deflate) holding the listing
// under an 8.3 name and a FILE_ID.DIZ that says what it is. Equal inputs
// give equal bytes: every time in it is the one moment given, and nothing
// of the host (owner, other times) varies.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/fd.h"
#include "platform/output_file.h"

struct ListingZipFacts {
  std::string MemberName;  // "ALLFILES.TXT", "NEWFILES.TXT"
  std::string BoardName;   // in the board's code page; empty: none
  std::string Title;       // "All files", "New files"
  uint64_t Files = 0;
  uint64_t KiloBytes = 0;
  time_t Moment = 0;       // the run's (ReadMoment(): SOURCE_DATE_EPOCH when set)
};

// Lines of a FILE_ID.DIZ.
inline constexpr size_t kDizLines = 10;
inline constexpr size_t kDizWidth = 45;

// The FILE_ID.DIZ lines: the board's name, the title and member, the date
// (local, YYYY-MM-DD) and the counts; each cut to kDizWidth.
std::vector<std::string> ListingZipDizLines(const ListingZipFacts& facts);

// Writes the ZIP into `output` (the output's temporary) from its current
// offset, the listing read from `listing` with pread() from its start.
// `outputPath` and `listingPath` name them in the Error.
Error WriteListingZip(const Fd& output, const std::string& outputPath, const Fd& listing,
                      const std::string& listingPath, const ListingZipFacts& facts);

// The packed listing of a run: `listing` finished (its temporary complete),
// `zip` created and empty. The listing is read back from its temporary, a
// block at a time, so it is never held in memory; the ZIP is then finished
// as every output is (removed when anything failed). False on failure, with
// the reason in zip.Failure.
bool PackListingFile(const OutputFile& listing, OutputFile& zip, const ListingZipFacts& facts);
