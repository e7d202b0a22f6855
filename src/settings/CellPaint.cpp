/*
 * Works out the sort arrow's corners and the text that fits a cell, in pixels, without painting.
 */
#include "settings/CellPaint.h"

#include "platform/TextUtils.h"

namespace orvisto {

std::vector<TArrowPoint> SortArrowCorners(int left, int top, bool arrowUp, int offset) {
    const int y1 = arrowUp ? 4 : 14;
    const int y2 = arrowUp ? 14 : 4;
    // For a cell at (0, 0) with arrowUp and offset 0 the apex is (8, 4) and the base runs from
    // (13, 14) to (3, 14).
    return {{left - offset + 8, top - offset + y1},
            {left - offset + 13, top - offset + y2},
            {left - offset + 3, top - offset + y2}};
}

std::string FitCellText(std::string text, int arrowRoom, int cellWidth,
                        const std::function<int(std::string_view)>& textWidth) {
    // A 100-pixel cell with arrowRoom 17 leaves 79 pixels.
    return ElideToWidth(std::move(text), cellWidth - 4 - arrowRoom, textWidth);
}

} // namespace orvisto
