/*
 * Collects typed characters and moves the list's current row to the first cell that starts with
 * them, comparing both sides in upper case. Each accepted character searches again from the top,
 * while an unaccepted key, a reset or a hidden list ends the search through Reset. The busy flag
 * is up during the row loop, so a ListClicked that arrives meanwhile is ignored.
 */
#include "window/QuickSearch.h"

#include "list/RecordList.h"
#include "platform/TextUtils.h"

#include <QChar>
#include <QString>

namespace orvisto {

namespace {

void AppendCodePoint(std::string& s, char32_t c) {
    const char32_t one[1] = {c};
    s += QString::fromUcs4(one, 1).toStdString();
}

// The first n code points of s (all of it when it is shorter).
std::string_view CodePointPrefix(std::string_view s, size_t n) {
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            // Cuts before a lead byte, never inside a character: for "äbc" and n = 1 this is
            // reached at i = 2, giving the two bytes of "ä".
            if (count == n) return s.substr(0, i);
            ++count;
        }
    }
    return s;
}

// s without its last code point.
std::string DropLastCodePoint(const std::string& s) {
    size_t end = s.size();
    while (end > 0) {
        --end;
        if ((static_cast<unsigned char>(s[end]) & 0xC0) != 0x80) break;
    }
    return s.substr(0, end);
}

} // namespace

bool TQuickSearch::AcceptedKey(char32_t key) {
    if (key == kBackspace || key == U' ') return true;
    if (key >= U'0' && key <= U'9') return true;
    if (key > 0x10FFFF) return false;
    return QChar::isLetter(key);
}

TQuickSearchResult TQuickSearch::Reset() {
    text.clear();
    panelVisible = false;
    TQuickSearchResult result;
    result.hidePanel = true;
    result.stopTimer = true;
    return result;
}

TQuickSearchResult TQuickSearch::ListClicked() {
    if (busy) return {};
    return Reset();
}

TQuickSearchResult TQuickSearch::QuickSearchKey(char32_t key, bool reset) {
    if (!list.Visible() || reset || !AcceptedKey(key)) return Reset();
    if (key == kBackspace) {
        // Removing the only character ends the search instead of leaving a panel with empty text.
        if (CodePointCount(text) < 2) return Reset();
        text = DropLastCodePoint(text);
        return {};
    }

    TQuickSearchResult result;
    result.restartTimer = true;
    result.showPanel = true;
    panelVisible = true;
    if (PanelShown) PanelShown();

    std::string candidate = text;
    AppendCodePoint(candidate, key);
    const size_t length = CodePointCount(candidate);
    const std::string wanted = UpperText(candidate);
    const int column = list.SearchCol();

    busy = true;
    // Row 0 holds the column titles, so the records start at 1.
    for (int r = 1; r < list.RowCount(); ++r) {
        const std::string cell = list.CellText(column, r);
        if (UpperText(CodePointPrefix(cell, length)) == wanted) {
            list.SetCurrentRow(r);
            result.rowFound = true;
            break;
        }
    }
    busy = false;
    // A key that matches nothing is dropped; the panel stays with the old text.
    if (result.rowFound) text = candidate;
    return result;
}

} // namespace orvisto
