#pragma once
// Text into HTML: the board's texts (in their code page) shown as the
// screen shows them, and the markup characters escaped wherever a text goes.

#include <string>
#include <string_view>

#include "platform/code_page.h"

// Board text in its code page: each byte as its screen glyph in UTF-8, the
// control bytes too, and & < > " ' as character references.
void AppendHtmlText(std::string& out, std::string_view text, const CodePage& page);
// Text the program made itself (ASCII or UTF-8), escaped the same way.
void AppendHtmlEscaped(std::string& out, std::string_view utf8);
