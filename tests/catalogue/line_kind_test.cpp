/*
 * Checks how KindOfLine sorts a listing line by its first character. One table pairs lines with
 * the kind expected of them, and a single loop passes each row through the function, so a new case
 * is just a new row. The empty line, which has no first character, is in the table too and counts
 * as Other.
 */
#include "catalogue/line_kind.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(KindOfLine, TakenFromTheFirstCharacterAlone) {
  struct Row {
    std::string line;
    LineKind kind;
  };
  // The row of one zero byte is built with std::string(1, '\0'), as a plain "\0" literal would
  // convert to an empty string and repeat the last row.
  const Row rows[] = {
      {"+ more", LineKind::Continuation}, {"+", LineKind::Continuation},
      {"!text", LineKind::Text},          {";comment", LineKind::Comment},
      {"GAME.ZIP x", LineKind::FileEntry}, {"game.zip", LineKind::FileEntry},
      {"Zz", LineKind::FileEntry},        {"a", LineKind::FileEntry},
      {"0", LineKind::FileEntry},         {"9LIVES.ZIP", LineKind::FileEntry},
      {"#", LineKind::FileEntry},         {"$", LineKind::FileEntry},
      {"&", LineKind::FileEntry},         {"(", LineKind::FileEntry},
      {")", LineKind::FileEntry},         {"-", LineKind::FileEntry},
      {"@", LineKind::FileEntry},         {"_", LineKind::FileEntry},
      {"{", LineKind::FileEntry},         {"}", LineKind::FileEntry},
      {" GAME.ZIP", LineKind::Other},     {"|", LineKind::Other},
      {"*", LineKind::Other},             {"=", LineKind::Other},
      {"%", LineKind::Other},             {"~", LineKind::Other},
      {"[", LineKind::Other},             {"]", LineKind::Other},
      {".", LineKind::Other},             {",", LineKind::Other},
      {"'", LineKind::Other},             {"\"", LineKind::Other},
      {"/", LineKind::Other},             {"\\", LineKind::Other},
      {"\t", LineKind::Other},            {"\x01", LineKind::Other},
      {std::string(1, '\0'), LineKind::Other},
      {"\x7F", LineKind::Other},          {"\x80", LineKind::Other},
      {"\xC9", LineKind::Other},          {"\xFF", LineKind::Other},
      {"", LineKind::Other},
  };
  for (const Row& row : rows) {
    // PrintToString escapes control bytes, so a failing row such as "\x01" can be told apart in
    // the message.
    SCOPED_TRACE(testing::PrintToString(row.line));
    EXPECT_EQ(KindOfLine(row.line), row.kind);
  }
}

}  // namespace
