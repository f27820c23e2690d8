// The real tfile on boards as real listings are: grouped CD-ROM sizes,
// directories named by an entry, quoted names, long lines, code pages and
// UTF-8 text; each form checked against the rules, written by hand.

#include <gtest/gtest.h>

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
  EXPECT_TRUE(Holds(page, "<td title=\"1280 bytes\">1.3 KB</td>")) << page;
}

}  // namespace
