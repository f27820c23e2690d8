/*
 * Tells a listing line's kind from its first character alone: a marker, a character that can begin
 * a file name, or Other.
 */
#include "catalogue/line_kind.h"

namespace {

bool BeginsFileName(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("#$&()-@_{}").find(c) != std::string_view::npos;
}

}  // namespace

LineKind KindOfLine(std::string_view line) {
  // Checked first because line[0] needs at least one character.
  if (line.empty()) return LineKind::Other;
  char first = line[0];
  if (first == '+') return LineKind::Continuation;
  if (first == '!') return LineKind::Text;
  if (first == ';') return LineKind::Comment;
  return BeginsFileName(first) ? LineKind::FileEntry : LineKind::Other;
}
