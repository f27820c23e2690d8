#pragma once
// The two listings being written.

#include <string_view>

#include "platform/output_file.h"

struct ListingOutputs {
  OutputFile AllFiles;
  OutputFile NewFiles;
  bool NewFilesOpen = false;  // only when the new-files listing is made
};

// Writes the line to the all-files listing and, when open, the new-files one.
void WriteToListings(ListingOutputs& outputs, std::string_view line);
// Writes the line to the new-files listing when it is open.
void WriteToNewFiles(ListingOutputs& outputs, std::string_view line);
// A write or creation of either listing has failed.
bool ListingsFailed(const ListingOutputs& outputs);
