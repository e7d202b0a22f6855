/*
 * Edits one dictionary, or the contact list, of a base as a working copy of rows. Activate copies
 * the entries that have text into rows, the other methods change those rows, the marks and the
 * cursor, and Ok checks them and writes them back to the base and its ini. Records refer to
 * entries by number, so a row keeps its entry number through sorting and deleting, and a deleted
 * number stays behind as an empty entry. The changed flag decides whether Ok touches the base; in
 * choose mode the marked numbers also go into ChoiceValue.
 */
#include "dictionaries/DictEditor.h"

#include "platform/TextUtils.h"
#include "platform/UserInterface.h"
#include "settings/Settings.h"
#include "storage/BaseFile.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "storage/Sorting.h"
#include "texts/LanguageTexts.h"

#include <QString>

#include <algorithm>
#include <numeric>

namespace orvisto {

namespace {

std::string Trimmed(std::string_view text) {
    return std::string(TrimView(text));
}

bool Blank(std::string_view text) {
    return TrimView(text).empty();
}

} // namespace

// ---- Colour pairs and widths ------------------------------------------------------------------------

std::string ColourPairText(TColourPair pair) {
    return std::to_string(pair.font) + ";" + std::to_string(pair.back);
}

TColourPair ParseColourPair(std::string_view text) {
    text = TrimView(text);
    // Text without a semicolon gives the default pair, even if it is a number. Otherwise an
    // unreadable half becomes -1 by itself: "255;x" gives 255 and -1.
    const size_t semicolon = text.find(';');
    if (text.empty() || semicolon == std::string_view::npos) return {};
    return {ParseInteger(text.substr(0, semicolon)).value_or(-1),
            ParseInteger(text.substr(semicolon + 1)).value_or(-1)};
}

TColourPair ColourChoice(int32_t font, int32_t back, int32_t defaultFont, int32_t defaultBack) {
    // The halves are judged separately, so one colour can follow its default while the other is
    // fixed.
    return {font == defaultFont ? -1 : font, back == defaultBack ? -1 : back};
}

// Splits the width left after the mark column. A stored percentage is taken of w, the whole
// remaining width, while a column without one gets an even share of what is left. With gridWidth
// 623 and nothing stored, w is 600: column 1 gets (600 - 1) / 6 = 99, rest drops to 500, columns 2
// to 5 get 99 as well, and the last column takes the remaining 100.
std::array<int, kContactColumns> ContactColumnWidths(int gridWidth, TIniFile& ini) {
    std::array<int, kContactColumns> widths{};
    widths[0] = 18;
    const int w = gridWidth - 23;
    int rest = w;
    for (int i = 1; i <= 5; ++i) {
        const int percent = ini.ReadInteger(BaseKey::Columns, BaseKey::ColumnPercent + std::to_string(i), 0);
        // A damaged percentage beyond the whole width falls back to the even share.
        const int width = percent != 0 && percent > 0 && percent <= 100 ? int(int64_t(w) * percent / 100)
                                                                        : (rest - 1) / (7 - i);
        widths[size_t(i)] = std::max(0, width);
        rest -= widths[size_t(i)] + 1;
    }
    // The last column has no percentage of its own; the clamp covers stored percentages that
    // together use up more than the width.
    widths[6] = std::max(0, rest);
    return widths;
}

void SaveContactColumnWidths(const std::array<int, kContactColumns>& widths, TIniFile& ini) {
    int64_t sum = 0;
    for (int i = 1; i <= 6; ++i) sum += widths[size_t(i)];
    // With no width at all the stored percentages stay as they are, and the division below is
    // avoided.
    if (sum <= 0) return;
    // Rounds down, and column 6 is left out because it takes the rest on loading. Widths of five
    // times 99 and 100 add up to 595 and are stored as 16 percent each; at w = 600 they come back
    // as 96, and the last column gains the difference.
    for (int i = 1; i <= 5; ++i)
        ini.WriteInteger(BaseKey::Columns, BaseKey::ColumnPercent + std::to_string(i),
                         int32_t(int64_t(widths[size_t(i)]) * 100 / sum));
}

std::vector<int> EntryNumbers(std::string_view value) {
    std::vector<int> numbers;
    size_t start = 0;
    // Runs up to and including the end, so a last piece without a semicolon is read too. Pieces
    // that are no numbers are dropped: "3;x;7" gives 3 and 7. Order and duplicates are kept.
    while (start <= value.size()) {
        size_t end = value.find(';', start);
        if (end == std::string_view::npos) end = value.size();
        if (const auto n = ParseInteger(TrimView(value.substr(start, end - start)))) numbers.push_back(*n);
        start = end + 1;
    }
    return numbers;
}

std::string JoinEntryNumbers(const std::vector<int>& numbers) {
    std::string text;
    for (const int n : numbers) {
        if (!text.empty()) text += ';';
        text += std::to_string(n);
    }
    return text;
}

// ---- Activation ---------------------------------------------------------------------------------------

void TDictEditor::Activate(TBase& b) {
    // The pointer is kept until Ok and Delete use it, so the base must outlive the editing.
    // Leftovers of an earlier activation are cleared here, because the editor can be used again.
    base = &b;
    Confirmed = false;
    changed = false;
    searchText.clear();
    rows.clear();
    if (Contacts()) {
        dictName = LangText("ContactDictName");
        lastEntry = std::max(0, int(b.contacts.size()) - 1);
        for (int n = 1; n <= lastEntry; ++n) {
            const TContacts& c = b.contacts[size_t(n)];
            // Empty entries get no row but still count in lastEntry, so the numbers of the others
            // do not shift. A list with entries "A", "" and "C" gives rows 1 and 3 and a lastEntry
            // of 3.
            if (Blank(c.name)) continue;
            TDictRow row;
            row.entry = n;
            row.cells[1] = c.name;
            row.cells[2] = c.phone;
            row.cells[3] = c.mail;
            row.cells[4] = c.comment;
            row.cells[5] = ColourPairText({c.debtFont, c.debtBack});
            row.cells[6] = ColourPairText({c.ownerFont, c.ownerBack});
            rows.push_back(std::move(row));
        }
    } else {
        const size_t k = size_t(DictNumber - 1);
        // Static, so that the reference below can point to an empty list without copying the real
        // one. The range test comes before the index is used, as k wraps around when DictNumber is
        // 0.
        static const std::vector<std::string> none;
        const std::vector<std::string>& list =
            DictNumber >= 1 && k < b.dictionaries.size() ? b.dictionaries[k] : none;
        // Element 0 of a dictionary holds its name; the entries start at 1.
        dictName = list.empty() ? std::string() : list[0];
        lastEntry = std::max(0, int(list.size()) - 1);
        for (int n = 1; n <= lastEntry; ++n) {
            if (Blank(list[size_t(n)])) continue;
            TDictRow row;
            row.entry = n;
            row.cells[1] = list[size_t(n)];
            rows.push_back(std::move(row));
        }
    }
    caption = dictName;
    if (!SpecialCaption.empty()) {
        // The special caption serves one activation. dictName keeps the real name, which Ok writes
        // back.
        caption = SpecialCaption;
        SpecialCaption.clear();
    }
    // From here on there is at least one row; Add, ClickMark and others read rows[0] without a
    // test.
    if (rows.empty()) rows.emplace_back();
    current = 0;

    bool anyMarked = false;
    if (ChooseMode && !ChoiceValue.empty()) {
        const std::vector<int> chosen = EntryNumbers(ChoiceValue);
        for (size_t r = 0; r < rows.size(); ++r) {
            if (rows[r].entry >= 0 &&
                std::find(chosen.begin(), chosen.end(), rows[r].entry) != chosen.end()) {
                rows[r].marked = true;
                // With several chosen entries the cursor ends on the last one found in entry
                // order; Sort then carries it along to its new place.
                current = int(r);
                anyMarked = true;
            }
        }
    }
    Sort();
    // Without a mark, Sort has followed the row that was first by number; the cursor belongs on
    // the first row in text order.
    if (!anyMarked) current = 0;
}

void TDictEditor::SetCurrent(int row) {
    // The test is needed because std::clamp requires a lower bound not above the upper one.
    if (!rows.empty()) current = std::clamp(row, 0, int(rows.size()) - 1);
}

bool TDictEditor::DeleteEnabled() const {
    return std::any_of(rows.begin(), rows.end(), [](const TDictRow& r) { return r.entry > 0; });
}

bool TDictEditor::OnlyPlaceholder() const {
    // The row stops being a placeholder once BeginEdit or Add gives it an entry number, even while
    // its text is still blank.
    return rows.size() == 1 && rows[0].entry < 0 && Blank(rows[0].cells[1]);
}

// The rows in the order of their texts as a text column sorts (byte order); rows of equal text
// keep their order, and the cursor stays on the row it was on.
void TDictEditor::Sort() {
    std::vector<size_t> order(rows.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Sorts indexes, not rows, so the texts stay in place for the comparison and are moved out
    // afterwards. With "b", "a" and the cursor on row 0, order becomes 1, 0 and the cursor moves
    // to row 1.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return CompareValues(rows[a].cells[1], rows[b].cells[1], ctText) < 0;
    });
    std::vector<TDictRow> sorted;
    sorted.reserve(rows.size());
    int newCurrent = current;
    for (size_t i = 0; i < order.size(); ++i) {
        if (int(order[i]) == current) newCurrent = int(i);
        sorted.push_back(std::move(rows[order[i]]));
    }
    rows = std::move(sorted);
    current = newCurrent;
}

