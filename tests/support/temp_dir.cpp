/*
 * Gives tests a throwaway directory and the file helpers to fill and inspect it. A TempDir makes
 * its directory when constructed and deletes the tree when destroyed, so paths built with At are
 * good only while the object lives. Setting up throws on failure, while the reading helpers mostly
 * answer with an empty or false result. Initialising the file's statics also sets the time zone of
 * the whole process, which LocalMoment relies on through mktime.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "tfile-test-XXXXXX").string();
  // mkdtemp replaces the X's in the string's own buffer, so pattern holds the real name only after
  // this call.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

std::string TempDir::At(std::string_view relative) const {
  return path + "/" + std::string(relative);
}

void MakeDirectories(const std::string& path) { fs::create_directories(path); }

void WriteFile(const std::string& path, std::string_view bytes) {
  fs::path target(path);
  // A bare file name has no parent, and create_directories would be given an empty path.
  if (target.has_parent_path()) fs::create_directories(target.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  // A file that cannot be opened reads as "", the same as an empty one.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool PathExists(const std::string& path) {
  std::error_code ignored;
  // symlink_status does not follow links, so a dangling link counts as present.
  return fs::exists(fs::symlink_status(path, ignored));
}

void SetFileTime(const std::string& path, time_t moment) {
  struct utimbuf times {};
  times.actime = moment;
  times.modtime = moment;
  if (utime(path.c_str(), &times) != 0) throw std::runtime_error("utime failed: " + path);
}

struct tm CalendarTime(int year, int month, int day, int hour, int minute, int second) {
  struct tm calendar {};
  // struct tm counts years from 1900 and months from 0: May 2024 becomes 124 and 4.
  calendar.tm_year = year - 1900;
  calendar.tm_mon = month - 1;
  calendar.tm_mday = day;
  calendar.tm_hour = hour;
  calendar.tm_min = minute;
  calendar.tm_sec = second;
  calendar.tm_isdst = -1;
  return calendar;
}

time_t LocalMoment(int year, int month, int day, int hour, int minute, int second) {
  struct tm local = CalendarTime(year, month, day, hour, minute, second);
  return mktime(&local);
}

std::string ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename().string());
  // directory_iterator gives no fixed order; sorting lets tests compare the whole listing as one
  // string.
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const std::string& name : names) joined += name + "\n";
  return joined;
}

namespace {

// Tests make files in UTC and run tfile in UTC, so dates agree everywhere.
const bool kUtc = [] {
  setenv("TZ", "UTC", 1);
  tzset();
  return true;
}();

}  // namespace

struct stat StatOf(const std::string& path) {
  struct stat info {};
  // EXPECT_EQ does not stop the test, so the caller still gets a struct after a failure.
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info;
}

std::string ReadLink(const std::string& path) {
  char target[4096];
  ssize_t length = readlink(path.c_str(), target, sizeof target);
  // readlink writes no terminating null, so the returned length has to bound the string.
  return length < 0 ? "" : std::string(target, static_cast<size_t>(length));
}
