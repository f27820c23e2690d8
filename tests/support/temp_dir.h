#pragma once
// A fresh directory for one test, removed with everything in it afterwards.

#include <sys/stat.h>

#include <ctime>
#include <string>
#include <string_view>

struct TempDir {
  std::string path;
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // path + "/" + relative
  std::string At(std::string_view relative) const;
};

// Writes bytes to a file, creating the directories on the way.
void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);
bool PathExists(const std::string& path);
void MakeDirectories(const std::string& path);
// Sets the modification time (local time) of a file.
void SetFileTime(const std::string& path, time_t moment);
// The fields of a date and time, the daylight-saving flag left to mktime.
struct tm CalendarTime(int year, int month, int day, int hour, int minute, int second);
// A local-time moment of the given date and time.
time_t LocalMoment(int year, int month, int day, int hour = 12, int minute = 0, int second = 0);
// Names of the entries of a directory, sorted.
std::string ListDirectory(const std::string& path);
// The entry itself (a link not followed); a failure fails the test.
struct stat StatOf(const std::string& path);
// Where a symlink points; "" when it is none.
std::string ReadLink(const std::string& path);
