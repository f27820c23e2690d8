#include "platform/remove_paths.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace {

// Old versions of every kind go at once: big and small files, a site with
// pages of many sizes and a subdirectory of its own; a path that is gone
// already and one never named are left alone.
TEST(RemovePaths, RemovesFilesAndWholeDirectoriesOnly) {
  TempDir dir;
  WriteFile(dir.At("old.txt"), std::string(3 << 20, 'x'));
  WriteFile(dir.At("small.json"), "{}");
  for (int page = 0; page < 40; ++page)
    WriteFile(dir.At("site/area-" + std::to_string(page) + ".html"),
              std::string(static_cast<size_t>(page) * 1000, 'p'));
  WriteFile(dir.At("site/deeper/more.html"), "more");
  WriteFile(dir.At("kept.txt"), "kept");

  RemovePaths({{dir.At("old.txt"), false},
               {dir.At("small.json"), false},
               {dir.At("site"), true},
               {dir.At("missing.txt"), false},
               {"", false}});

  EXPECT_EQ(ListDirectory(dir.path), "kept.txt\n");
}

}  // namespace
