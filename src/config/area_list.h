#pragma once
// The selected area numbers, from the INCLUDE and EXCLUDE lines. The list
// ends at its own length and excluded entries are removed, so no area
// number can be mistaken for an end or an exclusion mark.
//
// The list is kept as a count per area number, so that its memory is
// bounded by the 65,536 possible numbers however many lines select them:
// 10,000 lines "INCLUDE 0-65535" list every area 10,000 times without
// holding 655 million entries. Going through it yields the numbers in
// ascending order as signed numbers, each as often as it was selected.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

struct AreaList {
  // By the number's 16 bits taken unsigned; empty until the first INCLUDE.
  std::vector<uint32_t> Counts;
  // By the same index: INCLUDE ALL selected the number (and no EXCLUDE took
  // it out since). Such numbers beyond the last record of FILECFG.PRO are
  // expected and left out without a warning.
  std::vector<bool> ByAll;
};

// "ALL" (1 to 10000, replacing what was selected), a range "a-b" or one number.
void IncludeAreas(AreaList& list, std::string_view value);
// The numbers an INCLUDE value names, as a range: "ALL" (1 to 10000), "a-b"
// or one number, each end's low 16 bits taken unsigned.
void AreaRangeOf(std::string_view value, uint16_t& low, uint16_t& high);
// A range or one number; acts on what earlier INCLUDE lines selected.
void ExcludeAreas(AreaList& list, std::string_view value);
void MarkExcluded(AreaList& list, uint16_t number);
// The end of the INCLUDE and EXCLUDE lines. The counts are in order as
// they are, so nothing is left to sort.
void FinishAreaList(AreaList& list);
bool AreaListEmpty(const AreaList& list);

// Walks the list without making it: the number, and how many of its
// copies have been passed.
class AreaListIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = int16_t;
  using difference_type = std::ptrdiff_t;
  using pointer = const int16_t*;
  using reference = int16_t;

  AreaListIterator() = default;
  AreaListIterator(const AreaList* list, int32_t number) : List(list), Number(number) {
    SkipUnselected();
  }
  int16_t operator*() const { return static_cast<int16_t>(Number); }
  AreaListIterator& operator++();
  AreaListIterator operator++(int) {
    AreaListIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const AreaListIterator& other) const {
    return Number == other.Number && Copy == other.Copy;
  }

 private:
  void SkipUnselected();
  const AreaList* List = nullptr;
  int32_t Number = INT16_MAX + 1;  // past the last: the end
  uint32_t Copy = 0;
};

// INCLUDE ALL selected the number.
bool SelectedByAll(const AreaList& list, int16_t number);

// For a warning: "" when the INCLUDE (include true) or EXCLUDE value is a
// form read as written, else how it was read ("not a number; read as 0").
std::string SelectionValueProblem(std::string_view value, bool include);

// How often the number was selected (0: not at all).
uint32_t SelectionCount(const AreaList& list, int16_t number);

// The distinct selected numbers in ascending order, each once with how
// often it was selected: for work that an area needs only once.
template <typename Visit>
void ForEachSelectedNumber(const AreaList& list, Visit&& visit) {
  if (list.Counts.empty()) return;
  for (int32_t number = INT16_MIN; number <= INT16_MAX; ++number) {
    uint32_t count = SelectionCount(list, static_cast<int16_t>(number));
    if (count > 0) visit(static_cast<int16_t>(number), count);
  }
}

AreaListIterator begin(const AreaList& list);
AreaListIterator end(const AreaList& list);
