/*
 * Words a failed read for the user and, for tests, picks which read of one input must fail.
 */
#include "platform/read_failure.h"

#include <cstring>

#include "platform/dos_path.h"
#include "platform/environment.h"
#include "platform/fault_seams.h"

std::string DescribeReadFailure(const ReadFailure& failure) {
  return "cannot read " + failure.DosName + " (" + failure.Path +
         "): " + std::strerror(failure.Errno);
}

uint64_t InjectedReadFault(std::string_view hostPath) {
  std::string setting = FaultSetting(FaultSeam::Read);
  if (setting.empty()) return 0;
  std::string_view name = setting;
  uint64_t count = 1;
  size_t at = name.rfind('@');
  if (at != std::string_view::npos) {
    // "NAME@3" gives count 3; a number that ParseDecimal refuses, or 0, means no fault. The last
    // '@' splits, so NAME may hold one.
    if (!ParseDecimal(name.substr(at + 1), count) || count == 0) return 0;
    name = name.substr(0, at);
  }
  return HostBaseOf(hostPath) == name ? count : 0;
}
