#pragma once
// The info panel beside the record list, without widgets: which record it shows, its description
// lines and pictures, the panel's width and the picture grid's rows; and the picture window's
// sizing rule. The panel is rebuilt only when the current record changes.

#include <QSize>

#include <optional>
#include <string>
#include <vector>

namespace orvisto {

class TCatalogue;
class TRecordList;
struct TSetup;

struct TInfoPicture {
    std::string path;
    int width = 0;
    int height = 0;
};

struct TInfoLayout {
    int panelWidth = 0; // 0: the panel is closed
    int gridHeight = 0; // the picture grid's height (0: no pictures)
    bool showLines = false;
    std::vector<std::string> lines; // as read, blank ones left out
    std::vector<TInfoPicture> pictures;
    int columnWidth = 0;
    std::vector<int> rowHeights;
};

// Row heights of the picture grid for a column columnWidth wide: a picture narrower than the column
// keeps its own height (+ 4), a wider one is scaled to the column keeping its proportions.
std::vector<int> PictureRowHeights(const std::vector<TInfoPicture>& pictures, int columnWidth);
// Where a picture of that size is painted in a cell: its own width when narrower, else the cell's.
int PaintedPictureRight(int cellLeft, int cellRight, int pictureWidth);

class TInfoPanel {
public:
    int InfoBase = -1;
    std::string InfoKey;
    // The next refresh rebuilds the panel even for the same record.
    void Forget() { InfoKey.clear(); }

    // RefreshInfoPanel for the current record of list's base: nullopt when nothing is to change
    // (refresh off, no base, the same record). panelHeight is the panel's height, splitterHeight the
    // height of the splitter between the pictures and the lines.
    std::optional<TInfoLayout> Refresh(TCatalogue& catalogue, const TRecordList& list, const TSetup& setup,
                                       int panelHeight, int splitterHeight);
    // The layout shown last (the splitter moved: the rows are computed again for the new width).
    TInfoLayout& Shown() { return shown; }
    void Resize(int panelWidth);

private:
    TInfoLayout shown;
};

// The picture window's client area for a picture on a screen, with a button bar below it: scaled
// down (never up) until it fits, width first.
QSize PictureViewArea(QSize picture, QSize screen, int buttonBarHeight);

} // namespace orvisto
