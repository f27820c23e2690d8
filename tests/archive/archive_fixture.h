#pragma once
// Archives made for the tests by the tools a board's uploads come from:
// Python's zipfile, 7z, and libarchive's own writer.

#include <archive.h>
#include <archive_entry.h>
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

// An archive by 7z: `type` "7z" or "zip", with its further switches.
inline std::string SevenZip(const TempDir& dir, const std::string& name, const Members& members,
                     const std::string& type, const std::string& switches = "") {
  std::string staging = name + ".d";
  std::string names = StageMembers(dir, staging, members);
  ShellResult made = Shell("cd " + Quoted(dir.At(staging)) + " && 7z a -bd -y -t" + type + " " +
                           switches + " " + Quoted(dir.At(name)) + names);
  EXPECT_EQ(made.status, 0) << made.out;
  return dir.At(name);
}

// A tar.gz by libarchive's writer.
inline std::string TarGz(const TempDir& dir, const std::string& name, const Members& members) {
  archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  archive_write_add_filter_gzip(a);
  EXPECT_EQ(archive_write_open_filename(a, dir.At(name).c_str()), ARCHIVE_OK);
  for (const auto& [member, bytes] : members) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, member.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
    EXPECT_EQ(archive_write_header(a, entry), ARCHIVE_OK);
    EXPECT_EQ(archive_write_data(a, bytes.data(), bytes.size()),
              static_cast<la_ssize_t>(bytes.size()));
    archive_entry_free(entry);
  }
  EXPECT_EQ(archive_write_close(a), ARCHIVE_OK);
  archive_write_free(a);
  return dir.At(name);
}
