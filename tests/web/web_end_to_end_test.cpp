// The real tfile on whole boards with every form of the catalogue: the
// UTF-8 copies against the system's iconv, the JSON catalogue against the
// text listings (Python's json module), the web pages through strict HTML
// parsers, and all outputs replaced together or not at all.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "run/board_fixture.h"
#include "support/shell.h"

namespace {

std::string WithoutCr(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

std::vector<std::string> Pages(const std::string& directory) {
  std::vector<std::string> pages;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    if (entry.path().extension() == ".html") pages.push_back(entry.path().string());
  return pages;
}

const Lines kWebConfig = {"NEWFILES NEWFILES.TXT",     "NEWDAYS 7",
                          "UTF8_ALLFILES allfiles.utf8", "Utf8_NewFiles NewFiles.utf8",
                          "HTML_DIR Web",              "JSON_CATALOGUE catalogue.json",
                          "INDENTED_CONTINUATIONS"};

// Every line kind, new, old and offline entries, awkward texts, a CD-ROM
// area in the listing form, an empty area and one listed twice.
void MakeRichBoard(Board& board) {
  board.Area("Games & <more> caf\x82", "GAMES.LST", "GAMES");
  board.Area("CD-ROM \"Shareware\"", "CDROM.LST", "CDROM", 1);
  board.Area("Empty", "EMPTY.LST", "EMPTY");
  board.config.insert(board.config.end(), kWebConfig.begin(), kWebConfig.end());
  board.config.insert(board.config.end(), {"INCLUDE 1-3", "INCLUDE 1"});
  board.Listing("bbs/lists/games.lst",
                CrLf({"| The games \xC9\xCD\xBB of this board",
                      "",
                      "GAME.ZIP A \"game\" for C:\\DOS & <you>",
                      "+ for two players",
                      "NEW.ZIP Fresh \x01 caf\x82 upload",
                      "  | continued by indent",
                      "!text after a new entry",
                      ";comment after a new entry",
                      "*star line",
                      "_ETAG_ dropped",
                      "GONE.ZIP Not on disk any more",
                      "BIG.ARJ This description is long enough that it has to be wrapped "
                      "onto a second line by the listing.",
                      "TODAY.TXT Uploaded today"}));
  board.Listing("bbs/lists/cdrom.lst", CrLf({"DISK.ZIP 999 01-02-95 On the disc",
                                             "HUGE.ISO 3000000000 12-31-99 Very big",
                                             "NEWER.ZIP 10 05-19-24 Not new on a CD"}));
  board.Listing("bbs/lists/empty.lst", "");
  board.Download("bbs/Files/Games/game.zip", 5 * 1024 + 100, Feb1995());
  board.Download("bbs/Files/Games/NEW.ZIP", 2048, LocalMoment(2024, 5, 18));
  board.Download("bbs/Files/Games/big.arj", 300000, Jun2003());
  board.Download("bbs/Files/Games/today.txt", 10, LocalMoment(2024, 5, 20, 9));
  MakeDirectories(board.OnC("bbs/Files/cdrom"));
  MakeDirectories(board.OnC("bbs/Files/empty"));
}

TEST(WebEndToEnd, EveryFormHoldsTheSameCatalogue) {
  Board board;
  MakeRichBoard(board);
  RunResult result = board.Run();
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ListDirectory(board.dir.path),
            "ALLFILES.TXT\nNEWFILES.TXT\nNewFiles.utf8\nTFILE.CFG\nWeb\nallfiles.utf8\nc\n"
            "catalogue.json\n");

  // The UTF-8 copies: exactly iconv's translation, CR LF turned into LF.
  for (const auto& [listing, copy] : {std::pair{"ALLFILES.TXT", "allfiles.utf8"},
                                      std::pair{"NEWFILES.TXT", "NewFiles.utf8"}}) {
    ShellResult iconv = Shell("iconv -f CP437 -t UTF-8 " + Quoted(board.dir.At(listing)));
    ASSERT_EQ(iconv.status, 0) << iconv.out;
    EXPECT_EQ(board.Read(copy), WithoutCr(iconv.out)) << copy;
  }

  ShellResult json = Shell(std::string(TFILE_PYTHON) + " " + TFILE_WEB_TESTS + "/check_catalogue.py json " +
                       Quoted(board.dir.At("catalogue.json")) + " " +
                       Quoted(board.dir.At("ALLFILES.TXT")) + " " +
                       Quoted(board.dir.At("NEWFILES.TXT")));
  EXPECT_EQ(json.status, 0) << json.out;
  std::string document = board.Read("catalogue.json");
  // Facts the listing does not show in full: the indented line belongs to
  // the description, the control byte is escaped, the byte count is exact.
  EXPECT_NE(document.find("\"description\":\"Fresh \\u0001 café upload\\ncontinued by indent\""),
            std::string::npos)
      << document;
  EXPECT_NE(document.find("{\"name\":\"HUGE.ISO\",\"status\":\"listed\",\"size\":3000000000,"
                          "\"date\":null,\"date_text\":\"12-31-99\",\"new\":false,"
                          "\"host_name\":null,\"url\":null,\"description\":\"Very big\","
                          "\"notes\":[]}"),
            std::string::npos);
  EXPECT_NE(document.find("\"newer_than\":\"2024-05-13T23:59:58\""), std::string::npos);

  std::vector<std::string> pages = Pages(board.dir.At("Web"));
  EXPECT_EQ(ListDirectory(board.dir.At("Web")),
            ".tfile-site\narea-1.html\narea-2.html\narea-3.html\nindex.html\nnew.html\n"
            "tfile.css\ntfile.js\n");
  std::string all;
  for (const std::string& page : pages) all += " " + Quoted(page);
  ShellResult html5lib = Shell(std::string(TFILE_PYTHON) + " " + TFILE_WEB_TESTS +
                           "/check_catalogue.py html" + all);
  EXPECT_EQ(html5lib.status, 0) << html5lib.out;
  for (const std::string& page : pages) {
    ShellResult tidy = Shell("tidy -errors -q " + Quoted(page));
    EXPECT_EQ(tidy.status, 0) << page << "\n" << tidy.out;
  }
  std::string games = board.Read("Web/area-1.html");
  EXPECT_NE(games.find("<title>Area 1: Games &amp; &lt;more&gt; café</title>"), std::string::npos);
  EXPECT_NE(games.find("A &quot;game&quot; for C:\\DOS &amp; &lt;you&gt;<br>for two players"),
            std::string::npos);
  EXPECT_NE(games.find("Fresh ☺ café upload<br>continued by indent"), std::string::npos);
  EXPECT_NE(games.find("| The games ╔═╗ of this board"), std::string::npos);
  // CD-ROM dates as written, with their value to sort by.
  EXPECT_NE(board.Read("Web/area-2.html").find("<td data-key=\"1995-01-02\">01-02-95</td>"),
            std::string::npos);
  std::string fresh = board.Read("Web/new.html");
  // Newest first: today's upload, then the one of the 18th.
  EXPECT_LT(fresh.find("TODAY.TXT"), fresh.find("NEW.ZIP"));
  EXPECT_EQ(fresh.find("GAME.ZIP"), std::string::npos);
}

// DOWNLOAD_URL, BOARD_NAME and SITE_URL: a found file's name links to its
// URL (the longest DOS prefix wins; each segment percent-encoded, the name
// as found on disk), offline files and areas under no prefix get none, the
// board's name is in every page's title, canonical links are absolute, and
// the JSON gives the same URL, the name on disk and the board. No host path
// appears anywhere.
TEST(WebEndToEnd, DownloadLinksAndTheBoardsName) {
  Board board;
  board.Area("Utilities", "UTIL.LST", "MY UTIL");
  board.Area("Private", "PRIV.LST", "PRIV");
  board.Area("Deeper", "DEEP.LST", "MY UTIL\\DEEP");
  board.Area("Odd", "ODD.LST", "ODD");
  board.config.insert(board.config.end(),
                      {"HTML_DIR Web", "JSON_CATALOGUE catalogue.json", "INCLUDE 1-4", "SITE_SEARCH",
                       "DOWNLOAD_URL C:\\BBS\\FILES\\ODD https://bbs.example/a&b/",
                       "BOARD_NAME The <Board> & Co \x82", "SITE_URL https://bbs.example/cat/",
                       "DOWNLOAD_URL C:\\BBS https://bbs.example/all",
                       "download_url c:\\bbs\\files\\my util\\ https://bbs.example/util/",
                       "DOWNLOAD_URL C:\\BBS\\FILES\\PRIV"});
  board.Listing("bbs/lists/util.lst", CrLf({"A#B.ZIP Tools", "GONE.ZIP Not here"}));
  board.Listing("bbs/lists/priv.lst", CrLf({"SECRET.ZIP Private"}));
  board.Listing("bbs/lists/deep.lst", CrLf({"DEEP.ZIP Deeper down"}));
  board.Listing("bbs/lists/odd.lst", CrLf({"IT'S.ZIP Odd"}));
  board.Download("bbs/Files/ODD/it's.zip", 100, Feb1995());
  board.Download("bbs/Files/My Util/a#b.zip", 100, Feb1995());
  board.Download("bbs/Files/My Util/Deep/Deep.Zip", 100, Feb1995());
  board.Download("bbs/Files/priv/secret.zip", 100, Feb1995());
  RunResult result = board.Run();
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The line with no URL is warned about and ignored.
  EXPECT_NE(result.err.find("DOWNLOAD_URL \"C:\\BBS\\FILES\\PRIV\" names no URL"),
            std::string::npos)
      << result.err;
  std::string util = board.Read("Web/area-1.html");
  EXPECT_NE(util.find("<td><a href=\"https://bbs.example/util/a%23b.zip\">A#B.ZIP</a></td>"),
            std::string::npos)
      << util;
  EXPECT_NE(util.find("<td>GONE.ZIP</td>"), std::string::npos);
  EXPECT_NE(util.find("<title>Area 1: Utilities - The &lt;Board&gt; &amp; Co é</title>"),
            std::string::npos);
  EXPECT_NE(util.find("<link rel=\"canonical\" href=\"https://bbs.example/cat/area-1.html\">"),
            std::string::npos);
  EXPECT_NE(util.find("<p class=\"board-name\">The &lt;Board&gt; &amp; Co é</p>"),
            std::string::npos);
  EXPECT_NE(board.Read("Web/area-2.html")
                .find("<a href=\"https://bbs.example/all/Files/priv/secret.zip\">SECRET.ZIP</a>"),
            std::string::npos);
  EXPECT_NE(board.Read("Web/area-3.html")
                .find("<a href=\"https://bbs.example/util/Deep/Deep.Zip\">DEEP.ZIP</a>"),
            std::string::npos);
  // A URL with markup in it, escaped on the pages and in the search data.
  EXPECT_NE(board.Read("Web/area-4.html")
                .find("<a href=\"https://bbs.example/a&amp;b/it%27s.zip\">IT&#39;S.ZIP</a>"),
            std::string::npos)
      << board.Read("Web/area-4.html");
  EXPECT_NE(board.Read("Web/search-1.js").find("\"https://bbs.example/a&amp;b/it%27s.zip\""),
            std::string::npos);
  std::string index = board.Read("Web/index.html");
  EXPECT_NE(index.find("<title>The &lt;Board&gt; &amp; Co é</title>"), std::string::npos);
  EXPECT_NE(index.find("<h1>The &lt;Board&gt; &amp; Co é</h1>"), std::string::npos);
  std::string json = board.Read("catalogue.json");
  EXPECT_NE(json.find("\"board\":\"The <Board> & Co é\""), std::string::npos);
  EXPECT_NE(json.find("\"host_name\":\"a#b.zip\",\"url\":\"https://bbs.example/util/a%23b.zip\""),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"name\":\"GONE.ZIP\",\"status\":\"offline\",\"size\":null,\"date\":null,"
                      "\"date_text\":null,\"new\":false,\"host_name\":null,\"url\":null"),
            std::string::npos);
  for (const std::string& page : Pages(board.dir.At("Web")))
    EXPECT_EQ(ReadFile(page).find(board.dir.path), std::string::npos) << page;
  EXPECT_EQ(json.find(board.dir.path), std::string::npos);
}

