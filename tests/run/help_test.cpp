// Help and version habits of the real tfile: the usual spellings of a
// request for help print it and make no run; other arguments keep their
// meaning as options.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "support/board.h"
#include "support/temp_dir.h"
#include "util/text.h"

namespace {

TEST(HelpHabits, HelpSpellingsPrintTheHelpAndMakeNoRun) {
  const struct {
    std::vector<std::string> arguments;
    bool help;  // false: the version
  } cases[] = {
      {{"--help"}, true}, {{"--HELP"}, true}, {{"--Help"}, true}, {{"-h"}, true},
      {{"-H"}, true},     {{"-?"}, true},     {{"/?"}, true},     {{"/H"}, true},
      {{"/h"}, true},     {{"/Q", "-h"}, true}, {{"--version"}, false}, {{"--VERSION"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    TempDir dir;  // no TFILE.CFG: a run would end with its start-up message
    RunResult result = RunTfile(dir.path, c.arguments);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    if (c.help) {
      EXPECT_EQ(result.out.rfind("Tivok File 1.13: file listings for ProBoard boards\n", 0), 0u);
      EXPECT_NE(result.out.find("Exit status:\n  0  the listings were made"), std::string::npos);
      EXPECT_NE(result.out.find("  2  a start-up message"), std::string::npos);
      EXPECT_NE(result.out.find("man tfile"), std::string::npos);
    } else {
      EXPECT_EQ(result.out, "Tivok File 1.13\n");
    }
    EXPECT_EQ(ListDirectory(dir.path), "");
  }
}

// Near-misses are no help request: the DOS-style ones run (here into the
// missing configuration file), as the option letter rules say; a long
// option that the program does not have is refused.
TEST(HelpHabits, NearMissesRunAsOptions) {
  for (const std::string argument : {"--helpme", "--ver"}) {
    SCOPED_TRACE(argument);
    TempDir dir;
    RunResult result = RunTfile(dir.path, {argument});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "tfile: unknown option " + argument + " (see tfile --help)\n");
  }
  {
    TempDir dir;
    RunResult result = RunTfile(dir.path, {"-help"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "tfile: unknown option -help (did you mean --help? see tfile --help)\n");
  }
  for (const std::string argument : {"/HELP", "-?x"}) {
    SCOPED_TRACE(argument);
    TempDir dir;
    RunResult result = RunTfile(dir.path, {argument});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "\aTivok Configuration file not found!\n");
  }
}

TEST(HelpHabits, WriteErrorOnStandardOutputExitsOne) {
  for (const char* option : {"--version", "--help"}) {
    SCOPED_TRACE(option);
    std::string command = std::string(TFILE_BINARY) + " " + option + " >/dev/full 2>/dev/null";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
  }
}

// Every option, and every keyword the configuration knows, is told in
// --help (a line of its own), in the manual page (an entry of its own), in configuration.md and
// in the commented template that the package installs.
TEST(HelpHabits, EveryKeywordIsInTheHelpTheManualAndTheTemplate) {
  TempDir dir;
  RunResult help = RunTfile(dir.path, {"--help"});
  ASSERT_EQ(help.exitCode, 0);
  const std::string source = TFILE_SOURCE_DIR;
  const std::string manual = ReadFile(source + "/docs/tfile.1");
  const std::string guide = ReadFile(source + "/docs/configuration.md");
  const std::string templateFile = ReadFile(source + "/examples/TFILE.CFG");
  ASSERT_FALSE(ConfigurationKeywords().empty());
  for (const ConfigurationKeyword& keyword : ConfigurationKeywords()) {
    const std::string word(keyword.Word);
    SCOPED_TRACE(word);
    EXPECT_NE(help.out.find("\n  " + word + " "), std::string::npos);
    EXPECT_TRUE(manual.find("\n.B " + word + "\n") != std::string::npos ||
                manual.find("\n.BI " + word + " ") != std::string::npos);
    EXPECT_NE(guide.find("| `" + word + "` |"), std::string::npos);
    EXPECT_TRUE(templateFile.find("\n;" + word) != std::string::npos ||
                templateFile.find("\n" + word + " ") != std::string::npos);
  }
  for (const char* option : {"/C<file>", "/Q", "--check", "--json", "--archives", "--help", "--version"})
    EXPECT_NE(help.out.find(std::string("\n  ") + option + " "), std::string::npos) << option;
  EXPECT_NE(help.out.find("\n  TFILE_THREADS "), std::string::npos);
  EXPECT_NE(manual.find("\n.B TFILE_THREADS\n"), std::string::npos);
}

}  // namespace
