#pragma once
// The kind of an area listing line, told by its first character.

#include <string_view>

enum class LineKind { Continuation, Text, Comment, FileEntry, Other };

LineKind KindOfLine(std::string_view line);