// ATOM_FEED: new.atom holds every new file once, newest first, with ids
// that stay the same on the next run, checked by a real feed parser and an
// XML parser against the JSON of the same run; the index and new.html
// point to it.
TEST(WebEndToEnd, TheFeedOfNewFiles) {
  Board board;
  MakeRichBoard(board);
  board.config.insert(board.config.end(),
                      {"ATOM_FEED", "BOARD_NAME Sample & <Co>", "SITE_URL https://bbs.example/c",
                       "DOWNLOAD_URL C:\\BBS\\FILES\\GAMES https://bbs.example/games"});
  RunResult first = board.Run();
  ASSERT_EQ(first.exitCode, 0) << first.err;
  std::filesystem::copy_file(board.dir.At("Web/new.atom"), board.dir.At("first.atom"));
  RunResult second = board.Run();
  ASSERT_EQ(second.exitCode, 0) << second.err;
  ShellResult feed = Shell(std::string(TFILE_PYTHON) + " " + TFILE_WEB_TESTS + "/check_feed.py " +
                       Quoted(board.dir.At("Web/new.atom")) + " " +
                       Quoted(board.dir.At("catalogue.json")) + " " +
                       Quoted(board.dir.At("first.atom")) + " 'Sample & <Co>' " +
                       "https://bbs.example/c");
  EXPECT_EQ(feed.status, 0) << feed.out;
  std::string atom = board.Read("Web/new.atom");
  EXPECT_NE(atom.find("<title>Sample &amp; &lt;Co&gt;: New files of the last 7 days</title>"),
            std::string::npos);
  EXPECT_NE(atom.find("<link href=\"https://bbs.example/games/NEW.ZIP\"/>"), std::string::npos);
  const char* kAlternate = "<link rel=\"alternate\" type=\"application/atom+xml\" href=\"new.atom\">";
  EXPECT_NE(board.Read("Web/index.html").find(kAlternate), std::string::npos);
  EXPECT_NE(board.Read("Web/new.html").find(kAlternate), std::string::npos);
  EXPECT_EQ(board.Read("Web/area-1.html").find(kAlternate), std::string::npos);
}

