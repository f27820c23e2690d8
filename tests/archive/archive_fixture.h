#pragma once
// Archives made for the tests by the tools a board's uploads come from:
// Python's zipfile, 7z, and libarchive's own writer.

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/shell.h"
#include "support/temp_dir.h"

// Members by name and bytes, in order.
using Members = std::vector<std::pair<std::string, std::string>>;

// The members written as files under `dir`/`staging`, named as in the
// archive; the list of their names, quoted, for a command line.
inline std::string StageMembers(const TempDir& dir, const std::string& staging,
                                const Members& members) {
  std::string names;
  for (const auto& [name, bytes] : members) {
    WriteFile(dir.At(staging + "/" + name), bytes);
    names += " " + Quoted(name);
  }
  return names;
}

// A ZIP by Python's zipfile; "" when it could not be made.
inline std::string PythonZip(const TempDir& dir, const std::string& name, const Members& members,
                      const std::string& options = "") {
  std::string staging = name + ".d";
  StageMembers(dir, staging, members);
  std::string args;
  for (const auto& member : members)
    args += " " + Quoted(member.first + "=" + dir.At(staging + "/" + member.first));
  ShellResult made = Shell(std::string(TFILE_PYTHON) + " " + TFILE_SOURCE_DIR +
                           "/tests/archive/make_zip.py " + Quoted(dir.At(name)) + " " +
                           options + args);
  EXPECT_EQ(made.status, 0) << made.out;
  return dir.At(name);
}
