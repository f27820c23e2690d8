/*
 * Declares the steps of drawing the screen, where the labels or the quiet indicator must be shown
 * before the progress that is written beside them.
 */
#pragma once
// Everything the program shows on the screen during a production run.

#include <cstdint>
#include <string_view>

#include "areas/file_area.h"
#include "catalogue/tallies.h"
#include "platform/console.h"

void HideCursor(Console& console);
void RestoreCursor(Console& console);
void ShowBanner(Console& console);
void ShowQuietIndicator(Console& console);
void ShowProgressLabels(Console& console, bool quiet);
// The caller keeps spinnerPosition between calls; it is advanced only when quiet, and the totals
// are shown only when not.
void ShowAreaProgress(Console& console, bool quiet, const RunTotals& totals,
                      uint8_t& spinnerPosition, int16_t areaNumber,
                      const FileArea& area);
void EndProgressDisplay(Console& console);
void ClearProgressRows(Console& console);
void ShowSummaryLine(Console& console, int row, std::string_view line);
void ShowFinishMessage(Console& console);
