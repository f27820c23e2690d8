#pragma once
// The bytes of a FILE_ID.DIZ made into description lines: what is there to
// be shown on a screen is kept, what drives one is not.

#include <string>
#include <string_view>
#include <vector>

// The DIZ's lines, in the bytes of its code page: the text ends at the first
// 26 (DOS end of file; a SAUCE record stands after it) or before a SAUCE
// record; ANSI escape sequences are removed (a cursor-forward one leaves its
// blanks, as it shows); a tab becomes a blank, other control bytes are
// dropped; lines end at CR LF, LF or CR and lose their trailing blanks;
// blank lines at the start and the end are removed. The first line is the
// entry's description, each further one a continuation line. Empty: no
// description.
std::vector<std::string> DizDescriptionLines(std::string_view bytes);
