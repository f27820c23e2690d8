// The real tfile on boards as real listings are: grouped CD-ROM sizes,
// directories named by an entry, quoted names, long lines, code pages and
// UTF-8 text; each form checked against the rules, written by hand.

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <string>
#include <vector>

#include "run/board_fixture.h"

namespace {

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A CD-ROM listing that writes its sizes with thousands separators: the
// figure counts in the totals, the JSON and the site; the entry's line
// stays as written.
TEST(RealBoards, GroupedSizesCount) {
  Board board;
  board.Area("Spitfire CD", "CD.LST", "CD", 1);
  board.config.insert(board.config.end(),
                      {"JSON_CATALOGUE catalogue.json", "HTML_DIR Web", "INCLUDE 1"});
  board.Listing("bbs/lists/cd.lst", CrLf({"BARCHART.MWB    1,280  04-11-89  Bar charts",
                                         "BIG.ZIP 1,234,567 01-01-90 Big one",
                                         "ODD.ZIP 12,34 01-01-90 Not grouped"}));
  MakeDirectories(board.OnC("bbs/Files/cd"));

  RunResult result = board.Run();

  ExpectFinished(result, "This list contains 3 files. They total to 1206 Kbytes.");
  EXPECT_EQ(board.Read("ALLFILES.TXT"),
            Document({{kPreamble, ""},
                      Box(1, "Spitfire CD"),
                      {"BARCHART.MWB" "     1,280  04-11-89  " "Bar charts",
                       "BIG.ZIP     " " 1,234,567  01-01-90  " "Big one",
                       "ODD.ZIP     " "     12,34  01-01-90  " "Not grouped",
                       "",
                       "Totals for this area: 1206 KBytes in 3 files.",
                       "",
                       "This list contains 3 files. They total to 1206 Kbytes."}}));
  std::string json = board.Read("catalogue.json");
  EXPECT_TRUE(Holds(json, "{\"name\":\"BARCHART.MWB\",\"status\":\"listed\",\"size\":1280,"))
      << json;
  EXPECT_TRUE(Holds(json, "{\"name\":\"BIG.ZIP\",\"status\":\"listed\",\"size\":1234567,"));
  std::string page = board.Read("Web/area-1.html");
  // The site counts kilobytes as the listings do: 1,280 bytes are 1 KB.
  EXPECT_TRUE(Holds(page, "<td title=\"1280 bytes\">1 KB</td>")) << page;
}

// The check shows a CD-ROM listing's size as listed and compares only the
// sizes of found files: a listed 1,280 is no other size than a found 1280.
TEST(RealBoards, CheckShowsListedSizesAsListed) {
  Board board;
  board.Area("Spitfire CD", "CD.LST", "CD", 1);
  board.Area("Uploads", "UP.LST", "UP");
  board.Area("Mirror", "MIRROR.LST", "MIRROR");
  board.config.push_back("INCLUDE 1-3");
  board.Listing("bbs/lists/cd.lst", CrLf({"BARCHART.MWB    1,280  04-11-89  Bar charts"}));
  board.Listing("bbs/lists/up.lst", CrLf({"BARCHART.MWB Bar charts"}));
  board.Listing("bbs/lists/mirror.lst", CrLf({"BARCHART.MWB Bar charts"}));
  MakeDirectories(board.OnC("bbs/Files/cd"));
  board.Download("bbs/Files/up/barchart.mwb", 1280, Jun2003());
  board.Download("bbs/Files/mirror/barchart.mwb", 1280, Jun2003());
  board.arguments = {"--check"};

  RunResult check = board.Run();

  EXPECT_EQ(check.out, "duplicate area 1: BARCHART.MWB (" + board.OnC("bbs/Files/cd/BARCHART.MWB") +
                           "): listed 3 times: area 1 listed as 1,280, area 2 1280 bytes, area 3 "
                           "1280 bytes; the same size, likely the same file (also areas 2-3)\n"
                           "Summary: 0 offline, 0 unlisted, 0 case-twins, 0 not-dos, "
                           "1 duplicate, 0 skipped, 0 path-twins, 0 directory.\n");
}

// DESCRIPT.ION style: a subdirectory named by an entry. Its date moves
// with every upload into it, so it is listed as found but never new, and
// the check tells it.
TEST(RealBoards, DirectoryNamedByAnEntryIsNeverNew) {
  Board board;
  board.Area("Uploads", "UP.LST", "UP");
  board.config.insert(board.config.end(), {"NEWFILES NEWFILES.TXT", "NEWDAYS 7", "INCLUDE 1"});
  board.Listing("bbs/lists/up.lst", CrLf({"games Des jeux", "NEW.ZIP A new file"}));
  MakeDirectories(board.OnC("bbs/Files/up/games"));
  SetFileTime(board.OnC("bbs/Files/up/games"), LocalMoment(2024, 5, 19));
  board.Download("bbs/Files/up/new.zip", 2048, LocalMoment(2024, 5, 19));

  RunResult result = board.Run();

  ExpectFinished(result, "This list contains 2 files. They total to 2 Kbytes.",
                 "This list contains 1 new files. They total to 2 Kbytes.");
  EXPECT_EQ(board.Read("ALLFILES.TXT"),
            Document({{kPreamble, ""},
                      Box(1, "Uploads"),
                      {"games       " "    0K 19-05-24 " "Des jeux",
                       "NEW.ZIP     " "    2K 19-05-24 " "A new file",
                       "",
                       "Totals for this area: 2 KBytes in 2 files.",
                       "",
                       "This list contains 2 files. They total to 2 Kbytes."}}));
  EXPECT_EQ(board.Read("NEWFILES.TXT"),
            Document({{kPreamble, "Newfiles listing for the last 7 days.", ""},
                      Box(1, "Uploads"),
                      {"NEW.ZIP     " "    2K 19-05-24 " "A new file",
                       "",
                       "Totals for this area: 2 Kbytes in 1 new files.",
                       "",
                       "This list contains 1 new files. They total to 2 Kbytes."}}));

  board.arguments = {"--check"};
  RunResult check = board.Run();
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_EQ(check.out, "directory area 1: games (" + board.OnC("bbs/Files/up/games") +
                           "): names a directory, not a file; never new\n"
                           "Summary: 0 offline, 0 unlisted, 0 case-twins, 0 not-dos, "
                           "0 duplicate, 0 skipped, 0 path-twins, 1 directory.\n");
}

// DESCRIPT.ION style: a long name with blanks in double quotes. Under
// QUOTED_NAMES it is an entry, looked up under the name between the quotes
// and shown with them in the text listing, without them in the JSON;
// without the switch the line is an other line, copied as it stands.
TEST(RealBoards, QuotedNames) {
  for (bool quoted : {true, false}) {
    SCOPED_TRACE(quoted ? "QUOTED_NAMES" : "no QUOTED_NAMES");
    Board board;
    board.Area("Docs", "DOCS.LST", "DOCS");
    board.config.insert(board.config.end(), {"JSON_CATALOGUE catalogue.json", "INCLUDE 1"});
    if (quoted) board.config.push_back("QUOTED_NAMES");
    board.Listing("bbs/lists/docs.lst",
                  CrLf({"\"My Document.pdf\"  The read-me", "\"Open quote only", "\"\" Empty"}));
    board.Download("bbs/Files/docs/My Document.pdf", 3 * 1024, Jun2003());
    board.Download("bbs/Files/docs/Other File.txt", 10, Jun2003());

    RunResult result = board.Run();

    Lines section = {"\"My Document.pdf\"  The read-me", "\"Open quote only", "\"\" Empty", "",
                     "Totals for this area: 0 KBytes in 0 files.", ""};
    if (quoted) {
      section[0] = "\"My Document.pdf\"" "    3K 09-06-03 " "The read-me";
      section[4] = "Totals for this area: 3 KBytes in 1 files.";
    }
    std::string summary = quoted ? "This list contains 1 files. They total to 3 Kbytes."
                                 : "This list contains 0 files. They total to 0 Kbytes.";
    ExpectFinished(result, summary);
    EXPECT_EQ(board.Read("ALLFILES.TXT"),
              Document({{kPreamble, ""}, Box(1, "Docs"), section, {summary}}));
    EXPECT_EQ(Holds(board.Read("catalogue.json"),
                    "{\"name\":\"My Document.pdf\",\"status\":\"found\",\"size\":3072,"),
              quoted);

    board.arguments = {"--check"};
    RunResult check = board.Run();
    std::string docs = board.OnC("bbs/Files/docs/");
    EXPECT_EQ(check.out,
              quoted ? "not-dos area 1: My Document.pdf (" + docs + "My Document.pdf): the host "
                       "name My Document.pdf is no DOS name: a blank\n"
                       "needs-quotes area 1: OTHER FILE.TXT (" + docs + "Other File.txt): on "
                       "disk, in no listing of its directory; a listing names it as "
                       "\"Other File.txt\"\n"
                       "Summary: 0 offline, 0 unlisted, 0 case-twins, 1 not-dos, 0 duplicate, "
                       "0 skipped, 0 path-twins, 0 directory, 1 needs-quotes.\n"
                     : "unlisted area 1: MY DOCUMENT.PDF (" + docs + "My Document.pdf): on disk, "
                       "in no listing of its directory\n"
                       "unlisted area 1: OTHER FILE.TXT (" + docs + "Other File.txt): on disk, "
                       "in no listing of its directory\n"
                       "Summary: 0 offline, 2 unlisted, 0 case-twins, 0 not-dos, 0 duplicate, "
                       "0 skipped, 0 path-twins, 0 directory.\n");
  }
}

// Words of nine letters, "word00001" to "word000NN", parted by blanks.
std::string Words(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) {
    char word[16];
    std::snprintf(word, sizeof word, "word%05d", i);
    text += (text.empty() ? "" : " ") + std::string(word);
  }
  return text;
}

