#pragma once
// The lines of an area listing that are not file entries: "+" and "!"
// lines, the text after the marker (behind the description's indent for
// "+"), wrapped when too long; ";" lines, the text after the marker, never
// wrapped; indented lines as they are. Each is written where the entry
// before it went.

#include <string_view>

#include "catalogue/catalogue_event.h"
#include "config/list_settings.h"
#include "listing/copied_line.h"
#include "listing/listing_outputs.h"

void WriteFollowingLine(ListingOutputs& outputs, const ListSettings& settings,
                        FollowingKind kind, std::string_view line, bool followsNew);
// The same for a UTF-8 line: laid out on its text in the area's code page,
// the copies getting the same lines as written.
void WriteUtf8FollowingLine(ListingOutputs& outputs, const ListSettings& settings,
                            FollowingKind kind, const MappedText& line, bool followsNew);
