#pragma once
// Paints a cell as the painting rules describe it (settings/CellPaint.h): the record list's cells and
// the settings window's sample grid.

class QFont;
class QImage;
class QPainter;
class QRect;

namespace orvisto {

struct TCellPaint;

// Paints one cell as the core describes it, in rect. font is the list's font; the bold variant is
// made from it. Skin pixels and icons come from skin (null: the program's skin bitmap).
void PaintListCell(QPainter& painter, const QRect& rect, const TCellPaint& paint, const QFont& font,
                   const QImage* skin = nullptr);

} // namespace orvisto
