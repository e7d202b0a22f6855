#pragma once
// How a cell of a record grid is painted, as the painting rules describe it for the record list and
// for the sample grid of the settings window; PaintListCell (settings/QtCellPaint.h) paints it.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvisto {

// A colour as the painting rules name it: a colour value of the settings' form (also the contacts'
// colours), or a pixel of the skin bitmap.
struct TPaintColour {
    enum class Source { Value, SkinPixel };
    Source source = Source::Value;
    int32_t value = 0; // Source::Value: a colour value (system colour or RGB), see ResolveColor
    int x = 0, y = 0;  // Source::SkinPixel: the pixel's place in the skin bitmap
    bool operator==(const TPaintColour&) const = default;
};

// A block copied from the skin bitmap to (cell left + 2, cell top + 2).
struct TSkinIcon {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const TSkinIcon&) const = default;
};

// How one cell is painted: fill with brush, a 1-pixel line of colour line at the right edge and, unless
// joinBelow, at the bottom edge; then the icons in order; then the text at (left + arrowRoom + 2,
// top + 2), cut with FitCellText; then the sort arrow (SortArrowCorners) when arrowRoom is not 0.
struct TCellPaint {
    bool paint = false; // false: nothing is painted (closing, no base)
    TPaintColour brush;
    int32_t line = 0;
    int32_t font = 0;
    bool bold = false;
    int arrowRoom = 0;      // 17 in the header of the sort column
    bool arrowUp = false;   // descending sort: apex up
    bool joinBelow = false; // the next row belongs to the same group: no line below
    std::vector<TSkinIcon> icons;
    std::string text; // control characters already blanked; empty for the mark and state columns
};

// The three corners of the sort arrow for a cell at (left, top), drawn with offset 0 in the header
// font colour and offset 1 in the table background colour.
struct TArrowPoint {
    int x = 0, y = 0;
    bool operator==(const TArrowPoint&) const = default;
};
std::vector<TArrowPoint> SortArrowCorners(int left, int top, bool arrowUp, int offset);

// The text as it fits in cellWidth - 4 - arrowRoom pixels: whole, or cut and ended with "…"
// (ElideToWidth), so a cut value never reads as another value; the hint shows the whole text.
std::string FitCellText(std::string text, int arrowRoom, int cellWidth,
                        const std::function<int(std::string_view)>& textWidth);

} // namespace orvisto