// PAGE_ROWS: new.html and an area with more rows are split into pages that
// link to each other; each new file is on one page once; the first page
// keeps the name the index links to.
TEST(WebEndToEnd, BigPagesAreSplit) {
  Board board;
  MakeRichBoard(board);
  board.config.push_back("PAGE_ROWS 2");
  for (int n = 0; n < 3; ++n) {
    std::string name = "NEW" + std::to_string(n) + ".TXT";
    board.Download("bbs/Files/Empty/" + name, 10, LocalMoment(2024, 5, 19, 10 + n));
  }
  board.Listing("bbs/lists/empty.lst", CrLf({"NEW0.TXT zero", "NEW1.TXT one", "NEW2.TXT two"}));
  RunResult result = board.Run();
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // New: NEW.ZIP, TODAY.TXT and the three of area 3: three pages.
  EXPECT_EQ(ListDirectory(board.dir.At("Web")),
            ".tfile-site\narea-1-2.html\narea-1-3.html\narea-1.html\narea-2-2.html\n"
            "area-2.html\narea-3-2.html\narea-3.html\nindex.html\nnew-2.html\nnew-3.html\n"
            "new.html\ntfile.css\ntfile.js\n");
  std::string all;
  for (const char* page : {"new.html", "new-2.html", "new-3.html"}) {
    std::string text = board.Read(std::string("Web/") + page);
    all += text;
    for (const char* other : {"new.html", "new-2.html", "new-3.html"}) {
      if (std::string(other) == page) continue;
      EXPECT_NE(text.find(std::string("<a href=\"") + other + "\">"), std::string::npos)
          << page << " to " << other;
    }
  }
  for (const char* name : {"NEW.ZIP", "TODAY.TXT", "NEW0.TXT", "NEW1.TXT", "NEW2.TXT"}) {
    size_t at = all.find(std::string("<td>") + name);
    EXPECT_NE(at, std::string::npos) << name;
    EXPECT_EQ(all.find(std::string("<td>") + name, at + 1), std::string::npos) << name;
  }
  // Newest first across the pages: today's upload leads, NEW0 (10:00 on
  // the 19th) comes after NEW2 and NEW1.
  EXPECT_LT(all.find("TODAY.TXT"), all.find("NEW2.TXT"));
  EXPECT_LT(all.find("NEW1.TXT"), all.find("NEW0.TXT"));
  std::string first = board.Read("Web/area-3.html");
  std::string second = board.Read("Web/area-3-2.html");
  EXPECT_NE(first.find("<a href=\"area-3-2.html\">Next page</a>"), std::string::npos);
  EXPECT_EQ(first.find("class=\"totals\""), std::string::npos);
  EXPECT_NE(second.find("<a href=\"area-3.html\">Previous page</a>"), std::string::npos);
  EXPECT_NE(second.find("<p class=\"totals\">3 files,"), std::string::npos);
  EXPECT_NE(second.find("NEW2.TXT"), std::string::npos);
  EXPECT_NE(board.Read("Web/new.html").find("<a href=\"area-3-2.html\">Empty</a>"),
            std::string::npos);
}

// SITE_SEARCH: the index holds the box's place and the number of data
// files; the data files hold every entry of every area once (an area
// listed twice too), each with the page it is on.
TEST(WebEndToEnd, SearchDataCoversEveryArea) {
  Board board;
  MakeRichBoard(board);
  board.config.push_back("SITE_SEARCH");
  RunResult result = board.Run();
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(board.Read("Web/index.html").find("<div class=\"site-search\" data-chunks=\"1\"></div>"),
            std::string::npos);
  ShellResult node = Shell("node -e 'var rows = []; global.tfileSearchChunk = function (n, r) { "
                       "rows = rows.concat(r); }; require(process.argv[1]); "
                       "console.log(rows.map(function (r) { return r[0] + \"|\" + r[2] + \"|\" + "
                       "r[3] + \"|\" + r[6]; }).join(\"\\n\"));' " +
                       Quoted(board.dir.At("Web/search-1.js")));
  ASSERT_EQ(node.status, 0) << node.out;
  EXPECT_EQ(node.out,
            "GAME.ZIP|1|area-1.html|A &quot;game&quot; for C:\\DOS &amp; &lt;you&gt; for two players\n"
            "NEW.ZIP|1|area-1.html|Fresh ☺ café upload continued by indent\n"
            "GONE.ZIP|1|area-1.html|Not on disk any more\n"
            "BIG.ARJ|1|area-1.html|This description is long enough that it has to be wrapped "
            "onto a second line by the listing.\n"
            "TODAY.TXT|1|area-1.html|Uploaded today\n"
            "DISK.ZIP|2|area-2.html|On the disc\n"
            "HUGE.ISO|2|area-2.html|Very big\n"
            "NEWER.ZIP|2|area-2.html|Not new on a CD\n");
}

// A data file too big to hold whole (a thousand descriptions of a
// thousand "&", 5 MB as HTML) is written as it is made, the same rows; on
// the next night, unchanged, it is the old file.
TEST(WebEndToEnd, ABigSearchFileIsWrittenAsItIsMadeAndKeptWhenUnchanged) {
  Board board;
  board.Area("Big", "BIG.LST", "BIG");
  board.config.insert(board.config.end(), {"HTML_DIR Web", "SITE_SEARCH", "INCLUDE 1"});
  Lines lines;
  for (int i = 0; i < 1000; ++i) lines.push_back("F" + std::to_string(i) + ".ZIP " + std::string(1000, '&'));
  board.Listing("bbs/lists/big.lst", CrLf(lines));
  MakeDirectories(board.OnC("bbs/Files/big"));
  ASSERT_EQ(board.Run().exitCode, 0);
  std::string path = board.dir.At("Web/search-1.js");
  struct stat first = StatOf(path);
  ASSERT_GT(first.st_size, 5000000);
  RunResult again = board.Run();
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(StatOf(path).st_ino, first.st_ino);
  ShellResult node = Shell("node -e 'var rows = []; global.tfileSearchChunk = function (n, r) { "
                       "rows = rows.concat(r); }; require(process.argv[1]); var bad = rows.filter("
                       "function (r, i) { return r[0] !== \"F\" + i + \".ZIP\" || r[6] !== "
                       "\"&amp;\".repeat(1000); }); console.log(rows.length, bad.length);' " +
                       Quoted(path));
  ASSERT_EQ(node.status, 0) << node.out;
  EXPECT_EQ(node.out, "1000 0\n");
  EXPECT_EQ(ListDirectory(board.dir.At("Web")).find('~'), std::string::npos);
}

