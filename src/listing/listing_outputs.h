#pragma once
// The two listings being written.

#include <string_view>
#include <vector>

#include "platform/output_file.h"

struct ListingOutputs {
  OutputFile AllFiles;
  OutputFile NewFiles;
  bool NewFilesOpen = false;  // only when the new-files listing is made
  // The UTF-8 copies (UTF8_ALLFILES, UTF8_NEWFILES): mirrors of the two,
  // each open only when configured (the second only with the new-files listing).
  OutputFile Utf8AllFiles;
  OutputFile Utf8NewFiles;
  bool Utf8AllFilesOpen = false;
  bool Utf8NewFilesOpen = false;
  // The packed listings (ALLFILES_ZIP, NEWFILES_ZIP): ZIPs of the two,
  // written once their listing is complete; each open only when configured
  // (the second only with the new-files listing).
  OutputFile AllFilesZip;
  OutputFile NewFilesZip;
  bool AllFilesZipOpen = false;
  bool NewFilesZipOpen = false;
};

// Writes the line to the all-files listing and, when open, the new-files one.
void WriteToListings(ListingOutputs& outputs, std::string_view line);
// Writes the line to the new-files listing when it is open.
void WriteToNewFiles(ListingOutputs& outputs, std::string_view line);
// The code page of the lines the listings are given from now on, as their
// UTF-8 copies translate them.
void SetCopyPage(ListingOutputs& outputs, const CodePage& page);
// A write or creation of a listing or of a UTF-8 copy has failed.
bool ListingsFailed(const ListingOutputs& outputs);
// The first of them that has failed, or nullptr.
const OutputFile* FailedListing(const ListingOutputs& outputs);
// The files that are open, each listing before its copy.
std::vector<OutputFile*> ListingFiles(ListingOutputs& outputs);
// The packed listings that are open.
std::vector<OutputFile*> PackedListingFiles(ListingOutputs& outputs);
// The first of them that has failed, or nullptr.
const OutputFile* FailedPackedListing(const ListingOutputs& outputs);
