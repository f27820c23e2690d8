/*
 * Maps each seam to its environment variable, read anew on every call.
 */
#include "platform/fault_seams.h"

#include "platform/environment.h"

std::string FaultSetting(FaultSeam seam) {
  switch (seam) {
    case FaultSeam::Commit: return GetEnvironment("TFILE_TEST_FAULT");
    case FaultSeam::Read: return GetEnvironment("TFILE_TEST_READ_FAULT");
    case FaultSeam::SlowHost: return GetEnvironment("TFILE_TEST_SLOW_HOST");
  }
  // Reached only by values outside the enumerators.
  return {};
}