// The search data holds the first 1,000 characters of a description,
// counted as characters whatever the bytes: a CP437 line (a control byte
// and a markup character among them) and a line saved as UTF-8, each with
// a continuation that comes after the cut.
TEST(WebEndToEnd, SearchTextIsCutAtAThousandCharacters) {
  Board board;
  board.Area("Cut", "CUT.LST", "CUT");
  board.config.insert(board.config.end(),
                      {"UTF8_TEXT YES", "HTML_DIR Web", "SITE_SEARCH", "INCLUDE 1"});
  std::string cp437 = "\x01<\x82" + std::string(997, 'y');
  std::string utf8;
  for (int i = 0; i < 999; ++i) utf8 += "\xC3\xA9";  // é
  board.Listing("bbs/lists/cut.lst",
                CrLf({"ONE.ZIP " + cp437 + "ZZZ", "+ more", "TWO.ZIP " + utf8 + "\xE2\x82\xAC\xE2\x82\xAC",
                      "+ more"}));
  board.Download("bbs/Files/cut/one.zip", 10, LocalMoment(2024, 5, 19, 10));
  RunResult result = board.Run();
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::string search = board.Read("Web/search-1.js");
  std::string acute;
  for (int i = 0; i < 999; ++i) acute += "é";
  EXPECT_NE(search.find(",\"☺&lt;é" + std::string(997, 'y') + "\"]"), std::string::npos) << search;
  EXPECT_NE(search.find(",\"" + acute + "€\"]"), std::string::npos) << search;
}

// A CP866 area with a line saved as UTF-8: every text of the site's
// keywords comes from its own page too: the board's name (the board's
// page) in the titles, the feed and the JSON, the new file's description
// in the feed's summary and in the search data, the UTF-8 line as written.
TEST(WebEndToEnd, FeedAndSearchTextsFromTheirCodePage) {
  Board board;
  board.Area("\x91\xA5\xAC\xEC\xEF", "RU.LST", "RU");  // "Семья"
  board.config.insert(board.config.end(),
                      {"CODEPAGE 866", "UTF8_TEXT YES", "NEWDAYS 7", "HTML_DIR Web",
                       "JSON_CATALOGUE catalogue.json", "ATOM_FEED", "SITE_SEARCH",
                       "BOARD_NAME \x91\xA5\xAC\xEC\xEF BBS", "INCLUDE 1"});
  board.Listing("bbs/lists/ru.lst",
                CrLf({"SAD.ZIP \xE1\xA0\xA4 \x91\xA5\xAC\xA5\xA9\xE1\xE2\xA2\xAE",
                      "+Gr\xC3\xBC\xC3\x9F" "e"}));
  board.Download("bbs/Files/ru/sad.zip", 1024, LocalMoment(2024, 5, 19, 10));
  RunResult result = board.Run();
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::string atom = board.Read("Web/new.atom");
  EXPECT_NE(atom.find("<title>Семья BBS: New files of the last 7 days</title>"),
            std::string::npos) << atom;
  EXPECT_NE(atom.find("<title>SAD.ZIP</title>"), std::string::npos);
  EXPECT_NE(atom.find("<summary>сад Семейство\nGrüße</summary>"), std::string::npos);
  EXPECT_NE(board.Read("Web/search-1.js").find("\"сад Семейство Grüße\"]"), std::string::npos)
      << board.Read("Web/search-1.js");
  EXPECT_NE(board.Read("Web/index.html").find("<title>Семья BBS</title>"), std::string::npos);
  EXPECT_NE(board.Read("Web/new.html").find(">Семья</a></td><td>сад Семейство<br>Grüße</td>"),
            std::string::npos) << board.Read("Web/new.html");
  std::string json = board.Read("catalogue.json");
  EXPECT_NE(json.find("\"board\":\"Семья BBS\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"description\":\"сад Семейство\\nGrüße\""), std::string::npos);
}

// The site's sizes are the text listing's: kilobytes cut, and above 1024 KB
// megabytes with one decimal, cut.
TEST(WebEndToEnd, SizesAsTheTextListingCountsThem) {
  struct Size {
    const char* name;
    uint64_t bytes;
    const char* listing;  // the listing's size column
    const char* site;
  };
  const Size kSizes[] = {
      {"EMPTY.ZIP", 0, "    0K", "0 KB"},
      {"ALMOST.ZIP", 1023, "    0K", "0 KB"},
      {"ONE.ZIP", 1024, "    1K", "1 KB"},
      {"MIDDLE.ZIP", 269160, "  262K", "262 KB"},
      {"NEARLY.ZIP", 1048575, " 1023K", "1023 KB"},
      {"HUGE.ISO", uint64_t{5} << 30, "5242880K", "5120.0 MB"},
  };
  Board board;
  board.Area("Sizes", "SIZES.LST", "SIZES");
  board.config.insert(board.config.end(), {"HTML_DIR Web", "INCLUDE 1"});
  Lines listing;
  for (const Size& size : kSizes) {
    listing.push_back(std::string(size.name) + " A file");
    std::string host = size.name;
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    board.Download("bbs/Files/sizes/" + host, size.bytes, Feb1995());
  }
  board.Listing("bbs/lists/sizes.lst", CrLf(listing));
  RunResult result = board.Run();
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::string all = board.Read("ALLFILES.TXT");
  std::string page = board.Read("Web/area-1.html");
  for (const Size& size : kSizes) {
    std::string name = std::string(size.name) + std::string(12 - std::strlen(size.name), ' ');
    EXPECT_NE(all.find(name + size.listing + " 01-02-95"), std::string::npos) << size.name;
    EXPECT_NE(page.find(std::string("<td>") + size.name + "</td><td title=\"" +
                        std::to_string(size.bytes) + " bytes\">" + size.site + "</td>"),
              std::string::npos)
        << size.name;
  }
}

