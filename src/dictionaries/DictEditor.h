#pragma once
// The state and rules of the dictionary editor, without widgets: the rows of one dictionary (or of
// the contacts, dictionary 0) with their entry numbers and marks, editing, adding, deleting,
// choosing, the quick search and the write-back on OK. TDictioForm shows this object's rows and
// forwards its controls' events here.
//
// Entry numbers are handed out once and never renumbered: records store only numbers, so a text
// change reaches every record at once and a number in use can never point at another entry.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvisto {

class TBase;
class TIniFile;
class TUserInterface;
struct TSetup;

// Data columns of a row: the entry text; for the contacts also phone, mail, comment, the debtor
// colour pair and the owner colour pair.
constexpr int kDictTextCol = 1;
constexpr int kContactPhoneCol = 2;
constexpr int kContactMailCol = 3;
constexpr int kContactCommentCol = 4;
constexpr int kContactDebtColourCol = 5;
constexpr int kContactOwnerColourCol = 6;
constexpr int kContactColumns = 7; // the mark column included

struct TColourPair {
    int32_t font = -1;
    int32_t back = -1;
    bool operator==(const TColourPair&) const = default;
};
// "font;back" in decimal, as the contacts grid shows a pair.
std::string ColourPairText(TColourPair pair);
// Trimmed; empty gives -1;-1; with a ";" each side read as an integer (-1 when not one); without both -1.
TColourPair ParseColourPair(std::string_view text);
// What the colour window returns: each colour replaced by -1 when it equals its default.
TColourPair ColourChoice(int32_t font, int32_t back, int32_t defaultFont, int32_t defaultBack);

// The contacts grid's column widths (index 1 to 6) for a grid gridWidth wide, from the "Perc" + i
// percentages of section "Columns" (0 or missing: an even share of what is left).
std::array<int, kContactColumns> ContactColumnWidths(int gridWidth, TIniFile& ini);
// The percentages of columns 1 to 5 written back as "Perc" + i.
void SaveContactColumnWidths(const std::array<int, kContactColumns>& widths, TIniFile& ini);

// The cells of a row by column: cells[1] the entry text, kept in the row; the contacts' other cells
// only in the rows that hold one (a dictionary of 100,000 entries keeps one text per row, not seven).
// Column 0, the mark column, holds no text.
class TDictCells {
public:
    TDictCells() = default;
    TDictCells(const TDictCells& other) : text(other.text) {
        if (other.more) more = std::make_unique<TMore>(*other.more);
    }
    TDictCells& operator=(const TDictCells& other) {
        if (this != &other) *this = TDictCells(other);
        return *this;
    }
    TDictCells(TDictCells&&) noexcept = default;
    TDictCells& operator=(TDictCells&&) noexcept = default;

    std::string& operator[](size_t column) {
        if (column == size_t(kDictTextCol)) return text;
        if (!more) more = std::make_unique<TMore>();
        return (*more)[Slot(column)];
    }
    const std::string& operator[](size_t column) const {
        if (column == size_t(kDictTextCol)) return text;
        static const std::string none;
        return more ? (*more)[Slot(column)] : none;
    }

private:
    using TMore = std::array<std::string, kContactColumns - 1>; // column 0 and columns 2 on
    static size_t Slot(size_t column) {
        return column == 0 ? 0 : std::min(column, size_t(kContactColumns) - 1) - 1;
    }
    std::string text;
    std::unique_ptr<TMore> more;
};

struct TDictRow {
    int entry = -1; // EntryMap: the entry number, -1 for a row that shows no entry yet
    bool marked = false;
    TDictCells cells;
};

class TDictEditor {
public:
    TDictEditor(TUserInterface& ui, const TSetup& setup) : ui(ui), setup(setup) {}

    // ---- The caller's fields ------------------------------------------------------------------------
    int DictNumber = 1; // 1 to 8, 0 the contacts
    bool ChooseMode = false;
    bool MultiChoice = false;
    std::string SpecialCaption; // used once as the caption, then emptied
    std::string ChoiceValue;    // in: numbers shown marked; out: the marked numbers joined by ";"
    bool Confirmed = false;

