#include "listing/listing_outputs.h"

void WriteToListings(ListingOutputs& outputs, std::string_view line) {
  WriteOutputLine(outputs.AllFiles, line);
  WriteToNewFiles(outputs, line);
}

void WriteToNewFiles(ListingOutputs& outputs, std::string_view line) {
  if (outputs.NewFilesOpen) WriteOutputLine(outputs.NewFiles, line);
}

bool ListingsFailed(const ListingOutputs& outputs) {
  return outputs.AllFiles.failed || (outputs.NewFilesOpen && outputs.NewFiles.failed);
}