// An entry that names a directory is found but never new, however recent
// its date: "directory" in the JSON, a folder mark on the site. A CD-ROM
// size field that is no number has no size: the JSON gives it as written
// beside a null size, the site shows it as written; numbers stay numbers.
TEST(WebEndToEnd, DirectoriesAndSizesThatAreNoNumber) {
  Board board;
  board.Area("Folders", "FOLDERS.LST", "FOLDERS");
  board.Area("Disc", "DISC.LST", "DISC", 1);
  board.config.insert(board.config.end(), {"NEWFILES NEWFILES.TXT", "NEWDAYS 7", "HTML_DIR Web",
                                           "JSON_CATALOGUE catalogue.json", "SITE_SEARCH",
                                           "INCLUDE 1-2"});
  board.Listing("bbs/lists/folders.lst", CrLf({"GAMES Des jeux", "FILE.ZIP A new file"}));
  board.Download("bbs/Files/folders/file.zip", 2048, LocalMoment(2024, 5, 19));
  MakeDirectories(board.OnC("bbs/Files/folders/games/chess"));
  SetFileTime(board.OnC("bbs/Files/folders/games"), LocalMoment(2024, 5, 19));
  board.Listing("bbs/lists/disc.lst", CrLf({"ODD.ZIP <n/a> 01-02-95 Size unknown",
                                            "HALF.ZIP 1\xABK 01-02-95 Half a kilobyte",
                                            "SEP.ZIP 1,280 04-11-89 Grouped",
                                            "FLAT.ZIP 999 01-02-95 Plain"}));
  MakeDirectories(board.OnC("bbs/Files/disc"));
  RunResult result = board.Run();
  ASSERT_EQ(result.exitCode, 0) << result.err;

  ShellResult check = Shell(std::string(TFILE_PYTHON) + " " + TFILE_WEB_TESTS +
                        "/check_catalogue.py json " + Quoted(board.dir.At("catalogue.json")) +
                        " " + Quoted(board.dir.At("ALLFILES.TXT")) + " " +
                        Quoted(board.dir.At("NEWFILES.TXT")));
  EXPECT_EQ(check.status, 0) << check.out;
  std::string json = board.Read("catalogue.json");
  const char* kEntries[] = {
      "{\"name\":\"GAMES\",\"status\":\"directory\",\"size\":0,\"date\":\"2024-05-19\","
      "\"date_text\":null,\"new\":false,\"host_name\":\"games\",\"url\":null,"
      "\"description\":\"Des jeux\",\"notes\":[]}",
      "{\"name\":\"FILE.ZIP\",\"status\":\"found\",\"size\":2048,\"date\":\"2024-05-19\","
      "\"date_text\":null,\"new\":true,",
      "\"new_files\":1,\"new_bytes\":2048}",
      "{\"name\":\"ODD.ZIP\",\"status\":\"listed\",\"size\":null,\"size_text\":\"<n/a>\","
      "\"date\":null,\"date_text\":\"01-02-95\",\"new\":false,\"host_name\":null,\"url\":null,"
      "\"description\":\"Size unknown\",\"notes\":[]}",
      "{\"name\":\"HALF.ZIP\",\"status\":\"listed\",\"size\":null,\"size_text\":\"1½K\","
      "\"date\":null,",
      "{\"name\":\"SEP.ZIP\",\"status\":\"listed\",\"size\":1280,\"date\":null,"
      "\"date_text\":\"04-11-89\",",
      "{\"name\":\"FLAT.ZIP\",\"status\":\"listed\",\"size\":999,\"date\":null,",
  };
  for (const char* entry : kEntries) EXPECT_NE(json.find(entry), std::string::npos) << entry;
  EXPECT_EQ(json.find("\"found\",\"size\":0,"), std::string::npos) << json;

  std::string folders = board.Read("Web/area-1.html");
  EXPECT_NE(folders.find("<tbody><tr><td>GAMES<span class=\"mark folder\">folder</span></td>"
                         "<td title=\"0 bytes\">0 KB</td><td>2024-05-19</td><td>Des jeux"),
            std::string::npos)
      << folders;
  EXPECT_NE(folders.find("<td>FILE.ZIP<span class=\"mark new\">new</span></td>"),
            std::string::npos);
  EXPECT_EQ(folders.find("FILE.ZIP<span class=\"mark folder\">"), std::string::npos);
  EXPECT_EQ(board.Read("Web/new.html").find("GAMES"), std::string::npos);
  std::string disc = board.Read("Web/area-2.html");
  for (const char* cells : {"<td>ODD.ZIP</td><td>&lt;n/a&gt;</td><td data-key=\"1995-01-02\">",
                            "<td>HALF.ZIP</td><td>1½K</td>",
                            "<td>SEP.ZIP</td><td title=\"1280 bytes\">1 KB</td>",
                            "<td>FLAT.ZIP</td><td title=\"999 bytes\">0 KB</td>"})
    EXPECT_NE(disc.find(cells), std::string::npos) << cells << "\n" << disc;
  // The search shows such a size as written too.
  EXPECT_NE(board.Read("Web/search-1.js")
                .find("[\"ODD.ZIP\",\"\",2,\"area-2.html\",\"&lt;n/a&gt;\",\"01-02-95\","),
            std::string::npos)
      << board.Read("Web/search-1.js");
  ShellResult html5lib = Shell(std::string(TFILE_PYTHON) + " " + TFILE_WEB_TESTS +
                           "/check_catalogue.py html " + Quoted(board.dir.At("Web/area-1.html")) +
                           " " + Quoted(board.dir.At("Web/area-2.html")));
  EXPECT_EQ(html5lib.status, 0) << html5lib.out;
}

// INDENTED_CONTINUATIONS: an indented or "|" line after an entry goes where
// the entry went, unchanged; without the switch it stays in ALLFILES alone.
TEST(WebEndToEnd, IndentedLinesFollowTheirEntry) {
  for (bool indented : {false, true}) {
    Board board;
    board.Area("Fresh", "FRESH.LST", "FRESH");
    board.config.insert(board.config.end(), {"NEWFILES NEWFILES.TXT", "NEWDAYS 7", "INCLUDE 1"});
    if (indented) board.config.push_back("indented_continuations");
    board.Listing("bbs/lists/fresh.lst", CrLf({"| before any entry", "NEW.ZIP New", "  more text",
                                               "|bar text", "", " after an empty line"}));
    board.Download("bbs/Files/fresh/new.zip", 1024, LocalMoment(2024, 5, 18));
    RunResult result = board.Run();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    Lines entry = {"NEW.ZIP     " "    1K 18-05-24 " "New"};
    Lines following = {"  more text", "|bar text"};
    Lines newSection = entry;
    if (indented) newSection.insert(newSection.end(), following.begin(), following.end());
    EXPECT_EQ(board.Read("NEWFILES.TXT"),
              Document({{kPreamble, "Newfiles listing for the last 7 days.", ""},
                        Box(1, "Fresh"),
                        newSection,
                        {"", "Totals for this area: 1 Kbytes in 1 new files.", "",
                         "This list contains 1 new files. They total to 1 Kbytes."}}))
        << indented;
    EXPECT_EQ(board.Read("ALLFILES.TXT"),
              Document({{kPreamble, ""},
                        Box(1, "Fresh"),
                        {"| before any entry"},
                        entry,
                        following,
                        {"", " after an empty line", "",
                         "Totals for this area: 1 KBytes in 1 files.", "",
                         "This list contains 1 files. They total to 1 Kbytes."}}))
        << indented;
  }
}