// A 309-character description: the text listings cut its line at 255
// characters and tell it; the site and the JSON get it whole, and with
// WHOLE_LINES the text listings too, wrapped. A line of 70,000 characters
// is cut at 64 KiB everywhere, with its own warning.
TEST(RealBoards, LongLines) {
  for (bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "WHOLE_LINES" : "lines of 255");
    Board board;
    board.Area("Maximus", "LONG.LST", "LONG");
    board.config.insert(board.config.end(),
                        {"JSON_CATALOGUE catalogue.json", "HTML_DIR Web", "INCLUDE 1"});
    if (whole) board.config.push_back("WHOLE_LINES");
    std::string huge = "|" + std::string(69999, 'x');
    board.Listing("bbs/lists/long.lst",
                  CrLf({"SHORT.ZIP Short", "LONG.ZIP " + Words(1, 31), huge}));
    MakeDirectories(board.OnC("bbs/Files/long"));

    RunResult result = board.Run();

    std::string summary = "This list contains 2 files. They total to 0 Kbytes.";
    ExpectFinished(result, summary, "", Warnings::Allowed);
    std::string list = "C:\\BBS\\LISTS\\LONG.LST (" + board.OnC("bbs/lists/long.lst") + ")";
    std::string cut64 = "tfile: warning: area 1: 1 line of " + list +
                        " is longer than 65536 characters and cut there in every form; the "
                        "first is line 3\n";
    EXPECT_EQ(result.err, whole ? cut64
                                : "tfile: warning: area 1: 2 lines of " + list +
                                      " are longer than 255 characters and cut there in the "
                                      "text listings; the first is line 2\n" + cut64);
    Lines section = {"SHORT.ZIP   " "   *OFFLINE*    " "Short",
                     "LONG.ZIP    " "   *OFFLINE*    " + Words(1, 5)};
    if (whole) {
      for (int line = 1; line < 6; ++line)
        section.push_back(kIndent + Words(5 * line + 1, 5 * line + 5));
      section.push_back(kIndent + Words(31, 31));
      section.push_back(huge.substr(0, 65536));
    } else {
      for (int line = 1; line < 4; ++line)
        section.push_back(kIndent + Words(5 * line + 1, 5 * line + 5));
      section.push_back(kIndent + Words(21, 24) + " word00");
      section.push_back(huge.substr(0, 255));
    }
    section.insert(section.end(), {"", "Totals for this area: 0 KBytes in 2 files.", ""});
    EXPECT_EQ(board.Read("ALLFILES.TXT"),
              Document({{kPreamble, ""}, Box(1, "Maximus"), section, {summary}}));
    EXPECT_TRUE(Holds(board.Read("catalogue.json"), "\"description\":\"" + Words(1, 31) + "\""));
    std::string page = board.Read("Web/area-1.html");
    EXPECT_TRUE(Holds(page, Words(1, 31) + "</td>"));
    EXPECT_TRUE(Holds(page, huge.substr(0, 65536) + "</td>"));
    EXPECT_FALSE(Holds(page, huge.substr(0, 65537)));
  }
}

