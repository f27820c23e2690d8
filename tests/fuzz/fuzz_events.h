#pragma once
// Catalogue events made from fuzz input, in the order the area reader could
// send them (areas begin and end in turn, entries and lines between), with
// the area's tally kept as the reader keeps it. Texts hold any bytes but
// CR, LF and 26, as a listing's lines do.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_event.h"

// What was sent, for the checks: per area, its number and its entries'
// names and description line counts.
struct FuzzedArea {
  int16_t Number = 0;
  std::string Name;
  std::vector<std::string> Names;
  std::vector<size_t> DescriptionLines;
  std::vector<bool> IsNew;
};

// Sends the events of `bytes` to `sink`; the cut-off decides which entries
// are new (found, outside CD-ROM areas, stamped after newerThan).
std::vector<FuzzedArea> SendFuzzedEvents(std::string_view bytes, uint32_t newerThan,
                                         const std::function<void(const CatalogueEvent&)>& sink);
