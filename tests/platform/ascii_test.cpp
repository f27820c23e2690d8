#include "platform/ascii.h"

#include <gtest/gtest.h>

#include <string>

// Upper case is tested through UpperText (util); lower case, which drive
// variables and locale names use, here.
TEST(AsciiLowerTest, OnlyLettersAToZChange) {
  EXPECT_EQ(AsciiLower("TFILE_DRIVE_C"), "tfile_drive_c");
  EXPECT_EQ(AsciiLower("AZ@[`{"), "az@[`{");  // the neighbours of A..Z and a..z stay
  const std::string high = "\x80\x8E\x99\x9A\xFF";  // CP437 capitals stay as they are
  EXPECT_EQ(AsciiLower("X" + high), "x" + high);
  EXPECT_EQ(AsciiLower('Q'), 'q');
  EXPECT_EQ(AsciiUpper('q'), 'Q');
}