// With STRIP_LEADING_SPACES the text listings still keep the first 255
// characters of the line as read, blanks included, then trim them.
TEST(RealBoards, LongLineCutBeforeItsBlanksAreTrimmed) {
  Board board;
  board.Area("Indented", "IN.LST", "IN");
  board.config.insert(board.config.end(), {"STRIP_LEADING_SPACES", "HTML_DIR Web", "INCLUDE 1"});
  std::string text = "|" + std::string(299, 'x');
  board.Listing("bbs/lists/in.lst", CrLf({std::string(10, ' ') + text + "   "}));
  MakeDirectories(board.OnC("bbs/Files/in"));

  RunResult result = board.Run();

  std::string summary = "This list contains 0 files. They total to 0 Kbytes.";
  ExpectFinished(result, summary, "", Warnings::Allowed);
  EXPECT_EQ(board.Read("ALLFILES.TXT"),
            Document({{kPreamble, ""}, Box(1, "Indented"),
                      {text.substr(0, 245), "", "Totals for this area: 0 KBytes in 0 files.", "",
                       summary}}));
  EXPECT_TRUE(Holds(board.Read("Web/area-1.html"), ">" + text + "</td>"));
}

// The six lines that open an area's section in a code page without the
// "identical to" sign (866, 850): "=" stands in for it; the box lines are
// at the same bytes as in CP437.
Lines BoxWithoutSign(int number, const std::string& name, size_t nameLength) {
  size_t left = (54 - nameLength) / 2;
  std::string field = std::string(left, ' ') + name + std::string(55 - left - nameLength, ' ');
  return {"",
          "\xC9" + std::string(76, '\xCD') + "\xBB",
          "\xBA -=======- " + field + "-=======- \xBA",
          "\xC8" + std::string(76, '\xCD') + "\xBC",
          "Areanumber: " + std::to_string(number),
          ""};
}

