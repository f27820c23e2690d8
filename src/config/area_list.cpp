/*
 * Keeps the area selection as a table of counts and walks it in signed order. A slot is the
 * number's 16 bits taken unsigned, so area -1 lives in slot 65535. The order of calls matters: an
 * exclusion clears what was selected before it, and a later inclusion can select the number again.
 * Counts has no slots until the first inclusion, so code that indexes it has to rule out the empty
 * table first.
 */
#include "config/area_list.h"

#include <algorithm>
#include <string>

#include "platform/ascii.h"
#include "util/text.h"

namespace {

constexpr int kAllAreas = 10000;
constexpr size_t kNumbers = 65536;

struct Range {
  uint16_t Low = 0;
  uint16_t High = 0;
};

// "a-b" split at its first "-"; false when the value holds no "-". Each end
// keeps its low 16 bits, taken unsigned; the ends are put in order.
bool TakeRange(std::string_view value, Range& range) {
  // The position is used as one past the dash: for "10-20" it is 3, giving "10" and "20". A
  // leading dash splits too, so "-5" is a range with an empty first end, not a negative number.
  size_t dash = FindCharAfter(value, 0, '-');
  if (dash == 0) return false;
  range.Low = static_cast<uint16_t>(ParseNumber(value.substr(0, dash - 1)));
  range.High = static_cast<uint16_t>(ParseNumber(value.substr(dash)));
  if (range.Low > range.High) std::swap(range.Low, range.High);
  return true;
}

void Select(AreaList& list, uint16_t number) {
  if (list.Counts.empty()) list.Counts.assign(kNumbers, 0);
  uint32_t& count = list.Counts[number];
  // Four billion lines of TFILE.CFG would be needed to reach the top.
  if (count != UINT32_MAX) ++count;
}

uint32_t CountOf(const AreaList& list, int32_t number) {
  return list.Counts[static_cast<uint16_t>(number)];
}

}  // namespace

void IncludeAreas(AreaList& list, std::string_view value) {
  // Only the first three characters are compared; whatever follows ALL is ignored.
  if (AsciiUpper(value.substr(0, 3)) == "ALL") {
    list.Counts.assign(kNumbers, 0);
    list.ByAll.assign(kNumbers, false);
    for (int area = 1; area <= kAllAreas; ++area) {
      // Set to 1, not added to. Later lines count on top: ALL and then 5 leaves area 5 selected
      // twice.
      list.Counts[static_cast<size_t>(area)] = 1;
      list.ByAll[static_cast<size_t>(area)] = true;
    }
    return;
  }
  Range range;
  if (TakeRange(value, range)) {
    // n is wider than 16 bits so that the loop can end when High is 65535; a uint16_t would wrap
    // to 0 and go on.
    for (uint32_t n = range.Low; n <= range.High; ++n) Select(list, static_cast<uint16_t>(n));
    return;
  }
  Select(list, static_cast<uint16_t>(ParseNumber(value)));
}

void AreaRangeOf(std::string_view value, uint16_t& low, uint16_t& high) {
  if (AsciiUpper(value.substr(0, 3)) == "ALL") {
    low = 1;
    high = kAllAreas;
    return;
  }
  Range range;
  if (!TakeRange(value, range)) range.Low = range.High = static_cast<uint16_t>(ParseNumber(value));
  low = range.Low;
  high = range.High;
}

void ExcludeAreas(AreaList& list, std::string_view value) {
  Range range;
  if (TakeRange(value, range)) {
    // Only numbers that are not negative as entries can be excluded.
    for (uint32_t n = range.Low; n <= std::min<uint32_t>(range.High, INT16_MAX); ++n)
      MarkExcluded(list, static_cast<uint16_t>(n));
    return;
  }
  MarkExcluded(list, static_cast<uint16_t>(ParseNumber(value)));
}

void MarkExcluded(AreaList& list, uint16_t number) {
  // Entries are signed: a negative one never matches, nor does a number
  // of 2^15 or more. Every copy goes.
  if (number >= 0x8000 || list.Counts.empty()) return;
  list.Counts[number] = 0;
  if (!list.ByAll.empty()) list.ByAll[number] = false;
}

bool SelectedByAll(const AreaList& list, int16_t number) {
  return !list.ByAll.empty() && list.ByAll[static_cast<uint16_t>(number)];
}

namespace {

// "" when the text is a number read as written, else what it was read as.
std::string NumberProblem(std::string_view text, int64_t low, int64_t high, int64_t modulus) {
  if (!IsNumberText(text)) return "not a number; read as 0";
  int64_t value = ParseNumber(text);
  if (value >= low && value <= high) return "";
  // The remainder of a negative value is negative in C++, hence the second modulus. As a range
  // end, -1 becomes 65535. As a single number, 40000 exceeds 32767 and becomes -25536.
  int64_t read = ((value % modulus) + modulus) % modulus;
  if (read > high) read -= modulus;
  return "read as " + std::to_string(read) + " (only the low 16 bits count)";
}

}  // namespace

std::string SelectionValueProblem(std::string_view value, bool include) {
  if (include && AsciiUpper(value.substr(0, 3)) == "ALL") return "";
  size_t dash = FindCharAfter(value, 0, '-');
  // A single number is judged as a signed area number, but the ends of a range as unsigned 16-bit
  // values.
  if (dash == 0) return NumberProblem(value, -32768, 32767, 65536);
  const std::string_view ends[2] = {value.substr(0, dash - 1), value.substr(dash)};
  const char* const names[2] = {"its first end", "its second end"};
  for (int i = 0; i < 2; ++i) {
    std::string problem = NumberProblem(ends[i], 0, 65535, 65536);
    if (!problem.empty())
      return std::string(names[i]) + " \"" + std::string(ends[i]) + "\" is " + problem;
  }
  return "";
}

void FinishAreaList(AreaList&) {}

bool AreaListEmpty(const AreaList& list) { return begin(list) == end(list); }

// Moves to the next number with a count, or to the end position. The bound is tested before the
// count because 32768, cut to 16 bits, would read the slot of -32768.
void AreaListIterator::SkipUnselected() {
  if (List == nullptr || List->Counts.empty()) {
    Number = INT16_MAX + 1;
    return;
  }
  while (Number <= INT16_MAX && CountOf(*List, Number) == 0) ++Number;
}

AreaListIterator& AreaListIterator::operator++() {
  // A number selected three times is yielded with Copy at 0, 1 and 2 before the walk moves on. The
  // end itself must not be advanced.
  if (++Copy < CountOf(*List, Number)) return *this;
  Copy = 0;
  ++Number;
  SkipUnselected();
  return *this;
}

uint32_t SelectionCount(const AreaList& list, int16_t number) {
  return list.Counts.empty() ? 0 : CountOf(list, number);
}

AreaListIterator begin(const AreaList& list) { return AreaListIterator(&list, INT16_MIN); }

AreaListIterator end(const AreaList& list) { return AreaListIterator(&list, INT16_MAX + 1); }
