#pragma once
// Text into HTML: the board's CP437 texts shown as the screen shows them,
// and the markup characters escaped wherever a text goes.

#include <string>
#include <string_view>

// Board text (CP437): each byte as its screen glyph in UTF-8, the control
// bytes too, and & < > " ' as character references.
void AppendHtmlText(std::string& out, std::string_view cp437);
// Text the program made itself (ASCII or UTF-8), escaped the same way.
void AppendHtmlEscaped(std::string& out, std::string_view utf8);
