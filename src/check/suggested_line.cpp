/*
 * Lays out one file's entry as listing lines, the name sharing the first with the start of its
 * description.
 */
#include "check/suggested_line.h"

namespace {

constexpr size_t kNameColumns = 12;

}  // namespace

std::vector<std::string> SuggestedListingLines(std::string_view dosName,
                                               const std::vector<std::string>& description) {
  std::string entry(dosName);
  if (description.empty()) return {entry};
  // Only shorter names are resized; without the test a longer one would be cut.
  if (entry.size() < kNameColumns) entry.resize(kNameColumns, ' ');
  std::vector<std::string> lines{entry + " " + description.front()};
  for (size_t i = 1; i < description.size(); ++i) lines.push_back("+" + description[i]);
  return lines;
}
