/*
 * Tests a host name against the 8.3 form and returns the first reason it fails. Dots come first,
 * then characters, then lengths, so a name with several faults reports just one.
 */
#include "check/dos_names.h"

namespace {

bool ForbiddenInDosName(unsigned char c) {
  if (c < 32 || c == 127 || c == ' ') return true;
  return std::string_view("\"*+,/:;<=>?[\\]|").find(static_cast<char>(c)) !=
         std::string_view::npos;
}

}  // namespace

std::string WhyNotDosName(std::string_view name) {
  size_t dot = name.find('.');
  if (dot != std::string_view::npos && name.find('.', dot + 1) != std::string_view::npos)
    return "more than one dot";
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    if (!ForbiddenInDosName(byte)) continue;
    if (byte < 32 || byte == 127) return "the control character " + std::to_string(byte);
    if (byte == ' ') return "a blank";
    return std::string("the character ") + c;
  }
  // Without a dot, dot is npos and the base is the whole name: "README" gives a base of 6
  // characters and skips the extension tests.
  std::string_view base = name.substr(0, dot);
  if (base.empty()) return "no name before the dot";
  if (base.size() > 8) return "longer than 8 characters before the dot";
  if (dot != std::string_view::npos) {
    std::string_view extension = name.substr(dot + 1);
    if (extension.empty()) return "nothing after the dot";
    if (extension.size() > 3) return "longer than 3 characters after the dot";
  }
  return "";
}