// ---- Editing -----------------------------------------------------------------------------------------

TDictEditor::TEditStart TDictEditor::BeginEdit(int row, int column) {
    TEditStart start;
    SetCurrent(row);
    TDictRow& r = rows[size_t(current)];
    // Set as soon as editing starts, whether or not the text ends up different; CommitText relies
    // on this and does not set it.
    changed = true;
    start.column = std::clamp(column, 1, DataColumns());
    // A row needs its text before its other cells, so the edit is sent to the text column. This
    // also keeps the colour window from opening for a contact without a name.
    if (Blank(r.cells[1])) start.column = kDictTextCol;
    if (r.entry < 0) r.entry = NewEntry();
    start.colourWindow =
        Contacts() && (start.column == kContactDebtColourCol || start.column == kContactOwnerColourCol);
    return start;
}

// Returns false when the cell must stay in edit because its text is empty. A position outside the
// grid counts as done and changes nothing.
bool TDictEditor::CommitText(int row, int column, std::string_view text, bool cancelFocused) {
    if (row < 0 || size_t(row) >= rows.size() || column < 1 || column > DataColumns()) return true;
    // Makes the row current before sorting, so that current tells the caller where the row went;
    // the row argument may be out of date after Sort.
    SetCurrent(row);
    rows[size_t(row)].cells[size_t(column)] = Trimmed(text);
    if (column == kDictTextCol) {
        if (rows[size_t(row)].cells[1].empty()) {
            // The empty text is refused either way, but a user on the way to Cancel is not
            // bothered with the message.
            if (!cancelFocused) ui.ShowMessage(LangText("MessageEmptyDictCell"));
            return false;
        }
        Sort();
    }
    return true;
}

