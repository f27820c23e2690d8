/*
 * Collects the areas a run leaves out into one SkippedAreas as they are met, and turns it into
 * warnings after the last area, because the remainder is worked out from the final Count.
 */
#include "run/skipped_areas.h"

#include <string_view>

#include "platform/lookup_trace.h"

namespace {

std::string_view WithoutSeparator(std::string_view path) {
  // The size test keeps a lone "\" from becoming an empty path.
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
  // Counted before the cap is tested, so an eleventh area still reaches the total though no text
  // or lookup is made for it.
  ++skipped.Count;
  if (skipped.Lines.size() >= kShownSkippedAreas) return;
  std::string line = "area " + std::to_string(number);
  if (!area.Name.empty()) line += " \"" + area.Name + "\"";
  line += " is left out: ";
  line += SkipReasonText(reason);
  line += Detail(fs, reason, area);
  skipped.Lines.push_back(line);
}

void AppendAreaWarnings(const SkippedAreas& skipped, std::vector<std::string>& warnings) {
  warnings.insert(warnings.end(), skipped.Lines.begin(), skipped.Lines.end());
  // With 13 left out, ten have lines and this adds "3 more areas are left out (13 in all)"; with
  // ten or fewer it adds nothing.
  if (skipped.Count > skipped.Lines.size()) {
    warnings.push_back(std::to_string(skipped.Count - skipped.Lines.size()) +
                       " more areas are left out (" + std::to_string(skipped.Count) + " in all)");
  }
  // Listed is only read here: the code that lists areas must raise it.
  if (skipped.Listed == 0) warnings.push_back("the listings hold no area");
}
