#pragma once
// DOS wildcards on the name and extension fields of a file name: "?" is any
// one character, "*" the rest of its field, "*.*" every name. Letters match
// without regard to ASCII case.

#include <string_view>

bool HasWildcard(std::string_view name);
bool MatchDosWildcard(std::string_view pattern, std::string_view name);
