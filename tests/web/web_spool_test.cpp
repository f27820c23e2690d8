#include "web/web_spool.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace {

std::string Copied(WebSpool& spool, int64_t offset, int64_t length) {
  std::string out;
  EXPECT_TRUE(CopyFromSpool(spool, offset, length, [&](std::string_view piece) { out += piece; }));
  return out;
}

// Bytes past the memory's bound go to an unnamed file (nothing appears in
// the directory); any range reads back whole, across the file and the
// memory, and a cleared spool starts again from nothing.
TEST(WebSpool, RangesReadBackAcrossFileAndMemory) {
  TempDir dir;
  WebSpool spool;
  spool.Directory = dir.path;
  std::string all;
  for (int n = 0; n < 30000; ++n) {
    std::string piece = "<row " + std::to_string(n) + ">";
    AppendToSpool(spool, piece);
    all += piece;
  }
  ASSERT_FALSE(Failed(spool.Failure));
  EXPECT_TRUE(spool.File.IsOpen());
  EXPECT_GT(spool.FileSize, 0);
  EXPECT_EQ(SpoolSize(spool), static_cast<int64_t>(all.size()));
  EXPECT_EQ(ListDirectory(dir.path), "");
  const std::pair<int64_t, int64_t> kRanges[] = {
      {0, 0}, {0, 7}, {spool.FileSize - 3, 9}, {100, static_cast<int64_t>(all.size()) - 100},
      {static_cast<int64_t>(all.size()) - 5, 5}};
  for (const auto& [offset, length] : kRanges)
    EXPECT_EQ(Copied(spool, offset, length),
              all.substr(static_cast<size_t>(offset), static_cast<size_t>(length)))
        << offset;
  ClearSpool(spool);
  EXPECT_EQ(SpoolSize(spool), 0);
  AppendToSpool(spool, "again");
  EXPECT_EQ(Copied(spool, 0, 5), "again");
}

// Where no file can be made, the bytes stay in memory and read back whole.
TEST(WebSpool, WithoutAFileTheBytesStayInMemory) {
  TempDir dir;
  WebSpool spool;
  spool.Directory = dir.At("gone");
  std::string bytes(70000, 'x');
  bytes += "end";
  AppendToSpool(spool, bytes);
  EXPECT_FALSE(spool.File.IsOpen());
  EXPECT_FALSE(Failed(spool.Failure));
  EXPECT_EQ(Copied(spool, 0, SpoolSize(spool)), bytes);
}

}  // namespace
