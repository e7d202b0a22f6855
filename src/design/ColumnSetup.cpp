/*
 * Lets the user reorder a base's columns and choose which are shown, working on a copy until OK.
 * Show loads the copy and gives the columns the positions 1 to n without gaps or repeats; the
 * moves swap neighbours and so keep it that way. Ok alone writes the copy back, which is why
 * cancelling needs no undo.
 */
#include "design/ColumnSetup.h"

#include "platform/DesignWindows.h"
#include "platform/MainWindowPort.h"
#include "settings/Settings.h"
#include "storage/BaseFile.h"
#include "storage/BaseModel.h"
#include "storage/Catalogue.h"
#include "storage/MyIniFiles.h"

#include <algorithm>
#include <numeric>

namespace orvisto {

void TColumnSetup::Show(const TBase& base, int b) {
    LayoutBaseIndex = b;
    Tordr.clear();
    for (const TColumnMetrics& c : base.columns) Tordr.push_back({c.name, c.order, c.show});
    // A damaged layout (positions repeated, missing or out of range) is read as the list reads it:
    // by position, ties in column order; every column then gets a position of its own.
    std::vector<int> byOrder(Tordr.size());
    std::iota(byOrder.begin(), byOrder.end(), 0);
    std::stable_sort(byOrder.begin(), byOrder.end(),
                     [&](int x, int y) { return Tordr[size_t(x)].order < Tordr[size_t(y)].order; });
    // Orders 3, 3, 1 sort to columns 2, 0, 1 and become 2, 3, 1.
    for (size_t p = 0; p < byOrder.size(); ++p) Tordr[size_t(byOrder[p])].order = int(p) + 1;
    Selected = 0;
}

// Turns a list position from 0 into a column index, where order counts from 1. A position outside
// the list gives -1, which callers must test.
int TColumnSetup::ColumnAt(int p) const {
    for (size_t i = 0; i < Tordr.size(); ++i)
        if (Tordr[i].order == p + 1) return int(i);
    return -1;
}

std::string TColumnSetup::ItemText(int p) const {
    const int i = ColumnAt(p);
    return i < 0 ? std::string() : Tordr[size_t(i)].name;
}

bool TColumnSetup::ItemChecked(int p) const {
    const int i = ColumnAt(p);
    return i >= 0 && Tordr[size_t(i)].show;
}

void TColumnSetup::Select(int p) {
    if (p >= 0 && p < Count()) Selected = p;
}

// Swaps orders with the neighbour above: orders 3 and 2 become 2 and 3, and the selection follows
// the moved column. Both columns are looked up first, since halfway through the swap two share an
// order.
void TColumnSetup::MoveUp() {
    if (!UpEnabled()) return;
    const int moved = ColumnAt(Selected), above = ColumnAt(Selected - 1);
    if (moved < 0 || above < 0) return;
    --Tordr[size_t(moved)].order;
    ++Tordr[size_t(above)].order;
    --Selected;
}

void TColumnSetup::MoveDown() {
    if (!DownEnabled()) return;
    const int moved = ColumnAt(Selected), below = ColumnAt(Selected + 1);
    if (moved < 0 || below < 0) return;
    ++Tordr[size_t(moved)].order;
    --Tordr[size_t(below)].order;
    ++Selected;
}

// At least one column must stay shown. If unchecking p hides the last one, the selected column is
// shown again and false tells the caller that the checks differ from what was asked.
bool TColumnSetup::SetChecked(int p, bool checked) {
    const int i = ColumnAt(p);
    if (i < 0) return true;
    Tordr[size_t(i)].show = checked;
    if (std::any_of(Tordr.begin(), Tordr.end(), [](const TTordr& t) { return t.show; })) return true;
    if (const int s = ColumnAt(Selected); s >= 0) Tordr[size_t(s)].show = true;
    return false;
}

// The ini keys are numbered by column, not by list position, so moving a column changes its stored
// order but not its key. Without an ini only the base in memory changes.
void TColumnSetup::Ok(TBase& base) const {
    for (size_t i = 0; i < Tordr.size() && i < base.columns.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        base.columns[i].order = Tordr[i].order;
        base.columns[i].show = Tordr[i].show;
        if (base.ini) {
            base.ini->WriteInteger(BaseKey::Columns, BaseKey::ColumnOrder + n, Tordr[i].order);
            base.ini->WriteBool(BaseKey::Columns, BaseKey::ColumnShow + n, Tordr[i].show);
        }
    }
}

bool ColumnSetupCommand(TCatalogue& catalogue, int b, TDesignWindows& windows, TMainWindowPort& window,
                        const TSetup& setup) {
    if (b < 0 || size_t(b) >= catalogue.Bases.size()) return false;
    TBase& base = *catalogue.Bases[size_t(b)];
    TColumnSetup layout;
    layout.Show(base, b);
    // EditorOpen covers just the time the dialog is up, and is cleared before the result is tested
    // so that cancelling resets it too.
    catalogue.EditorOpen = true;
    const bool ok = windows.ShowColumnSetup(layout);
    catalogue.EditorOpen = false;
    if (!ok) return false;
    layout.Ok(base);
    window.ShowBase(b, b, false);
    if (setup.AutoSizeCols) windows.FitListColumns();
    return true;
}

} // namespace orvisto
