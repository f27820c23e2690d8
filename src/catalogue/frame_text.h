#pragma once
// The sysop's header and footer files, which frame every form of the
// catalogue: read once per run, line by line.

#include <string>
#include <vector>

#include "config/list_settings.h"
#include "platform/file_system.h"

struct FrameText {
  std::vector<std::string> Header;  // empty unless the header is used
  std::vector<std::string> Footer;  // empty unless the footer is used
};

// A file that cannot be read is noted in fs.Failure, for the run to end at.
FrameText ReadFrameText(FileSystem& fs, const ListSettings& settings);