void TDictEditor::SetColourPair(int row, int column, TColourPair pair) {
    if (row < 0 || size_t(row) >= rows.size()) return;
    if (column != kContactDebtColourCol && column != kContactOwnerColourCol) return;
    changed = true;
    rows[size_t(row)].cells[size_t(column)] = ColourPairText(pair);
}

bool TDictEditor::LeaveCell(int row, int column) {
    if (column != kDictTextCol || row < 0 || size_t(row) >= rows.size()) return true;
    // A lone placeholder may be left blank, otherwise an empty dictionary would hold the user in
    // its cell.
    if (!Blank(rows[size_t(row)].cells[1]) || OnlyPlaceholder()) return true;
    ui.ShowMessage(LangText("MessageEmptyDictCell"));
    current = row;
    return false;
}

// Returns the row to edit. A blank row that already exists is offered again, so repeated calls do
// not pile up empty entries. A new row goes to the end and moves to its sorted place when
// CommitText stores its text.
int TDictEditor::Add() {
    searchText.clear();
    if (Blank(rows[0].cells[1])) {
        current = 0;
        // The placeholder becomes the new entry. A numbered blank row brings the message when
        // other rows exist; when it stands alone it is simply offered again.
        if (rows[0].entry < 0)
            rows[0].entry = NewEntry();
        else if (rows.size() > 1)
            ui.ShowMessage(LangText("MessageEmptyDictCell"));
        changed = true;
        return current;
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        if (Blank(rows[r].cells[1])) {
            current = int(r);
            ui.ShowMessage(LangText("MessageEmptyDictCell"));
            changed = true;
            return current;
        }
    }
    TDictRow row;
    row.entry = NewEntry();
    if (Contacts()) row.cells[5] = row.cells[6] = ColourPairText({});
    rows.push_back(std::move(row));
    current = int(rows.size()) - 1;
    changed = true;
    return current;
}

