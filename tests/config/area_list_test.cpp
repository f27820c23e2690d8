// The area list built from INCLUDE and EXCLUDE values, as the configuration
// reader hands them over (trimmed, case as written).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "config/area_list.h"
#include "support/case_names.h"

namespace {

using Numbers = std::vector<int16_t>;

// A configuration line without its keyword; the flag tells which of the two functions receives the
// value.
struct Line {
  bool include;
  std::string value;
};

Line Include(std::string value) { return {true, std::move(value)}; }
Line Exclude(std::string value) { return {false, std::move(value)}; }

// Applies the lines to one list in the order given, which matters because an EXCLUDE works only on
// what earlier lines selected. The result is copied into a plain vector so that it can be
// compared.
Numbers Select(const std::vector<Line>& lines) {
  AreaList list;
  for (const Line& line : lines) {
    if (line.include) {
      IncludeAreas(list, line.value);
    } else {
      ExcludeAreas(list, line.value);
    }
  }
  // Comes after the last line and before the list is walked; the other test that walks a list
  // keeps the same order.
  FinishAreaList(list);
  return Numbers(begin(list), end(list));
}

// first, first + 1, ... last
Numbers Span(int first, int last) {
  // The counter is an int because Span is also called with 32767 as its last number: an int16_t
  // could never exceed that, and the loop would not end. If first is above last the result is
  // empty.
  Numbers numbers;
  for (int n = first; n <= last; ++n) numbers.push_back(static_cast<int16_t>(n));
  return numbers;
}

// Appends the parts without sorting them, so callers must give them in the order the list is
// expected to have, as in 1-7, 7, 8-10000.
Numbers Join(std::initializer_list<Numbers> parts) {
  Numbers all;
  for (const Numbers& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct ListCase {
  const char* title;
  std::vector<Line> lines;
  Numbers expected;
};

class AreaListCases : public testing::TestWithParam<ListCase> {};

TEST_P(AreaListCases, SelectsTheListedNumbersInOrder) {
  const ListCase& c = GetParam();
  Numbers got = Select(c.lines);
  // A wrong length ends the test here, before vectors of up to 65530 numbers are compared.
  ASSERT_EQ(got.size(), c.expected.size()) << c.title;
  EXPECT_EQ(got, c.expected) << c.title;
}

const Numbers kAll = Span(1, 10000);

// Values are cut to 16 bits and then held as signed numbers: 65541 - 65536 gives 5, and 65535
// becomes -1. The first dash parts the two ends, so "-5" has an empty lower end and means 0 to 5,
// while "5--2" runs from 5 to -2, taken as 65534. That makes 65530 numbers, of which 32768 to
// 65534 are held as -32768 to -2 and so sort first.
INSTANTIATE_TEST_SUITE_P(
    Selection, AreaListCases,
    testing::Values(
        ListCase{"single numbers and a range, sorted",
                 {Include("5"), Include("1-3"), Include("9")}, {1, 2, 3, 5, 9}},
        ListCase{"a range given high to low", {Include("10-7")}, {7, 8, 9, 10}},
        ListCase{"ranges and numbers excluded",
                 {Include("1-10"), Exclude("3-4"), Exclude("8")}, {1, 2, 5, 6, 7, 9, 10}},
        ListCase{"EXCLUDE acts only on what is above it",
                 {Exclude("3"), Include("1-5")}, {1, 2, 3, 4, 5}},
        ListCase{"a later INCLUDE selects an excluded number again",
                 {Include("1-3"), Exclude("2"), Include("2")}, {1, 2, 3}},
        ListCase{"duplicates are kept", {Include("4"), Include("4")}, {4, 4}},
        ListCase{"copies from ranges and numbers stand together",
                 {Include("3"), Include("1-5"), Include("3"), Exclude("2"), Include("5")},
                 {1, 3, 3, 3, 4, 5, 5}},
        ListCase{"EXCLUDE removes every copy", {Include("4"), Include("5"), Include("4"),
                 Exclude("4")}, {5}},
        ListCase{"hexadecimal numbers", {Include("$A-$C"), Include("$20")}, {10, 11, 12, 32}},
        ListCase{"only the low 16 bits of a number count", {Include("65541")}, {5}},
        ListCase{"a value that is not a number selects 0", {Include("x")}, {0}},
        ListCase{"an empty lower end counts as 0", {Include("-5")}, Span(0, 5)},
        ListCase{"a blank before the dash makes the lower end 0", {Include("1 - 5")},
                 Span(0, 5)},
        ListCase{"1 -5 is 0 to 5 as well", {Include("1 -5")}, Span(0, 5)},
        ListCase{"blanks after the dash are skipped", {Include("1- 5")}, Span(1, 5)},

        // ALL: 1 to 10000, replacing what came before; the rest of the value is ignored.
        ListCase{"INCLUDE ALL", {Include("ALL")}, kAll},
        ListCase{"INCLUDE all", {Include("all")}, kAll},
        ListCase{"INCLUDE All", {Include("All")}, kAll},
        ListCase{"INCLUDE ALLAREAS", {Include("ALLAREAS")}, kAll},
        ListCase{"INCLUDE ALL 5-7", {Include("ALL 5-7")}, kAll},
        ListCase{"ALL replaces what came before", {Include("7"), Include("20000"),
                 Include("ALL")}, kAll},
        ListCase{"a number after ALL is added", {Include("ALL"), Include("7")},
                 Join({Span(1, 7), {7}, Span(8, 10000)})},
        ListCase{"a number after ALL beyond its end", {Include("ALL"), Include("10001")},
                 Span(1, 10001)},
        ListCase{"ALL less one area", {Include("ALL"), Exclude("2")},
                 Join({{1}, Span(3, 10000)})},
        ListCase{"EXCLUDE ALL excludes area 0 only", {Include("0-3"), Exclude("ALL")},
                 {1, 2, 3}},
        ListCase{"EXCLUDE -3 is the range 0 to 3", {Include("0-5"), Exclude("-3")}, {4, 5}},

        // No value is an end or an exclusion mark any more.
        ListCase{"65535 is kept as -1, first after sorting",
                 {Include("3"), Include("65535"), Include("1")}, {-1, 1, 3}},
        ListCase{"a negative entry is never excluded",
                 {Include("65535"), Include("1-3"), Exclude("65535"), Exclude("0-65535")},
                 {-1}},
        ListCase{"INCLUDE -1 is the range 0 to 1", {Include("-1")}, {0, 1}},
        ListCase{"32700 is an area like any other", {Include("32700")}, {32700}},
        ListCase{"numbers up from 32700 sort and exclude like others",
                 {Include("32767"), Include("32699-32702"), Include("5"), Exclude("32701")},
                 {5, 32699, 32700, 32702, 32767}},
        ListCase{"EXCLUDE 32700 removes it", {Include("32699-32701"), Exclude("32700")},
                 {32699, 32701}},
        ListCase{"a number of 2^15 or more excludes nothing",
                 {Include("1-2"), Exclude("32768"), Exclude("65535")}, {1, 2}},

        // The list grows as far as the values reach: 5 to 65534, held whole.
        ListCase{"5--2 spans 65530 numbers, the negative ones first", {Include("5--2")},
                 Join({Span(-32768, -2), Span(5, 32767)})},
        ListCase{"an EXCLUDE range over 5--2 leaves the negative ones",
                 {Include("5--2"), Exclude("0-65535")}, Span(-32768, -2)}),
    CaseName());

// Many lines over every number: each number is gone through as often as
// the lines select it, in order, without the list being made.
TEST(AreaList, EveryNumberAsOftenAsItsLinesSelectIt) {
  AreaList list;
  constexpr int kLines = 40;
  // The range covers all 65536 values of 16 bits, so each line adds one copy of each number: 40
  // lines select 2,621,440 entries.
  for (int i = 0; i < kLines; ++i) IncludeAreas(list, "0-65535");
  ExcludeAreas(list, "7");
  // The EXCLUDE above took away all 40 copies of 7; this line brings back a single one.
  IncludeAreas(list, "7");
  ExcludeAreas(list, "32000-40000");  // 32000 to 32767; the negative ones stay
  FinishAreaList(list);

  // Together with copies this is the place the walk should have reached: the number now due, and
  // how many of its copies have been seen. It is an int, so it can be compared with 32000 and
  // counted up without wrapping at 16 bits.
  int expected = INT16_MIN;
  int copies = 0;
  auto copiesOf = [](int n) { return n == 7 ? 1 : (n >= 32000 ? 0 : kLines); };
  bool inOrder = true;
  for (int16_t number : list) {
    // Moves on once the number due has had all its copies: from -32768 to -32767 after the
    // fortieth, but from 7 to 8 after the first.
    while (copies == copiesOf(expected)) {
      ++expected;
      copies = 0;
    }
    // After one number out of place the ones behind it would fail too, so the walk stops at the
    // first and the closing checks are skipped.
    if (number != expected) {
      inOrder = false;
      ADD_FAILURE() << "got " << number << " where " << expected << " was due";
      break;
    }
    ++copies;
  }
  if (inOrder) {
    // The loop alone would accept a list that ends too early; the last number must be 31999, with
    // all 40 copies seen.
    EXPECT_EQ(expected, 31999);
    EXPECT_EQ(copies, kLines);
  }
}

// A list can be empty in three ways: no lines at all, nothing but an EXCLUDE, or an EXCLUDE that
// removes all that was selected.
TEST(AreaList, EmptyUntilSomethingIsIncluded) {
  EXPECT_EQ(Select({}), Numbers{});
  EXPECT_EQ(Select({Exclude("1-5")}), Numbers{});
  EXPECT_EQ(Select({Include("1-2"), Exclude("0-100")}), Numbers{});
  AreaList list;
  EXPECT_TRUE(AreaListEmpty(list));
  // This is held as -1, so a list with nothing but a negative number must not count as empty. The
  // question is asked here without FinishAreaList having been called.
  IncludeAreas(list, "65535");
  EXPECT_FALSE(AreaListEmpty(list));
}

}  // namespace
