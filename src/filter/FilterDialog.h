#pragma once
// The state of the filter dialog: a hidden two-column grid of column names and condition texts in
// their stored form, one row per column of the base but the carrier, with each row's column type
// and column index. The window shows and edits this grid through the calls below; OK copies the
// texts into the base's filter.

#include <string>
#include <string_view>
#include <vector>

namespace orvisto {

class TBase;
class TUserInterface;
struct TSetup;

// How a row's condition is edited in place.
enum class TFilterEditor { Text, Digits, Time, Date, YesNo, Dictionary, None };

// What a key pressed in a row's editor does.
enum class TFilterKey { Accept, Reject, Stored, OpenChooser };

class TFilterDialog {
public:
    // Row 0 holds the two headers; row k (from 1) column 0 the column's name, column 1 its condition.
    std::vector<std::vector<std::string>> Filter;
    std::vector<int> RowTypes;   // per row: the column type (row 0 unused)
    std::vector<int> RowColumns; // per row: the base column it edits (row 0 unused)
    std::vector<std::string> HintTexts;
    std::string FromText, ToText;
    int FilterBase = -1;

    // Fills the grid from the base's current filter (every showing).
    void Activate(const TBase& base, int filterBase);
    int RowCount() const { return int(Filter.size()); }

    static TFilterEditor EditorOf(int rowType);
    TFilterEditor RowEditor(int row) const;
    // The input mask of time and date rows, empty for the others.
    std::string EditMask(int row) const;
    // The pick list of yes/no rows: an empty line, the "yes" text and the "no" text.
    std::vector<std::string> PickList() const;

    // The text given to the in-place editor, from the stored condition.
    std::string EditText(const TBase& base, int row) const;
    // Stores what the in-place editor holds, in the row type's stored form.
    void SetEditText(int row, std::string_view text);
    // The text painted in column 1.
    std::string DisplayText(const TBase& base, int row) const;
    // A key typed into a row's editor; a yes/no key stores its condition at once.
    TFilterKey AcceptKey(int row, char32_t key);
    // The hint over a row's condition cell.
    std::string Hint(int row, const TSetup& setup) const;

    // The dictionary chooser of a dictionary row; true when it was confirmed and the row changed.
    bool ChooseEntries(TBase& base, int row, TUserInterface& ui);

    // The two check boxes: they write the program-wide settings at once.
    static void WildCardsClick(TSetup& setup, bool checked);
    static void SubStringClick(TSetup& setup, bool checked);
    static bool SubStringVisible(bool wildCardsChecked) { return !wildCardsChecked; }

    void Clear();
    // OK: the conditions into the base's filter; the carrier's entry keeps its value.
    void Ok(TBase& base) const;

    // The stored forms of typed ranges: "F-T" or empty for no bound at all.
    static std::string StoreDateRange(std::string_view typed);
    static std::string StoreTimeRange(std::string_view typed);
    // The editor texts of stored ranges, laid out as the masks want them.
    static std::string DateRangeEditText(std::string_view stored);
    static std::string TimeRangeEditText(std::string_view stored);

private:
    std::string RangeDisplay(std::string_view stored, bool date) const;
};

} // namespace orvisto

namespace orvisto {

class TDesignWindows;
class TMainWindowPort;

// The filter command on base b: the dialog over its filter; on OK the conditions go into the base,
// which is filtered and shown again. True on OK.
bool FilterCommand(TBase& base, int b, TDesignWindows& windows, TMainWindowPort& window);

} // namespace orvisto
