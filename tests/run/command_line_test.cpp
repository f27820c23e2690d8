/*
 * Checks the handling of arguments at two levels. The ParseCommandLine tests call the parser in
 * this process through Parse and compare the settings it leaves behind; the end-to-end tests start
 * the program with RunTfile in a temporary directory and compare exit code, both output streams
 * and the files left there. Option rules are thus pinned once as parsed values and once as what a
 * user sees. The later end-to-end tests share OldOutputsBoard, a complete small board whose
 * existing outputs reveal an unwanted write.
 */
#include "run/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/temp_dir.h"
#include "platform/ascii.h"
#include "util/text.h"

namespace {

using Arguments = std::vector<std::string>;

// The leading \a (bell) is part of what the program prints, and the end-to-end tests compare
// standard output whole, so it must stay in both messages.
const std::string kNoConfiguration = "\aTivok Configuration file not found!\n";
const std::string kNoProBoardPath = "\aProBoard Path not found!\n";

// ---- ParseCommandLine in this process (names absolute, so that the
// current directory does not matter).

struct Parsed {
  std::string configFileName;
  bool quiet = false;
  // Starts at 0, the value the tests expect when the named configuration file was found; 1 is
  // expected for the bare /C.
  int16_t startupError = 0;
};

// Runs the parser on a fresh Run for each call, so no setting carries over from one case to the
// next, and copies out the values the tests compare before the Run is destroyed.
Parsed Parse(const Arguments& arguments) {
  auto run = std::make_unique<::Run>();
  run->Settings.Quiet = true;  // the parse starts from false itself
  Parsed parsed;
  ParseCommandLine(*run, arguments, parsed.startupError);
  parsed.configFileName = run->Settings.ConfigFileName;
  parsed.quiet = run->Settings.Quiet;
  return parsed;
}

// The first character may be anything: "xQuiet" is quiet just as "/Q" is, because only the Q in
// second place counts. A later unknown option such as /X does not undo an earlier /Q.
TEST(ParseCommandLineTest, OptionLetterIsTheSecondCharacter) {
  const struct {
    Arguments arguments;
    bool quiet;
  } cases[] = {
      {{}, false},
      {{"/Q"}, true},
      {{"-q"}, true},
      {{"+q"}, true},
      {{"xQuiet"}, true},
      {{"/X"}, false},
      {{"q"}, false},  // one character: no option letter
      {{""}, false},
      {{"/"}, false},
      {{"/Q", "/X"}, true},
  };
  for (const auto& test : cases) {
    Parsed parsed = Parse(test.arguments);
    EXPECT_EQ(parsed.quiet, test.quiet) << ::testing::PrintToString(test.arguments);
    EXPECT_EQ(parsed.configFileName, "TFILE.CFG") << ::testing::PrintToString(test.arguments);
  }
}

// The expected name is the whole path in upper case, directory included, while startupError 0
// shows that the file was still found. So finding it cannot depend on the letter case of the
// stored name.
TEST(ParseCommandLineTest, ConfigurationFileNameFromTheCOption) {
  TempDir dir;
  // Written as My.cfg but asked for as my.cfg below, so the lookup has to ignore case.
  WriteFile(dir.At("My.cfg"), "");
  WriteFile(dir.At("other.cfg"), "");
  const std::string my = dir.path + "/my.cfg";
  const std::string other = dir.path + "/other.cfg";
  // Never created, so it stands for a name that is not found in a directory that exists.
  const std::string missing = dir.path + "/missing.cfg";
  const struct {
    Arguments arguments;
    std::string configFileName;
    int16_t startupError;
  } cases[] = {
      {{"/C" + my}, AsciiUpper(my), 0},
      {{"/c" + my, "/q"}, AsciiUpper(my), 0},
      {{"-C" + other, "/C" + my}, AsciiUpper(my), 0},  // the later one decides
      // A name that is not found falls back to the default, even after one
      // that was.
      {{"/C" + my, "/C" + missing}, "TFILE.CFG", -1},
      {{"/C" + dir.path + "/nodir/my.cfg"}, "TFILE.CFG", -1},
      // The bare option names the empty file, which is there for CheckFile
      // but does not exist.
      {{"/C"}, "", 1},
      {{"/C" + my, "/C"}, "", 1},
  };
  for (const auto& test : cases) {
    Parsed parsed = Parse(test.arguments);
    EXPECT_EQ(parsed.configFileName, test.configFileName)
        << ::testing::PrintToString(test.arguments);
    if (test.startupError >= 0) {  // -1: TFILE.CFG of the current directory decides
      EXPECT_EQ(parsed.startupError, test.startupError)
          << ::testing::PrintToString(test.arguments);
    }
  }
}

// Mode 0444 makes an existence check that asks for write access fail, unless the tests run as
// root, for whom the mode bits do not count.
TEST(ParseCommandLineTest, ReadOnlyConfigurationFileExists) {
  TempDir dir;
  WriteFile(dir.At("tfile.cfg"), "");
  chmod(dir.At("tfile.cfg").c_str(), 0444);
  Parsed parsed = Parse({"/C" + dir.At("tfile.cfg")});
  EXPECT_EQ(parsed.startupError, 0);
  EXPECT_EQ(parsed.configFileName, AsciiUpper(dir.At("tfile.cfg")));
}

// ---- The real program.

// The message, and on standard error the names and the directory searched.
TEST(CommandLineEndToEnd, NoConfigurationFileIsTheOnlyMessage) {
  // Relative names, and the directory they are taken from.
  const std::string kDefault =
      "configuration file TFILE.CFG maps to {dir}/TFILE.CFG: no such file; relative names are "
      "looked for in the current directory, {dir}";
  // The directory is made anew inside the loop, after this table is built, so the expected texts
  // carry {dir} as a placeholder.
  const struct {
    Arguments arguments;
    std::string err;  // {dir}: the current directory
  } cases[] = {
      {{}, kDefault},
      {{"/Cmissing.cfg"},
       "/C file missing.cfg maps to {dir}/missing.cfg: no such file; then " + kDefault},
      {{"/C/nowhere/tfile.cfg"},
       "/C file /nowhere/tfile.cfg maps to /nowhere/tfile.cfg: no such directory; then " + kDefault},
      {{"/C"}, "/C names no configuration file: nothing follows the C"},
      {{"/Cnodir\\my.cfg"},
       "/C file nodir\\my.cfg maps to {dir}/nodir/my.cfg: no such directory; then " + kDefault},
      {{"/Q"}, kDefault},
      {{"/X"}, kDefault + "\ntfile: warning: argument /X is not an option; ignored"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    // A new empty directory for each case: the empty listing expected at the end then proves that
    // the run created nothing.
    TempDir dir;
    RunResult result = RunTfile(dir.path, c.arguments);
    // Adds the prefix of the first line only; the /X case has a second line and spells out its own
    // prefix in the table.
    std::string err = "tfile: " + c.err + "\n";
    // Replaces each placeholder, 5 being the length of "{dir}". kDefault holds two, so the
    // /Cmissing.cfg case takes three rounds before find gives npos.
    for (size_t at; (at = err.find("{dir}")) != std::string::npos;) err.replace(at, 5, dir.path);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, kNoConfiguration);
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(ListDirectory(dir.path), "");
  }
}

TEST(CommandLineEndToEnd, NamedConfigurationFileIsRead) {
  // A configuration without PROBOARD_PATH (and no PROBOARD variable) is
  // read when its run ends with the ProBoard message.
  const struct {
    // The name the file has on disk; the arguments may spell it in another case or name a
    // different file. With "ACME" the second letter is C and the rest, ME, is the name: a file ME
    // is read, but with only my.cfg there neither ME nor TFILE.CFG is found.
    std::string file;
    Arguments arguments;
    std::string out;
  } cases[] = {
      {"my.cfg", {"/cmy.cfg"}, kNoProBoardPath},
      {"My.Cfg", {"/CMY.CFG"}, kNoProBoardPath},
      {"TFILE.CFG", {}, kNoProBoardPath},
      {"tfile.cfg", {}, kNoProBoardPath},
      {"TFILE.CFG", {"/Cmissing.cfg"}, kNoProBoardPath},  // falls back to the default
      {"my.cfg", {"/Cmy.cfg", "/Cmissing.cfg"}, kNoConfiguration},
      {"ME", {"ACME"}, kNoProBoardPath},  // a C option naming ME
      {"my.cfg", {"ACME"}, kNoConfiguration},
  };
  for (const auto& test : cases) {
    TempDir dir;
    WriteFile(dir.At(test.file), "; nothing but a comment\r\nNEWDAYS 7\r\n");
    // Read-only, so the run must manage without write access to its configuration.
    chmod(dir.At(test.file).c_str(), 0444);
    const std::string before = ListDirectory(dir.path);
    RunResult result = RunTfile(dir.path, test.arguments);
    const std::string what = test.file + " " + ::testing::PrintToString(test.arguments);
    // Both outcomes end with 2, so the exit code cannot tell whether the file was read; the
    // message on standard output does.
    EXPECT_EQ(result.exitCode, 2) << what;
    EXPECT_EQ(result.out, test.out) << what;
    EXPECT_EQ(ListDirectory(dir.path), before) << what;
  }
}

// A board with old outputs that a run would replace: a mistyped option must
// leave every one of them, and make nothing.
struct OldOutputsBoard {
  TempDir dir;
  OldOutputsBoard() {
    // Host names are lower case while the configuration says C:\PB and C:\BBS; Run maps drive C:
    // to the directory c, and the rest is matched without regard to case.
    WriteFile(dir.At("c/pb/filecfg.pro"),
              FileCfgBytes({{"Games", "C:\\BBS\\GAMES.LST", "C:\\BBS\\GAMES"}}));
    WriteFile(dir.At("c/bbs/games.lst"), CrLf({"GAME.ZIP A game"}));
    WriteFile(dir.At("c/bbs/games/game.zip"), "zip");
    WriteFile(dir.At("TFILE.CFG"), CrLf({"PROBOARD_PATH C:\\PB", "INCLUDE 1",
                                         "JSON_CATALOGUE catalogue.json"}));
    WriteFile(dir.At("ALLFILES.TXT"), "old listing\r\n");
    WriteFile(dir.At("catalogue.json"), "{}\n");
  }
  // Starts the program in the board's directory, where TFILE.CFG is found without a /C option. The
  // fixed locale keeps the user's own language settings out of the compared texts.
  RunResult Run(const Arguments& arguments) const {
    return RunTfile(dir.path, arguments,
                    {{"TFILE_DRIVE_C", dir.At("c")}, {"LANG", "C"}, {"LC_ALL", "C"}});
  }
  // Gives names, not contents, so a file rewritten in place would not show here; the tests also
  // read the old outputs back.
  std::string Listing() const { return ListDirectory(dir.path); }
};

// The message repeats the option as typed, and the first unknown one is named: --Chekc, although a
// valid --check follows. By the letter rule -check would be a C option naming "heck", so it has to
// be caught before that rule applies. When --archives and --json both lack --check, --json is the
// one reported, whatever their order here.
TEST(CommandLineEndToEnd, MistypedLongOptionsStopBeforeAnythingIsRead) {
  const struct {
    Arguments arguments;
    std::string err;
  } cases[] = {
      {{"--chek"}, "tfile: unknown option --chek (see tfile --help)\n"},
      {{"/Q", "--Chekc", "--check"}, "tfile: unknown option --Chekc (see tfile --help)\n"},
      {{"--"}, "tfile: unknown option -- (see tfile --help)\n"},
      {{"--helpme"}, "tfile: unknown option --helpme (see tfile --help)\n"},
      {{"--json"}, "tfile: --json needs --check (see tfile --help)\n"},
      {{"--JSON", "/Q"}, "tfile: --JSON needs --check (see tfile --help)\n"},
      {{"-check"}, "tfile: unknown option -check (did you mean --check? see tfile --help)\n"},
      {{"/Q", "-Json"}, "tfile: unknown option -Json (did you mean --json? see tfile --help)\n"},
      {{"--archives"}, "tfile: --archives needs --check (see tfile --help)\n"},
      {{"/Q", "--Archives", "--json"}, "tfile: --json needs --check (see tfile --help)\n"},
      {{"-archives"},
       "tfile: unknown option -archives (did you mean --archives? see tfile --help)\n"},
  };
  // One board serves all cases because none may change it; a case that did would make the
  // following ones fail as well.
  OldOutputsBoard board;
  const std::string before = board.Listing();
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    RunResult result = board.Run(c.arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(board.Listing(), before);
    EXPECT_EQ(ReadFile(board.dir.At("ALLFILES.TXT")), "old listing\r\n");
    EXPECT_EQ(ReadFile(board.dir.At("catalogue.json")), "{}\n");
  }
}

// The long options in any case: the check runs (and writes nothing), with
// its JSON report when asked.
TEST(CommandLineEndToEnd, LongOptionsInAnyCaseMakeTheCheck) {
  OldOutputsBoard board;
  const std::string before = board.Listing();
  for (const Arguments& arguments :
       {Arguments{"--CHECK"}, Arguments{"--Check"}, Arguments{"--check", "--Json"}}) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    RunResult result = board.Run(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // Only the --check --Json case has two arguments, so the count selects the expected form of
    // the report.
    if (arguments.size() == 2) {
      // rfind from position 0 can match only at the start, so this tests that the output begins
      // with a brace.
      EXPECT_EQ(result.out.rfind("{", 0), 0u) << result.out;
    } else {
      EXPECT_NE(result.out.find("Summary:"), std::string::npos) << result.out;
    }
    EXPECT_EQ(board.Listing(), before);
    EXPECT_EQ(ReadFile(board.dir.At("ALLFILES.TXT")), "old listing\r\n");
  }
}

// The directory holds no configuration, yet both runs end with 0 instead of the 2 of a missing
// file, so these options must be answered without needing one.
TEST(CommandLineEndToEnd, VersionAndHelp) {
  TempDir dir;
  RunResult version = RunTfile(dir.path, {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "Tivok File 1.13\n");

  RunResult help = RunTfile(dir.path, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("/C"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("/Q"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("TFILE_DRIVE_"), std::string::npos) << help.out;
  EXPECT_EQ(ListDirectory(dir.path), "");
}

}  // namespace
