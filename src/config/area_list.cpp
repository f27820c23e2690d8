#include "config/area_list.h"

#include <algorithm>

#include "util/text.h"

namespace {

constexpr int kAllAreas = 10000;

struct Range {
  uint16_t low = 0;
  uint16_t high = 0;
};

// "a-b" split at its first "-"; false when the value holds no "-". Each end
// keeps its low 16 bits, taken unsigned; the ends are put in order.
bool TakeRange(std::string_view value, Range& range) {
  size_t dash = FindCharAfter(value, 0, '-');
  if (dash == 0) return false;
  range.low = static_cast<uint16_t>(ParseNumber(value.substr(0, dash - 1)));
  range.high = static_cast<uint16_t>(ParseNumber(value.substr(dash)));
  if (range.low > range.high) std::swap(range.low, range.high);
  return true;
}

}  // namespace

void IncludeAreas(AreaList& list, std::string_view value) {
  if (UpperText(value.substr(0, 3)) == "ALL") {
    list.numbers.clear();
    for (int area = 1; area <= kAllAreas; ++area) list.numbers.push_back(static_cast<int16_t>(area));
    return;
  }
  Range range;
  if (TakeRange(value, range)) {
    for (uint32_t n = range.low; n <= range.high; ++n) list.numbers.push_back(static_cast<int16_t>(n));
    return;
  }
  list.numbers.push_back(static_cast<int16_t>(ParseNumber(value)));
}

void ExcludeAreas(AreaList& list, std::string_view value) {
  Range range;
  if (TakeRange(value, range)) {
    // One pass for the whole range: the same as marking each number of it.
    std::erase_if(list.numbers, [&](int16_t entry) {
      return entry >= 0 && entry >= range.low && entry <= range.high;
    });
    return;
  }
  MarkExcluded(list, static_cast<uint16_t>(ParseNumber(value)));
}

void MarkExcluded(AreaList& list, uint16_t number) {
  // Entries are signed: a negative one never matches, nor does a number
  // of 2^15 or more.
  if (number >= 0x8000) return;
  std::erase(list.numbers, static_cast<int16_t>(number));
}

void FinishAreaList(AreaList& list) {
  std::stable_sort(list.numbers.begin(), list.numbers.end());
}