// The same six lines as a UTF-8 copy has them: the "identical to" sign
// where the area's code page has it, else its stand-in "=".
Lines Utf8Box(int number, const std::string& name, bool sign) {
  size_t left = (54 - name.size()) / 2;
  std::string field = std::string(left, ' ') + name + std::string(55 - left - name.size(), ' ');
  std::string mark = sign ? "-==≡≡≡==- " : "-=======- ";
  std::string line;
  for (int i = 0; i < 76; ++i) line += "═";
  return {"", "╔" + line + "╗", "║ " + mark + field + mark + "║", "╚" + line + "╝",
          "Areanumber: " + std::to_string(number), ""};
}

// The parts of a UTF-8 copy joined, each line ended by LF.
std::string Utf8Document(std::initializer_list<Lines> parts) {
  std::string text;
  for (const Lines& part : parts)
    for (const std::string& line : part) text += line + "\n";
  return text;
}

// A Russian board in CP866: the text listing holds the listing's bytes
// and its box in CP866; the JSON, the site and the check show Cyrillic.
TEST(RealBoards, Cp866Board) {
  Board board;
  const std::string family = "\x91\xA5\xAC\xEC\xEF";  // "Семья"
  const std::string line = "SAD.ZIP \xE1\xA0\xA4 \x91\xA5\xAC\xA5\xA9\xE1\xE2\xA2\xAE";
  board.Area(family, "RU.LST", "RU");
  board.config.insert(board.config.end(), {"CODEPAGE 866", "JSON_CATALOGUE catalogue.json",
                                           "HTML_DIR Web", "UTF8_ALLFILES all.utf8", "INCLUDE 1"});
  // "сад" alone is valid UTF-8 too (E1 A0 A4): in a CP866 area it is CP866.
  board.Listing("bbs/lists/ru.lst", CrLf({line, "+\xE1\xA0\xA4", "G\x8E\x90\x80.ZIP Gone"}));
  board.Download("bbs/Files/ru/sad.zip", 1024, Jun2003());

  RunResult result = board.Run();

  std::string summary = "This list contains 2 files. They total to 1 Kbytes.";
  ExpectFinished(result, summary);
  EXPECT_EQ(board.Read("ALLFILES.TXT"),
            Document({{kPreamble, ""},
                      BoxWithoutSign(1, family, 5),
                      {"SAD.ZIP     " "    1K 09-06-03 " + line.substr(8),
                       kIndent + "\xE1\xA0\xA4",
                       "G\x8E\x90\x80.ZIP    " "   *OFFLINE*    " "Gone",
                       "",
                       "Totals for this area: 1 KBytes in 2 files.",
                       "",
                       summary}}));
  // The UTF-8 copy is the listing as the system's iconv reads CP866, its
  // line ends LF.
  std::string listing = board.Read("ALLFILES.TXT");
  std::string expected(listing.size() * 3, '\0');
  iconv_t convert = iconv_open("UTF-8", "CP866");
  ASSERT_NE(convert, reinterpret_cast<iconv_t>(-1));
  char* in = listing.data();
  char* out = expected.data();
  size_t inLeft = listing.size(), outLeft = expected.size();
  ASSERT_NE(iconv(convert, &in, &inLeft, &out, &outLeft), static_cast<size_t>(-1));
  iconv_close(convert);
  expected.resize(expected.size() - outLeft);
  for (size_t at; (at = expected.find("\r\n")) != std::string::npos;) expected.erase(at, 1);
  EXPECT_EQ(board.Read("all.utf8"), expected);
  std::string json = board.Read("catalogue.json");
  EXPECT_TRUE(Holds(json, "\"name\":\"Семья\"")) << json;
  EXPECT_TRUE(Holds(json, "\"description\":\"сад Семейство\\nсад\""));
  EXPECT_TRUE(Holds(json, "\"name\":\"GОРА.ZIP\""));
  std::string page = board.Read("Web/area-1.html");
  EXPECT_TRUE(Holds(page, "<title>Area 1: Семья</title>"));
  EXPECT_TRUE(Holds(page, "<td>сад Семейство<br>сад</td>"));
  EXPECT_TRUE(Holds(board.Read("Web/index.html"), ">Семья</a>"));

  board.arguments = {"--check"};
  RunResult check = board.Run();
  EXPECT_EQ(check.out, "offline area 1: GОРА.ZIP (" + board.OnC("bbs/Files/ru/") +
                           "GОРА.ZIP): listed, not on disk\n"
                           "Summary: 1 offline, 0 unlisted, 0 case-twins, 0 not-dos, "
                           "0 duplicate, 0 skipped, 0 path-twins, 0 directory.\n");
}

