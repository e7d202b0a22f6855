/*
 * Composes the status bar texts and the mouse hints from the record list and its base, with no
 * drawing of its own. Records are reached in two steps: a list row gives a record index, negative
 * when the row has no record, and that index reads the row's slots in the base. The status line
 * and the state hint share the helpers that word debts and owners. UpdateStatusLine builds the
 * panels at their natural widths, and FitStatusLine then narrows that result; only TRowHints keeps
 * state between calls.
 */
#include "window/StatusLine.h"

#include "list/RecordList.h"
#include "platform/TextUtils.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "texts/LanguageTexts.h"

#include <algorithm>
#include <cstdio>

namespace orvisto {

namespace {

// The name of contact k; nothing for a number that is not a contact.
std::string ContactName(const TBase& base, int k) {
    if (k <= 0 || size_t(k) >= base.contacts.size()) return {};
    return base.contacts[size_t(k)].name;
}

// A row too short to hold the slot reads as 0, which callers take as no debtor or owner. The
// record index itself is not checked, so it must already be known to be valid.
int Slot(const TBase& base, int record, int slot) {
    const TRow& row = base.base[size_t(record)];
    return size_t(slot) < row.size() ? IntegerValue(row[size_t(slot)], 0) : 0;
}

std::string DebtText(const TBase& base, int record, int debtor) {
    return LangText("MessageStateDebt", {}, {}, ContactName(base, debtor),
                    StatusDateText(Slot(base, record, rfGivenDate)));
}

std::string OwnerText(const TBase& base, int owner) {
    return LangText("MessageStateOwner", {}, {}, ContactName(base, owner));
}

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

} // namespace

std::string StatusDateText(int64_t day) {
    const QDate date = DateOfDayNumber(day);
    char text[48];
    // The day is not padded but the month is: 5 March 2024 becomes "5-03-2024".
    std::snprintf(text, sizeof text, "%d-%02d-%04d", date.day(), date.month(), date.year());
    return text;
}

std::string ReplaceFirstMarker(std::string text, std::string_view marker, std::string_view value) {
    // Markers are ASCII, and no byte of a multi-byte UTF-8 character equals an ASCII one.
    if (marker.empty() || marker.size() > text.size()) return text;
    // Tries each start position at which the marker still fits; a marker longer than the text has
    // already returned above.
    for (size_t i = 0; i + marker.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < marker.size() && AsciiUpper(text[i + k]) == AsciiUpper(marker[k])) ++k;
        if (k == marker.size()) {
            // The search stops after one replacement, so a second occurrence stays and the
            // inserted value is not searched in this call.
            text.replace(i, marker.size(), value);
            break;
        }
    }
    return text;
}

TStatusLine UpdateStatusLine(const TRecordList& list, const TTextWidth& textWidth) {
    TStatusLine line;
    const TBase* base = list.Base();
    if (!base) return line;

    std::string& s = line.state.text;
    const int r = list.CurrentRow();
    const int record = list.RecordOfRow(r);
    if (record >= 0) {
        const uint8_t state = list.RowState(r);
        if (state & rsLent) {
            const int debtor = Slot(*base, record, rfDebtor);
            // Debtor 0 names nobody, so a lent record without a debtor gets no debt text, and no
            // "present" text either.
            if (debtor != 0) s = " " + DebtText(*base, record, debtor);
        } else {
            s = " " + LangText("MessageStatePresent");
        }
        const int owner = Slot(*base, record, rfOwner);
        if ((state & rsOwned) && owner != 0) s += " " + OwnerText(*base, owner);
    }
    const int stateWidth = textWidth(s);
    // Amounts to the text width plus 16 with a floor of 50: a text of 33 pixels gives 50, one of
    // 34 also gives 50, one of 40 gives 56.
    line.state.width = stateWidth >= 34 ? stateWidth + 16 : 50;

    std::string t = " " + LangText("MessageBaseState");
    t = ReplaceFirstMarker(std::move(t), "%ALL%", std::to_string(base->base.size()));
    t = ReplaceFirstMarker(std::move(t), "%SHOW%", std::to_string(base->shown.size()));
    t = ReplaceFirstMarker(std::move(t), "%DEBT%", std::to_string(base->lentShown));
    if (!base->filter.findText.empty())
        t += "   " + LangText("FindBarHits") + " " + std::to_string(base->shown.size());
    // Measured before the text is moved into the panel, after which t no longer holds it.
    line.counts.width = textWidth(t) + 16;
    line.counts.text = std::move(t);
    return line;
}

