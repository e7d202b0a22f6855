#pragma once
// The record list of one main window, without widgets: which base it shows, where each base column
// sits in the grid, the grid's column widths, the mark and state cells, the current row, and the
// rules of clicking, sorting by a header and painting a cell. The Qt view is a thin model over it:
// it asks CellText only for the cells it shows, so a base of 100,000 records builds no texts for
// rows nobody sees.
//
// The main window's ShowBase is this object's ShowBase (steps that change data) followed by the
// window's own steps: show the list and the tab, command states (CommandStates.h), the info panel,
// FitColumns (false), the status line (StatusLine.h) and the header panel's hint.

#include "settings/CellPaint.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QColor;

namespace orvisto {

class TBase;
class TCatalogue;
class TClock;
class TUserInterface;
struct TSetup;

// Fixed grid columns and their widths.
constexpr int kMarkCol = 0;
constexpr int kStateCol = 1;
constexpr int kFirstDataCol = 2;
constexpr int kMarkColWidth = 18;
constexpr int kStateColWidth = 28;
// The width a grid column has before anything sets it.
constexpr int kDefaultColWidth = 64;
constexpr int kDefaultRowHeight = 19;

// Bits of a state cell, shown as "g", "h" and "n" in this order.
enum TRecordState : uint8_t {
    rsLent = 1,  // "g"
    rsOwned = 2, // "h": belongs to another owner
    rsNew = 4,   // "n"
};
std::string StateText(uint8_t state);

// The display text of a stored value in a column of type colType. yesText and noText are the words
// for yes/no columns.
std::string DisplayText(const TBase& base, int32_t colType, std::string_view value,
                        const std::string& yesText, const std::string& noText);

enum class TMouseButton { Left, Right, Middle };

// What a mouse release on the list did, for the window to repaint and update.
struct TListMouseUp {
    bool handled = false;      // false: nothing happened (other button, outside the cells, a drag)
    int repaintRow = -1;       // the focus cell moved: repaint the data cells of this row
    bool marksChanged = false; // repaint the mark column
    bool resorted = false;     // sorted by a header: the whole list was shown again
    bool rowChosen = false;    // the current row was set: status line and a scheduled info refresh
};

// The contrast ratio of two colours (1 to 21). The text of a selected row keeps at least
// kMinimumContrast against the selection.
double ContrastRatio(const QColor& a, const QColor& b);
inline constexpr double kMinimumContrast = 4.5;

// The command a double click runs (DoubleClickAction).
enum class TDoubleClickCommand { None, EditRecord, Summary, AddRecord, CloneRecord, Filter, Lend, Return };

class TRecordList {
public:
    TRecordList(TCatalogue& catalogue, const TSetup& setup, TUserInterface& ui, const TClock& clock);

    // ---- Showing a base -----------------------------------------------------------------------------

    // The data steps of ShowBase (b, prev, first): keeps prev's column widths and current row unless
    // first, shows the progress message, refilters b when its view is not valid, places the columns,
    // takes their widths, fills the state cells and lentShown, sets BaseFolder and restores b's row.
    // An index outside Bases leaves the list showing nothing.
    void ShowBase(int b, int prev, bool first);
    // The list holds no base (ShowNoBaseState, or the last base closed).
    void ShowNoBase();
    // Used by the header-click sort to show the base again; the window sets it to its whole ShowBase.
    // Unset, the data steps above run alone.
    std::function<void(int b, int prev, bool first)> ShowBaseHook;
    // Called whenever the core moves the current row (quick search, header sort), so the view follows.
    std::function<void(int row)> CurrentRowChanged;

    int CurrentBase() const { return base; } // -1 when no base is shown
    bool Visible() const { return base >= 0; }
    TBase* Base(); // the shown base, or null
    const TBase* Base() const;
    // The shown base lists at least one record.
    bool ShowsRecords() const;
    // The shown base's focus column (quick search, the selected cell's colour) and its number of
    // lent records among the shown ones; they live in the base so that they survive a tab change.
    int SearchCol() const;
    int LentShown() const;

    // ---- Grid shape ---------------------------------------------------------------------------------

    int RowCount() const { return rowCount; }       // header row included
    int ColumnCount() const { return columnCount; } // mark and state columns included
    // The grid column of base column i, or -1 when the column is switched off.
    int GridColumnOf(int column) const;
    // The base column shown in grid column c, or -1 (fixed columns, the empty column when every
    // column is switched off).
    int BaseColumnAt(int gridCol) const;
    int ColumnWidth(int gridCol) const;
    // The user resized a column.
    void SetColumnWidth(int gridCol, int width);

