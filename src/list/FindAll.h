#pragma once
// The find bar's search over every column: of the records the filter lets through, those where any
// shown column, as the list displays it, or a line of the description holds the typed text, case
// folded as the quick search folds it. The text lives in the base's filter (never stored), so each
// tab keeps its own search and every refilter applies it again.

#include "list/wildcard.h"

#include <string>
#include <string_view>
#include <vector>

namespace orvisto {

class TBase;
class TMainWindowPort;
class TRecordList;
struct TSetup;

// A text looked for inside values, upper-cased once.
class TFindText {
public:
    explicit TFindText(std::string_view text);
    bool Empty() const { return upper.empty(); }
    // value holds the text, case aside. Not const: it reuses its buffer.
    bool FoundIn(std::string_view value);

private:
    // An ASCII text is first looked for on the bytes, eight at a time; only a value with other
    // bytes than ASCII, where that finds nothing, is upper-cased as a whole.
    bool FoundInAscii(std::string_view value, bool& other) const;

    std::u32string upper;
    TNeededCodePoints needed;
    std::u32string scratch;
    bool ascii = false;
    std::string lower; // ascii: the text in lower case
};

// The records of shown (indexes into base.base) that hold text, in the order of shown; all of
// shown for an empty text. yesText and noText are the words the list shows for yes/no columns.
std::vector<int> FindAll(const TBase& base, const std::vector<int>& shown, std::string_view text,
                         const std::string& yesText, const std::string& noText);

// The next (forward) or previous list row after row among rows 1 to lastRow, wrapping round: F3
// and Shift+F3 of the find bar, whose list shows only hits.
int NextFindRow(int row, int lastRow, bool forward);

// ---- Commands of the find bar and of the toolbar's filter mark --------------------------------------

// Base b shows the records of its filter that hold text (all of them for an empty text); the record
// that was current stays current when it is still shown.
void FindCommand(TRecordList& list, TMainWindowPort& window, int b, const std::string& text);
// F3 / Shift+F3: the next or previous hit becomes the current row.
void FindNextCommand(TRecordList& list, bool forward);
// A filter condition or a search narrows what base b shows.
bool FilterOrFindActive(const TBase& base, const TSetup& setup);
// The one click of the toolbar's mark: no condition and no search; every record shown again on the
// record that was current.
void ClearFilterAndFind(TRecordList& list, TMainWindowPort& window, int b);

} // namespace orvisto
