/*
 * Turns a finished CheckReport into plain text or indented JSON. Both forms walk the findings in
 * the order given, then list the counts, leaving out the kinds that KindReported turns down. The
 * text form folds a run of like skipped areas into one line, while the JSON form keeps one object
 * per finding. Both read the first area of a finding without a test, so each finding must name at
 * least one.
 */
#include "check/check_report.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "platform/json_buffer.h"

namespace {

// An empty field of a text line shows as "-", so the line keeps its shape.
std::string Shown(const std::string& text) { return text.empty() ? "-" : text; }

}  // namespace

// Each pass takes one run of consecutive numbers, with i at its first index and end one past its
// last. For 4, 6, 7, 8, 9 the first run gives "4" and the second, indexes 1 to 4, gives "6-9". An
// empty list gives an empty text.
std::string AreaRanges(const std::vector<int16_t>& areas) {
  std::string text;
  for (size_t i = 0; i < areas.size();) {
    size_t end = i + 1;
    while (end < areas.size() && areas[end] == areas[end - 1] + 1) ++end;
    if (!text.empty()) text += ", ";
    text += std::to_string(areas[i]);
    if (end - i > 1) text += "-" + std::to_string(areas[end - 1]);
    i = end;
  }
  return text;
}

namespace {

// Skipped areas next to each other in the report, for the same reason and
// at the same place (INCLUDE 1-20 on a board of 3 records): one line.
bool SameSkip(const Finding& a, const Finding& b) {
  // Findings with several areas stay out, because the folded line takes just the first area of
  // each.
  return a.Kind == FindingKind::Skipped && b.Kind == FindingKind::Skipped &&
         a.Areas.size() == 1 && b.Areas.size() == 1 && a.Detail == b.Detail &&
         a.DosName == b.DosName && a.HostPath == b.HostPath;
}

}  // namespace

std::string ReportText(const CheckReport& report) {
  std::string text;
  const std::vector<Finding>& findings = report.Findings;
  for (size_t i = 0; i < findings.size(); ++i) {
    const Finding& finding = findings[i];
    size_t end = i + 1;
    while (end < findings.size() && SameSkip(finding, findings[end])) ++end;
    if (end - i > 1) {
      std::vector<int16_t> areas;
      for (size_t k = i; k < end; ++k) areas.push_back(findings[k].Areas.front());
      text += std::string(FindingKindName(finding.Kind)) + " areas " + AreaRanges(areas) + ": " +
              Shown(finding.DosName) + " (" + Shown(finding.HostPath) + "): " + finding.Detail +
              '\n';
      // The loop's own ++i then lands on end, the first finding after the run.
      i = end - 1;
      continue;
    }
    text += FindingKindName(finding.Kind);
    text += " area " + std::to_string(finding.Areas.front()) + ": " + Shown(finding.DosName) +
            " (" + Shown(finding.HostPath) + "): " + finding.Detail;
    if (finding.Areas.size() > 1) {
      std::vector<int16_t> others(finding.Areas.begin() + 1, finding.Areas.end());
      text += (others.size() == 1 ? " (also area " : " (also areas ") + AreaRanges(others) + ")";
    }
    text += '\n';
    // Indented under the finding, ready to be pasted into the listing.
    for (size_t at = 0; at < finding.SuggestedLines.size();) {
      size_t lineEnd = finding.SuggestedLines.find('\n', at);
      if (lineEnd == std::string::npos) lineEnd = finding.SuggestedLines.size();
      text += "    " + finding.SuggestedLines.substr(at, lineEnd - at) + '\n';
      // Steps over the line break. A last line without one leaves at beyond the size, which ends
      // the loop.
      at = lineEnd + 1;
    }
  }
  text += "Summary:";
  for (size_t kind = 0; kind < kFindingKinds; ++kind) {
    if (!KindReported(static_cast<FindingKind>(kind), report)) continue;
    // The kind's value is also its index in Counts, so kFindingKinds has to match the enum. The
    // comma is left out for kind 0 alone, so the list reads properly as long as that kind is
    // reported.
    text += (kind == 0 ? " " : ", ") + std::to_string(report.Counts[kind]) + " " +
            FindingKindName(static_cast<FindingKind>(kind));
  }
  text += ".\n";
  return text;
}

std::string ReportJson(const CheckReport& report) {
  JsonBuffer buffer;
  JsonWriterOf<rapidjson::PrettyWriter> writer(buffer);
  writer.SetIndent(' ', 2);
  auto string = [&](const std::string& text) {
    // The length is passed along, so a zero byte inside a text does not cut it short.
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
  };
  writer.StartObject();
  writer.Key("findings");
  writer.StartArray();
  for (const Finding& finding : report.Findings) {
    writer.StartObject();
    writer.Key("kind");
    writer.String(FindingKindName(finding.Kind));
    writer.Key("area");
    writer.Int(finding.Areas.front());
    writer.Key("areas");
    writer.StartArray();
    for (int16_t area : finding.Areas) writer.Int(area);
    writer.EndArray();
    writer.Key("dos_name");
    string(finding.DosName);
    writer.Key("host_path");
    string(finding.HostPath);
    writer.Key("detail");
    string(finding.Detail);
    // Tied to the kind and the option, not to the text: an unlisted finding without a suggestion
    // still gets the key, with an empty string.
    if (report.Archives && finding.Kind == FindingKind::Unlisted) {
      writer.Key("suggested_line");
      string(finding.SuggestedLines);
    }
    writer.EndObject();
  }
  writer.EndArray();
  writer.Key("counts");
  writer.StartObject();
  for (size_t kind = 0; kind < kFindingKinds; ++kind) {
    if (!KindReported(static_cast<FindingKind>(kind), report)) continue;
    writer.Key(FindingKindName(static_cast<FindingKind>(kind)));
    writer.Uint64(report.Counts[kind]);
  }
  writer.EndObject();
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}