// NEWDAYS without NEWFILES: no new-files listing, nor its UTF-8 copy (with a
// warning), but the web forms still know the new files of the last days.
TEST(WebEndToEnd, WebFormsUseTheCutOffWithoutANewFilesListing) {
  Board board;
  board.Area("Fresh", "FRESH.LST", "FRESH");
  board.config.insert(board.config.end(), {"NEWDAYS 7", "UTF8_NEWFILES new.utf8",
                                           "JSON_CATALOGUE cat.json", "HTML_DIR web",
                                           "INCLUDE 1"});
  board.Listing("bbs/lists/fresh.lst", CrLf({"NEW.ZIP New", "OLD.ZIP Old"}));
  board.Download("bbs/Files/fresh/new.zip", 1024, LocalMoment(2024, 5, 18));
  board.Download("bbs/Files/fresh/old.zip", 1024, LocalMoment(2024, 5, 13));
  RunResult result = board.Run();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err,
            "tfile: warning: UTF8_NEWFILES new.utf8 is not written: no new-files listing is made "
            "(it needs NEWFILES and NEWDAYS)\n");
  EXPECT_EQ(ListDirectory(board.dir.path), "ALLFILES.TXT\nTFILE.CFG\nc\ncat.json\nweb\n");
  std::string document = board.Read("cat.json");
  EXPECT_NE(document.find("\"newer_than\":\"2024-05-13T23:59:58\""), std::string::npos);
  EXPECT_NE(document.find("\"name\":\"NEW.ZIP\",\"status\":\"found\",\"size\":1024,"
                          "\"date\":\"2024-05-18\",\"date_text\":null,\"new\":true"),
            std::string::npos)
      << document;
  EXPECT_NE(document.find("\"new\":false"), std::string::npos);
  EXPECT_NE(board.Read("web/new.html").find("NEW.ZIP"), std::string::npos);
  EXPECT_EQ(board.Read("web/new.html").find("OLD.ZIP"), std::string::npos);
}

// A fault in any output leaves every old output as it was, removes the
// temporaries and exits 1 naming the output.
TEST(WebEndToEnd, AFaultInAnyOutputChangesNothing) {
  struct Case {
    const char* name;
    Lines config;
    const char* message;
  };
  const Case kCases[] = {
      {"foreign directory under a page name", {"HTML_DIR web"},
       "tfile: HTML_DIR web: it holds area-9.html, which Tivok File did not write; nothing was "
       "changed.\n"},
      {"JSON in a missing directory", {"HTML_DIR web", "JSON_CATALOGUE nowhere/cat.json"},
       "tfile: cannot create nowhere/cat.json (@/nowhere/cat.json): No such file or directory; "
       "the old outputs are left as they were.\n"},
      {"UTF-8 copy is a directory", {"HTML_DIR web", "UTF8_ALLFILES c"},
       "tfile: cannot create c (@/c): Is a directory; the old listing is left as it was.\n"},
  };
  for (const Case& c : kCases) {
    Board board;
    board.Area("Games", "GAMES.LST", "GAMES");
    board.config.insert(board.config.end(), {"INCLUDE 1", "JSON_CATALOGUE cat.json",
                                             "UTF8_ALLFILES all.utf8"});
    board.Listing("bbs/lists/games.lst", CrLf({"GAME.ZIP A game"}));
    ASSERT_EQ(board.Run().exitCode, 0);
    // Second run: the board changed, and one output cannot be written.
    board.Listing("bbs/lists/games.lst", CrLf({"OTHER.ZIP Another game"}));
    board.config.insert(board.config.end(), c.config.begin(), c.config.end());
    if (std::string(c.name) == "foreign directory under a page name") {
      ASSERT_EQ(board.Run().exitCode, 0);
      board.config.back() = "HTML_DIR web";
      WriteFile(board.dir.At("web/area-9.html/notes.txt"), "mine");
    }
    std::string before = ListDirectory(board.dir.path);
    std::string allFiles = board.Read("ALLFILES.TXT"), json = board.Read("cat.json"),
                utf8 = board.Read("all.utf8");
    RunResult result = board.Run();
    EXPECT_EQ(result.exitCode, 1) << c.name;
    std::string message = c.message;
    if (size_t at = message.find('@'); at != std::string::npos)
      message.replace(at, 1, board.dir.path);
    EXPECT_EQ(result.err, message) << c.name;
    EXPECT_EQ(ListDirectory(board.dir.path), before) << c.name;
    EXPECT_EQ(board.Read("ALLFILES.TXT"), allFiles) << c.name;
    EXPECT_EQ(board.Read("cat.json"), json) << c.name;
    EXPECT_EQ(board.Read("all.utf8"), utf8) << c.name;
  }
}

// The UTF-8 copy is written beside its listing, by a thread of its own: a
// disk that fills up under the copy alone (its box lines are longer in
// UTF-8) still fails the run and changes nothing.
TEST(WebEndToEnd, ACopyThatCannotBeWrittenChangesNothing) {
  Board board;
  board.Area("Games", "GAMES.LST", "GAMES");
  board.config.insert(board.config.end(), {"INCLUDE 1", "UTF8_ALLFILES all.utf8"});
  MakeDirectories(board.OnC("bbs/Files/games"));
  board.Listing("bbs/lists/games.lst", CrLf({"GAME.ZIP A game"}));
  ASSERT_EQ(board.Run().exitCode, 0);
  std::string allFiles = board.Read("ALLFILES.TXT"), utf8 = board.Read("all.utf8");
  ASSERT_GT(utf8.size(), allFiles.size() + 100);
  std::string before = ListDirectory(board.dir.path);

  board.Listing("bbs/lists/games.lst", CrLf({"GAME.ZIP B game"}));
  RunResult result = board.Run({.fileSizeLimit = allFiles.size() + 50});

  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "tfile: cannot write all.utf8 (" + board.dir.At("all.utf8") +
                            "): File too large; the old listing is left as it was.\n");
  EXPECT_EQ(ListDirectory(board.dir.path), before);
  EXPECT_EQ(board.Read("ALLFILES.TXT"), allFiles);
  EXPECT_EQ(board.Read("all.utf8"), utf8);
}