void FitStatusLine(TStatusLine& line, int available, const TTextWidth& textWidth) {
    constexpr int kPadding = 16; // the room UpdateStatusLine adds to a text's width
    constexpr int kNarrowest = 50;
    if (available <= 0 || line.state.width + line.counts.width <= available) return;
    auto cut = [&](TStatusPanel& panel, int width) {
        panel.width = std::max(0, width);
        const std::string whole = panel.text;
        // The padding is taken off before eliding, so the shortened text keeps the same margin as
        // a full one. The hint is set only when the text really changed.
        panel.text = ElideToWidth(panel.text, panel.width - kPadding, textWidth);
        if (panel.text != whole) panel.hint = whole;
    };
    // With state 200, counts 300 and 400 available, the state panel shrinks to 100 and the counts
    // stay whole. With 320 available it would get 20, so it stops at 50 and the counts are cut to
    // 270.
    const int stateWidth = std::max(kNarrowest, available - line.counts.width);
    if (stateWidth < line.state.width) cut(line.state, stateWidth);
    if (line.state.width + line.counts.width > available) cut(line.counts, available - line.state.width);
}

// Parts are joined by "\r", one per line of the hint. Unlike the status line, it adds the entry
// date of a record marked new.
std::string StateHint(const TRecordList& list, int r) {
    const TBase* base = list.Base();
    const int record = list.RecordOfRow(r);
    if (!base || record < 0) return {};
    const uint8_t state = list.RowState(r);
    std::string h;
    if (state & rsNew)
        h = LangText("MessageStateNew", {}, {}, {}, StatusDateText(Slot(*base, record, rfEntered))) + "\r";
    if (state & rsLent) {
        const int debtor = Slot(*base, record, rfDebtor);
        if (debtor != 0) h += DebtText(*base, record, debtor);
    } else {
        h += LangText("MessageStatePresent");
    }
    const int owner = Slot(*base, record, rfOwner);
    if ((state & rsOwned) && owner != 0) h += "\r" + OwnerText(*base, owner);
    return h;
}

std::string RecordHint(const TRecordList& list, int r) {
    std::string h;
    for (int c = kFirstDataCol; c < list.ColumnCount(); ++c) {
        // Empty cells are skipped before the separator is added, so they leave no blank lines. Row
        // 0 of the same column supplies the heading.
        const std::string cell = list.CellText(c, r);
        if (cell.empty()) continue;
        if (!h.empty()) h += "\r";
        h += list.CellText(c, 0) + ": " + cell;
    }
    return h;
}

TRowHints::TAction TRowHints::MouseMove(const TRecordList& list, int x, int y, int c, int r, int showHints,
                                        const TTextWidth& textWidth) {
    TAction action;
    // An event at the position last handled gives Unchanged, so a resting pointer does not show
    // its hint again.
    if (x == lastX && y == lastY) return action;
    if (!list.ShowsRecords()) return action;
    if (c < 0 || r < 0 || c >= list.ColumnCount() || r >= list.RowCount()) return action;
    if (c < kFirstDataCol && r < 1) return action; // the top-left corner
    // Setting 0 silences the data columns and their headers, but the state columns still give
    // their hint.
    if (showHints == 0 && c >= kFirstDataCol) return action;

    std::string hint;
    if (c < kFirstDataCol) {
        hint = StateHint(list, r);
    } else if (r >= 1 && showHints == 2) {
        // Setting 2 shows the whole record over any data cell, even one whose text fits. Headers
        // take the next branch under both settings.
        hint = RecordHint(list, r);
    } else if (showHints == 1 || r == 0) {
        std::string text = list.CellText(c, r);
        // Only text wider than its column becomes a hint; text that fits leaves the hint empty,
        // which hides the one on screen.
        if (list.ColumnWidth(c) < textWidth(text)) hint = std::move(text);
    }
    action.kind = hint.empty() ? TKind::Hide : TKind::Show;
    action.text = std::move(hint);
    // Reached only when Show or Hide was decided. Moves that returned early are not remembered, so
    // the same point is judged afresh once the list shows records.
    lastX = x;
    lastY = y;
    return action;
}

} // namespace orvisto
