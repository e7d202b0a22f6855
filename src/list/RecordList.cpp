/*
 * Turns one base of the catalogue into a grid of header, rows and cells, and answers what each
 * cell shows, how it is painted and what a click does. ShowBase runs first: it filters the base,
 * lays out the columns and fills the per-row states and marks, which the cell, mark and paint
 * functions then read by grid row. Grid row 0 is the header, and grid row r stands for the r-th
 * entry of the base's shown list. Sorting by a header reorders the base, runs ShowBase again and
 * finds the current record by its key.
 */
#include "list/RecordList.h"

#include "list/FindAll.h"
#include "list/RecordFilter.h"
#include "platform/Clock.h"
#include "platform/TextUtils.h"
#include "platform/UserInterface.h"
#include "settings/Settings.h"
#include "storage/BaseFile.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "storage/Catalogue.h"
#include "storage/Sorting.h"
#include "texts/LanguageTexts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <unordered_set>

namespace orvisto {

namespace {

// The arrow room in the header of the sort column.
constexpr int kArrowRoom = 17;

// Midnight counts as no time and shows empty. One leading zero goes when the text has more than 4
// characters, so "09:30" becomes "9:30" while "9:30" stays. The byte size is tested first because
// it is cheap and is never below the character count.
std::string TimeDisplay(std::string_view v) {
    if (v == "0:00" || v == "00:00") return {};
    if (v.size() > 4 && v.front() == '0' && CodePointCount(v) > 4) v.remove_prefix(1);
    return std::string(v);
}

std::string CarrierDisplay(const TBase& base, std::string_view v) {
    // Stored as kind * 64 + count; a damaged negative value is read as the unsigned word it wraps to.
    const uint32_t x = uint32_t(IntegerValue(v, 0));
    // For example 130 is 2 * 64 + 2: count 2 of kind 2, shown as "2 " and the second carrier name.
    const uint32_t count = x % 64;
    const uint32_t kind = x / 64;
    // Kinds count from 1, so kind 0 has no name, and a kind beyond the base's carrier list shows
    // nothing rather than reading past its end.
    if (count == 0 || kind == 0 || kind > base.carriers.size()) return {};
    return std::to_string(count) + " " + base.carriers[kind - 1];
}

// Index 0 is looked up like any other contact here; callers that use 0 for "nobody" must test for
// it first. A contact colour of -1 means the contact has none of its own, so the general one
// applies.
int32_t ContactColour(const TBase& base, int contact, int32_t TContacts::*colour, int32_t general) {
    if (contact < 0 || size_t(contact) >= base.contacts.size()) return general;
    const int32_t value = base.contacts[size_t(contact)].*colour;
    return value == -1 ? general : value;
}

TPaintColour Value(int32_t value) {
    return {TPaintColour::Source::Value, value, 0, 0};
}
TPaintColour SkinPixel(int x, int y) {
    return {TPaintColour::Source::SkinPixel, 0, x, y};
}

} // namespace

// These letters are also what CellPaint searches for to pick the state icons, so a changed letter
// must change there too.
std::string StateText(uint8_t state) {
    std::string s;
    if (state & rsLent) s += 'g';
    if (state & rsOwned) s += 'h';
    if (state & rsNew) s += 'n';
    return s;
}

std::string DisplayText(const TBase& base, int32_t colType, std::string_view value,
                        const std::string& yesText, const std::string& noText) {
    switch (colType) {
    case ctName1:
    case ctName2:
    case ctText:
    case ctDigits:
    case ctDate:
        return std::string(value);
    case ctTime:
        return TimeDisplay(value);
    case ctCarrier:
        return CarrierDisplay(base, value);
    case ctBool:
        return value == "1" ? yesText : noText;
    default:
        // The last digit is the dictionary number, so 34 and 44 both read dictionary 4. The bounds
        // leave out 30 and 40, whose digit would be 0.
        if ((colType > 30 && colType < 40) || (colType > 40 && colType < 50))
            return DictValueText(base, colType % 10, value, false);
        return {};
    }
}

// The order of the two colours does not matter. The result runs from 1 for equal luminance to 21
// for black on white, which is 1.05 / 0.05.
double ContrastRatio(const QColor& a, const QColor& b) {
    // Relative luminance as the accessibility guidelines define it (sRGB, linearised).
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// ---- TRecordList ------------------------------------------------------------------------------------

TRecordList::TRecordList(TCatalogue& catalogue, const TSetup& setup, TUserInterface& ui, const TClock& clock)
    : catalogue(catalogue), setup(setup), ui(ui), clock(clock), widths(3, kDefaultColWidth) {
    widths[kMarkCol] = kMarkColWidth;
    widths[kStateCol] = kStateColWidth;
}

const TBase* TRecordList::BaseAt(int b) const {
    if (b < 0 || size_t(b) >= catalogue.Bases.size()) return nullptr;
    return catalogue.Bases[size_t(b)].get();
}

TBase* TRecordList::Base() {
    return base < 0 ? nullptr : const_cast<TBase*>(BaseAt(base));
}
const TBase* TRecordList::Base() const {
    return base < 0 ? nullptr : BaseAt(base);
}

// The row count cannot answer this: a list without records still has rowCount 2 for its blank row,
// the same as a list with one record.
bool TRecordList::ShowsRecords() const {
    const TBase* b = Base();
    return b && !b->shown.empty();
}

int TRecordList::SearchCol() const {
    const TBase* b = Base();
    return b ? b->searchCol : kFirstDataCol;
}

int TRecordList::LentShown() const {
    const TBase* b = Base();
    return b ? b->lentShown : 0;
}

void TRecordList::ShowNoBase() {
    base = -1;
    // The header and one blank row, so that row 1 remains a valid current row; states and marks
    // hold one cell for it.
    rowCount = 2;
    states.assign(1, 0);
    marks.assign(1, 0);
    markedCount = 0;
    currentRow = 1;
    baseFolder.clear();
}

void TRecordList::ShowBase(int b, int prev, bool first) {
    if (!first) {
        // This has to come before the layout below is rebuilt, because it pairs the grid's present
        // widths with the column order of the base being left.
        SaveColumnWidths(prev);
        if (const TBase* p = BaseAt(prev)) const_cast<TBase*>(p)->filter.listRow = currentRow;
    }
    TBase* shownBase = const_cast<TBase*>(BaseAt(b));
    if (!shownBase) {
        ShowNoBase();
        return;
    }
    TBase& B = *shownBase;
    // Another base brings the widths stored in its file, set at some other window size: the next fit
    // runs even when the list kept its width.
    if (first || b != base) lastFitWidth = -1;
    base = b;
    ui.ShowProgress(LangText("MessageFilteringData"));

    yesText = LangText("FieldChecked");
    noText = LangText("FieldNonChecked");
    // Filtering and searching run only when something has cleared viewValid, as SortByHeader does.
    // The search narrows the filter's result, and it gets the yes and no words set just above, the
    // same ones the cells show.
    if (!B.viewValid) {
        B.shown = FilterPass(B, setup);
        if (!B.filter.findText.empty()) B.shown = FindAll(B, B.shown, B.filter.findText, yesText, noText);
        B.viewValid = true;
    }
    // Indexes that no longer name a row (a command that forgot to refilter) are dropped rather
    // than read.
    std::erase_if(B.shown, [&](int rec) { return rec < 0 || size_t(rec) >= B.base.size(); });
    const size_t records = B.shown.size();
    rowCount = records == 0 ? 2 : int(records) + 1;

    // Shown columns in display order; the stable order keeps a damaged layout with equal positions
    // in column order instead of letting two columns share a grid column.
    const int cols = int(B.columns.size());
    std::vector<int> placed;
    for (int i = 0; i < cols; ++i)
        if (B.columns[size_t(i)].show) placed.push_back(i);
    std::stable_sort(placed.begin(), placed.end(),
                     [&](int x, int y) { return B.columns[size_t(x)].order < B.columns[size_t(y)].order; });
    // The inverse of colOrder: for each base column its grid column, or -1 when hidden. With
    // columns 0 and 2 shown at orders 5 and 3, colOrder is {2, 0}, so column 2 stands first and
    // column 0 second.
    gridColumns.assign(size_t(cols), -1);
    B.colOrder = placed;
    for (size_t p = 0; p < placed.size(); ++p) gridColumns[size_t(placed[p])] = kFirstDataCol + int(p);
    // One data column always stays, even when every column is switched off.
    columnCount = kFirstDataCol + std::max<int>(1, int(placed.size()));

    // Columns the grid did not have start at the default width; the others keep theirs unless the
    // base stores one.
    widths.resize(size_t(columnCount), kDefaultColWidth);
    // A stored width of 0 or less means none is stored; that grid position then keeps the width it
    // had, even if another base's column set it.
    for (const int i : placed)
        if (B.columns[size_t(i)].width > 0)
            widths[size_t(gridColumns[size_t(i)])] = B.columns[size_t(i)].width;
    widths[kMarkCol] = kMarkColWidth;
    widths[kStateCol] = kStateColWidth;

    // The state cells of every row are a few integer reads; display texts wait until a cell is shown.
    const int32_t today = DayNumber(clock.Today());
    // One cell at least, for the blank row of an empty list. Marks belong to grid rows rather than
    // records, so each rebuild drops them and resets markedCount with them.
    states.assign(std::max<size_t>(records, 1), 0);
    marks.assign(std::max<size_t>(records, 1), 0);
    markedCount = 0;
    B.lentShown = 0;
    // Sorted rows lie scattered in memory. Rows go in chunks: the next chunk's buffers are asked
    // for while this one's are read, and of this chunk first only where each row's texts lie
    // while those texts are fetched, then the texts are read. So the misses overlap.
    struct TStateTexts {
        bool read;
        std::string_view debtor, owner, entered;
    };
    constexpr size_t kChunk = 64;
    std::array<TStateTexts, kChunk> texts;
    // Needs no bounds check, since the indexes that name no row were erased above.
    auto rowAt = [&](size_t p) -> const TRow& { return B.base[size_t(B.shown[p])]; };
    // The first chunk has no chunk before it to ask for its rows, so that is done here.
    for (size_t p = 0; p < std::min(records, kChunk); ++p) rowAt(p).Prefetch();
    for (size_t begin = 0; begin < records; begin += kChunk) {
        const size_t end = std::min(records, begin + kChunk);
        for (size_t p = end; p < std::min(records, end + kChunk); ++p) rowAt(p).Prefetch();
        for (size_t p = begin; p < end; ++p) {
            const TRow& row = rowAt(p);
            TStateTexts& t = texts[p - begin];
            // A row too short for these fields keeps state 0. The texts array is reused by each
            // chunk, so the flag must be set for every row or an earlier chunk's texts would be
            // read again.
            t.read = row.size() > size_t(rfEntered) && row.size() > size_t(rfDebtor);
            if (!t.read) continue;
            t.debtor = row[rfDebtor];
            t.owner = row[rfOwner];
            t.entered = row[rfEntered];
            __builtin_prefetch(t.debtor.data());
        }
        for (size_t p = begin; p < end; ++p) {
            const TStateTexts& t = texts[p - begin];
            if (!t.read) continue;
            uint8_t state = 0;
            if (IntegerValue(t.debtor, 0) != 0) {
                state |= rsLent;
                ++B.lentShown;
            }
            if (IntegerValue(t.owner, 0) != 0) state |= rsOwned;
            // With 14 days set, a record entered 14 days ago still counts as new and one entered
            // 15 days ago does not. The subtraction is done in 64 bits so that a damaged day
            // number cannot overflow it.
            if (setup.NewCDSignShow &&
                int64_t(setup.NewCDSignDays) >= int64_t(today) - IntegerValue(t.entered, 0))
                state |= rsNew;
            states[p] = state;
        }
    }

    ui.HideProgress();

    // The folder keeps its trailing slash, so "/a/b/file" gives "/a/b/". A name without a slash
    // leaves it empty.
    baseFolder.clear();
    if (B.ini) {
        const std::string& file = B.ini->FileName;
        const size_t slash = file.rfind('/');
        if (slash != std::string::npos) baseFolder = file.substr(0, slash + 1);
    }

    // The row the list had when it last left this base; otherwise the grid keeps its row, cut to
    // the rows it has now.
    if (B.filter.listRow > 0 && B.filter.listRow < rowCount) currentRow = B.filter.listRow;
    // rowCount is at least 2 here, which keeps the clamp's bounds in order. The row is set
    // directly, so CurrentRowChanged is not called from here; a caller that needs the notice has
    // to see to it.
    currentRow = std::clamp(currentRow, 1, rowCount - 1);
}

int TRecordList::GridColumnOf(int column) const {
    if (column < 0 || size_t(column) >= gridColumns.size()) return -1;
    return gridColumns[size_t(column)];
}

// Gives -1 for the mark and state columns, and also for the single data column that remains when
// every column is switched off. Callers rely on that to leave such cells empty.
int TRecordList::BaseColumnAt(int gridCol) const {
    const TBase* b = Base();
    if (!b || gridCol < kFirstDataCol || gridCol >= columnCount) return -1;
    const size_t idx = size_t(gridCol - kFirstDataCol);
    if (idx >= b->colOrder.size()) return -1;
    const int i = b->colOrder[idx];
    return i >= 0 && size_t(i) < b->columns.size() ? i : -1;
}

int TRecordList::ColumnWidth(int gridCol) const {
    if (gridCol < 0 || size_t(gridCol) >= widths.size()) return 0;
    return widths[size_t(gridCol)];
}

void TRecordList::SetColumnWidth(int gridCol, int width) {
    if (gridCol < 0 || size_t(gridCol) >= widths.size()) return;
    // Changes the grid only; the base and its settings file get the width when SaveColumnWidths
    // runs.
    widths[size_t(gridCol)] = std::max(0, width);
}

void TRecordList::SetCurrentRow(int row) {
    // The row is clamped before it is compared, so a request beyond the end while already on the
    // last row makes no callback.
    row = std::clamp(row, 1, std::max(1, rowCount - 1));
    if (row == currentRow) return;
    currentRow = row;
    if (CurrentRowChanged) CurrentRowChanged(row);
}

// Returns -1 for the header, for the blank row of an empty list and for an index that no longer
// names a row, so callers can test one value before touching a record.
int TRecordList::RecordOfRow(int gridRow) const {
    const TBase* b = Base();
    if (!b || gridRow < 1 || size_t(gridRow) > b->shown.size()) return -1;
    const int rec = b->shown[size_t(gridRow - 1)];
    return rec >= 0 && size_t(rec) < b->base.size() ? rec : -1;
}

uint8_t TRecordList::RowState(int gridRow) const {
    if (gridRow < 1 || size_t(gridRow) > states.size() || RecordOfRow(gridRow) < 0) return 0;
    return states[size_t(gridRow - 1)];
}

bool TRecordList::Marked(int gridRow) const {
    return gridRow >= 1 && size_t(gridRow) <= marks.size() && marks[size_t(gridRow - 1)] != 0;
}

void TRecordList::SetMark(int gridRow, bool mark) {
    if (gridRow < 1 || size_t(gridRow) > marks.size() || RecordOfRow(gridRow) < 0) return;
    uint8_t& cell = marks[size_t(gridRow - 1)];
    // markedCount must equal the number of set cells, so setting a mark to the value it already
    // has may not count twice.
    if ((cell != 0) == mark) return;
    cell = mark ? 1 : 0;
    markedCount += mark ? 1 : -1;
}

std::string TRecordList::CellText(int gridCol, int gridRow) const {
    const TBase* b = Base();
    if (!b || gridCol < 0 || gridCol >= columnCount || gridRow < 0 || gridRow >= rowCount) return {};
    if (gridRow == 0) {
        // The mark and state columns have no base column, so their header cells are empty.
        const int i = BaseColumnAt(gridCol);
        return i >= 0 ? b->columns[size_t(i)].name : std::string();
    }
    const int rec = RecordOfRow(gridRow);
    if (rec < 0) return {};
    if (gridCol == kMarkCol) return Marked(gridRow) ? ">" : "";
    if (gridCol == kStateCol) return StateText(RowState(gridRow));
    const int i = BaseColumnAt(gridCol);
    if (i < 0) return {};
    const TRow& row = b->base[size_t(rec)];
    // The slot follows the column's index in the base, not its place on screen, so reordering
    // columns leaves the record data alone.
    const size_t slot = size_t(rfFirstColumn) + size_t(i);
    if (slot >= row.size()) return {};
    return DisplayText(*b, b->columns[size_t(i)].colType, row[slot], yesText, noText);
}

// ---- Operations -------------------------------------------------------------------------------------

void TRecordList::SaveColumnWidths(int b) {
    TBase* target = const_cast<TBase*>(BaseAt(b));
    if (!target || !Visible()) return;
    // The loop runs over the grid's present columns, so b must be the base the grid was last laid
    // out for. Hidden columns are not in colOrder and keep their stored widths. The settings keys
    // count columns from 1.
    for (int c = kFirstDataCol; c < columnCount; ++c) {
        const size_t idx = size_t(c - kFirstDataCol);
        if (idx >= target->colOrder.size()) continue; // the empty column of a base with every column off
        const int i = target->colOrder[idx];
        if (i < 0 || size_t(i) >= target->columns.size()) continue;
        target->columns[size_t(i)].width = widths[size_t(c)];
        if (target->ini)
            target->ini->WriteInteger(BaseKey::Columns, BaseKey::ColumnWidth + std::to_string(i + 1),
                                      widths[size_t(c)]);
    }
}

bool TRecordList::FitColumns(bool force, int listWidth) {
    const int dataColumns = columnCount - kFirstDataCol;
    int64_t sum = 0;
    for (int c = kFirstDataCol; c < columnCount; ++c) sum += widths[size_t(c)];
    // A base whose stored widths are all 0 would show nothing of its texts: it is fitted whenever it
    // is shown, whatever the setting and even when the list kept its width.
    const bool noWidths = dataColumns > 0 && sum == 0;
    if (!force && !noWidths && !setup.AutoSizeCols) return false;
    if (!force && !noWidths && listWidth == lastFitWidth) return false;
    // Remembered even when there is nothing to fit, so that an unforced call at the same list
    // width can return at once. ShowBase resets it to -1 when the base changes.
    lastFitWidth = listWidth;
    if (dataColumns <= 0) return true;
    const double room = double(listWidth) - 6 - kMarkColWidth - kStateColWidth - dataColumns;
    // The widths keep their proportions: with room 1000, widths of 100 and 300 become 246 and 738.
    // A sum of 0 takes the equal-share branch, so the division is not reached with it.
    for (int c = kFirstDataCol; c < columnCount; ++c) {
        // Without widths the columns share the room equally.
        const double share = noWidths ? 1.0 / dataColumns : double(widths[size_t(c)]) / double(sum);
        const double w = 0.985 * room * share;
        // A list narrower than its fixed parts would give negative widths; a column is at least 0.
        widths[size_t(c)] = std::max(0, int(w));
    }
    return true;
}

bool TRecordList::NoStoredWidths() const {
    const TBase* b = Base();
    // Looks at the widths stored in the base, not at those of the grid, which may be defaults. A
    // base with no shown column gives false, as there is nothing to fit.
    if (!b || b->colOrder.empty()) return false;
    for (const int i : b->colOrder)
        if (i >= 0 && size_t(i) < b->columns.size() && b->columns[size_t(i)].width > 0) return false;
    return true;
}

void TRecordList::FitColumnsToContent(int listWidth, const std::function<int(std::string_view)>& textWidth) {
    // Recorded so that a later unforced FitColumns at this list width leaves the result in place,
    // unless all widths came out as 0.
    lastFitWidth = listWidth;
    const TBase* b = Base();
    const int dataColumns = columnCount - kFirstDataCol;
    if (!b || dataColumns <= 0) return;

    // The rows measured: the first screens, then a spread through the rest.
    std::vector<int> rows;
    // Without records no rows are sampled, and the columns are sized from their headers and the
    // narrowest width.
    const int last = ShowsRecords() ? rowCount - 1 : 0;
    constexpr int kFirstRows = 200;
    for (int r = 1; r <= std::min(last, kFirstRows); ++r) rows.push_back(r);
    if (last > kFirstRows) {
        // The division rounds down, so the spread can hold up to nearly twice the rows planned for
        // it, and the step is 1 while the rest is small.
        const int step = std::max(1, (last - kFirstRows) / (kFitSampleRows - kFirstRows));
        for (int r = kFirstRows + step; r <= last; r += step) rows.push_back(r);
    }

    // Of each column's sampled texts only the longest few, by characters, are measured: the widest
    // one is among them in any font but a very uneven one.
    constexpr size_t kMeasured = 6;
    constexpr int kCellRoom = 5;   // the text starts 2 pixels in; a cell's right line and 2 pixels
    constexpr int kArrowRoom = 17; // the sort arrow in the sort column's header
    std::vector<int> need(size_t(dataColumns), 0);       // header and values
    std::vector<int> valuesNeed(size_t(dataColumns), 0); // the values alone
    std::vector<int> weights(size_t(dataColumns), 1);
    const int narrowest = textWidth("…") + kCellRoom;
    for (int c = kFirstDataCol; c < columnCount; ++c) {
        const int i = BaseColumnAt(c);
        const size_t k = size_t(c - kFirstDataCol);
        if (i < 0) continue;
        const TColumnMetrics& column = b->columns[size_t(i)];
        // The name columns get their room first: twice the share of the others.
        if (column.colType == ctName1 || column.colType == ctName2) weights[k] = 2;
        // Kept sorted from longest to shortest, at most kMeasured entries. A text no longer than
        // the last entry is skipped once the list is full, so among equal lengths the earlier row
        // stays.
        std::vector<std::pair<size_t, std::string>> longest;
        for (const int r : rows) {
            std::string text = CellText(c, r);
            const size_t length = CodePointCount(text);
            if (longest.size() == kMeasured && length <= longest.back().first) continue;
            if (longest.size() == kMeasured) longest.pop_back();
            // The first shorter entry marks the place to insert, which keeps the order and leaves
            // the shortest text at the back for the next removal.
            const auto at = std::find_if(longest.begin(), longest.end(),
                                         [&](const auto& entry) { return entry.first < length; });
            longest.emplace(at, length, std::move(text));
        }
        int values = narrowest;
        for (const auto& entry : longest) values = std::max(values, textWidth(entry.second) + kCellRoom);
        const int header = textWidth(column.name) + kCellRoom + (i == b->filter.sortCol ? kArrowRoom : 0);
        valuesNeed[k] = values;
        need[k] = std::max(values, header);
    }

    // The largest share s with the sum of min(cap, weight * s) within the room: columns that need
    // less than their share keep what they need.
    auto shareOut = [&](const std::vector<int>& caps, int64_t room) {
        // With caps 300, 50 and 200, weights 2, 1 and 1 and a room of 400, the second column stays
        // at 50 and s settles near 116.7, giving 233, 50 and 116.
        std::vector<int> out(caps.size(), 0);
        if (room <= 0) return out;
        auto sumAt = [&](double s) {
            double sum = 0;
            for (size_t k = 0; k < caps.size(); ++k) sum += std::min<double>(caps[k], weights[k] * s);
            return sum;
        };
        // The sum only grows with s, so halving the interval finds the limit. At the largest cap
        // every column has reached its own cap, as no weight is below 1, so the upper bound is
        // high enough.
        double low = 0, high = double(*std::max_element(caps.begin(), caps.end()));
        for (int step = 0; step < 40; ++step) {
            const double middle = (low + high) / 2;
            (sumAt(middle) <= double(room) ? low : high) = middle;
        }
        // low is the side whose sum was found to fit, and the cut to whole pixels only lowers it,
        // so the shares do not exceed the room.
        for (size_t k = 0; k < caps.size(); ++k) out[k] = int(std::min<double>(caps[k], weights[k] * low));
        return out;
    };
    const int64_t room = int64_t(listWidth) - 6 - kMarkColWidth - kStateColWidth - dataColumns;
    const int64_t total = std::accumulate(need.begin(), need.end(), int64_t(0));
    const int64_t values = std::accumulate(valuesNeed.begin(), valuesNeed.end(), int64_t(0));
    std::vector<int> fitted;
    // Everything fits, so each column gets just what it needs and any room left over stays unused.
    if (total <= room) {
        fitted = need;
    } else if (values <= room) {
        // Every value whole; the headers longer than their values share what is left (a cut header
        // shows whole in its hint).
        std::vector<int> extra(need.size());
        for (size_t k = 0; k < need.size(); ++k) extra[k] = need[k] - valuesNeed[k];
        fitted = shareOut(extra, room - values);
        for (size_t k = 0; k < need.size(); ++k) fitted[k] += valuesNeed[k];
    } else {
        // Short values (up to a date's width) stay whole; the longer ones share the rest.
        const int shortWidth = textWidth("00-00-0000") + kCellRoom;
        std::vector<int> floors(need.size()), extra(need.size());
        // With a short width of 80, values needing 40 and 400 get floors of 40 and 80, and the
        // second competes for its remaining 320.
        for (size_t k = 0; k < need.size(); ++k) {
            floors[k] = std::min(valuesNeed[k], shortWidth);
            extra[k] = valuesNeed[k] - floors[k];
        }
        const int64_t floorsTotal = std::accumulate(floors.begin(), floors.end(), int64_t(0));
        // Not even the floors fit, so they are what gets shared out; with no room at all every
        // data column ends at 0.
        if (floorsTotal >= room) {
            fitted = shareOut(floors, room);
        } else {
            fitted = shareOut(extra, room - floorsTotal);
            for (size_t k = 0; k < need.size(); ++k) fitted[k] += floors[k];
        }
    }
    for (int c = kFirstDataCol; c < columnCount; ++c) widths[size_t(c)] = fitted[size_t(c - kFirstDataCol)];
}

std::string_view TRecordList::GroupValue(const TBase& b, int record) const {
    if (record < 0 || size_t(record) >= b.base.size()) return {};
    if (b.autoNumField < 1) return {};
    // autoNumField counts from 1, so field 1 reads slot 10. The result is a view into the row's
    // own text and holds only while that row is unchanged.
    const size_t slot = size_t(b.autoNumField) + 9;
    const TRow& row = b.base[size_t(record)];
    if (slot >= row.size()) return {};
    return TrimView(row[slot]);
}

void TRecordList::MarkGroupRows(int b, int row, bool mark) {
    const TBase* B = Base();
    if (b != base || !B || !B->autoGroup || B->shown.empty()) return;
    const std::string_view g = GroupValue(*B, RecordOfRow(row));
    // Rows without a group value belong to no group; otherwise one click would mark every row
    // whose field is empty.
    if (g.empty()) return;
    for (int r = 1; r < rowCount; ++r)
        if (GroupValue(*B, RecordOfRow(r)) == g) SetMark(r, mark);
}

void TRecordList::MarkGroupsOfMarkedRows(int b) {
    const TBase* B = Base();
    if (b != base || !B || !B->autoGroup || markedCount == 0) return;
    // The groups are collected in full before any row is marked. The set holds views into the
    // rows, which is fine because marking changes no record text. Empty values are left out, so
    // ungrouped rows match nothing below.
    std::unordered_set<std::string_view> groups;
    for (int r = 1; r < rowCount; ++r)
        if (Marked(r)) {
            const std::string_view g = GroupValue(*B, RecordOfRow(r));
            if (!g.empty()) groups.insert(g);
        }
    if (groups.empty()) return;
    for (int r = 1; r < rowCount; ++r)
        if (!Marked(r) && groups.count(GroupValue(*B, RecordOfRow(r)))) SetMark(r, true);
}

bool TRecordList::MarkedRecordNames(int b, std::string& text) const {
    text.clear();
    const TBase* B = Base();
    if (b != base || !B || markedCount == 0) return false;
    std::vector<std::string> names;
    for (int r = 1; r < rowCount; ++r) {
        if (!Marked(r)) continue;
        // SetMark accepts only rows that have a record, and the index is used here on that ground
        // without another test. The shown list must therefore not change while marks stand, except
        // through ShowBase, which clears them.
        const TRow& row = B->base[size_t(RecordOfRow(r))];
        const std::string_view first =
            row.size() > size_t(rfFirstColumn) ? row[rfFirstColumn] : std::string_view();
        const std::string_view second =
            row.size() > size_t(rfFirstColumn) + 1 ? row[size_t(rfFirstColumn) + 1] : std::string_view();
        names.push_back(MergeNames(first, second));
    }
    if (names.empty()) return false;
    // Up to 5 names are listed in full. With 7, the text has the first three, a line of dots and
    // the seventh.
    if (names.size() > 5) {
        text =
            "\r\n" + names[0] + ",\r\n" + names[1] + ",\r\n" + names[2] + ",\r\n     ...\r\n" + names.back();
    } else {
        for (size_t k = 0; k < names.size(); ++k) {
            text += "\r\n" + names[k];
            if (k + 1 < names.size()) text += ",";
        }
    }
    return true;
}

std::string TRecordList::ShownRecordKey(int b, int row) const {
    const TBase* B = BaseAt(b);
    // An empty key means there was no such record. Row numbers change with sorting, so the key is
    // what ties the record to its new row.
    if (!B || row < 1 || size_t(row) > B->shown.size()) return {};
    const int rec = B->shown[size_t(row - 1)];
    if (rec < 0 || size_t(rec) >= B->base.size() || B->base[size_t(rec)].size() == 0) return {};
    return B->base[size_t(rec)].Text(rfKey);
}

int TRecordList::ShownRowOfKey(int b, std::string_view key) const {
    const TBase* B = BaseAt(b);
    if (!B) return 1;
    // The rows are fetched ahead of their turn, as they lie scattered in memory.
    const size_t records = B->shown.size();
    constexpr size_t kAhead = 64;
    auto prefetch = [&](size_t p) {
        if (const int rec = B->shown[p]; rec >= 0 && size_t(rec) < B->base.size())
            B->base[size_t(rec)].Prefetch();
    };
    for (size_t p = 0; p < std::min(records, kAhead); ++p) prefetch(p);
    for (size_t p = 0; p < records; ++p) {
        // Keeps the fetches a fixed 64 rows ahead of the comparison; the loop before this one
        // covers the first 64.
        if (p + kAhead < records) prefetch(p + kAhead);
        const int rec = B->shown[p];
        if (rec >= 0 && size_t(rec) < B->base.size() && B->base[size_t(rec)].size() > 0 &&
            B->base[size_t(rec)][rfKey] == key)
            return int(p) + 1;
    }
    // A key that is not found leads to the first row, which exists even in an empty list.
    return 1;
}

// ---- Mouse ------------------------------------------------------------------------------------------

TListMouseUp TRecordList::MouseUp(TMouseButton button, int c, int r, int pressX, int pressY, int releaseX,
                                  int releaseY) {
    TListMouseUp result;
    if (button != TMouseButton::Left || !Visible()) return result;
    if (c < 0 || r < 0 || c >= columnCount || r >= rowCount) return result;
    // A pointer that moved more than 2 pixels resized a column or dragged: no click.
    if (std::abs(releaseX - pressX) > 2 || std::abs(releaseY - pressY) > 2) return result;
    result.handled = true;
    TBase& B = *Base();
    // A click on a data cell below the header only moves the search column and asks for a repaint
    // of the row; the header goes on to the sort further down.
    if (c >= kFirstDataCol) {
        B.searchCol = c;
        result.repaintRow = r;
        if (r >= 1) return result;
    }
    if (c == kMarkCol && ShowsRecords()) {
        if (r == 0) {
            // The header cell marks every row when none is marked; with even one mark set it
            // clears them all.
            const bool mark = markedCount == 0;
            for (int row = 1; row < rowCount; ++row) SetMark(row, mark);
        } else {
            // The new value is read before the row changes, and the rest of its group takes that
            // same value instead of each row being toggled.
            const bool mark = !Marked(r);
            SetMark(r, mark);
            MarkGroupRows(base, r, mark);
        }
        result.marksChanged = true;
    }
    if (c >= kFirstDataCol && r == 0) result.resorted = SortByHeader(c);
    // A click in the mark column gets here as well, so it both toggles the mark and makes the row
    // current.
    if (c < kFirstDataCol && r >= 1 && ShowsRecords()) {
        SetCurrentRow(r);
        result.rowChosen = true;
    }
    return result;
}

bool TRecordList::SortByHeader(int gridCol) {
    TBase* B = Base();
    const int k = BaseColumnAt(gridCol);
    if (!B || k < 0) return false;
    // A second click on the sort column reverses the direction; another column takes over the
    // direction in force.
    if (k == B->filter.sortCol)
        B->filter.sortBack = !B->filter.sortBack;
    else
        B->filter.sortCol = k;
    // Sorting moves the records, so the indexes in the shown list would name other rows; clearing
    // this makes ShowBase filter again.
    B->viewValid = false;
    const int b = base;
    // Has to be read before SortBase, while the shown list still matches the order of the records.
    const std::string key = ShownRecordKey(b, currentRow);
    SortBase(*B, setup, ui);
    // Held until the row is set again, because the rebuild and SetCurrentRow may both move the
    // current row through positions that are not final.
    catalogue.NoInfoRefresh = true;
    if (ShowBaseHook)
        ShowBaseHook(b, b, false);
    else
        ShowBase(b, b, false);
    SetCurrentRow(ShownRowOfKey(b, key));
    catalogue.NoInfoRefresh = false;
    return true;
}

TDoubleClickCommand TRecordList::DoubleClickCommand() const {
    if (!Visible() || currentRow == 0) return TDoubleClickCommand::None;
    const int action = setup.DoubleClickAction;
    // Adding a record is the one action that needs no existing record, so it alone works on an
    // empty list.
    if (action != 2 && !ShowsRecords()) return TDoubleClickCommand::None;
    switch (action) {
    case 0:
        return TDoubleClickCommand::EditRecord;
    case 1:
        return TDoubleClickCommand::Summary;
    case 2:
        return TDoubleClickCommand::AddRecord;
    case 3:
        return TDoubleClickCommand::CloneRecord;
    case 4:
        return TDoubleClickCommand::Filter;
    case 5:
        return TDoubleClickCommand::Lend;
    case 6:
        return TDoubleClickCommand::Return;
    default:
        return TDoubleClickCommand::None;
    }
}

// ---- Painting ---------------------------------------------------------------------------------------

bool TRecordList::JoinsNextRow(int r) const {
    const TBase* B = Base();
    // The last row is excluded because it has no row below to join. An empty group value joins
    // nothing, even when the next row's is empty too.
    if (!B || !B->autoGroup || B->shown.empty() || r < 1 || r >= rowCount - 1) return false;
    const std::string_view g = GroupValue(*B, RecordOfRow(r));
    return !g.empty() && g == GroupValue(*B, RecordOfRow(r + 1));
}

TCellPaint TRecordList::CellPaint(int c, int r, bool selected) const {
    TCellPaint p;
    const TBase* B = Base();
    if (catalogue.Closing || !B || c < 0 || r < 0 || c >= columnCount || r >= rowCount) return p;
    p.paint = true;
    const bool fixed = c < kFirstDataCol || r == 0;
    selected = selected && !fixed; // fixed cells are never part of the selection

    std::string t = CellText(c, r);
    // Control characters such as line breaks would disturb a one-line cell. The cast matters:
    // where char is signed, the bytes of non-ASCII characters are negative and would be replaced
    // too.
    for (char& ch : t)
        if (static_cast<unsigned char>(ch) < 32) ch = ' ';

    p.brush = Value(setup.TableBackGround);
    p.line = setup.TableHeaderBackGround;
    if (fixed) {
        p.brush = Value(setup.TableHeaderBackGround);
        p.line = setup.TableHeaderFont;
    }
    if (r == 0 && c >= kFirstDataCol) {
        const int k = BaseColumnAt(c);
        if (k >= 0 && k == B->filter.sortCol) {
            p.arrowRoom = kArrowRoom;
            p.arrowUp = B->filter.sortBack;
        }
    }

    int owner = 0, debtor = 0;
    const int rec = RecordOfRow(r);
    // Outside data cells owner and debtor stay 0, so the header, the fixed columns and the blank
    // row take no contact colours.
    const bool dataCell = c >= kFirstDataCol && r >= 1 && rec >= 0;
    if (dataCell) {
        const TRow& row = B->base[size_t(rec)];
        if (row.size() > size_t(rfDebtor)) {
            owner = IntegerValue(row[rfOwner], 0);
            debtor = IntegerValue(row[rfDebtor], 0);
        }
        // Lending wins over ownership.
        if (owner != 0)
            p.brush = Value(ContactColour(*B, owner, &TContacts::ownerBack, setup.TableOwnerBackGround));
        if (debtor != 0)
            p.brush = Value(ContactColour(*B, debtor, &TContacts::debtBack, setup.TableDebtorBackGround));
    }
    // Comes after the contact colours so that the selection replaces their background; the cell in
    // the search column gets a shade of its own.
    if (selected) {
        p.brush =
            Value(c == B->searchCol ? setup.TableSelectedCellBackGround : setup.TableSelectedBackGround);
    }

    // The text serves only as a flag here. The header cell of this column has no text, so it gets
    // no icon.
    if (c == kMarkCol && !t.empty()) {
        p.brush = SkinPixel(31, 147);
        p.icons.push_back({31, 134, 14, 14});
    }
    if (c == kStateCol && !t.empty()) {
        // Drawn in this order, so the lent icon shows over the new one, which shows over the owner's.
        if (t.find('h') != std::string::npos) {
            p.brush = SkinPixel(71, 147);
            p.icons.push_back({71, 134, 24, 14});
        }
        if (t.find('n') != std::string::npos) {
            p.brush = SkinPixel(96, 147);
            p.icons.push_back({96, 134, 24, 14});
        }
        if (t.find('g') != std::string::npos) {
            p.brush = SkinPixel(46, 147);
            p.icons.push_back({46, 134, 24, 14});
        }
    }

    p.joinBelow = JoinsNextRow(r);

    p.font = setup.TableFont;
    if (fixed) {
        p.bold = true;
        p.font = setup.TableHeaderFont;
    }
    if (selected) {
        p.bold = true;
        p.font = setup.TableSelectedFont;
    }
    // Unlike the background, the contact's font colour replaces the selection's, so a selected row
    // can still show whose it is if the contrast test below allows it.
    if (dataCell) {
        if (owner != 0) p.font = ContactColour(*B, owner, &TContacts::ownerFont, setup.TableOwnerFont);
        if (debtor != 0) p.font = ContactColour(*B, debtor, &TContacts::debtFont, setup.TableDebtorFont);
    }
    if (selected) {
        // The row's own colour stays only where it can be read on the selection; the lent and owner
        // marks in the state column still tell whose it is.
        const QColor back = ResolveColor(p.brush.value);
        // Three steps: the colour chosen so far, then the selection's font, then black or white,
        // whichever contrasts more. A selected cell is never a fixed one, so its brush holds a
        // plain colour value and not a skin position.
        if (ContrastRatio(ResolveColor(p.font), back) < kMinimumContrast) p.font = setup.TableSelectedFont;
        if (ContrastRatio(ResolveColor(p.font), back) < kMinimumContrast) {
            const int32_t black = 0, white = 0xFFFFFF;
            p.font = ContrastRatio(Qt::black, back) >= ContrastRatio(Qt::white, back) ? black : white;
        }
    }
    // The mark and state columns show icons, so their letters are not passed on as text.
    if (c >= kFirstDataCol) p.text = std::move(t);
    return p;
}

// ---- Micro timer ------------------------------------------------------------------------------------

TMicroCountdowns::TTick TMicroCountdowns::Tick() {
    TTick tick;
    // Tested before the counters change. A counter of 0 is due on this tick and -1 is idle: with
    // fit at 2 and info idle, two ticks count down to 0, and the third asks for the fit and stops
    // the timer. While the other counter is above 0 the timer keeps running.
    if (fit <= 0 && info <= 0) tick.stopTimer = true;
    if (fit == 0) {
        fit = -1;
        tick.fitColumns = true;
    }
    if (info == 0) {
        info = -1;
        tick.refreshInfo = true;
    }
    if (fit > 0) --fit;
    if (info > 0) --info;
    return tick;
}

} // namespace orvisto