    // Fills the rows from base (activation). The base must outlive the editing.
    void Activate(TBase& base);

    // ---- State, for the window ----------------------------------------------------------------------
    bool Contacts() const { return DictNumber == 0; }
    int HelpContext() const { return Contacts() ? 20 : 19; }
    int DataColumns() const { return Contacts() ? kContactColumns - 1 : 1; } // beyond the mark column
    const std::string& Caption() const { return caption; }
    const std::vector<TDictRow>& Rows() const { return rows; }
    int Current() const { return current; }
    void SetCurrent(int row);
    int LastEntry() const { return lastEntry; }
    bool Changed() const { return changed; }
    bool DeleteEnabled() const;
    // The grid holds only the empty placeholder row.
    bool OnlyPlaceholder() const;
    const std::string& SearchText() const { return searchText; }
    TBase* Base() const { return base; }

    // ---- Editing ------------------------------------------------------------------------------------
    struct TEditStart {
        int column = kDictTextCol; // where the editor opens (a blank row opens on its text)
        bool colourWindow = false; // a colour column: the colour window instead of a text editor
    };
    // The cell editor opens on (row, column): sets Changed and gives a new row its number.
    TEditStart BeginEdit(int row, int column);
    // The edited text is handed back. False: a blank entry text, "MessageEmptyDictCell" was shown
    // (unless cancelFocused) and the editor must open on the same cell again.
    bool CommitText(int row, int column, std::string_view text, bool cancelFocused = false);
    // A colour cell after the colour window's OK.
    void SetColourPair(int row, int column, TColourPair pair);
    // Leaving a cell of the text column: false when it is blank ("MessageEmptyDictCell" shown, the
    // cursor stays).
    bool LeaveCell(int row, int column);

    // Add entry: the row whose text column the editor opens on.
    int Add();
    // Delete entry of the cursor row: false when nothing was deleted.
    bool Delete();

    // ---- Marking (choice mode) ----------------------------------------------------------------------
    void ClickMark(int row);
    // The contacts' title mark cell: clears every mark, or with MultiChoice marks all when none is.
    void ClickTitleMark();
    // Space in the grid: in choice mode it marks the current entry even after letters were typed
    // for the quick search (which it ends); otherwise only while no search runs. True when it marked.
    bool SpaceKey();
    // Enter in the grid in choice mode: the current entry is taken when nothing else is marked (a
    // single choice takes it in place of the marked one). True when the choice is to be confirmed.
    bool EnterKey();

    // ---- Quick search -------------------------------------------------------------------------------
    // A typed character: true when it was taken (the cursor may have moved), false when it emptied
    // the search text.
    bool QuickSearchKey(char32_t key);
    void ClearSearch() { searchText.clear(); }

    // ---- Import (DictImport.cpp) ---------------------------------------------------------------------
    // Appends every source row whose trimmed text (cells[1]) is not the same entry as a row that was
    // there before (SameEntryKey), each under a new number, into the empty placeholder row first and
    // then at the end, unmarked; blank texts are skipped. The rows are sorted again and Changed is set
    // when any was appended. The count appended.
    int AppendEntries(const std::vector<TDictRow>& source);

    // ---- Closing ------------------------------------------------------------------------------------
    // OK: false keeps the window open (the cursor is on a blank row, the message was shown).
    bool Ok();
    void Cancel() { searchText.clear(); }

private:
    void Sort();
    int NewEntry() { return ++lastEntry; }
    // The first record that uses entry n, or -1.
    int RecordUsing(int n) const;

    TUserInterface& ui;
    const TSetup& setup;
    TBase* base = nullptr;
    std::string caption;
    std::string dictName;
    std::vector<TDictRow> rows;
    int current = 0;
    int lastEntry = 0;
    bool changed = false;
    std::string searchText;
};

// Splits a stored value at ";" into the numbers of its pieces (pieces that are not integers are
// dropped).
std::vector<int> EntryNumbers(std::string_view value);
std::string JoinEntryNumbers(const std::vector<int>& numbers);

} // namespace orvisto