// A page the run makes again byte for byte is the old site's file, linked
// into the new site, but only the run's own: a page changed by hand, given
// another mode or owner is written anew. Nothing else is left behind.
TEST(WebEndToEnd, AnUnchangedPageIsKeptOnlyWhenItIsTheRunsOwn) {
  Board board;
  for (const char* area : {"ONE", "TWO", "THREE", "FOUR"})
    board.Area(area, std::string(area) + ".LST", area);
  board.config.insert(board.config.end(), {"INCLUDE 1-4", "HTML_DIR Web", "SITE_SEARCH"});
  for (const char* area : {"one", "two", "three", "four"}) {
    board.Listing(std::string("bbs/lists/") + area + ".lst", CrLf({"A.ZIP an archive"}));
    MakeDirectories(board.OnC("bbs/Files/") + area);
  }
  ASSERT_EQ(board.Run({.fileModeMask = 022}).exitCode, 0);
  auto web = [&](const char* name) { return board.dir.At(std::string("Web/") + name); };
  std::string one = board.Read("Web/area-1.html"), two = board.Read("Web/area-2.html");
  std::string four = board.Read("Web/area-4.html");
  ASSERT_EQ(chmod(web("area-2.html").c_str(), 0664), 0);
  ASSERT_EQ(chown(web("area-3.html").c_str(), 65534, 65534), 0);
  std::string changed = four;
  changed.insert(changed.find("</body>"), "<!-- by hand -->");
  WriteFile(web("area-4.html"), changed);
  // A line that is no entry changes the page of area 1, not the search data.
  board.Listing("bbs/lists/one.lst", CrLf({"A.ZIP an archive", "!More soon"}));
  struct stat before[] = {StatOf(web("area-1.html")), StatOf(web("area-2.html")),
                          StatOf(web("area-3.html")), StatOf(web("area-4.html")),
                          StatOf(web("search-1.js")), StatOf(web("tfile.css"))};

  ASSERT_EQ(board.Run({.fileModeMask = 022}).exitCode, 0);

  struct Case {
    const char* name;
    bool kept;
  };
  const Case cases[] = {{"area-1.html", false}, {"area-2.html", false}, {"area-3.html", false},
                        {"area-4.html", false}, {"search-1.js", true},  {"tfile.css", true}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    struct stat now = StatOf(web(cases[i].name));
    EXPECT_EQ(now.st_ino == before[i].st_ino, cases[i].kept) << cases[i].name;
    EXPECT_EQ(now.st_mode & 07777, 0644u) << cases[i].name;
    EXPECT_EQ(now.st_uid, geteuid()) << cases[i].name;
    EXPECT_EQ(now.st_nlink, 1u) << cases[i].name;  // the old site's name is gone
  }
  EXPECT_NE(board.Read("Web/area-1.html"), one);
  EXPECT_NE(board.Read("Web/area-1.html").find("More soon"), std::string::npos);
  EXPECT_EQ(board.Read("Web/area-2.html"), two);
  EXPECT_EQ(board.Read("Web/area-4.html"), four);
  EXPECT_EQ(ListDirectory(board.dir.At("Web")).find('~'), std::string::npos);
}

// A page that cannot be written (a disk full under the one big page)
// fails the run, names the page and changes nothing, with no temporary
// left.
TEST(WebEndToEnd, APageThatCannotBeWrittenChangesNothing) {
  Board board;
  for (const char* area : {"ONE", "TWO", "THREE"}) board.Area(area, std::string(area) + ".LST", area);
  board.config.insert(board.config.end(), {"INCLUDE 1-3", "HTML_DIR Web"});
  Lines many;
  for (int i = 0; i < 80; ++i) many.push_back("F" + std::to_string(i) + ".ZIP x");
  board.Listing("bbs/lists/one.lst", CrLf({"A.ZIP a"}));
  board.Listing("bbs/lists/two.lst", CrLf(many));
  board.Listing("bbs/lists/three.lst", CrLf({"C.ZIP c"}));
  for (const char* area : {"one", "two", "three"}) MakeDirectories(board.OnC("bbs/Files/") + area);
  ASSERT_EQ(board.Run().exitCode, 0);
  std::string allFiles = board.Read("ALLFILES.TXT"), page = board.Read("Web/area-2.html");
  ASSERT_GT(page.size(), allFiles.size() + 2000);
  std::string before = ListDirectory(board.dir.path), index = board.Read("Web/index.html");

  board.Listing("bbs/lists/one.lst", CrLf({"A.ZIP a", "B.ZIP b"}));
  many.push_back("F80.ZIP x");  // a page the run must write anew
  board.Listing("bbs/lists/two.lst", CrLf(many));
  RunResult result = board.Run({.fileSizeLimit = allFiles.size() + 1000});

  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "tfile: HTML_DIR Web: cannot write area-2.html: File too large; the old "
                        "outputs are left as they were.\n");
  EXPECT_EQ(ListDirectory(board.dir.path), before);
  EXPECT_EQ(board.Read("ALLFILES.TXT"), allFiles);
  EXPECT_EQ(board.Read("Web/area-2.html"), page);
  EXPECT_EQ(board.Read("Web/index.html"), index);
}

// A new-files page that cannot be written (the pages are made side by
// side) fails the run the same way, naming the first such page.
TEST(WebEndToEnd, ANewFilesPageThatCannotBeWrittenChangesNothing) {
  Board board;
  // A long area name makes each new file's row, which names its area,
  // much longer than its row on the area's page.
  board.Area("A long name " + std::string(120, 'n'), "NEW.LST", "NEW");
  board.config.insert(board.config.end(), {"INCLUDE 1", "HTML_DIR Web", "NEWFILES NEWFILES.TXT",
                                           "NEWDAYS 7", "PAGE_ROWS 100"});
  Lines lines;
  for (int i = 0; i < 300; ++i) {
    std::string name = "N" + std::to_string(i) + ".ZIP";
    lines.push_back(name + " x");
    board.Download("bbs/Files/New/" + name, 10, LocalMoment(2024, 5, 19, i % 24));
  }
  board.Listing("bbs/lists/new.lst", CrLf(lines));
  ASSERT_EQ(board.Run().exitCode, 0);
  size_t newPage = board.Read("Web/new-2.html").size(), others = 0;
  for (const std::string& page : Pages(board.dir.At("Web")))
    if (page.find("/new") == std::string::npos) others = std::max(others, ReadFile(page).size());
  for (const char* listing : {"ALLFILES.TXT", "NEWFILES.TXT"})
    others = std::max(others, board.Read(listing).size() + 1000);
  ASSERT_GT(newPage, others + 1000);
  std::string before = ListDirectory(board.dir.path), page = board.Read("Web/new-2.html");

  board.Download("bbs/Files/New/N0.ZIP", 20, LocalMoment(2024, 5, 19, 23));  // every page anew
  RunResult result = board.Run({.fileSizeLimit = others + 500});

  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "tfile: HTML_DIR Web: cannot write new.html: File too large; the old "
                        "outputs are left as they were.\n");
  EXPECT_EQ(ListDirectory(board.dir.path), before);
  EXPECT_EQ(board.Read("Web/new-2.html"), page);
}

// A listing that cannot be read stops the run: the temporaries of every
// form go (the site's and the JSON's as well as the listings'), the old
// outputs stay.
TEST(WebEndToEnd, AnUnreadableListingLeavesNoTemporaryOfAnyForm) {
  Board board;
  board.Area("Games", "GAMES.LST", "GAMES");
  board.Area("Tools", "TOOLS.LST", "TOOLS");
  board.config.insert(board.config.end(),
                      {"INCLUDE 1-2", "NEWFILES NEWFILES.TXT", "NEWDAYS 7", "HTML_DIR web",
                       "JSON_CATALOGUE cat.json", "UTF8_ALLFILES all.utf8",
                       "UTF8_NEWFILES new.utf8"});
  board.Listing("bbs/lists/games.lst", CrLf({"GAME.ZIP A game"}));
  board.Listing("bbs/lists/tools.lst", CrLf({"TOOL.ZIP A tool"}));
  board.Download("bbs/Files/games/game.zip", 1024, LocalMoment(2024, 5, 18));
  board.Download("bbs/Files/tools/tool.zip", 2048, LocalMoment(2024, 5, 18));
  ASSERT_EQ(board.Run().exitCode, 0);
  std::string before = ListDirectory(board.dir.path);
  std::string json = board.Read("cat.json");
  RunResult result = RunTfile(board.dir.path, {},
                              {{"TFILE_DRIVE_C", board.dir.At("c")},
                               {"SOURCE_DATE_EPOCH", board.today},
                               {"TFILE_TEST_READ_FAULT", "tools.lst"}});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("cannot read C:\\BBS\\LISTS\\TOOLS.LST"), std::string::npos)
      << result.err;
  EXPECT_EQ(ListDirectory(board.dir.path), before);
  EXPECT_EQ(board.Read("cat.json"), json);
}

