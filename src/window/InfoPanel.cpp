/*
 * Works out what the info panel shows for the current record and how large its parts are, with no
 * widget involved. Refresh reads the record's description lines and picture names from the base's
 * ini, measures the pictures and keeps the result in shown; Resize then adds the grid's column
 * width and row heights. InfoBase and InfoKey remember the record shown last, so a repeated
 * Refresh ends early. PictureRowHeights and PaintedPictureRight use the same width test, so a
 * picture's row and its painted width agree.
 */
#include "window/InfoPanel.h"

#include "list/RecordList.h"
#include "platform/TextUtils.h"
#include "records/RecordPictures.h"
#include "settings/Settings.h"
#include "storage/BaseFile.h"
#include "storage/BaseModel.h"
#include "storage/Catalogue.h"

#include <algorithm>

namespace orvisto {

namespace {
// The grid's column is the panel less its frame and a scroll bar's room.
constexpr int kGridRoom = 21;
} // namespace

// With a column of 200 a 100x80 picture gets a row of 84, and a 400x300 one gets 196 * 300 / 400 =
// 147. The product is taken in 64 bits, so large pictures do not overflow it.
std::vector<int> PictureRowHeights(const std::vector<TInfoPicture>& pictures, int columnWidth) {
    std::vector<int> heights;
    heights.reserve(pictures.size());
    for (const TInfoPicture& p : pictures) {
        if (p.width < columnWidth - 4)
            heights.push_back(p.height + 4);
        else
            heights.push_back(int(int64_t(columnWidth - 4) * p.height / std::max(1, p.width)));
    }
    return heights;
}

// The result is one past the last painted pixel: in a cell from 0 to 200 a picture 100 wide gives
// 101, one 400 wide gives 198.
int PaintedPictureRight(int cellLeft, int cellRight, int pictureWidth) {
    const int width = cellRight - cellLeft;
    return pictureWidth < width - 4 ? cellLeft + pictureWidth + 1 : cellRight - 2;
}

std::optional<TInfoLayout> TInfoPanel::Refresh(TCatalogue& catalogue, const TRecordList& list,
                                               const TSetup& setup, int panelHeight, int splitterHeight) {
    if (catalogue.NoInfoRefresh || catalogue.Bases.empty()) return std::nullopt;
    const int b = list.CurrentBase();
    const TBase* base = list.Base();
    bool wantPictures = false, wantLines = false;
    std::string key;
    int record = -1;
    if (base && list.ShowsRecords()) {
        record = list.RecordOfRow(list.CurrentRow());
        if (record >= 0) key = base->base[size_t(record)].Text(rfKey);
        // An empty key never counts as the same record, which is how Forget forces a rebuild.
        if (b == InfoBase && key == InfoKey && !key.empty()) return std::nullopt;
        InfoBase = b;
        InfoKey = key;
    } else {
        InfoBase = b;
        InfoKey.clear();
    }
    const TRow* row = record >= 0 ? &base->base[size_t(record)] : nullptr;
    TIniFile* ini = base ? base->ini.get() : nullptr;
    const int images = row && row->size() > size_t(rfImages) ? PictureCount(*ini, key, (*row)[rfImages]) : 0;
    const int lineCount =
        row && row->size() > size_t(rfLines) ? DescriptionCount(*ini, key, (*row)[rfLines]) : 0;
    wantPictures = images > 0 && setup.ShowPicture;
    wantLines = lineCount > 0 && setup.ShowInfo;

    TInfoLayout layout;
    // Runs again when the lines or the pictures turn out to be empty, because gridHeight depends
    // on which of the two are left. A flag once cleared stays cleared, so there are at most three
    // passes.
    while (true) {
        if (!wantPictures) layout.pictures.clear();
        if (!wantLines) layout.lines.clear();
        if (!wantPictures && !wantLines) {
            layout.panelWidth = 0;
            break;
        }
        layout.panelWidth = setup.VerticalSplitter;
        // With both parts shown the stored height is cut so that 30 pixels stay below the grid: a
        // stored 500 in a panel of 400 becomes 370.
        if (wantPictures && !wantLines)
            layout.gridHeight = std::max(0, panelHeight - splitterHeight);
        else if (!wantPictures)
            layout.gridHeight = 0;
        else
            layout.gridHeight = std::max(0, std::min(setup.HorizontalSplitter, panelHeight - 30));
        if (wantLines && layout.lines.empty()) {
            for (int k = 1; k <= lineCount; ++k) {
                std::string line = ini->ReadString(key, LineKey(k), "");
                if (!TrimView(line).empty()) layout.lines.push_back(std::move(line));
            }
            if (layout.lines.empty()) {
                wantLines = false;
                continue;
            }
        }
        if (wantPictures && layout.pictures.empty()) {
            for (int k = 1; k <= images; ++k) {
                std::string name = ini->ReadString(key, ImageKey(k), "");
                if (!name.empty() && name.front() == '"') name.erase(0, 1);
                if (!name.empty() && name.back() == '"') name.pop_back();
                if (name.empty()) continue;
                const std::string path = ResolvePictureName(name, list.BaseFolder());
                // A missing file, a folder or a file that is no picture this platform reads is left out.
                if (const auto size = PictureSize(path))
                    layout.pictures.push_back({path, size->width(), size->height()});
            }
            if (layout.pictures.empty()) {
                wantPictures = false;
                continue;
            }
        }
        break;
    }
    layout.showLines = !layout.lines.empty();
    shown = std::move(layout);
    Resize(shown.panelWidth);
    return shown;
}

void TInfoPanel::Resize(int panelWidth) {
    if (shown.pictures.empty()) return;
    shown.columnWidth = std::max(1, panelWidth - kGridRoom);
    shown.rowHeights = PictureRowHeights(shown.pictures, shown.columnWidth);
}

QSize PictureViewArea(QSize picture, QSize screen, int buttonBarHeight) {
    int64_t w = picture.width(), h = picture.height();
    const int64_t maxWidth = screen.width() - 5;
    const int64_t maxHeight = screen.height() - buttonBarHeight - 64;
    if (maxWidth <= 0 || maxHeight <= 0 || w <= 0 || h <= 0) return picture;
    // A 2000x1500 picture with room for 1019x664 first becomes 1019x764 and then, still too high,
    // 885x664. Each step shrinks the other side too, so the proportions hold but for rounding
    // down.
    while (w > maxWidth || h > maxHeight) {
        if (w > maxWidth) {
            h = h * maxWidth / w;
            w = maxWidth;
        }
        if (h > maxHeight) {
            w = w * maxHeight / std::max<int64_t>(1, h);
            h = maxHeight;
        }
        if (w <= 0 || h <= 0) break;
    }
    return QSize(int(std::max<int64_t>(1, w)), int(std::max<int64_t>(1, h)));
}

} // namespace orvisto