// CODEPAGE with an area range: that area's texts are CP850 on a CP437
// board; the byte D0 is "ð" there and "╨" everywhere else, in the JSON and
// in the UTF-8 copy, whose frame is the board's.
TEST(RealBoards, AreaRangeInAnotherCodePage) {
  Board board;
  board.Area("Nordic", "NORDIC.LST", "NORDIC");
  board.Area("Western", "WEST.LST", "WEST");
  board.config.insert(board.config.end(), {"CODEPAGE 850 2", "JSON_CATALOGUE catalogue.json",
                                           "UTF8_ALLFILES all.utf8", "INCLUDE 1-2"});
  board.Listing("bbs/lists/nordic.lst", CrLf({"A.ZIP \xD0"}));
  board.Listing("bbs/lists/west.lst", CrLf({"A.ZIP \xD0"}));
  MakeDirectories(board.OnC("bbs/Files/nordic"));
  MakeDirectories(board.OnC("bbs/Files/west"));

  RunResult result = board.Run();

  std::string summary = "This list contains 2 files. They total to 0 Kbytes.";
  ExpectFinished(result, summary);
  Lines entry = {"A.ZIP       " "   *OFFLINE*    " "\xD0", "",
                 "Totals for this area: 0 KBytes in 1 files."};
  EXPECT_EQ(board.Read("ALLFILES.TXT"),
            Document({{kPreamble, ""}, Box(1, "Nordic"), entry, BoxWithoutSign(2, "Western", 7),
                      entry, {"", summary}}));
  std::string json = board.Read("catalogue.json");
  EXPECT_TRUE(Holds(json, "\"name\":\"Nordic\",\"lines_before\":[],\"entries\":[{\"name\":"
                          "\"A.ZIP\",\"status\":\"offline\",\"size\":null,\"date\":null,"
                          "\"date_text\":null,\"new\":false,\"host_name\":null,\"url\":null,"
                          "\"description\":\"╨\",\"notes\":[]}")) << json;
  EXPECT_TRUE(Holds(json, "\"description\":\"ð\""));
  auto copied = [](const std::string& text) -> Lines {
    return {"A.ZIP       " "   *OFFLINE*    " + text, "",
            "Totals for this area: 0 KBytes in 1 files."};
  };
  EXPECT_EQ(board.Read("all.utf8"),
            Utf8Document({{kPreamble, ""}, Utf8Box(1, "Nordic", true), copied("╨"),
                          Utf8Box(2, "Western", false), copied("ð"), {"", summary}}));
}

