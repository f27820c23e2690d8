#pragma once
// The report is UTF-8: DOS texts come in code page 437, host names as the
// host spells them. Control characters show as their PC glyphs, so that no
// name can act on a terminal.

#include <string>
#include <string_view>

std::string DosText(std::string_view cp437);
// Valid UTF-8 stays as it is; a byte that is none reads as code page 437.
std::string HostText(std::string_view bytes);
