#include "catalogue/entry_facts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

// Digits in groups of three parted by commas, the first group one to three
// digits long; anything else is no grouped figure and reads as ParseNumber
// reads it.
TEST(ListedSize, GroupsOfThreeDigitsPartedByCommas) {
  struct Row {
    std::string field;
    bool grouped;
    int64_t size;  // as the totals count it
    bool number;
  };
  const Row rows[] = {
      {"1,280", true, 1280, true},
      {"1,234,567", true, 1234567, true},
      {"999,999", true, 999999, true},
      {"12,000,000,000", true, 12000000000, true},
      {"0,000", true, 0, true},
      {"1280", false, 1280, true},
      {"0", false, 0, true},
      {"$1F", false, 31, true},
      {"1,28", false, 0, false},
      {"1,2800", false, 0, false},
      {"1234,567", false, 0, false},
      {",280", false, 0, false},
      {"1,280,", false, 0, false},
      {"1,,280", false, 0, false},
      {"1.280", false, 0, false},
      {"1,2a0", false, 0, false},
      {"-1,280", false, 0, false},
      {" 1,280", false, 0, false},
      {"n/a", false, 0, false},
      {"", false, 0, false},
  };
  for (const Row& row : rows) {
    int64_t size = -1;
    EXPECT_EQ(ParseGroupedSize(row.field, size), row.grouped) << row.field;
    if (row.grouped) {
      EXPECT_EQ(size, row.size) << row.field;
    }
    EXPECT_EQ(ListedSize(row.field), row.size) << row.field;
    EXPECT_EQ(ListedSizeIsNumber(row.field), row.number) << row.field;
  }
}

TEST(ListedSize, GroupedFigurePastTheLimitStopsThere) {
  int64_t size = 0;
  ASSERT_TRUE(ParseGroupedSize("99,999,999,999,999,999,999", size));
  EXPECT_EQ(size, std::numeric_limits<int64_t>::max());
}

}  // namespace