// A sysop's Linux editor saved UTF-8 lines into a CP437 listing. The text
// listing gets them in CP437 ("ü" is 81), what CP437 lacks transliterated
// ("€" as "EUR"), and its widths count the CP437 text: 52 characters in 69
// bytes stay on one line. The site and the JSON get them as written; the
// name is looked up as written. UTF8_TEXT NO keeps the bytes as they are.
TEST(RealBoards, Utf8LinesInACp437Board) {
  const std::string grusse = "Gr\xC3\xBC\xC3\x9F" "e";  // "Grüße" in UTF-8
  std::string description;
  for (int i = 0; i < 8; ++i) description += grusse + " ";
  description += "K\xC3\xA4se";
  for (bool off : {false, true}) {
    SCOPED_TRACE(off ? "UTF8_TEXT NO" : "UTF-8 lines taken as such");
    Board board;
    board.Area("German", "DE.LST", "DE");
    board.config.insert(board.config.end(), {"JSON_CATALOGUE catalogue.json", "HTML_DIR Web",
                                             "UTF8_ALLFILES all.utf8", "INCLUDE 1"});
    if (off) board.config.push_back("UTF8_TEXT NO");
    board.Listing("bbs/lists/de.lst", CrLf({grusse + ".txt " + description,
                                           "+ Preis: 5 \xE2\x82\xAC", "|\xC9\xCD\xBB art"}));
    board.Download("bbs/Files/de/" + grusse + ".txt", 2048, Jun2003());
    board.Download("bbs/Files/de/" + grusse + "2.txt", 10, Jun2003());

    RunResult result = board.Run();

    std::string summary = "This list contains 1 files. They total to 2 Kbytes.";
    ExpectFinished(result, summary);
    std::string cp437 = "Gr\x81\xE1" "e";
    std::string listed;
    for (int i = 0; i < 8; ++i) listed += cp437 + " ";
    listed += "K\x84se";
    Lines section = {cp437 + ".txt   " "    2K 09-06-03 " + listed,
                     kIndent + " Preis: 5 EUR", "|\xC9\xCD\xBB art"};
    if (off) {
      // As bytes, the description is 69 characters long and is wrapped.
      section = {grusse + ".txt " "    2K 09-06-03 " + grusse + " " + grusse + " " + grusse + " " +
                     grusse + " " + grusse + " " + grusse,
                 kIndent + grusse + " " + grusse + " K\xC3\xA4se",
                 kIndent + " Preis: 5 \xE2\x82\xAC", "|\xC9\xCD\xBB art"};
    }
    section.insert(section.end(), {"", "Totals for this area: 2 KBytes in 1 files.", ""});
    EXPECT_EQ(board.Read("ALLFILES.TXT"),
              Document({{kPreamble, ""}, Box(1, "German"), section, {summary}}));
    std::string json = board.Read("catalogue.json");
    std::string page = board.Read("Web/area-1.html");
    if (off) {
      EXPECT_TRUE(Holds(json, "\"description\":\"Gr├╝├ƒe ")) << json;
    } else {
      EXPECT_TRUE(Holds(json, "{\"name\":\"Grüße.txt\",\"status\":\"found\",\"size\":2048,"))
          << json;
      EXPECT_TRUE(Holds(json, "\"description\":\"" + description + "\\nPreis: 5 €\""));
      EXPECT_TRUE(Holds(page, "<td>Grüße.txt</td>")) << page;
      EXPECT_TRUE(Holds(page, description + "<br>Preis: 5 €</td>"));
      // The copy has the lines as written, the name padded as the listing's.
      EXPECT_EQ(board.Read("all.utf8"),
                Utf8Document({{kPreamble, ""},
                              Utf8Box(1, "German", true),
                              {grusse + ".txt   " "    2K 09-06-03 " + description,
                               kIndent + " Preis: 5 €", "|╔═╗ art", "",
                               "Totals for this area: 2 KBytes in 1 files.", "", summary}}));
    }
    EXPECT_TRUE(Holds(page, "╔═╗ art"));

    board.arguments = {"--check"};
    RunResult check = board.Run();
    EXPECT_EQ(check.out, "unlisted area 1: GRüßE2.TXT (" + board.OnC("bbs/Files/de/") +
                             "Grüße2.txt): on disk, in no listing of its directory\n"
                             "Summary: 0 offline, 1 unlisted, 0 case-twins, 0 not-dos, "
                             "0 duplicate, 0 skipped, 0 path-twins, 0 directory.\n");
  }
}

