/*
 * Carries out the commands on the records of one base: add, clone, edit, delete and number. Each
 * looks up the base by its index and returns silently when there is none. The first three share
 * RunEditor and, only after a save, KeepPlace, which finds the record again by its key because row
 * positions do not survive sorting. Deleting and numbering change the document and the rows in
 * memory together, then sort and show the base again.
 */
#include "records/RecordCommands.h"

#include "list/RecordList.h"
#include "platform/Clock.h"
#include "platform/EditorPort.h"
#include "platform/MainWindowPort.h"
#include "platform/TextUtils.h"
#include "platform/UserInterface.h"
#include "records/RecordEditor.h"
#include "settings/Settings.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "storage/Catalogue.h"
#include "storage/LogFile.h"
#include "texts/LanguageTexts.h"

#include <algorithm>
#include <string>

namespace orvisto {

namespace {

// The catalogue keeps ownership; the pointer is only borrowed, and null for an index outside the
// list.
TBase* BaseOf(TRecordCommandContext& c, int b) {
    return b >= 0 && size_t(b) < c.catalogue.Bases.size() ? c.catalogue.Bases[size_t(b)].get() : nullptr;
}

// Shows the editor over base b; true when a record was saved. The autosave waits meanwhile.
bool RunEditor(TRecordCommandContext& c, TBase& base, TRecordEditor& editor) {
    editor.Fill(base, c.list.BaseFolder());
    c.catalogue.EditorOpen = true;
    const bool saved = c.editors.EditRecord(editor);
    c.catalogue.EditorOpen = false;
    // Runs after a cancelled edit as well as a saved one. Callers read SavedKey only after this.
    editor.Closed();
    return saved;
}

// The order matters: sorting and showing settle where the record stands, and only then can its row
// be looked up by key.
void KeepPlace(TRecordCommandContext& c, int b, const std::string& key) {
    c.window.SortBase(b);
    if (TBase* base = BaseOf(c, b)) base->viewValid = false;
    // The list keeps its column widths as they are on screen: shown afresh, it would fall back to the
    // widths stored when the base was opened and undo the user's fitting and dragging at every save.
    c.window.ShowBase(b, b, false);
    c.list.SetCurrentRow(c.list.ShownRowOfKey(b, key));
    if (c.refreshInfo) c.refreshInfo();
}

// A row too short to hold both name fields gives an empty name instead of being read past its end.
std::string NameOf(const TRow& row) {
    return row.size() > size_t(rfFirstColumn) + 1 ? MergeNames(row[rfFirstColumn], row[rfFirstColumn + 1])
                                                  : std::string();
}

// Whole days plus the fraction of the day: 18:00 is 64800000 ms, which adds 0.75.
double Now(const TClock& clock) {
    const QDateTime now = clock.Now();
    return DayNumber(now.date()) + now.time().msecsSinceStartOfDay() / 86400000.0;
}

} // namespace

void AddRecord(TRecordCommandContext& c, int b) {
    TBase* base = BaseOf(c, b);
    if (!base) return;
    TRecordEditor editor(c.ui, c.setup, c.clock);
    editor.EditMode = TRecordEditor::NewRecord;
    if (RunEditor(c, *base, editor)) KeepPlace(c, b, editor.SavedKey);
}

void CloneRecord(TRecordCommandContext& c, int b) {
    TBase* base = BaseOf(c, b);
    if (!base || !c.list.ShowsRecords()) return;
    TRecordEditor editor(c.ui, c.setup, c.clock);
    editor.EditMode = TRecordEditor::CloneRecord;
    editor.EditRowIndex = c.list.RecordOfRow(c.list.CurrentRow());
    // No record under the cursor: leave before an editor opens.
    if (editor.EditRowIndex < 0) return;
    if (RunEditor(c, *base, editor)) KeepPlace(c, b, editor.SavedKey);
}

void EditRecord(TRecordCommandContext& c, int b) {
    TBase* base = BaseOf(c, b);
    if (!base || !c.list.ShowsRecords()) return;
    // An edited record is found again by the key it had before; a new or cloned one has to use
    // SavedKey, set by the editor.
    const std::string key = c.list.ShownRecordKey(b, c.list.CurrentRow());
    TRecordEditor editor(c.ui, c.setup, c.clock);
    editor.EditMode = TRecordEditor::EditExisting;
    editor.EditRowIndex = c.list.RecordOfRow(c.list.CurrentRow());
    if (editor.EditRowIndex < 0) return;
    if (RunEditor(c, *base, editor)) KeepPlace(c, b, key);
}

// Works in three passes: collect the record indexes, erase the sections of those not lent, then
// close the gaps in the rows. Marked records are confirmed once, all together, before anything is
// erased.
void DeleteRecords(TRecordCommandContext& c, int b) {
    TBase* base = BaseOf(c, b);
    if (!base || !c.list.ShowsRecords()) return;
    std::string names;
    const bool marked = c.list.MarkedRecordNames(b, names);
    std::vector<int> records;
    if (marked) {
        if (c.setup.ConfirmMultiDelete && !c.ui.AskYesNo(LangText("MessageDeleteRecord", {}, names))) return;
        for (int r = 1; r < c.list.RowCount(); ++r)
            if (c.list.Marked(r))
                if (const int record = c.list.RecordOfRow(r); record >= 0) records.push_back(record);
    } else {
        const int record = c.list.RecordOfRow(c.list.CurrentRow());
        if (record < 0) return;
        records.push_back(record);
    }

    // Rows are only flagged in the loop, since removing them at once would shift the indexes still
    // waiting in records.
    std::vector<uint8_t> erase(base->base.size(), 0);
    const double now = Now(c.clock);
    // Lent records are refused; of many marked ones, one message names them all.
    std::vector<std::string> lentNames;
    std::string lentMessage;
    for (const int record : records) {
        const TRow& row = base->base[size_t(record)];
        // A row too short for the field counts as not lent. Any value but 0 blocks deletion, even
        // if no contact matches it; the message then has an empty name.
        const int debtor = row.size() > size_t(rfDebtor) ? IntegerValue(row[rfDebtor], 0) : 0;
        if (debtor != 0) {
            const std::string user = debtor > 0 && size_t(debtor) < base->contacts.size()
                                         ? base->contacts[size_t(debtor)].name
                                         : std::string();
            const int32_t given = row.size() > size_t(rfGivenDate) ? IntegerValue(row[rfGivenDate], 0) : 0;
            // The detailed message is built for the first lent record only and shown if it stays
            // the only one; from two on, the list of names replaces it.
            if (lentNames.empty())
                lentMessage = LangText("MessageNoDeleteDebt", {}, NameOf(row), user, DottedDateText(given));
            lentNames.push_back(NameOf(row));
            if (!marked) {
                c.ui.ShowMessage(lentMessage);
                return;
            }
            continue;
        }
        // A single record is confirmed only here, after the check for lending, so nobody is asked
        // about a record that will be refused anyway.
        if (!marked && c.setup.ConfirmDeleteRecord &&
            !c.ui.AskYesNo(LangText("MessageDeleteRecord", {}, NameOf(row))))
            return;
        if (base->log)
            base->log->AddEntry(laKillRecord, wpDate | wpTime, *base, NameOf(row), row[rfKey], "", now);
        base->ini->EraseSection(row[rfKey]);
        erase[size_t(record)] = 1;
    }
    if (lentNames.size() == 1) c.ui.ShowMessage(lentMessage);
    if (lentNames.size() > 1) c.ui.ShowMessage(LangTextOfRecords("MessageNoDeleteDebtMany", lentNames));

    // The rows follow the document: the erased records' rows go, the others keep their order, as
    // loading the document again would give them.
    size_t kept = 0;
    // Kept rows move down over the gaps: of five rows with 1 and 3 erased, 2 moves to 1 and 4 to
    // 2, kept ends at 3 and the last two places are cut off.
    for (size_t i = 0; i < base->base.size(); ++i) {
        if (erase[i]) continue;
        if (kept != i) base->base[kept] = std::move(base->base[i]);
        ++kept;
    }
    base->base.erase(base->base.begin() + ptrdiff_t(kept), base->base.end());
    base->shown.clear();
    base->viewValid = false;
    c.window.SortBase(b);
    c.window.ShowBase(b, b, false);
    if (c.refreshInfo) c.refreshInfo();
}

// Fills in only missing numbers; a record that already has a value in the column keeps it.
void NumberRecords(TRecordCommandContext& c, int b) {
    TBase* base = BaseOf(c, b);
    if (!base) return;
    if (!base->autoNum) {
        c.ui.ShowMessage(LangText("MessageAutoNumIsOff"));
        return;
    }
    if (!c.ui.AskYesNo(LangText("MessageMenuNumberingRecs"))) return;
    const std::string progress = LangText("MessageNumberingRecs");
    c.ui.ShowProgress(progress);
    const int column = AutoNumberColumn(*base);
    if (column >= 0) {
        // The column counts from the one after the first three, hence the 3 here and in
        // WriteRecordValue below.
        const size_t slot = size_t(rfFirstColumn) + 3 + size_t(column);
        const size_t n = base->base.size();
        // Starts below zero so that 0% is shown too.
        int shown = -1;
        TFreeNumbers free(*base);
        // The last row reaches 100%; a single row gets 100 directly, as n - 1 would divide by
        // zero.
        for (size_t i = 0; i < n; ++i) {
            // The figure only when it changes: a large base would otherwise repaint a million times.
            const int percent = n > 1 ? int(i * 100 / (n - 1)) : 100;
            if (percent != shown) {
                c.ui.ShowProgress(progress + " " + std::to_string(percent) + "%");
                shown = percent;
            }
            TRow& row = base->base[i];
            // A value of spaces alone counts as missing.
            if (slot >= row.size() || !TrimView(row[slot]).empty()) continue;
            const int32_t k = free.Take();
            row.Set(slot, std::to_string(k));
            WriteRecordValue(*base->ini, row[rfKey], column + 3, std::to_string(k));
        }
    }
    // Outside the block above, because the progress was already shown before the column was looked
    // up.
    c.ui.HideProgress();
    base->viewValid = false;
    c.window.SortBase(b);
    c.window.ShowBase(b, b, false);
}

} // namespace orvisto