// Returns the index of the first record that refers to entry n, or -1. The rows being edited play
// no part; the search runs over the base's records.
int TDictEditor::RecordUsing(int n) const {
    const TBase& b = *base;
    if (Contacts()) {
        for (size_t i = 0; i < b.base.size(); ++i) {
            const TRow& row = b.base[i];
            // The size test comes first, so that records too short to hold a debtor are skipped.
            // Unreadable fields count as 0 and match no entry, since Delete asks for numbers above
            // 0.
            if (row.size() > size_t(rfDebtor) &&
                (IntegerValue(row[rfOwner], 0) == n || IntegerValue(row[rfDebtor], 0) == n))
                return int(i);
        }
        return -1;
    }
    // Several columns may use the same dictionary. Their slots are gathered once, so the walk over
    // the records looks at nothing else.
    std::vector<size_t> usedSlots;
    for (size_t c = 0; c < b.columns.size(); ++c)
        if (IsDictColumn(b.columns[c].colType) && DictOfColumn(b.columns[c].colType) == DictNumber)
            usedSlots.push_back(size_t(rfFirstColumn) + c);
    if (usedSlots.empty()) return -1;
    for (size_t i = 0; i < b.base.size(); ++i) {
        const TRow& row = b.base[i];
        for (const size_t slot : usedSlots) {
            if (slot >= row.size()) continue;
            const std::string_view value = row[slot];
            if (value.empty()) continue;
            // A field may hold several numbers, so it is split instead of searched as text: 7 is
            // found in "3;7" but not in "17".
            const std::vector<int> numbers = EntryNumbers(value);
            if (std::find(numbers.begin(), numbers.end(), n) != numbers.end()) return int(i);
        }
    }
    return -1;
}

bool TDictEditor::Delete() {
    searchText.clear();
    if (rows.empty()) return false;
    TDictRow& r = rows[size_t(current)];
    // The use check comes before the question, so the user is not asked to confirm a deletion that
    // would then be refused.
    if (r.entry > 0) {
        const int user = RecordUsing(r.entry);
        if (user >= 0) {
            // The message names the record by its first two columns; a record too short for them
            // gives an empty name.
            const TRow& row = base->base[size_t(user)];
            const std::string name = row.size() > size_t(rfFirstColumn) + 1
                                         ? MergeNames(row[rfFirstColumn], row[rfFirstColumn + 1])
                                         : std::string();
            ui.ShowMessage(LangText("MessageDictRecordIsUsed", QuotedText(base->name), name),
                           TMessageKind::Warning);
            return false;
        }
    }
    if (r.entry < 0) return false;
    if (setup.ConfirmDeleteFromDict && !ui.AskYesNo(LangText("MessageDeleteDictRecord", {}, r.cells[1])))
        return false;
    changed = true;
    // Just the row goes. With entries 1, 2 and 3, deleting 2 makes Ok write an empty text for 2,
    // while 3 keeps its number and the records that refer to it stay right.
    rows.erase(rows.begin() + current);
    // Restores the placeholder after the last row, then brings the cursor back into range if the
    // bottom row was deleted.
    if (rows.empty()) rows.emplace_back();
    current = std::min(current, int(rows.size()) - 1);
    return true;
}