// A UTF-8 description wraps where the text listing's CP437 text wraps: ten
// words of 5 characters (7 bytes) break after the eighth, and "€" shown
// as "EUR" counts 3. The copy gets each line as written, "€" too; a "+"
// line of 60 characters (80 bytes) is not wrapped.
TEST(RealBoards, Utf8CopyBreaksWhereTheListingBreaks) {
  Board board;
  board.Area("German", "DE.LST", "DE");
  board.config.insert(board.config.end(),
                      {"NEWFILES NEWFILES.TXT", "NEWDAYS 7", "UTF8_ALLFILES all.utf8",
                       "UTF8_NEWFILES new.utf8", "INCLUDE 1"});
  const std::string grusse = "Grüße", shown = "Gr\x81\xE1" "e";
  std::string eight, eightShown;
  for (int i = 0; i < 8; ++i) {
    eight += (i ? " " : "") + grusse;
    eightShown += (i ? " " : "") + shown;
  }
  std::string ten = eight + " " + grusse + " " + grusse;
  board.Listing("bbs/lists/de.lst",
                CrLf({"KÄSE.ZIP " + eight + " " + grusse + " Köln 5 €", "+ " + ten,
                      "; 2 € Köln"}));
  board.Download("bbs/Files/de/KÄSE.ZIP", 3 * 1024, LocalMoment(2024, 5, 19));

  RunResult result = board.Run();

  ExpectFinished(result, "This list contains 1 files. They total to 3 Kbytes.",
                 "This list contains 1 new files. They total to 3 Kbytes.");
  std::string tenShown = eightShown + " " + shown + " " + shown;
  Lines listed = {"K\x8ESE.ZIP    " "    3K 19-05-24 " + eightShown,
                  kIndent + shown + " K\x94ln 5 EUR", kIndent + " " + tenShown, " 2 EUR K\x94ln"};
  Lines copied = {"KÄSE.ZIP    " "    3K 19-05-24 " + eight, kIndent + grusse + " Köln 5 €",
                  kIndent + " " + ten, " 2 € Köln"};
  EXPECT_EQ(board.Read("ALLFILES.TXT"),
            Document({{kPreamble, ""}, Box(1, "German"), listed,
                      {"", "Totals for this area: 3 KBytes in 1 files.", "",
                       "This list contains 1 files. They total to 3 Kbytes."}}));
  EXPECT_EQ(board.Read("all.utf8"),
            Utf8Document({{kPreamble, ""}, Utf8Box(1, "German", true), copied,
                          {"", "Totals for this area: 3 KBytes in 1 files.", "",
                           "This list contains 1 files. They total to 3 Kbytes."}}));
  EXPECT_EQ(board.Read("new.utf8"),
            Utf8Document({{kPreamble, "Newfiles listing for the last 7 days.", ""},
                          Utf8Box(1, "German", true), copied,
                          {"", "Totals for this area: 3 Kbytes in 1 new files.", "",
                           "This list contains 1 new files. They total to 3 Kbytes."}}));
}

