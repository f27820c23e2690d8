#pragma once
// The check's report, as lines of text or as one JSON document.

#include <cstdint>
#include <string>
#include <vector>

#include "check/check_finding.h"

// One line a finding, "KIND area N: DOS-NAME (HOST-PATH): detail", the
// other areas concerned named after it; then the summary line.
std::string ReportText(const CheckReport& report);
// {"findings": [{kind, area, areas, dos_name, host_path, detail}, ...],
//  "counts": {kind: number, ...}}
std::string ReportJson(const CheckReport& report);
// Ascending area numbers as "4, 6-9".
std::string AreaRanges(const std::vector<int16_t>& areas);
