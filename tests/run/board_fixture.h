#pragma once
// Whole boards in temporary directories for the end-to-end tests of the
// listings, and the pieces of expected listings written from the rules.

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/temp_dir.h"

using Lines = std::vector<std::string>;

// Monday, the 20th of May 2024, 14:05 UTC: "today" of every board here.
inline const std::string kToday = EpochOf(2024, 5, 20, 14, 5);
inline const std::string kPreamble = "Created by Tivok File 1.13 on Monday May 20, 2024 at 14:05";
inline const std::string kIndent(28, ' ');  // continuation lines with COUNTER_LENGTH 0

// A board on drive C:, which is the host directory c/ of the temporary
// directory. The DOS paths in the records and in TFILE.CFG are upper case,
// while the host spells its directories in lower or mixed case.
struct Board {
  TempDir dir;
  std::vector<AreaRecordSpec> records;
  Lines config = {"PROBOARD_PATH C:\\PB"};
  std::string today = kToday;
  std::vector<std::string> arguments;

  std::string OnC(const std::string& relative) const { return dir.At("c/" + relative); }
  void Listing(const std::string& relative, const std::string& bytes) {
    WriteFile(OnC(relative), bytes);
  }
  void Download(const std::string& relative, uint64_t size, time_t moment) {
    MakeDownloadFile(OnC(relative), size, moment);
  }
  // The usual area: its listing in c/bbs/lists/, its files in c/bbs/Files/.
  void Area(const std::string& name, const std::string& list, const std::string& files,
            uint8_t kind = 0) {
    records.push_back({name, "C:\\BBS\\LISTS\\" + list, "C:\\BBS\\FILES\\" + files, kind});
  }
  void Write() {
    WriteFile(OnC("pb/filecfg.pro"), FileCfgBytes(records));
    WriteFile(dir.At("TFILE.CFG"), CrLf(config));
  }
  RunResult Run(const RunLimits& limits = {}) {
    Write();
    return RunTfile(dir.path, arguments,
                    {{"TFILE_DRIVE_C", dir.At("c")}, {"SOURCE_DATE_EPOCH", today},
                     {"LANG", "C"}, {"LC_ALL", "C"}},
                    limits);
  }
  std::string Read(const std::string& relative) const { return ReadFile(dir.At(relative)); }
};

// The six lines that open an area's section: the box with the name centred
// in a field of 55 (names shorter than 54), and the area number.
inline Lines Box(int number, const std::string& name) {
  size_t left = (54 - name.size()) / 2;
  std::string field = std::string(left, ' ') + name + std::string(55 - left - name.size(), ' ');
  return {"",
          "\xC9" + std::string(76, '\xCD') + "\xBB",
          "\xBA -==\xF0\xF0\xF0==- " + field + "-==\xF0\xF0\xF0==- \xBA",
          "\xC8" + std::string(76, '\xCD') + "\xBC",
          "Areanumber: " + std::to_string(number),
          ""};
}

// The parts of a listing joined into its bytes, each line ended by CR LF.
inline std::string Document(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return CrLf(all);
}

inline Lines ScreenRows(const std::string& out) {
  Lines rows;
  size_t start = 0;
  for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
    rows.push_back(out.substr(start, end - start));
  return rows;
}

// Whether a run may give warnings: cases about the listings whose boards
// leave areas out on purpose; the warnings have their own tests.
enum class Warnings { None, Allowed };

// The run ended well: exit 0, nothing on standard error (or only warnings),
// and the end of its log: the screen's summary rows (the second only with a
// new-files listing), one blank line, the finish message and the line that
// says what was written ("2024-05-20 14:05:00 Tivok File 1.13: ...").
inline void ExpectFinished(const RunResult& result, const std::string& summary,
                           const std::string& newSummary = "",
                           Warnings warnings = Warnings::None) {
  EXPECT_EQ(result.exitCode, 0);
  if (warnings == Warnings::None) {
    EXPECT_EQ(result.err, "");
  } else {
    EXPECT_TRUE(OnlyWarnings(result.err)) << result.err;
  }
  Lines rows = ScreenRows(result.out);
  Lines end = {summary};
  if (!newSummary.empty()) end.push_back(newSummary);
  end.insert(end.end(), {"", "Tivok File finished!"});
  ASSERT_GE(rows.size(), end.size() + 1) << result.out;
  EXPECT_EQ(Lines(rows.end() - static_cast<ptrdiff_t>(end.size()) - 1, rows.end() - 1), end)
      << result.out;
  EXPECT_NE(rows.back().find(" Tivok File 1.13: "), std::string::npos) << result.out;
}

// Noon of two dates, taken when the tests run (in UTC, like tfile).
inline time_t Feb1995() { return LocalMoment(1995, 2, 1); }
inline time_t Jun2003() { return LocalMoment(2003, 6, 9); }

