#pragma once
// The DOS result codes the host layer answers with.

enum : int {
  kDosOk = 0,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosAccessDenied = 5,
  kDosNoMoreFiles = 18,
  // The "read fault": an input is there but cannot be read. The host layer
  // notes what failed (FileSystem::Failure) when it answers so.
  kDosReadFault = 30,
};
