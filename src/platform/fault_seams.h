#pragma once
// The one way test faults reach the program. The installed tfile links
// fault_seams_none.cpp, which has none and reads nothing (not even the
// names of the variables are in it); its test build (tfile_seams) and the
// unit tests link fault_seams_environment.cpp, which takes them from the
// environment.

#include <string>

enum class FaultSeam {
  Commit,  // TFILE_TEST_FAULT (output_commit.h)
  Read,    // TFILE_TEST_READ_FAULT (read_failure.h)
  SlowHost,  // TFILE_TEST_SLOW_HOST=1: the read-ahead takes the host as slow
};

// The seam's setting, or "" when no fault is to be made.
std::string FaultSetting(FaultSeam seam);
