#pragma once
// The kind of an area listing line, told by its first character, and the
// writing of the lines that are not file entries.

#include <cstdint>
#include <string_view>

#include "catalogue/tallies.h"
#include "run/run.h"

enum class LineKind { Continuation, Text, Comment, FileEntry, Other };

LineKind KindOfLine(std::string_view line);

void ClassifyListingLine(Run& run, std::string_view line, std::string_view filePath,
                         bool isCdRom, int16_t areaNumber, std::string_view areaName,
                         AreaTally& tally);
// A "+" or "!" line: the text after the marker behind `indent` blanks,
// wrapped when it is too long.
void WriteTextLine(Run& run, std::string_view line, uint8_t indent, bool isNew);
// A ";" line: the text after the marker, never wrapped.
void WriteCommentLine(Run& run, std::string_view line, bool isNew);
