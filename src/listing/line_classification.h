#pragma once
// The lines of an area listing that are not file entries: "+" and "!"
// lines, wrapped when too long, and ";" lines, each written where the entry
// before it went.

#include <cstdint>
#include <string_view>

#include "catalogue/catalogue_event.h"
#include "config/list_settings.h"
#include "listing/listing_outputs.h"

void WriteFollowingLine(ListingOutputs& outputs, const ListSettings& settings,
                        FollowingKind kind, std::string_view line, bool followsNew);
// A "+" or "!" line: the text after the marker behind `indent` blanks,
// wrapped when it is too long.
void WriteTextLine(ListingOutputs& outputs, const ListSettings& settings, std::string_view line,
                   uint8_t indent, bool followsNew);
// A ";" line: the text after the marker, never wrapped.
void WriteCommentLine(ListingOutputs& outputs, const ListSettings& settings,
                      std::string_view line, bool followsNew);
