#include "run/skipped_areas.h"

#include <string_view>

#include "platform/lookup_trace.h"

namespace {

std::string_view WithoutSeparator(std::string_view path) {
  if (path.size() > 1 && path.back() == '\\') path.remove_suffix(1);
  return path;
}

// What was looked for, where the reason has a path to name.
std::string Detail(FileSystem& fs, AreaSkipReason reason, const FileArea& area) {
  if (reason == AreaSkipReason::DirectoryMissing)
    return ": " + DescribeLookup(fs, WithoutSeparator(area.FilePath), LookFor::Directory);
  if (reason == AreaSkipReason::ListingMissing) {
    if (area.ListPath.empty()) return ": the record names none";
    return ": " + DescribeLookup(fs, area.ListPath, LookFor::File);
  }
  return "";
}

}  // namespace

void NoteSkippedArea(SkippedAreas& skipped, FileSystem& fs, int16_t number, AreaSkipReason reason,
                     const FileArea& area, bool expected) {
  if (reason == AreaSkipReason::None || expected) return;
  ++skipped.count;
  if (skipped.lines.size() >= kShownSkippedAreas) return;
  std::string line = "area " + std::to_string(number);
  if (!area.Name.empty()) line += " \"" + area.Name + "\"";
  line += " is left out: ";
  line += SkipReasonText(reason);
  line += Detail(fs, reason, area);
  skipped.lines.push_back(line);
}

void AppendAreaWarnings(const SkippedAreas& skipped, std::vector<std::string>& warnings) {
  warnings.insert(warnings.end(), skipped.lines.begin(), skipped.lines.end());
  if (skipped.count > skipped.lines.size()) {
    warnings.push_back(std::to_string(skipped.count - skipped.lines.size()) +
                       " more areas are left out (" + std::to_string(skipped.count) + " in all)");
  }
  if (skipped.listed == 0) warnings.push_back("the listings hold no area");
}