    int CurrentRow() const { return currentRow; }
    // Moves the current row (clamped to the data rows); calls CurrentRowChanged when it changed.
    void SetCurrentRow(int row);

    // ---- Cells --------------------------------------------------------------------------------------

    // The text of a cell: the header's column name, ">" for a marked row, the state letters, or the
    // display text of the record's value, computed for this cell only.
    std::string CellText(int gridCol, int gridRow) const;
    uint8_t RowState(int gridRow) const; // 0 outside the records
    bool Marked(int gridRow) const;
    void SetMark(int gridRow, bool mark);
    int MarkedCount() const { return markedCount; }
    // The record index (into base) of a list row, or -1.
    int RecordOfRow(int gridRow) const;

    // ---- The operations commands use ----------------------------------------------------------------

    // Each data column's width into base b's columns and its document ("Width" + n of "Columns").
    void SaveColumnWidths(int b);
    // Fits the data columns to listWidth when force is set or AutoSizeCols is on, and then only when
    // force is set or the width changed since the last fit. True when the fit ran.
    bool FitColumns(bool force, int listWidth);
    // Sizes the data columns to what they hold: each to the width of its header and of its longest
    // value in a sample of the shown rows (the first screens and a spread through the list, at most
    // kFitSampleRows), measured by textWidth in the list's widest font (the bold one of the header and
    // the current row). When they do not all fit in listWidth, the values keep their room before the
    // headers, short columns keep theirs whole and the name columns get twice the share of the
    // others; a cut value ends in "…" as it is painted.
    void FitColumnsToContent(int listWidth, const std::function<int(std::string_view)>& textWidth);
    static constexpr int kFitSampleRows = 2000;
    // No shown column of the shown base has a stored width (a new base, before its first showing).
    bool NoStoredWidths() const;
    // The next fit runs whatever the width (start-up).
    void ResetFitWidth() { lastFitWidth = -1; }
    int LastFitWidth() const { return lastFitWidth; }
    // Gives every list row in row's group the mark (only when b groups records).
    void MarkGroupRows(int b, int row, bool mark);
    // Marks the whole group of every marked row, in one pass (what calling MarkGroupRows with ">"
    // for each marked row does).
    void MarkGroupsOfMarkedRows(int b);
    // Whether any row is marked, and the text naming the marked records for a confirmation or mail.
    bool MarkedRecordNames(int b, std::string& text) const;
    // The key of the record in list row row of base b; empty beyond the shown records.
    std::string ShownRecordKey(int b, int row) const;
    // The first list row (from 1) of base b whose record has key; 1 when none.
    int ShownRowOfKey(int b, std::string_view key) const;
    // The folder of the shown base's file with a trailing separator.
    const std::string& BaseFolder() const { return baseFolder; }

    // ---- Mouse --------------------------------------------------------------------------------------

    // A release over cell (c, r) (c or r below 0: outside the cells) after a press at (pressX, pressY).
    TListMouseUp MouseUp(TMouseButton button, int c, int r, int pressX, int pressY, int releaseX,
                         int releaseY);
    // The header click of grid column c: choose the sort, sort, show again and keep the current
    // record. False when c shows no base column.
    bool SortByHeader(int gridCol);
    TDoubleClickCommand DoubleClickCommand() const;

    // ---- Painting -----------------------------------------------------------------------------------

    // How cell (c, r) is painted; selected is the grid's selection state of the cell.
    TCellPaint CellPaint(int c, int r, bool selected) const;

private:
    const TBase* BaseAt(int b) const;
    std::string_view GroupValue(const TBase& b, int record) const;
    bool JoinsNextRow(int r) const;

    TCatalogue& catalogue;
    const TSetup& setup;
    TUserInterface& ui;
    const TClock& clock;

    int base = -1;
    int rowCount = 2;
    int columnCount = 3;
    std::vector<int> gridColumns; // per base column: its grid column or -1
    std::vector<int> widths;      // per grid column
    std::vector<uint8_t> states;  // per list row
    std::vector<uint8_t> marks;   // per list row
    int markedCount = 0;
    int currentRow = 1;
    int lastFitWidth = -1;
    std::string baseFolder;
    std::string yesText, noText;
};

// The micro timer's two countdowns (column fit and info refresh): an action runs on the fourth tick
// after it was scheduled, so a stream of resize events costs one fit.
class TMicroCountdowns {
public:
    struct TTick {
        bool stopTimer = false;
        bool fitColumns = false;
        bool refreshInfo = false;
    };
    // Both return: start the timer.
    void ScheduleFit() { fit = 3; }
    void ScheduleInfoRefresh() { info = 3; }
    TTick Tick();

private:
    int fit = -1;
    int info = -1;
};

} // namespace orvisto
