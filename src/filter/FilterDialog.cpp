/*
 * Turns the per-column filter strings of a base into editable grid rows and back. Activate copies
 * them into Filter, with RowTypes and RowColumns running in step, so it must come before the calls
 * that work on rows. The column type picks an editor, which decides the accepted keys, the editing
 * text, the display and the stored form: "from-to" for ranges, "1" or "0" for yes and no, "3;7"
 * for dictionary entries. Edits stay in the dialog's copy until Ok writes them to the base;
 * FilterCommand runs that sequence and redraws.
 */
#include "filter/FilterDialog.h"

#include "list/RecordFilter.h"
#include "platform/TextUtils.h"
#include "platform/UserInterface.h"
#include "settings/Settings.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "texts/LanguageTexts.h"

#include <QDate>

#include <cmath>
#include <utility>

namespace orvisto {

namespace {

// The last digit of such a type is the dictionary number, so 42 means dictionary 2; 30 and 40 are
// left out, as they would give 0.
bool IsDictionaryType(int t) {
    return (t >= 31 && t <= 39) || (t >= 41 && t <= 49);
}

// The stored "F-T" split at its first "-": the part before ("0" when the "-" comes first) and after
// ("0" when nothing follows), each an integer with default 0. Without a "-" there is no range.
bool SplitStored(std::string_view stored, int64_t& from, int64_t& to) {
    const size_t dash = stored.find('-');
    if (dash == std::string_view::npos) return false;
    from = ParseInteger(TrimView(stored.substr(0, dash))).value_or(0);
    to = ParseInteger(TrimView(stored.substr(dash + 1))).value_or(0);
    return true;
}

std::string DateText(int64_t day) {
    return DateColumnText(DateOfDayNumber(day));
}

// Key 520834 gives 750.0009, so 750 minutes and 12:30. The remainder by 1440 turns a key that
// rounds up to a whole day into 00:00.
std::string TimeText(int64_t key) {
    // The key is the day fraction times a million, cut after adding 0.99: the nearest minute is the
    // minute it was made from.
    const int64_t minutes = std::llround(double(key) * 1440.0 / 1000000.0) % 1440;
    return TimeColumnText(int(minutes / 60), int(minutes % 60));
}

// The text must reach pos, since substr throws beyond the end; the range parsers pad it first for
// that reason. The cap keeps the result well within int.
int64_t TypedInt(std::string_view text, size_t pos, size_t len) {
    return std::min<int64_t>(DigitsToInt(text.substr(pos, len), 0), 100000);
}

// Day, month and year stand at offsets 0, 3 and 6 from pos. A blank or impossible date such as
// 31-02-2024 gives 0, which leaves that side of the range open.
int64_t TypedDate(std::string_view text, size_t pos) {
    const int64_t day = TypedInt(text, pos, 2), month = TypedInt(text, pos + 3, 2),
                  year = TypedInt(text, pos + 6, 4);
    if (day + month + year == 0) return 0;
    const QDate date{int(year), int(month), int(day)};
    return date.isValid() && year >= 1 ? DayNumber(date) : 0;
}

// A typed 00:00 and a blank field look the same here, and both leave the side open.
int64_t TypedTime(int64_t hours, int64_t minutes) {
    if (hours + minutes == 0) return 0;
    return TimeOfDayKey(hours, minutes);
}

// 0 marks an open side, so only two real bounds are put in order: 300 and 100 store "100-300", but
// 300 and 0 stay "300-0". With both sides open the result is empty: no filter.
std::string StoreRange(int64_t from, int64_t to) {
    if (from != 0 && to != 0 && from > to) std::swap(from, to);
    if (from == 0 && to == 0) return {};
    return std::to_string(from) + "-" + std::to_string(to);
}

std::string Padded(std::string_view text, size_t width) {
    std::string s(text);
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// Without the unsigned cast, the bytes of non-ASCII UTF-8 letters would be negative where char is
// signed, and would be blanked as control characters.
std::string Blanked(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    return s;
}

// Keeps the positive numbers in stored order, duplicates included: "3;;0;7" gives 3 and 7. Empty
// text is one empty piece and gives no number.
std::vector<int> EntryNumbers(std::string_view stored) {
    std::vector<int> numbers;
    size_t start = 0;
    while (start <= stored.size()) {
        const size_t end = std::min(stored.find(';', start), stored.size());
        if (const auto n = ParseInteger(TrimView(stored.substr(start, end - start))); n && *n > 0)
            numbers.push_back(int(*n));
        start = end + 1;
    }
    return numbers;
}

} // namespace

// Both switches change the setup at once; they do not wait for Ok as the cell values do.
void TFilterDialog::WildCardsClick(TSetup& setup, bool checked) {
    setup.UseWildCards = checked;
}
void TFilterDialog::SubStringClick(TSetup& setup, bool checked) {
    setup.AsSubString = checked;
}

void TFilterDialog::Activate(const TBase& base, int filterBase) {
    FilterBase = filterBase;
    FromText = LangText("FilterFormDateTimeFrom");
    ToText = LangText("FilterFormDateTimeTo");
    HintTexts.clear();
    for (int k = 0; k < 6; ++k) HintTexts.push_back(LangText("FilterFormHint" + std::to_string(k)));
    Filter.assign(1, {LangText("FilterFormColumnNames"), LangText("FilterFormColumnValues")});
    RowTypes.assign(1, 0);
    // Row 0 is the heading; type 0 and column -1 are fillers that keep the three lists equally
    // long.
    RowColumns.assign(1, -1);
    for (size_t i = 0; i < base.columns.size(); ++i) {
        const int type = base.columns[i].colType;
        // Skipping makes row and column numbers differ: with a carrier second of three columns,
        // rows 1 and 2 stand for column indexes 0 and 2. RowColumns keeps that link for Ok.
        if (type == ctCarrier) continue;
        const std::string value = i < base.filter.values.size() ? base.filter.values[i] : std::string();
        Filter.push_back({base.columns[i].name, value});
        RowTypes.push_back(type);
        RowColumns.push_back(int(i));
    }
}

TFilterEditor TFilterDialog::EditorOf(int t) {
    switch (t) {
    case ctName1:
    case ctName2:
    case ctText:
        return TFilterEditor::Text;
    case ctDigits:
        return TFilterEditor::Digits;
    case ctTime:
        return TFilterEditor::Time;
    case ctDate:
        return TFilterEditor::Date;
    case ctBool:
        return TFilterEditor::YesNo;
    default:
        return IsDictionaryType(t) ? TFilterEditor::Dictionary : TFilterEditor::None;
    }
}

// The heading and rows out of range give None, so a caller that has matched another editor can
// index the lists without its own check.
TFilterEditor TFilterDialog::RowEditor(int row) const {
    if (row < 1 || row >= RowCount()) return TFilterEditor::None;
    return EditorOf(RowTypes[size_t(row)]);
}

std::string TFilterDialog::EditMask(int row) const {
    switch (RowEditor(row)) {
    case TFilterEditor::Time:
        return "00:00 - 00:00;_";
    case TFilterEditor::Date:
        return "00-00-0000 - 00-00-0000;_";
    default:
        return {};
    }
}

// The blank choice removes the condition. The two words must stay the ones SetEditText compares
// with, or a picked value would be stored as empty.
std::vector<std::string> TFilterDialog::PickList() const {
    return {std::string(), LangText("FieldChecked"), LangText("FieldNonChecked")};
}

std::string TFilterDialog::DateRangeEditText(std::string_view stored) {
    int64_t from = 0, to = 0;
    if (!SplitStored(stored, from, to)) return {};
    // The blank date is ten characters wide, so after " - " the second date starts at offset 13,
    // where StoreDateRange reads it.
    const auto bound = [](int64_t d) { return d != 0 ? DateText(d) : std::string("  -  -    "); };
    return bound(from) + " - " + bound(to);
}

std::string TFilterDialog::TimeRangeEditText(std::string_view stored) {
    int64_t from = 0, to = 0;
    if (!SplitStored(stored, from, to)) return {};
    // Five characters and the separator put the second time at offset 8, as StoreTimeRange
    // expects.
    const auto bound = [](int64_t k) { return k != 0 ? TimeText(k) : std::string("  :  "); };
    return bound(from) + " - " + bound(to);
}

std::string TFilterDialog::EditText(const TBase& base, int row) const {
    if (row < 1 || row >= RowCount()) return {};
    const std::string& s = Filter[size_t(row)][1];
    const int type = RowTypes[size_t(row)];
    switch (EditorOf(type)) {
    case TFilterEditor::Dictionary:
        return DictValueText(base, type % 10, s, false);
    case TFilterEditor::YesNo:
        if (s.empty()) return {};
        // Any filled value other than "1" reads as not checked.
        return s == "1" ? LangText("FieldChecked") : LangText("FieldNonChecked");
    case TFilterEditor::Date:
        return DateRangeEditText(s);
    case TFilterEditor::Time:
        return TimeRangeEditText(s);
    default:
        return s;
    }
}

std::string TFilterDialog::StoreDateRange(std::string_view typed) {
    // 23 is two ten-character dates plus the three-character separator.
    const std::string t = Padded(typed, 23);
    return StoreRange(TypedDate(t, 0), TypedDate(t, 13));
}

// "08:00 - 23:59" keeps only its lower bound, so the stored range ends in "-0".
std::string TFilterDialog::StoreTimeRange(std::string_view typed) {
    const std::string t = Padded(typed, 13);
    int64_t toHours = TypedInt(t, 8, 2), toMinutes = TypedInt(t, 11, 2);
    // The mask's last minute of the day is the end of the day: no upper bound.
    if (toHours == 23 && toMinutes == 59) toHours = toMinutes = 0;
    return StoreRange(TypedTime(TypedInt(t, 0, 2), TypedInt(t, 3, 2)), TypedTime(toHours, toMinutes));
}

// Takes the text EditText offers, once edited, back to the stored form. For yes and no, text
// matching neither word empties the cell.
void TFilterDialog::SetEditText(int row, std::string_view text) {
    if (row < 1 || row >= RowCount()) return;
    std::string& cell = Filter[size_t(row)][1];
    switch (RowEditor(row)) {
    case TFilterEditor::YesNo: {
        cell.clear();
        const std::string_view trimmed = TrimView(text);
        if (SameText(trimmed, LangText("FieldChecked")))
            cell = "1";
        else if (SameText(trimmed, LangText("FieldNonChecked")))
            cell = "0";
        break;
    }
    case TFilterEditor::Date:
        cell = StoreDateRange(text);
        break;
    case TFilterEditor::Time:
        cell = StoreTimeRange(text);
        break;
    case TFilterEditor::Digits: {
        cell.clear();
        // Text arriving here need not have passed AcceptKey, so the same characters are sifted
        // again: "12a*" becomes "12*".
        for (const char c : TrimView(text))
            if ((c >= '0' && c <= '9') || c == '*' || c == '?') cell += c;
        break;
    }
    case TFilterEditor::Text:
        cell = std::string(TrimView(text));
        break;
    // The cell holds entry numbers while the editor shows their texts, so typed text is ignored
    // and ChooseEntries sets the value.
    case TFilterEditor::Dictionary:
    case TFilterEditor::None:
        break;
    }
}

// Unlike the editing text, this leaves an open side out entirely, so a range with one bound shows
// one label and one value.
std::string TFilterDialog::RangeDisplay(std::string_view stored, bool date) const {
    int64_t from = 0, to = 0;
    if (!SplitStored(stored, from, to)) return {};
    const auto text = [date](int64_t v) { return date ? DateText(v) : TimeText(v); };
    std::string shown;
    if (from != 0) shown += FromText + " " + text(from);
    if (from != 0 && to != 0) shown += "   ";
    if (to != 0) shown += ToText + " " + text(to);
    return shown;
}

std::string TFilterDialog::DisplayText(const TBase& base, int row) const {
    if (row < 0 || row >= RowCount()) return {};
    if (row == 0) return Blanked(Filter[0][1]);
    const std::string& s = Filter[size_t(row)][1];
    switch (RowEditor(row)) {
    case TFilterEditor::Dictionary:
    case TFilterEditor::YesNo:
        return Blanked(EditText(base, row));
    case TFilterEditor::Date:
        return Blanked(RangeDisplay(s, true));
    case TFilterEditor::Time:
        return Blanked(RangeDisplay(s, false));
    default:
        return Blanked(s);
    }
}

// Stored means the key has already changed the cell; OpenChooser leaves it to the caller to start
// the choice of entries.
TFilterKey TFilterDialog::AcceptKey(int row, char32_t key) {
    switch (RowEditor(row)) {
    case TFilterEditor::Digits:
        return (key >= U'0' && key <= U'9') || key == U'*' || key == U'?' ? TFilterKey::Accept
                                                                          : TFilterKey::Reject;
    case TFilterEditor::YesNo:
        switch (key) {
        case U'1':
        case U'Y':
        case U'y':
        // The Cyrillic letters De and En, capital and small, serve as the Russian yes and no.
        case U'\u0414':
        case U'\u0434':
            Filter[size_t(row)][1] = "1";
            return TFilterKey::Stored;
        case U'0':
        case U'N':
        case U'n':
        case U'\u041D':
        case U'\u043D':
            Filter[size_t(row)][1] = "0";
            return TFilterKey::Stored;
        default:
            return TFilterKey::Reject;
        }
    case TFilterEditor::Dictionary:
        return TFilterKey::OpenChooser;
    case TFilterEditor::None:
        return TFilterKey::Reject;
    // Text, time and date take any key; their content is put in order by SetEditText.
    default:
        return TFilterKey::Accept;
    }
}

std::string TFilterDialog::Hint(int row, const TSetup& setup) const {
    // Before Activate there are no hints, and the indexes below need all six.
    if (HintTexts.size() < 6) return {};
    switch (RowEditor(row)) {
    case TFilterEditor::Text:
        return HintTexts[setup.UseWildCards ? 0 : 5];
    case TFilterEditor::Digits:
        return HintTexts[setup.UseWildCards ? 1 : 5];
    case TFilterEditor::Time:
    case TFilterEditor::Date:
        return HintTexts[3];
    case TFilterEditor::YesNo:
        return HintTexts[4];
    case TFilterEditor::Dictionary:
        return HintTexts[2];
    case TFilterEditor::None:
        return {};
    }
    return {};
}

// The cell's present numbers go in as the preselection. An empty choice clears the cell, while a
// cancelled one leaves it unchanged and returns false.
bool TFilterDialog::ChooseEntries(TBase& base, int row, TUserInterface& ui) {
    if (RowEditor(row) != TFilterEditor::Dictionary) return false;
    std::string& cell = Filter[size_t(row)][1];
    // Several entries may be chosen, also for a single-choice column: any of them passes.
    const auto chosen = ui.ChooseEntries(base, RowTypes[size_t(row)] % 10, true, EntryNumbers(cell));
    if (!chosen) return false;
    std::string value;
    for (const int n : *chosen) {
        if (!value.empty()) value += ';';
        value += std::to_string(n);
    }
    cell = value;
    return true;
}

// Empties the dialog's copy only; the base keeps its filter until Ok. Row 0 is skipped to keep the
// heading.
void TFilterDialog::Clear() {
    for (size_t k = 1; k < Filter.size(); ++k) Filter[k][1].clear();
}

// Relies on the columns being those Activate saw, as RowColumns holds their indexes. Columns
// without a row, the carriers, keep the value they had.
void TFilterDialog::Ok(TBase& base) const {
    if (base.filter.values.size() < base.columns.size()) base.filter.values.resize(base.columns.size());
    for (size_t k = 1; k < Filter.size(); ++k) {
        const int column = RowColumns[k];
        if (column >= 0 && size_t(column) < base.filter.values.size())
            base.filter.values[size_t(column)] = Filter[k][1];
    }
}

} // namespace orvisto

#include "platform/DesignWindows.h"
#include "platform/MainWindowPort.h"

namespace orvisto {

// When the window is not accepted, Ok is not reached and the edited rows vanish with the local
// dialog.
bool FilterCommand(TBase& base, int b, TDesignWindows& windows, TMainWindowPort& window) {
    TFilterDialog dialog;
    dialog.Activate(base, b);
    if (!windows.ShowFilter(base, dialog)) return false;
    dialog.Ok(base);
    // Must precede ShowBase, so that the redraw does not take the rows chosen under the former
    // filter as current.
    base.viewValid = false;
    window.ShowBase(b, b, false);
    return true;
}

} // namespace orvisto
