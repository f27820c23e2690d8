#include "web/html_text.h"

#include "platform/cp437.h"

namespace {

const char* Reference(char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&#39;";
    default: return nullptr;
  }
}

// Copies runs between markup characters in one piece.
template <typename AppendRun>
void Escape(std::string& out, std::string_view text, AppendRun appendRun) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char* reference = Reference(text[i]);
    if (!reference) continue;
    appendRun(out, text.substr(start, i - start));
    out += reference;
    start = i + 1;
  }
  appendRun(out, text.substr(start));
}

}  // namespace

void AppendHtmlText(std::string& out, std::string_view cp437) {
  Escape(out, cp437, AppendCp437GlyphsAsUtf8);
}

void AppendHtmlEscaped(std::string& out, std::string_view utf8) {
  Escape(out, utf8, [](std::string& o, std::string_view run) { o.append(run); });
}
