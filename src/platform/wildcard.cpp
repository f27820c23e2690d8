#include "platform/wildcard.h"

#include "platform/ascii.h"

namespace {

// The name field is everything before the last ".", the extension after it.
void SplitFields(std::string_view name, std::string_view& base, std::string_view& extension) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    base = name;
    extension = {};
  } else {
    base = name.substr(0, dot);
    extension = name.substr(dot + 1);
  }
}

bool MatchField(std::string_view pattern, std::string_view field) {
  size_t i = 0;
  for (; i < pattern.size(); ++i) {
    if (pattern[i] == '*') return true;
    if (i >= field.size()) return false;
    if (pattern[i] != '?' && AsciiUpper(pattern[i]) != AsciiUpper(field[i])) return false;
  }
  return i == field.size();
}

}  // namespace

bool HasWildcard(std::string_view name) {
  // Two searches for one character each: find_first_of tests every
  // character against the whole set, and this runs for every file entry.
  return name.find('*') != std::string_view::npos || name.find('?') != std::string_view::npos;
}

bool MatchDosWildcard(std::string_view pattern, std::string_view name) {
  std::string_view patternBase, patternExtension, nameBase, nameExtension;
  SplitFields(pattern, patternBase, patternExtension);
  SplitFields(name, nameBase, nameExtension);
  return MatchField(patternBase, nameBase) && MatchField(patternExtension, nameExtension);
}
