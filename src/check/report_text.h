#pragma once
// The report is UTF-8: DOS texts come in their area's code page, host
// names as the host spells them. Control characters show as their PC
// glyphs, so that no name can act on a terminal.

#include <string>
#include <string_view>

#include "platform/code_page.h"

std::string DosText(std::string_view text, const CodePage& page);
// Valid UTF-8 stays as it is; a byte that is none reads as the code page
// (a name taken from a listing of that page), by default 437.
std::string HostText(std::string_view bytes, const CodePage& page = DefaultCodePage());
