#pragma once
// Changing one column of many records at once: the choices of the dialog (a column, an action that
// suits the column's type, its value), how many records change and how the first of them read
// before and after, and the change itself, written into the rows and the document with one log
// entry per record changed.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvisto {

class TBase;
class TLog;
class TUserInterface;

enum class TBatchAction { Set, Clear, AddEntry, RemoveEntry, Replace, AddNumber };

// The actions a column of that type offers, in the order the dialog lists them.
std::vector<TBatchAction> BatchActionsFor(int32_t colType);
// The language key naming an action.
const char* BatchActionKey(TBatchAction action);

struct TBatchChange {
    int column = 0; // the base column, from 0
    TBatchAction action = TBatchAction::Set;
    // Set: the value as typed (a dictionary column: the entry numbers joined by ";"; a carrier: the
    // stored cell; yes/no: "1" or "0"); AddEntry, RemoveEntry: the entry number; Replace: the text
    // to find; AddNumber: the number to add (may be negative).
    std::string value;
    std::string replaceWith;
    bool wholeValue = false; // Replace: only a value equal to the text as a whole
    bool ignoreCase = true;
};

struct TBatchPreview {
    int count = 0;                     // records whose value changes
    int replacements = 0;              // Replace: the replacements made in all of them
    std::vector<std::string> firstTen; // "before → after" of the first records that change
};

class TBatchEditDialog {
public:
    // Over the records (indexes into base's rows) the command will change.
    TBatchEditDialog(TBase& base, std::vector<int> records);

    TBase& Base() const { return base; }
    const std::vector<int>& Records() const { return records; }
    // The columns to choose from, each "name" with its base column.
    struct TColumnChoice {
        int column = 0;
        std::string name;
    };
    std::vector<TColumnChoice> Columns() const;
    int32_t ColumnType() const;
    std::vector<TBatchAction> Actions() const { return BatchActionsFor(ColumnType()); }

    TBatchChange change;

    // The stored value the change gives to a value, and how many replacements it made; the value
    // itself when nothing changes. A Set value that does not suit the column gives the old value.
    std::string NewValue(std::string_view old, int* replacements = nullptr) const;
    // The Set value in the stored form of the column (digits kept, a time or a date checked); empty
    // with *valid false when it does not suit.
    std::string StoredSetValue(bool* valid) const;
    TBatchPreview Preview(const std::string& yesText, const std::string& noText) const;
    // OK: false, after the message, when the change is refused (the automatic number column, a
    // value that does not suit the column, nothing that would change).
    bool Accept(TUserInterface& ui);

private:
    TBase& base;
    std::vector<int> records;
};

// The stored value change gives to the value old of its column in base, counting the replacements
// made; old itself when nothing changes (a Set value that does not suit the column changes nothing).
std::string BatchNewValue(const TBase& base, const TBatchChange& change, std::string_view old,
                          int* replacements = nullptr);
// The Set value of change in the stored form of its column; *valid false when it does not suit.
std::string BatchSetValue(const TBase& base, const TBatchChange& change, bool* valid);

// Whether the change can move rows: it touches the column the rows are sorted by (a sort column past
// the columns sorts by the first name) or the one they are grouped by. Otherwise the order stands.
bool BatchChangesOrder(const TBase& base, const TBatchChange& change);

// Applies change to the records of base: the rows and the document, one log entry (stamped when)
// per record changed. The count changed.
int ApplyBatchChange(TBase& base, const std::vector<int>& records, const TBatchChange& change, double when);

} // namespace orvisto
