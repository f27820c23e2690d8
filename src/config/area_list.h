#pragma once
// The selected area numbers, from the INCLUDE and EXCLUDE lines. The list
// ends at its own length and excluded entries are removed, so no area
// number can be mistaken for an end or an exclusion mark.

#include <cstdint>
#include <string_view>
#include <vector>

struct AreaList {
  std::vector<int16_t> numbers;  // ascending after FinishAreaList
};

// "ALL" (1 to 10000, replacing what was selected), a range "a-b" or one number.
void IncludeAreas(AreaList& list, std::string_view value);
// A range or one number; acts on what earlier INCLUDE lines selected.
void ExcludeAreas(AreaList& list, std::string_view value);
void MarkExcluded(AreaList& list, uint16_t number);
// Sorts ascending as signed numbers; duplicates stay.
void FinishAreaList(AreaList& list);
