/*
 * Works out what one change of a column does to each record, first as a preview and then as the
 * real write. Both loops get their values from NewValueWith, so the preview follows the same rules
 * as the write. A Set value is brought into stored form once per batch by SetValueOf and shared by
 * the rows, while the other actions start from each row's old value. A result equal to the old
 * value means "no change": such a row is not counted, written or logged. The refusals sit in
 * Accept, which has to pass before ApplyBatchChange, since that function checks only the column
 * and row indexes.
 */
#include "records/BatchEdit.h"

#include "dictionaries/DictEditor.h"
#include "list/RecordList.h"
#include "platform/TextUtils.h"
#include "platform/UserInterface.h"
#include "records/RecordEditor.h"
#include "storage/BaseFile.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "storage/LogFile.h"
#include "texts/LanguageTexts.h"

#include <QString>

#include <algorithm>

namespace orvisto {

namespace {

// A column outside the base's columns counts as text, so callers need no range check before
// asking.
int32_t TypeOf(const TBase& base, int column) {
    return column >= 0 && size_t(column) < base.columns.size() ? base.columns[size_t(column)].colType
                                                               : ctText;
}

bool IsTextType(int32_t t) {
    return t == ctName1 || t == ctName2 || t == ctText;
}

// Compares as QString rather than as bytes, so that ignoring case works beyond ASCII too. When
// nothing matches, the original bytes come back untouched.
std::string ReplaceIn(std::string_view old, const TBatchChange& change, int* replacements) {
    const QString value = QString::fromUtf8(old.data(), qsizetype(old.size()));
    const QString find = QString::fromStdString(change.value);
    const QString with = QString::fromStdString(change.replaceWith);
    const Qt::CaseSensitivity cs = change.ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // An empty search text would match at every position, and with wholeValue it would fill in
    // every empty value, so it leaves before either branch.
    if (find.isEmpty()) return std::string(old);
    if (change.wholeValue) {
        // Both sides are trimmed: with ignoreCase, " Rock " matches "rock", and the whole value,
        // its outer spaces included, gives way to replaceWith.
        if (value.trimmed().compare(find.trimmed(), cs) != 0) return std::string(old);
        if (replacements) ++*replacements;
        return change.replaceWith;
    }
    const int found = int(value.count(find, cs));
    if (found == 0) return std::string(old);
    if (replacements) *replacements += found;
    QString replaced = value;
    replaced.replace(find, with, cs);
    return replaced.toStdString();
}

} // namespace

// The multiple choice test comes first, because only those columns can gain or lose single
// entries. Yes/no offers no Clear, as Clear would store the same "0" that Set can give.
std::vector<TBatchAction> BatchActionsFor(int32_t colType) {
    using A = TBatchAction;
    if (IsMultiChoice(colType)) return {A::Set, A::AddEntry, A::RemoveEntry, A::Clear};
    if (IsTextType(colType)) return {A::Set, A::Replace, A::Clear};
    if (colType == ctDigits) return {A::Set, A::AddNumber, A::Clear};
    if (colType == ctBool) return {A::Set};
    return {A::Set, A::Clear};
}

const char* BatchActionKey(TBatchAction action) {
    switch (action) {
    case TBatchAction::Set:
        return "BatchActionSet";
    case TBatchAction::Clear:
        return "BatchActionClear";
    case TBatchAction::AddEntry:
        return "BatchActionAddEntry";
    case TBatchAction::RemoveEntry:
        return "BatchActionRemoveEntry";
    case TBatchAction::Replace:
        return "BatchActionReplace";
    case TBatchAction::AddNumber:
        return "BatchActionAddNumber";
    }
    return "BatchActionSet";
}

// Each column type has its own check and stored form. An empty result alone does not mean failure,
// since an empty text or digits value is valid, so callers must look at *valid.
std::string BatchSetValue(const TBase& base, const TBatchChange& change, bool* valid) {
    const int32_t t = TypeOf(base, change.column);
    const std::string_view typed = TrimView(change.value);
    bool ok = true;
    std::string stored;
    if (t == ctDigits) {
        // Everything but digits is dropped: "12-34" becomes "1234". Typed text without a digit,
        // such as "abc", is refused, while an empty input is accepted and empties the column.
        for (const char c : typed)
            if (c >= '0' && c <= '9') stored.push_back(c);
        ok = !stored.empty() || typed.empty();
    } else if (t == ctTime) {
        stored = TimeCellValue(typed);
        // An empty conversion counts as unfit, here and for dates, so Set never stores an empty
        // time or date; Clear does that.
        ok = !stored.empty();
    } else if (t == ctDate) {
        stored = DateCellValue(typed);
        ok = !stored.empty();
    } else if (t == ctBool) {
        ok = typed == "1" || typed == "0";
        stored = std::string(typed);
    } else if (t == ctCarrier) {
        const auto number = ParseInteger(typed);
        ok = number && *number >= 0;
        if (ok) stored = std::to_string(*number);
    } else if (IsDictColumn(t)) {
        const std::vector<int> entries = EntryNumbers(typed);
        // Gives the reference below something lasting to bind to when the dictionary does not
        // exist; every entry number then fails the range test.
        static const std::vector<std::string> kNoList;
        const int d = DictOfColumn(t);
        const std::vector<std::string>& list =
            d > 0 && base.dictionaries.size() >= size_t(d) ? base.dictionaries[size_t(d - 1)] : kNoList;
        // At least one entry is needed, and exactly one unless the column is multiple choice.
        // Entry numbers start at 1 and must have a text: a list of size 4 accepts 1 to 3, less the
        // blank ones.
        ok = !entries.empty() && (IsMultiChoice(t) || entries.size() == 1) &&
             std::all_of(entries.begin(), entries.end(), [&](int n) {
                 return n >= 1 && size_t(n) < list.size() && !list[size_t(n)].empty();
             });
        stored = JoinEntryNumbers(entries);
    } else {
        stored = TIniFile::StoredValue(TrimView(typed));
    }
    if (valid) *valid = ok;
    return ok ? stored : std::string();
}

namespace {

// The Set value, worked out once for a whole batch.
struct TSetValue {
    std::string value;
    bool valid = false;
};

// Returning old is how this function says "no change", whether the value is unfit, the action does
// not suit the type or there is nothing to do. With set null, the Set value is worked out on the
// spot; the batch loops pass a prepared one to avoid checking the same input for every row.
std::string NewValueWith(const TBase& base, const TBatchChange& change, std::string_view old,
                         const TSetValue* set, int* replacements) {
    const int32_t t = TypeOf(base, change.column);
    switch (change.action) {
    case TBatchAction::Set: {
        if (set) return set->valid ? set->value : std::string(old);
        bool valid = false;
        const std::string value = BatchSetValue(base, change, &valid);
        return valid ? value : std::string(old);
    }
    case TBatchAction::Clear:
        // Carrier and yes/no columns are cleared to "0", the others to an empty value.
        return t == ctCarrier || t == ctBool ? "0" : std::string();
    case TBatchAction::AddEntry:
    case TBatchAction::RemoveEntry: {
        if (!IsMultiChoice(t)) return std::string(old);
        const auto entry = ParseInteger(TrimView(change.value));
        if (!entry || *entry < 1) return std::string(old);
        std::vector<int> entries = EntryNumbers(old);
        const bool has = std::find(entries.begin(), entries.end(), *entry) != entries.end();
        // A new entry goes to the end: 2, 5 with 3 added is 2, 5, 3. If the entry is already
        // there, or is missing on removal, old is returned as it was instead of being joined anew,
        // so a mere difference in spelling is not taken for a change.
        if (change.action == TBatchAction::AddEntry) {
            if (has) return std::string(old);
            entries.push_back(*entry);
        } else {
            if (!has) return std::string(old);
            std::erase(entries, *entry);
        }
        return JoinEntryNumbers(entries);
    }
    case TBatchAction::Replace:
        if (!IsTextType(t)) return std::string(old);
        return TIniFile::StoredValue(ReplaceIn(old, change, replacements));
    case TBatchAction::AddNumber: {
        const auto add = ParseIntegerInFull(TrimView(change.value));
        const auto now = ParseInteger(TrimView(old));
        if (t != ctDigits || !add || !now) return std::string(old);
        // Added in 64 bits, so that 2147483647 + 1 gives 2147483648 and fails the range test
        // instead of overflowing. 5 with -7 added gives -2 and keeps the 5.
        const int64_t sum = int64_t(*now) + *add;
        // A digits column holds no sign: a sum below zero leaves the value.
        return sum < 0 || sum > INT32_MAX ? std::string(old) : std::to_string(sum);
    }
    }
    return std::string(old);
}

// For actions other than Set the result stays empty and invalid; NewValueWith reads it only in its
// Set case.
TSetValue SetValueOf(const TBase& base, const TBatchChange& change) {
    TSetValue set;
    if (change.action == TBatchAction::Set) set.value = BatchSetValue(base, change, &set.valid);
    return set;
}

} // namespace

std::string BatchNewValue(const TBase& base, const TBatchChange& change, std::string_view old,
                          int* replacements) {
    return NewValueWith(base, change, old, nullptr, replacements);
}

TBatchEditDialog::TBatchEditDialog(TBase& base, std::vector<int> records)
    : base(base), records(std::move(records)) {
    // Out of range indexes are dropped here because Preview uses the rest unchecked, so the base
    // must not lose rows while this object is in use. The parameter records has been moved from,
    // hence this->records.
    std::erase_if(this->records, [&](int r) { return r < 0 || size_t(r) >= base.base.size(); });
}

std::vector<TBatchEditDialog::TColumnChoice> TBatchEditDialog::Columns() const {
    std::vector<TColumnChoice> choices;
    for (size_t i = 0; i < base.columns.size(); ++i) choices.push_back({int(i), base.columns[i].name});
    return choices;
}

int32_t TBatchEditDialog::ColumnType() const {
    return TypeOf(base, change.column);
}

std::string TBatchEditDialog::NewValue(std::string_view old, int* replacements) const {
    return BatchNewValue(base, change, old, replacements);
}

std::string TBatchEditDialog::StoredSetValue(bool* valid) const {
    return BatchSetValue(base, change, valid);
}

TBatchPreview TBatchEditDialog::Preview(const std::string& yesText, const std::string& noText) const {
    TBatchPreview preview;
    // A negative column is raised to 0, so the slot cannot fall below the first column.
    const size_t slot = size_t(rfFirstColumn) + size_t(std::max(change.column, 0));
    const int32_t t = ColumnType();
    const TSetValue set = SetValueOf(base, change);
    for (const int r : records) {
        const TRow& row = base.base[size_t(r)];
        if (slot >= row.size()) continue;
        const std::string_view old = row[slot];
        // Counted per row first, so that a row whose value ends up the same adds nothing to the
        // total.
        int replaced = 0;
        const std::string value = NewValueWith(base, change, old, &set, &replaced);
        // A replacement that leaves the value as it was (case aside) is no change.
        if (value == old) continue;
        ++preview.count;
        preview.replacements += replaced;
        // Only the sample lines stop at ten; the counts run on over all records.
        if (preview.firstTen.size() < 10) {
            const std::string name = MergeNames(row[rfFirstColumn], row[rfFirstColumn + 1]);
            preview.firstTen.push_back(name + ": " + DisplayText(base, t, old, yesText, noText) + " → " +
                                       DisplayText(base, t, value, yesText, noText));
        }
    }
    return preview;
}

// The value is checked before the count: an unfit Set value leaves every row as it is and would
// otherwise be reported as nothing to change.
bool TBatchEditDialog::Accept(TUserInterface& ui) {
    const int autoColumn = AutoNumberColumn(base);
    // AutoNumberColumn counts from the column after the first three, so its 0 is base column 3.
    // Clear is not refused here.
    if (autoColumn >= 0 && change.column == autoColumn + 3 &&
        (change.action == TBatchAction::Set || change.action == TBatchAction::AddNumber)) {
        ui.ShowMessage(LangText("MessageBatchAutoNumber"), TMessageKind::Warning);
        return false;
    }
    if (change.action == TBatchAction::Set) {
        bool valid = false;
        StoredSetValue(&valid);
        if (!valid) {
            ui.ShowMessage(LangText("MessageBatchBadValue"), TMessageKind::Warning);
            return false;
        }
    }
    if (Preview({}, {}).count == 0) {
        ui.ShowMessage(LangText("MessageBatchNothing"));
        return false;
    }
    return true;
}

bool BatchChangesOrder(const TBase& base, const TBatchChange& change) {
    int32_t sortCol = base.filter.sortCol;
    if (sortCol < 0 || sortCol >= base.cols) sortCol = 0;
    // autoNumField counts from 1, with anything lower meaning none: a 4 there stands for base
    // column 3.
    const bool grouped = base.autoGroup && base.autoNumField >= 1 && base.autoNumField - 1 == change.column;
    return change.column == sortCol || grouped;
}

// Takes its indexes unfiltered and skips those that fit no row. It does not sort;
// BatchChangesOrder tells whether the order can have changed.
int ApplyBatchChange(TBase& base, const std::vector<int>& records, const TBatchChange& change, double when) {
    if (change.column < 0 || change.column >= base.cols) return 0;
    const size_t slot = size_t(rfFirstColumn) + size_t(change.column);
    const TSetValue set = SetValueOf(base, change);
    int changed = 0;
    for (const int r : records) {
        if (r < 0 || size_t(r) >= base.base.size()) continue;
        TRow& row = base.base[size_t(r)];
        if (slot >= row.size()) continue;
        const std::string value = NewValueWith(base, change, row[slot], &set, nullptr);
        if (value == row[slot]) continue;
        // Copied before the row is altered, because the log entry needs the key after row.Set.
        const std::string key = row.Text(rfKey);
        WriteRecordValue(*base.ini, key, change.column, value);
        row.Set(slot, value);
        ++changed;
        // The names are read after the change, so when a name column is edited the entry carries
        // the new name.
        if (base.log)
            base.log->AddEntry(laEditRecord, wpDate | wpTime, base,
                               MergeNames(row[rfFirstColumn], row[rfFirstColumn + 1]), key, "", when);
    }
    if (changed > 0) {
        base.viewValid = false;
        base.shown.clear();
    }
    return changed;
}

} // namespace orvisto
