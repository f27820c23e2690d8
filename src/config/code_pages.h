#pragma once
// Which code page an area's texts are in: CODEPAGE n for the board,
// CODEPAGE n a-b for some areas (the last line that names an area wins).

#include <cstdint>
#include <string>
#include <string_view>

#include "config/list_settings.h"
#include "platform/code_page.h"

// The board's page: the frame, the header and the footer are in it.
const CodePage& BoardCodePage(const ListSettings& settings);
// The page of an area's listing and name.
const CodePage& AreaCodePage(const ListSettings& settings, int16_t areaNumber);

// The areas a CODEPAGE value names after its number ("10-20"), "" for
// the board.
std::string CodePageAreas(std::string_view value);
// Reads a CODEPAGE value ("866" or "850 10-20") into the settings, loading
// the page once; "" when taken, else why not.
std::string ApplyCodePage(ListSettings& settings, std::string_view value);
