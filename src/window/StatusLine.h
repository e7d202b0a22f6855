#pragma once
// The main window's status line (the current record's state and the base's counts) and the hints
// over the record list. Every text comes from the language; the window supplies the pixel width of a
// text in its font and shows what these functions return.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace orvisto {

class TRecordList;

using TTextWidth = std::function<int(std::string_view)>;

struct TStatusPanel {
    std::string text;
    int width = 50;
    std::string hint; // the whole text when text had to be cut to fit the status bar; empty otherwise
    bool operator==(const TStatusPanel&) const = default;
};

struct TStatusLine {
    TStatusPanel state;  // first panel: present or lent, to whom and since when, and whose
    TStatusPanel counts; // second panel: all records, shown, lent among the shown
};

// Both panels for the list's base and current row. With no base shown both are empty and 50 wide.
TStatusLine UpdateStatusLine(const TRecordList& list, const TTextWidth& textWidth);

// The panels fitted into a status bar `available` pixels wide: each keeps its width when both fit;
// otherwise the state panel gives up room first (down to 50 pixels), then the counts panel, and a
// text that no longer fits its panel ends in "…" with the whole text kept as the panel's hint.
void FitStatusLine(TStatusLine& line, int available, const TTextWidth& textWidth);

// A day number as the status line and the hints write dates: "d-mm-yyyy".
std::string StatusDateText(int64_t day);
// text with the first occurrence of marker, found without regard to case, replaced by value.
std::string ReplaceFirstMarker(std::string text, std::string_view marker, std::string_view value);

// The hint over a state cell of list row r: new since, lent to whom since when or present, owner.
std::string StateHint(const TRecordList& list, int r);
// The record summary hint of list row r: "header: text" for every data cell that is not empty.
std::string RecordHint(const TRecordList& list, int r);

// The list's mouse-move hints. The position given is the pointer's; (c, r) is the cell under it, or
// below 0 when the pointer is over no cell.
class TRowHints {
public:
    enum class TKind { Unchanged, Show, Hide };
    struct TAction {
        TKind kind = TKind::Unchanged;
        std::string text; // Show: the hint, shown at the pointer at once
    };

    TAction MouseMove(const TRecordList& list, int x, int y, int c, int r, int showHints,
                      const TTextWidth& textWidth);
    // The next move produces a hint whatever its position (start-up).
    void Reset() { lastX = lastY = -1; }

private:
    int lastX = -1;
    int lastY = -1;
};

} // namespace orvisto
