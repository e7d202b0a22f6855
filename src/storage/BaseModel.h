#pragma once
// The in-memory model of an open base: its document, log, settings, columns, contacts,
// dictionaries, carriers and records as rows of texts, so the list and every command work on memory.

#include "storage/LogFile.h"
#include "storage/MyIniFiles.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvisto {

struct TColumnMetrics {
    int32_t colType = 5;
    int32_t width = 0;
    int32_t order = 0;
    bool show = true;
    std::string name;
};

struct TContacts {
    std::string name;
    std::string phone;
    std::string mail;
    std::string comment;
    int32_t ownerFont = -1;  // ".cc"
    int32_t ownerBack = -1;  // ".bc"
    int32_t debtFont = -1;   // ".cd"
    int32_t debtBack = -1;   // ".bd"
};

struct TFilter {
    std::vector<std::string> values;  // one filter text per column
    int32_t sortCol = 0;
    bool sortBack = false;
    int32_t listRow = 0;
};

// Slots of a record row.
enum TRowField : int {
    rfKey = 0,
    rfEntered = 1,
    rfOwner = 2,
    rfDebtor = 3,
    rfGivenDate = 4,
    rfLines = 5,
    rfImages = 6,
    rfFirstColumn = 10,
};

// One record: cols + 10 texts kept in one buffer, so a base of 100,000 records costs two
// allocations per row instead of one per text.
class TRow {
public:
    TRow() = default;
    explicit TRow(size_t count) : slotEnds(count, 0) {}

    size_t size() const { return slotEnds.size(); }
    std::string_view operator[](size_t slot) const {
        const uint32_t begin = slot == 0 ? 0 : slotEnds[slot - 1];
        return std::string_view(data.data() + begin, slotEnds[slot] - begin);
    }
    std::string Text(size_t slot) const { return std::string((*this)[slot]); }
    void Set(size_t slot, std::string_view value);
    // Appends a slot at the end (used while a row is filled in slot order).
    void Append(std::string_view value) {
        data.append(value);
        slotEnds.push_back(uint32_t(data.size()));
    }
    void Resize(size_t count);
    // Replaces every slot, allocating exactly once.
    void Assign(const std::vector<std::string_view>& values);

private:
    std::string data;
    std::vector<uint32_t> slotEnds;  // end offset of each slot in data
};

class TBase {
public:
    std::unique_ptr<TIniFile> ini;
    std::unique_ptr<TLog> log;
    std::string name;
    int32_t lastId = 0;
    bool hasPassword = false;
    bool hasRoPassword = false;
    bool copyPicture = false;
    bool autoNum = true;
    bool autoGroup = false;
    int32_t autoNumField = -1;
    int32_t firstNum = 1;
    std::string pictureDir;
    int32_t cols = 0;
    int32_t dicts = 0;
    std::vector<TColumnMetrics> columns;
    std::vector<TContacts> contacts;                    // element 0 stands for "nobody"
    std::vector<std::vector<std::string>> dictionaries;  // item 0 the name, item n entry n
    std::vector<int> colOrder;
    std::vector<TRow> base;
    TFilter filter;
    bool viewValid = false;
    std::vector<int> shown;
    std::vector<std::string> carriers;
    int32_t lentShown = 0;
    int32_t searchCol = 2;
    bool loaded = false;
};

// The record's display name from its two name columns.
std::string MergeNames(std::string_view first, std::string_view second);
// The integer made of the decimal digits found in the text, in order; the default when it has none.
int64_t DigitsToInt(std::string_view text, int64_t defaultValue);
// The display text of a stored dictionary value (dictionary k, 1 to 8) or contact value (k = 0).
std::string DictValueText(const TBase& base, int k, std::string_view value, bool mail);

}  // namespace orvisto
