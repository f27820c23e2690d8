// Every output a run makes gets the mode the process's umask gives a new
// file or directory, whatever the number of threads; an output that is
// replaced keeps the mode it had.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/board.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr char kEpoch[] = "1716000000";

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Each output of the board and its mode: "ALLFILES.TXT 644", ...; the
// site's pages as one line each.
std::string Modes(const std::string& board) {
  std::string modes;
  auto add = [&](const std::string& name) {
    char octal[8];
    std::snprintf(octal, sizeof octal, "%o", static_cast<unsigned>(ModeOf(board + "/" + name)));
    modes += name + " " + octal + "\n";
  };
  for (const char* name :
       {"ALLFILES.TXT", "NEWFILES.TXT", "ALLUTF8.TXT", "NEWUTF8.TXT", "FILES.JSON", "WEB"})
    add(name);
  for (const auto& page : fs::directory_iterator(board + "/WEB"))
    add("WEB/" + page.path().filename().string());
  return modes;
}

// What Modes gives when every file has fileMode and the site directory directoryMode.
std::string Expected(const std::string& board, const char* fileMode, const char* directoryMode) {
  std::string modes;
  for (const char* name : {"ALLFILES.TXT", "NEWFILES.TXT", "ALLUTF8.TXT", "NEWUTF8.TXT",
                           "FILES.JSON"})
    modes += std::string(name) + " " + fileMode + "\n";
  modes += std::string("WEB ") + directoryMode + "\n";
  for (const auto& page : fs::directory_iterator(board + "/WEB"))
    modes += "WEB/" + page.path().filename().string() + " " + fileMode + "\n";
  return modes;
}

TEST(OutputModes, EveryNewOutputHasTheModeTheUmaskGives) {
  const struct {
    int mask;
    const char* file;
    const char* directory;
  } masks[] = {{022, "644", "755"}, {077, "600", "700"}};
  for (const auto& mask : masks) {
    for (const char* threads : {"1", "16"}) {
      SCOPED_TRACE("umask " + std::to_string(mask.mask) + ", threads " + threads);
      TempDir dir;
      std::string command = std::string(TFILE_MAKE_BOARD) + " " + dir.path + " 40 50 7 " + kEpoch +
                            " >/dev/null";
      ASSERT_EQ(std::system(command.c_str()), 0);
      WriteFile(dir.At("TFILE.CFG"),
                ReadFile(dir.At("TFILE.CFG")) +
                    "UTF8_ALLFILES C:\\BOARD\\ALLUTF8.TXT\r\nUTF8_NEWFILES C:\\BOARD\\NEWUTF8.TXT\r\n"
                    "HTML_DIR C:\\BOARD\\WEB\r\nJSON_CATALOGUE C:\\BOARD\\FILES.JSON\r\n");
      std::map<std::string, std::string> environment = {
          {"TFILE_DRIVE_C", dir.At("c")}, {"SOURCE_DATE_EPOCH", kEpoch},
          {"LANG", "C"}, {"LC_ALL", "C"}, {"TFILE_THREADS", threads}};
      std::string board = dir.At("c/Board");
      RunResult first = RunTfile(dir.path, {}, environment,
                                 {.timeoutSeconds = 60, .fileModeMask = mask.mask});
      ASSERT_EQ(first.exitCode, 0) << first.err;
      EXPECT_EQ(Modes(board), Expected(board, mask.file, mask.directory));
      // A listing that is replaced keeps its mode.
      chmod((board + "/ALLFILES.TXT").c_str(), 0640);
      RunResult second = RunTfile(dir.path, {}, environment,
                                  {.timeoutSeconds = 60, .fileModeMask = mask.mask});
      ASSERT_EQ(second.exitCode, 0) << second.err;
      std::string kept = Expected(board, mask.file, mask.directory);
      kept.replace(kept.find("ALLFILES.TXT ") + 13, 3, "640");
      EXPECT_EQ(Modes(board), kept);
    }
  }
}

}  // namespace
