#include "platform/environment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// The numbers the program's variables take (TFILE_THREADS, the lock's
// wait, the cache's budget, SOURCE_DATE_EPOCH): plain digits or nothing.
TEST(ParseDecimalTest, DigitsOnlyWithin64Bits) {
  const struct {
    std::string text;
    bool ok;
    uint64_t value;
  } cases[] = {
      {"0", true, 0},
      {"8", true, 8},
      {"0042", true, 42},
      {"18446744073709551615", true, UINT64_MAX},
      {"18446744073709551616", false, 0},
      {"", false, 0},
      {"-1", false, 0},
      {"+1", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"1x", false, 0},
      {"$10", false, 0},
  };
  for (const auto& c : cases) {
    uint64_t value = 7;
    EXPECT_EQ(ParseDecimal(c.text, value), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : 7u) << c.text;
  }
}

}  // namespace
