#pragma once
// Names for the cases of a parameterised suite, so that ctest lists them
// readably and alike in every build: GoogleTest's own name for a struct is
// a dump of its bytes, pointers included.
//
//   INSTANTIATE_TEST_SUITE_P(Suite, Cases, testing::Values(...), CaseName());

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

// The text as a test name: letters and digits kept, each run of anything
// else one "_", none at either end.
inline std::string TestNameOf(std::string_view text) {
  std::string name;
  bool gap = false;
  for (char c : text) {
    bool kept = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!kept) {
      gap = true;
      continue;
    }
    if (gap && !name.empty()) name += '_';
    gap = false;
    name += c;
  }
  return name;
}

// A case's title where its struct has one, else "case" and its index.
struct CaseName {
  template <typename Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    if constexpr (requires { std::string_view(info.param.title); }) {
      std::string name = TestNameOf(info.param.title);
      if (!name.empty()) return name;
    }
    char index[32];
    std::snprintf(index, sizeof index, "case%02zu", info.index);
    return index;
  }
};
