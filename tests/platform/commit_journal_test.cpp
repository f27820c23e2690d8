/*
 * Exercises the journal's text form and the two checks on names read back from it. Sample entries
 * go through EncodeJournal and DecodeJournal, and the decoded list then goes to JournalProblem
 * together with the outputs of the run, where an empty string means that nothing was objected to.
 * IsTemporaryOf is tested on its own with names that differ from a valid temporary in one detail.
 * The tests share constant entries and outputs and touch no files.
 */
#include "platform/commit_journal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::vector<JournalOutput> kOutputs = {{"ALLFILES.TXT", false}, {"WEB", true}};

// The two numbers are fixed, so entries differ only in their step, kind and names, and a refusal
// can come from nothing else.
JournalEntry Entry(CommitStep step, bool directory, std::string target, std::string temp,
                   std::string backup) {
  return JournalEntry{step, directory, 2049, 1234567, target, temp, backup};
}

// An Exchange entry carries one name as both temporary and backup. The MoveOld entry below has a
// separate backup, the temporary's name with "~" added.
const JournalEntry kListing =
    Entry(CommitStep::Exchange, false, "ALLFILES.TXT", ".ALLFILES.TXT.tfile-4711-aB3xYz",
          ".ALLFILES.TXT.tfile-4711-aB3xYz");
const JournalEntry kSite = Entry(CommitStep::MoveOld, true, "WEB", ".WEB.tfile-4711-Qw12Er",
                                 ".WEB.tfile-4711-Qw12Er~");

TEST(CommitJournal, ReadsBackWhatItWrote) {
  std::string bytes = EncodeJournal({kListing, kSite});
  // Names are written with their length in bytes in front, so "WEB" becomes 3:WEB and its 22-byte
  // temporary gets 23 once "~" is added. The exact text is compared because a change of format
  // would make existing journals unreadable.
  EXPECT_EQ(bytes,
            "tfile journal 2\n"
            "X f 2049 1234567 12:ALLFILES.TXT 31:.ALLFILES.TXT.tfile-4711-aB3xYz "
            "31:.ALLFILES.TXT.tfile-4711-aB3xYz\n"
            "M d 2049 1234567 3:WEB 22:.WEB.tfile-4711-Qw12Er 23:.WEB.tfile-4711-Qw12Er~\n");
  std::vector<JournalEntry> entries;
  ASSERT_TRUE(DecodeJournal(bytes, entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].Step, CommitStep::MoveOld);
  EXPECT_TRUE(entries[1].IsDirectory);
  EXPECT_EQ(entries[1].Backup, kSite.Backup);
  EXPECT_EQ(JournalProblem(entries, kOutputs), "");
  // A piece cut inside a line is no journal.
  for (size_t length = 0; length < bytes.size(); ++length) {
    // The header line is 16 bytes long, so lengths up to 16 include the header alone, which is
    // refused as well. A longer piece that ends at a line end is left unchecked here.
    if (length < 17 || bytes[length - 1] != '\n') {
      EXPECT_FALSE(DecodeJournal(bytes.substr(0, length), entries)) << length;
    }
  }
  // Dropping the first 16 bytes removes just the header, so the entries are the valid ones and
  // only the other number in the header can cause the refusal.
  EXPECT_FALSE(DecodeJournal("tfile journal 1\n" + bytes.substr(16), entries));
}

struct ProblemCase {
  const char* what;
  JournalEntry entry;
  const char* problem;
};