// In a CP866 area a line is taken as UTF-8 only with UTF8_TEXT YES: the
// text listing then gets it in CP866, the JSON as written.
TEST(RealBoards, Utf8TextYesInACp866Area) {
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "UTF8_TEXT YES" : "no UTF8_TEXT");
    Board board;
    board.Area("Russian", "RU.LST", "RU");
    board.config.insert(board.config.end(),
                        {"CODEPAGE 866 1", "JSON_CATALOGUE catalogue.json", "INCLUDE 1"});
    if (yes) board.config.push_back("UTF8_TEXT YES");
    const std::string hello = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";  // "Привет"
    board.Listing("bbs/lists/ru.lst", CrLf({"DOC.TXT " + hello}));
    MakeDirectories(board.OnC("bbs/Files/ru"));

    RunResult result = board.Run();

    std::string summary = "This list contains 1 files. They total to 0 Kbytes.";
    ExpectFinished(result, summary);
    std::string text = yes ? "\x8F\xE0\xA8\xA2\xA5\xE2" : hello;
    EXPECT_EQ(board.Read("ALLFILES.TXT"),
              Document({{kPreamble, ""},
                        BoxWithoutSign(1, "Russian", 7),
                        {"DOC.TXT     " "   *OFFLINE*    " + text, "",
                         "Totals for this area: 0 KBytes in 1 files.", "", summary}}));
    // Without the switch the bytes are CP866: "Привет" in UTF-8 reads so.
    EXPECT_TRUE(Holds(board.Read("catalogue.json"),
                      yes ? "\"description\":\"Привет\"" : "\"description\":\"╨Я╤А╨╕╨▓╨╡╤В\""));
  }
}

}  // namespace
