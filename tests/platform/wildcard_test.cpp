#include "platform/wildcard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MatchDosWildcardTest, FieldRules) {
  const struct {
    std::string pattern, name;
    bool matches;
  } cases[] = {
      // "*.*" is every name.
      {"*.*", "FILE.ZIP", true},
      {"*.*", "README", true},
      {"*.*", "a.b.c", true},
      // Letters match in either case.
      {"*.ZIP", "file.zip", true},
      {"FILE.ZIP", "File.Zip", true},
      {"*.ZIP", "file.zipx", false},
      {"*.ZIP", "ZIP", false},
      // "?" is exactly one character.
      {"FILE?.ZIP", "FILE1.ZIP", true},
      {"FILE?.ZIP", "FILE.ZIP", false},
      {"FILE?.ZIP", "FILE12.ZIP", false},
      {"?", "A", true},
      {"?", "", false},
      {"A?C", "abc", true},
      {"A?C", "AC", false},
      // "*" is the rest of its field: what follows it in the field is ignored.
      {"F*X.ZIP", "FOO.ZIP", true},
      {"F*.Z*", "FOO.ZOO", true},
      {"F*.Z*", "FOO.ARJ", false},
      {"F*", "FOO", true},
      // The fields are split at the last ".", so "*" alone wants no extension.
      {"*", "README", true},
      {"*", "README.TXT", false},
      {"*.", "README", true},
      {"*.", "A.TXT", false},
      {"README", "readme.txt", false},
      {"*.GZ", "src.tar.gz", true},
      {"*.TAR", "src.tar.gz", false},
  };
  for (const auto& test : cases)
    EXPECT_EQ(MatchDosWildcard(test.pattern, test.name), test.matches)
        << test.pattern << " against " << test.name;
}

TEST(HasWildcardTest, StarOrQuestionMark) {
  EXPECT_TRUE(HasWildcard("*.ZIP"));
  EXPECT_TRUE(HasWildcard("FILE?.ZIP"));
  EXPECT_FALSE(HasWildcard("FILE.ZIP"));
  EXPECT_FALSE(HasWildcard(""));
}

}  // namespace