// ---- Marking -----------------------------------------------------------------------------------------

void TDictEditor::ClickMark(int row) {
    if (!ChooseMode || row < 0 || size_t(row) >= rows.size() || Blank(rows[0].cells[1])) return;
    // Single choice clears the other rows first. The clicked row itself is toggled, so a second
    // click leaves nothing marked.
    if (!MultiChoice)
        for (size_t r = 0; r < rows.size(); ++r)
            if (int(r) != row) rows[r].marked = false;
    rows[size_t(row)].marked = !rows[size_t(row)].marked;
    current = row;
}

// Outside choose mode the key is left to the caller; QuickSearchKey accepts a space as part of the
// search text.
bool TDictEditor::SpaceKey() {
    if (!ChooseMode && !searchText.empty()) return false;
    if (!ChooseMode) return false;
    searchText.clear();
    ClickMark(current);
    return true;
}

bool TDictEditor::EnterKey() {
    if (!ChooseMode || current < 0 || size_t(current) >= rows.size()) return false;
    const bool anyMarked = std::any_of(rows.begin(), rows.end(), [](const TDictRow& r) { return r.marked; });
    // Enter takes the current row unless a multiple choice has already been made. With 3 and 7
    // marked and the cursor on 5, the choice stays 3 and 7; in single choice, 5 replaces the
    // earlier mark.
    if (!rows[size_t(current)].marked && (!MultiChoice || !anyMarked)) ClickMark(current);
    searchText.clear();
    return true;
}

void TDictEditor::ClickTitleMark() {
    if (!ChooseMode || Blank(rows[0].cells[1])) return;
    const bool none = std::none_of(rows.begin(), rows.end(), [](const TDictRow& r) { return r.marked; });
    // In multiple choice this marks all rows when none was marked and clears them otherwise; in
    // single choice it can only clear.
    for (TDictRow& r : rows) r.marked = MultiChoice && none;
}

// ---- Quick search ------------------------------------------------------------------------------------

bool TDictEditor::QuickSearchKey(char32_t key) {
    // Accepts backspace (8), space, digits and letters. Setting bit 0x20 folds ASCII capitals to
    // small letters, so one range covers both. Another key ends the search.
    const bool accepted = key == 8 || key == U' ' || (key >= U'0' && key <= U'9') ||
                          (key < 128 && ((key | 0x20) >= U'a' && (key | 0x20) <= U'z')) ||
                          (key >= 128 && QChar::isLetter(key));
    if (!accepted) {
        searchText.clear();
        return false;
    }
    if (key == 8) {
        // Goes through QString because searchText is UTF-8; cutting its last byte could split a
        // letter.
        QString text = QString::fromStdString(searchText);
        if (!text.isEmpty()) text.chop(1);
        searchText = text.toStdString();
        return true;
    }
    const QString tentative = QString::fromStdString(searchText) + QString::fromUcs4(&key, 1);
    const QString wanted = tentative.toUpper();
    // Looks from the top for a text that begins with the longer search text, ignoring case. With
    // "an" typed, "d" passes over "Anna" and stops at "Andy". If nothing matches, the key is
    // swallowed and both cursor and search text stay as they were.
    for (size_t r = 0; r < rows.size(); ++r) {
        if (QString::fromStdString(rows[r].cells[1]).toUpper().startsWith(wanted)) {
            current = int(r);
            searchText = tentative.toStdString();
            return true;
        }
    }
    return true;
}

// ---- OK ----------------------------------------------------------------------------------------------

