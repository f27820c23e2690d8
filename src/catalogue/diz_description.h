#pragma once
// Descriptions packed in archives (DIZ_DESCRIPTIONS): which entries take
// one, reading it, and how it becomes the entry's description and the
// continuation lines after it.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/catalogue_event.h"
#include "config/list_settings.h"
#include "platform/fd.h"

// The switch is on and the entry is a file found on disk, listed without a
// description: whether its file is an archive is for the reading to tell.
bool TakesDizDescription(const ListSettings& settings, const CatalogueEntry& entry);

// The description lines of the file `name` in `directory` (empty: a path
// of its own), in its bytes (the area's code page); none when it is no
// archive, holds no description, or cannot be read: an archive never
// fails the run.
std::vector<std::string> ReadDizDescription(const Fd& directory, const std::string& name);

// The entry gets the first line as its description (in UTF-8 when the
// entry's line was UTF-8); each further line becomes a "+" line, in
// `continuations`. The cut of the text listings, as a line read so long
// would have.
void DescribeEntry(const ListSettings& settings, const FileArea& area, CatalogueEntry& entry,
                   const std::vector<std::string>& lines, uint32_t& listingCut,
                   std::vector<std::string>& continuations);

// How many characters at the end of a following line the text listings
// leave out.
uint32_t FollowingLineCut(const ListSettings& settings, const std::string& line);
