#include "web/html_site.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"
#include "web/event_feed.h"

namespace {

ClockReading Today() {
  ClockReading now;
  now.Year = 2024, now.Month = 5, now.Day = 20, now.Hour = 14, now.Minute = 5;
  return now;
}

WebSettings SevenDays() {
  WebSettings settings;
  settings.Cutoff = WebCutoff{true, PackDosStamp(2024, 5, 13, 23, 59, 58), 7};
  return settings;
}

struct SiteFixture {
  TempDir dir;
  FileSystem fs;
  HtmlSite site;
  EventFeed feed;

  explicit SiteFixture(WebSettings settings = SevenDays()) {
    EXPECT_TRUE(BeginHtmlSite(site, fs, dir.At("web"), settings, Today()));
    feed.sink = [this](const CatalogueEvent& event) { HtmlSiteEvent(site, event); };
  }
  void Publish(const std::vector<std::string>& header = {},
               const std::vector<std::string>& footer = {}) {
    ASSERT_TRUE(FinishHtmlSite(site, header, footer, nullptr));
    ASSERT_TRUE(CommitSiteDirectory(site.Directory));
  }
  std::string Page(const std::string& name) const { return ReadFile(dir.At("web/" + name)); }
};

size_t Count(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

// One group of rows per entry, in listing order: its description with the
// continuations, the text lines under it; lines before the first entry on
// their own; board text escaped and in glyphs.
TEST(HtmlSite, AreaPageHoldsTheEntriesInListingOrder) {
  SiteFixture f;
  f.feed.Start(2, "Games & <fun>");
  f.feed.Other("| before the first entry \x01");
  f.feed.Other("");
  f.feed.Entry(Found("GAME.ZIP", 5220, PackDosStamp(1995, 2, 1, 12, 0, 0), "A \"game\""));
  f.feed.Follow(FollowingKind::Continuation, "+ for two");
  f.feed.Follow(FollowingKind::Comment, ";a comment");
  f.feed.Entry(Offline("GONE.ZIP", "caf\x82"));
  f.feed.Entry(Found("NEW.ZIP", 100, PackDosStamp(2024, 5, 14, 8, 0, 0), "Fresh", true));
  f.feed.Follow(FollowingKind::Indented, "   | indented more");
  f.feed.End();
  f.Publish();
  std::string page = f.Page("area-2.html");
  EXPECT_NE(page.find("<title>Area 2: Games &amp; &lt;fun&gt;</title>"), std::string::npos);
  EXPECT_NE(page.find("<tbody class=\"lines\">\n<tr class=\"note\"><td colspan=\"4\">"
                      "| before the first entry ☺</td></tr>\n</tbody>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<tbody><tr><td>GAME.ZIP</td><td title=\"5220 bytes\">5 KB</td>"
                      "<td>1995-02-01</td><td>A &quot;game&quot;<br>for two</td></tr>\n"
                      "<tr class=\"note\"><td colspan=\"4\">a comment</td></tr>\n</tbody>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<tbody><tr class=\"offline\"><td>GONE.ZIP</td>"
                      "<td><span class=\"mark offline\">offline</span></td><td></td>"
                      "<td>café</td></tr>\n</tbody>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<tbody><tr class=\"new\"><td>NEW.ZIP<span class=\"mark new\">new</span>"
                      "</td><td title=\"100 bytes\">0 KB</td><td>2024-05-14</td>"
                      "<td>Fresh<br>indented more</td></tr>\n</tbody>"),
            std::string::npos)
      << page;
  EXPECT_EQ(Count(page, "<tbody>"), 3u);
  EXPECT_LT(page.find("GAME.ZIP"), page.find("GONE.ZIP"));
  EXPECT_LT(page.find("GONE.ZIP"), page.find("NEW.ZIP"));
  EXPECT_NE(page.find("<p class=\"totals\">3 files, 5 KB, 1 new.</p>"), std::string::npos);
}

// A long entry with its description and the lines under it interleaved:
// the description stays one cell in line order, the lines follow its row in
// theirs (far more of them than the spool keeps in memory), on the area
// page and on the new-files page alike.
TEST(HtmlSite, LongEntriesKeepTheirOrder) {
  SiteFixture f;
  f.feed.Start(1, "Long");
  f.feed.Entry(Found("LONG.ZIP", 1, PackDosStamp(2024, 5, 19, 8, 0, 0), "first", true));
  std::string description = "first", notes;
  for (int n = 0; n < 3000; ++n) {
    std::string number = std::to_string(n);
    f.feed.Follow(FollowingKind::Continuation, "+ more " + number);
    f.feed.Follow(FollowingKind::Text, "!note " + number + std::string(40, '.'));
    description += "<br>more " + number;
    notes += "<tr class=\"note\"><td colspan=\"4\">note " + number + std::string(40, '.') +
             "</td></tr>\n";
  }
  f.feed.Entry(Found("NEXT.ZIP", 1, PackDosStamp(2024, 5, 18, 8, 0, 0), "next", true));
  f.feed.End();
  f.Publish();
  std::string page = f.Page("area-1.html");
  EXPECT_NE(page.find("<td>" + description + "</td></tr>\n" + notes + "</tbody>\n<tbody>"),
            std::string::npos);
  std::string fresh = f.Page("new.html");
  EXPECT_NE(fresh.find("<td>" + description + "</td></tr></tbody>\n<tbody>"), std::string::npos);
  EXPECT_LT(fresh.find("LONG.ZIP"), fresh.find("NEXT.ZIP"));
}

// The index lists every area as often as it is selected, all with one page;
// new.html has the new entries of all areas, newest first, each file once
// however often its area is selected.
TEST(HtmlSite, IndexAndNewFilesPage) {
  SiteFixture f;
  for (int round = 0; round < 2; ++round) {
    f.feed.Start(1, "Uploads");
    f.feed.Entry(Found("OLDER.ZIP", 2048, PackDosStamp(2024, 5, 15, 8, 0, 0), "older", true));
    f.feed.Entry(Found("NEWEST.ZIP", 10, PackDosStamp(2024, 5, 19, 8, 0, 0), "newest", true));
    f.feed.End();
  }
  f.feed.Start(7, "Empty");
  f.feed.End();
  f.Publish({"Welcome to <the> board", "\xC9\xCD\xBB"}, {"Bye"});
  EXPECT_EQ(ListDirectory(f.dir.At("web")),
            ".tfile-site\narea-1.html\narea-7.html\nindex.html\nnew.html\ntfile.css\ntfile.js\n");
  std::string index = f.Page("index.html");
  EXPECT_EQ(Count(index, "<a href=\"area-1.html\">Uploads</a>"), 2u);
  EXPECT_EQ(Count(index, "<a href=\"area-7.html\">Empty</a>"), 1u);
  EXPECT_NE(index.find("<pre class=\"board\">Welcome to &lt;the&gt; board\n╔═╗\n</pre>"),
            std::string::npos)
      << index;
  EXPECT_NE(index.find("<pre class=\"board\">Bye\n</pre>"), std::string::npos);
  EXPECT_NE(index.find("Created by Tivok File 1.13 on 2024-05-20 at 14:05."), std::string::npos);
  EXPECT_NE(index.find("<td>All areas</td><td class=\"num\">4</td><td class=\"num\" "
                       "title=\"4116 bytes\">4 KB</td><td class=\"num\">4"),
            std::string::npos)
      << index;
  EXPECT_NE(f.Page("area-7.html").find("<p>This area lists no files.</p>"), std::string::npos);
  std::string fresh = f.Page("new.html");
  EXPECT_NE(fresh.find("<h1>New files of the last 7 days</h1>"), std::string::npos);
  EXPECT_EQ(Count(fresh, "<tbody><tr class=\"new\">"), 2u);
  EXPECT_LT(fresh.rfind("NEWEST.ZIP"), fresh.find("OLDER.ZIP"));
  EXPECT_NE(fresh.find("<td><a href=\"area-1.html\">Uploads</a></td>"),
            std::string::npos);
}

// The feed holds the newest 500 new files, newest first, files of the
// same moment in listing order: the newest come last here, and the 500th
// place falls among files of one moment, some of them listed after the
// older files that filled the feed first.
TEST(HtmlSite, FeedHoldsTheNewestFiveHundred) {
  WebSettings settings = SevenDays();
  settings.Feed = true;
  SiteFixture f(settings);
  auto files = [&](const char* prefix, int count, int day) {
    for (int i = 0; i < count; ++i)
      f.feed.Entry(Found(prefix + std::to_string(i) + ".ZIP", 1, PackDosStamp(2024, 5, day, 10, 0, 0),
                         "", true));
  };
  f.feed.Start(1, "Uploads");
  files("A", 450, 15);
  files("B", 100, 14);
  files("C", 100, 16);
  files("D", 10, 15);
  f.feed.End();
  f.Publish();
  std::string atom = f.Page("new.atom");
  std::string titles, expected;
  for (size_t at = atom.find("<entry>\n<title>"); at != std::string::npos;
       at = atom.find("<entry>\n<title>", at + 1)) {
    size_t start = at + 15;
    titles += atom.substr(start, atom.find('<', start) - start) + " ";
  }
  for (int i = 0; i < 100; ++i) expected += "C" + std::to_string(i) + ".ZIP ";
  for (int i = 0; i < 400; ++i) expected += "A" + std::to_string(i) + ".ZIP ";
  EXPECT_EQ(titles, expected);
  EXPECT_EQ(Count(f.Page("new.html"), "<tbody><tr class=\"new\">"), 660u);
}

TEST(HtmlSite, AbandonedSiteLeavesNothing) {
  SiteFixture f;
  f.feed.Start(1, "A");
  f.feed.Entry(Offline("X", ""));
  AbandonHtmlSite(f.site);
  EXPECT_EQ(ListDirectory(f.dir.path), "");
}

}  // namespace
