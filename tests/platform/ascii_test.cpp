#include "platform/ascii.h"

#include <gtest/gtest.h>

#include <string>

TEST(AsciiUpperTest, OnlyLettersAToZChange) {
  EXPECT_EQ(AsciiUpper("c:\\pb\\files\\new_1.zip"), "C:\\PB\\FILES\\NEW_1.ZIP");
  EXPECT_EQ(AsciiUpper("az`{@["), "AZ`{@[");  // the neighbours of a..z and A..Z stay
  const std::string high = "\x81\x84\x94\xE1\xFF";  // CP437 letters stay as they are
  EXPECT_EQ(AsciiUpper("x" + high), "X" + high);
}

TEST(AsciiLowerTest, OnlyLettersAToZChange) {
  EXPECT_EQ(AsciiLower("TFILE_DRIVE_C"), "tfile_drive_c");
  EXPECT_EQ(AsciiLower("AZ@[`{"), "az@[`{");  // the neighbours of A..Z and a..z stay
  const std::string high = "\x80\x8E\x99\x9A\xFF";  // CP437 capitals stay as they are
  EXPECT_EQ(AsciiLower("X" + high), "x" + high);
  EXPECT_EQ(AsciiLower('Q'), 'q');
  EXPECT_EQ(AsciiUpper('q'), 'Q');
}
