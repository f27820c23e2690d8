#include "check/check_report.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

namespace {

// An empty field of a text line shows as "-", so the line keeps its shape.
std::string Shown(const std::string& text) { return text.empty() ? "-" : text; }

}  // namespace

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

std::string ReportText(const CheckReport& report) {
  std::string text;
  for (const Finding& finding : report.findings) {
    text += FindingKindName(finding.kind);
    text += " area " + std::to_string(finding.areas.front()) + ": " + Shown(finding.dosName) +
            " (" + Shown(finding.hostPath) + "): " + finding.detail;
    if (finding.areas.size() > 1) {
      std::vector<int16_t> others(finding.areas.begin() + 1, finding.areas.end());
      text += (others.size() == 1 ? " (also area " : " (also areas ") + AreaRanges(others) + ")";
    }
    text += '\n';
  }
  text += "Summary:";
  for (size_t kind = 0; kind < kFindingKinds; ++kind) {
    text += (kind == 0 ? " " : ", ") + std::to_string(report.counts[kind]) + " " +
            FindingKindName(static_cast<FindingKind>(kind));
  }
  text += ".\n";
  return text;
}

std::string ReportJson(const CheckReport& report) {
  rapidjson::StringBuffer buffer;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
  writer.SetIndent(' ', 2);
  auto string = [&](const std::string& text) {
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
  };
  writer.StartObject();
  writer.Key("findings");
  writer.StartArray();
  for (const Finding& finding : report.findings) {
    writer.StartObject();
    writer.Key("kind");
    writer.String(FindingKindName(finding.kind));
    writer.Key("area");
    writer.Int(finding.areas.front());
    writer.Key("areas");
    writer.StartArray();
    for (int16_t area : finding.areas) writer.Int(area);
    writer.EndArray();
    writer.Key("dos_name");
    string(finding.dosName);
    writer.Key("host_path");
    string(finding.hostPath);
    writer.Key("detail");
    string(finding.detail);
    writer.EndObject();
  }
  writer.EndArray();
  writer.Key("counts");
  writer.StartObject();
  for (size_t kind = 0; kind < kFindingKinds; ++kind) {
    writer.Key(FindingKindName(static_cast<FindingKind>(kind)));
    writer.Uint64(report.counts[kind]);
  }
  writer.EndObject();
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}