// The next run's site replaces the whole old one: the page of an area that
// is no longer listed goes with it.
TEST(WebEndToEnd, TheNewSiteReplacesTheOldOne) {
  Board board;
  board.Area("One", "ONE.LST", "ONE");
  board.Area("Two", "TWO.LST", "TWO");
  board.config.insert(board.config.end(), {"HTML_DIR c:\\www\\files", "INCLUDE 1-2"});
  board.Listing("bbs/lists/one.lst", CrLf({"A.ZIP a"}));
  board.Listing("bbs/lists/two.lst", CrLf({"B.ZIP b"}));
  MakeDirectories(board.OnC("bbs/Files/one"));
  MakeDirectories(board.OnC("bbs/Files/two"));
  MakeDirectories(board.OnC("WWW"));
  ASSERT_EQ(board.Run().exitCode, 0);
  EXPECT_EQ(ListDirectory(board.OnC("WWW/files")),
            ".tfile-site\narea-1.html\narea-2.html\nindex.html\nnew.html\ntfile.css\ntfile.js\n");
  board.config.back() = "INCLUDE 2";
  ASSERT_EQ(board.Run().exitCode, 0);
  EXPECT_EQ(ListDirectory(board.OnC("WWW/files")),
            ".tfile-site\narea-2.html\nindex.html\nnew.html\ntfile.css\ntfile.js\n");
  EXPECT_EQ(ListDirectory(board.OnC("WWW")), "files\n");
}

// The sysop's own files in the site's directory: a robots.txt, a .htaccess,
// a directory of images and a link to the download directory (a link, never
// followed) stay through two runs, byte for byte, with their modes and
// times, while the pages around them are replaced.
TEST(WebEndToEnd, TheSysopsOwnFilesInTheSiteStay) {
  Board board;
  board.Area("Games", "GAMES.LST", "GAMES");
  board.config.insert(board.config.end(), {"HTML_DIR web", "INCLUDE 1"});
  board.Listing("bbs/lists/games.lst", CrLf({"GAME.ZIP A game"}));
  board.Download("bbs/Files/games/game.zip", 1024, LocalMoment(2024, 5, 18));
  const std::string robots = "User-agent: *\nDisallow: /private/\n";
  const std::string htaccess = "Options -Indexes\nAddDefaultCharset UTF-8\n";
  const std::string logo("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  WriteFile(board.dir.At("web/robots.txt"), robots);
  WriteFile(board.dir.At("web/.htaccess"), htaccess);
  WriteFile(board.dir.At("web/images/logo.png"), logo);
  ASSERT_EQ(chmod(board.dir.At("web/.htaccess").c_str(), 0640), 0);
  ASSERT_EQ(chmod(board.dir.At("web/images").c_str(), 0750), 0);
  SetFileTime(board.dir.At("web/images/logo.png"), LocalMoment(2023, 1, 2));
  SetFileTime(board.dir.At("web/images"), LocalMoment(2023, 1, 3));
  ASSERT_EQ(symlink("../c/bbs/Files/games", board.dir.At("web/files").c_str()), 0);
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    board.Listing("bbs/lists/games.lst", CrLf({"GAME.ZIP A game, run " + std::to_string(run)}));
    RunResult result = board.Run();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ListDirectory(board.dir.path), "ALLFILES.TXT\nTFILE.CFG\nc\nweb\n");
    EXPECT_EQ(ListDirectory(board.dir.At("web")),
              ".htaccess\n.tfile-site\narea-1.html\nfiles\nimages\nindex.html\nnew.html\n"
              "robots.txt\ntfile.css\ntfile.js\n");
    EXPECT_EQ(board.Read("web/robots.txt"), robots);
    EXPECT_EQ(board.Read("web/.htaccess"), htaccess);
    EXPECT_EQ(board.Read("web/images/logo.png"), logo);
    EXPECT_EQ(ListDirectory(board.dir.At("web/images")), "logo.png\n");
    EXPECT_EQ(ReadLink(board.dir.At("web/files")), "../c/bbs/Files/games");
    EXPECT_EQ(StatOf(board.dir.At("web/.htaccess")).st_mode & 07777, 0640u);
    EXPECT_EQ(StatOf(board.dir.At("web/images")).st_mode & 07777, 0750u);
    EXPECT_EQ(StatOf(board.dir.At("web/images")).st_mtime, LocalMoment(2023, 1, 3));
    EXPECT_EQ(StatOf(board.dir.At("web/images/logo.png")).st_mtime, LocalMoment(2023, 1, 2));
    EXPECT_NE(board.Read("web/area-1.html").find("A game, run " + std::to_string(run)),
              std::string::npos);
    EXPECT_EQ(ListDirectory(board.OnC("bbs/Files/games")), "game.zip\n");
  }
}

// The program's own names stay its own: an index.html of the sysop's in a
// directory the program did not mark refuses the run, and nothing changes.
TEST(WebEndToEnd, AForeignIndexPageIsRefused) {
  Board board;
  board.Area("Games", "GAMES.LST", "GAMES");
  board.config.insert(board.config.end(), {"HTML_DIR web", "INCLUDE 1"});
  board.Listing("bbs/lists/games.lst", CrLf({"GAME.ZIP A game"}));
  MakeDirectories(board.OnC("bbs/Files/games"));
  WriteFile(board.dir.At("web/index.html"), "<p>The sysop's own page</p>\n");
  WriteFile(board.dir.At("web/robots.txt"), "User-agent: *\n");
  board.Write();
  std::string before = ListDirectory(board.dir.path);
  RunResult result = board.Run();
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            "tfile: HTML_DIR web: it holds index.html but no .tfile-site: it is not a directory "
            "Tivok File wrote; nothing was changed.\n");
  EXPECT_EQ(ListDirectory(board.dir.path), before);
  EXPECT_EQ(ListDirectory(board.dir.At("web")), "index.html\nrobots.txt\n");
  EXPECT_EQ(board.Read("web/index.html"), "<p>The sysop's own page</p>\n");
  EXPECT_EQ(board.Read("web/robots.txt"), "User-agent: *\n");
}

}  // namespace