bool TDictEditor::Ok() {
    searchText.clear();
    const bool placeholder = OnlyPlaceholder();
    // One walk over the rows (in text order) gathers the texts into one flat buffer, found by entry
    // number; the write-back then goes in number order through that buffer instead of jumping from
    // row to row, which on a large dictionary would cost more than the work itself.
    const size_t numbers = size_t(std::max(lastEntry, 0)) + 1;
    std::vector<const TDictRow*> rowOf(Contacts() ? numbers : 0, nullptr); // the contacts' other cells
    // Start and length of each text in the buffer; offsets stay valid when texts grows and moves.
    // Rows "Ann" (entry 3) and "Bob" (entry 1) give "AnnBob", with {0, 3} for entry 3 and {3, 3}
    // for entry 1. Entry 2 keeps {0, 0}, an empty text.
    std::vector<std::pair<uint32_t, uint32_t>> textAt(numbers, {0, 0});
    std::string texts;
    texts.reserve(rows.size() * 16);
    bool blank = false;
    std::vector<int> marked;
    if (!placeholder) {
        for (const TDictRow& r : rows) {
            const std::string& text = r.cells[1];
            blank = blank || Blank(text);
            if (r.entry > 0 && r.entry <= lastEntry) {
                if (!rowOf.empty()) rowOf[size_t(r.entry)] = &r;
                textAt[size_t(r.entry)] = {uint32_t(texts.size()), uint32_t(text.size())};
                texts += text;
            }
            // Collected in row order, so ChoiceValue lists the numbers by text and not by number.
            if (r.marked && r.entry > 0) marked.push_back(r.entry);
        }
    }
    // Checked before anything is stored: after a refusal the base, ChoiceValue and Confirmed are
    // as they were.
    if (blank) {
        // The first blank row on screen takes the cursor.
        for (size_t r = 0; r < rows.size(); ++r) {
            if (Blank(rows[r].cells[1])) {
                current = int(r);
                break;
            }
        }
        ui.ShowMessage(LangText("MessageEmptyDictCell"));
        return false;
    }
    ChoiceValue = JoinEntryNumbers(marked);
    Confirmed = true;
    // A mere choice ends here, with ChoiceValue set and the base left alone.
    if (!changed) return true;

    TBase& b = *base;
    TIniFile* ini = b.ini.get();
    if (Contacts()) {
        // Starts from fresh contacts, so a number whose row was deleted ends up without its old
        // data.
        b.contacts.assign(size_t(lastEntry) + 1, TContacts{});
        for (int n = 1; n <= lastEntry; ++n) {
            const TDictRow* r = rowOf[size_t(n)];
            if (!r) continue;
            TContacts& c = b.contacts[size_t(n)];
            // Kept as the file will give them back.
            c.name = TIniFile::StoredValue(r->cells[1]);
            c.phone = TIniFile::StoredValue(r->cells[2]);
            c.mail = TIniFile::StoredValue(r->cells[3]);
            c.comment = TIniFile::StoredValue(r->cells[4]);
            const TColourPair debt = ParseColourPair(r->cells[5]);
            const TColourPair owner = ParseColourPair(r->cells[6]);
            c.debtFont = debt.font;
            c.debtBack = debt.back;
            c.ownerFont = owner.font;
            c.ownerBack = owner.back;
        }
        // Without an ini the change stays in memory.
        if (ini) WriteContacts(*ini, b.contacts, lastEntry);
        return true;
    }

    const size_t k = size_t(DictNumber - 1);
    if (DictNumber < 1) return true;
    // Dictionaries skipped over by a higher number are created empty.
    if (b.dictionaries.size() <= k) b.dictionaries.resize(k + 1);
    std::vector<std::string>& list = b.dictionaries[k];
    // Written over the old list, whose strings keep their memory.
    list.resize(numbers);
    // The dictionary's own name, also when a special caption was shown.
    list[0] = dictName;
    // Numbers without a row get an empty text here, which also overwrites what a deleted entry
    // left in the old list.
    for (size_t n = 1; n < numbers; ++n)
        TIniFile::StoreValue(list[n], std::string_view(texts).substr(textAt[n].first, textAt[n].second));
    if (ini) WriteDictionary(*ini, DictNumber, list, lastEntry);
    return true;
}

} // namespace orvisto
