/*
 * Sends lines to the listings that are open and reports on the files behind them. The all-files
 * listing has no open flag and always takes part; the others are passed over while their flag is
 * false, so callers need not test it. Failures of the packed listings are asked for separately
 * from those of the text listings.
 */
#include "listing/listing_outputs.h"

void WriteToListings(ListingOutputs& outputs, std::string_view line) {
  WriteOutputLine(outputs.AllFiles, line);
  WriteToNewFiles(outputs, line);
}

void WriteToNewFiles(ListingOutputs& outputs, std::string_view line) {
  if (outputs.NewFilesOpen) WriteOutputLine(outputs.NewFiles, line);
}

// Keeps the page's address, not a copy, so the page must outlive the lines written until the next
// call. Both copies are set whether or not they are open.
void SetCopyPage(ListingOutputs& outputs, const CodePage& page) {
  outputs.Utf8AllFiles.MirrorPage = &page;
  outputs.Utf8NewFiles.MirrorPage = &page;
}

bool ListingsFailed(const ListingOutputs& outputs) { return FailedListing(outputs) != nullptr; }

const OutputFile* FailedListing(const ListingOutputs& outputs) {
  if (OutputFailed(outputs.AllFiles)) return &outputs.AllFiles;
  if (outputs.NewFilesOpen && OutputFailed(outputs.NewFiles)) return &outputs.NewFiles;
  if (outputs.Utf8AllFilesOpen && OutputFailed(outputs.Utf8AllFiles)) return &outputs.Utf8AllFiles;
  if (outputs.Utf8NewFilesOpen && OutputFailed(outputs.Utf8NewFiles)) return &outputs.Utf8NewFiles;
  return nullptr;
}

// The pointers lead into outputs itself and hold only as long as that object stays in place.
std::vector<OutputFile*> ListingFiles(ListingOutputs& outputs) {
  std::vector<OutputFile*> files = {&outputs.AllFiles};
  if (outputs.NewFilesOpen) files.push_back(&outputs.NewFiles);
  if (outputs.Utf8AllFilesOpen) files.push_back(&outputs.Utf8AllFiles);
  if (outputs.Utf8NewFilesOpen) files.push_back(&outputs.Utf8NewFiles);
  return files;
}

std::vector<OutputFile*> PackedListingFiles(ListingOutputs& outputs) {
  std::vector<OutputFile*> files;
  if (outputs.AllFilesZipOpen) files.push_back(&outputs.AllFilesZip);
  if (outputs.NewFilesZipOpen) files.push_back(&outputs.NewFilesZip);
  return files;
}

const OutputFile* FailedPackedListing(const ListingOutputs& outputs) {
  if (outputs.AllFilesZipOpen && OutputFailed(outputs.AllFilesZip)) return &outputs.AllFilesZip;
  if (outputs.NewFilesZipOpen && OutputFailed(outputs.NewFilesZip)) return &outputs.NewFilesZip;
  return nullptr;
}