// The last case shows that the step matters: the backup name it uses is accepted in an Exchange
// entry but refused in a Create entry.
TEST(CommitJournal, TrustsOnlyTheRunsOwnOutputsAndTheirTemporaries) {
  const ProblemCase cases[] = {
      {"a path", Entry(CommitStep::Create, false, "/etc/passwd", kListing.Temp, ""),
       "names /etc/passwd, which is not a name in its directory"},
      {"a parent", Entry(CommitStep::Create, false, "ALLFILES.TXT", "..", ""),
       "names .., which is not a name in its directory"},
      {"a temporary in another directory",
       Entry(CommitStep::Create, false, "ALLFILES.TXT", "../.ALLFILES.TXT.tfile-1-aaaaaa", ""),
       "names ../.ALLFILES.TXT.tfile-1-aaaaaa, which is not a name in its directory"},
      {"no output", Entry(CommitStep::Create, false, "PASSWD", ".PASSWD.tfile-1-aaaaaa", ""),
       "names PASSWD, which is not an output of this run there"},
      {"the wrong kind", Entry(CommitStep::Create, true, "ALLFILES.TXT", kListing.Temp, ""),
       "names ALLFILES.TXT, which is not an output of this run there"},
      {"another output's temporary",
       Entry(CommitStep::Create, false, "ALLFILES.TXT", kSite.Temp, ""),
       "names .WEB.tfile-4711-Qw12Er as the new ALLFILES.TXT, which is not one of its "
       "temporaries"},
      {"a user's file", Entry(CommitStep::Create, true, "WEB", "photos", ""),
       "names photos as the new WEB, which is not one of its temporaries"},
      {"a backup that is no temporary",
       Entry(CommitStep::LinkOld, false, "ALLFILES.TXT", kListing.Temp, "notes"),
       "names notes as the old ALLFILES.TXT, which is not one of its temporaries"},
      {"a backup where none is made",
       Entry(CommitStep::Create, false, "ALLFILES.TXT", kListing.Temp, kListing.Temp),
       "names .ALLFILES.TXT.tfile-4711-aB3xYz as the old ALLFILES.TXT, which is not one of its "
       "temporaries"},
  };
  for (const ProblemCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The valid entry comes first, so the check has to go on past it to find the problem in the
    // second.
    EXPECT_EQ(JournalProblem({kListing, c.entry}, kOutputs), c.problem);
  }
}

struct NameCase {
  const char* name;
  const char* output;
  pid_t pid;  // 0: not a temporary of that output
};

// The accepted form is a dot, the output's name in the same case, ".tfile-", a decimal number
// other than 0, "-", exactly six letters or digits, and at most one "~". Five characters (aB3xY)
// and seven (aB3xYzz) are both refused.
TEST(CommitJournal, TemporaryNamesHaveOneExactForm) {
  const NameCase cases[] = {
      {".ALLFILES.TXT.tfile-4711-aB3xYz", "ALLFILES.TXT", 4711},
      {".ALLFILES.TXT.tfile-4711-aB3xYz~", "ALLFILES.TXT", 4711},
      {".WEB.tfile-12-000000", "WEB", 12},
      {".photos.tfile-2024-summer", "WEB", 0},
      {".notes.tfile-4000000-backup", "ALLFILES.TXT", 0},
      {".ALLFILES.TXT.tfile-4711-aB3xY", "ALLFILES.TXT", 0},
      {".ALLFILES.TXT.tfile-4711-aB3xYzz", "ALLFILES.TXT", 0},
      {".ALLFILES.TXT.tfile--aB3xYz", "ALLFILES.TXT", 0},
      {".ALLFILES.TXT.tfile-0-aB3xYz", "ALLFILES.TXT", 0},
      {".ALLFILES.TXT.tfile-47a1-aB3xYz", "ALLFILES.TXT", 0},
      {".ALLFILES.TXT.tfile-4711-aB3-Yz", "ALLFILES.TXT", 0},
      {"ALLFILES.TXT.tfile-4711-aB3xYz", "ALLFILES.TXT", 0},
      {".allfiles.txt.tfile-4711-aB3xYz", "ALLFILES.TXT", 0},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    pid_t pid = 0;
    EXPECT_EQ(IsTemporaryOf(c.name, c.output, pid), c.pid != 0);
    // The number is compared only after a match; what a refused name leaves in it is not laid
    // down.
    if (c.pid != 0) {
      EXPECT_EQ(pid, c.pid);
    }
  }
}

}  // namespace
