#pragma once
// The in-memory model of an open base: its document, log, settings, columns, contacts,
// dictionaries, carriers and records as rows of texts, so the list and every command work on memory.

#include "platform/LargeMemory.h"
#include "storage/LogFile.h"
#include "storage/MyIniFiles.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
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
    int32_t ownerFont = -1; // ".cc"
    int32_t ownerBack = -1; // ".bc"
    int32_t debtFont = -1;  // ".cd"
    int32_t debtBack = -1;  // ".bd"
};

struct TFilter {
    std::vector<std::string> values; // one filter text per column
    int32_t sortCol = 0;
    bool sortBack = false;
    int32_t listRow = 0;
    std::string findText; // the find bar's text; never stored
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

// Memory for the rows of one loading: taken from the system in blocks of some megabytes and
// handed out in order, nothing given back before the pool and every row in it are gone. A base of
// 100,000 records so costs a few blocks instead of an allocation and a free per row, and its rows
// lie side by side in the order they were loaded. The blocks are shared by the pool and the rows
// built in it, so a row moved anywhere (into another base, say) keeps its texts after the pool
// and its base are gone. Not for two threads at once; pools used by two threads side by side each
// have their own cache line.
class alignas(64) TRowPool {
public:
    TRowPool();
    TRowPool(const TRowPool&) = delete;
    TRowPool& operator=(const TRowPool&) = delete;
    ~TRowPool();
    // size bytes, with kSlack more behind them that may be written over (the next allocation's
    // place, or spare room at a block's end).
    static constexpr size_t kSlack = 32;
    char* Allocate(size_t size);

    // The blocks, with the count of their holders: the pool and each row in them.
    struct TBlocks;

private:
    friend class TRow;
    // One holder lets go; the last frees the blocks.
    static void Release(TBlocks* blocks) noexcept;
    TBlocks* blocks;
    char* next = nullptr;
    size_t left = 0;
};

// One record: cols + 10 texts kept in one buffer together with the slots' end offsets. The offsets
// take two bytes each while the row's texts fit in 64 KiB, four beyond. The buffer is the row's
// own, or (for a row loaded with a pool) lies in a TRowPool's blocks, which the row holds: a copy
// always has a buffer of its own, a move takes the buffer and the hold along, and any change to a
// pooled row gives it a buffer of its own.
class TRow {
public:
    TRow() = default;
    explicit TRow(size_t count);
    TRow(const TRow& other) { CopyFrom(other); }
    TRow(TRow&& other) noexcept { TakeFrom(other); }
    TRow& operator=(const TRow& other) {
        if (this != &other) {
            TRow copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    TRow& operator=(TRow&& other) noexcept {
        if (this != &other) {
            Release();
            TakeFrom(other);
        }
        return *this;
    }
    ~TRow() { Release(); }

    size_t size() const { return count; }
    // Where the row's texts lie: the same for two rows only when they are the same row (a move
    // takes the buffer along), so an order of rows can be compared without reading their texts.
    const void* Identity() const { return data; }
    // Asks the processor for the row's texts ahead of a pass over many rows in another order.
    void Prefetch() const { __builtin_prefetch(data); }
    // The same for one slot's text (its offsets should have been fetched already).
    void PrefetchSlot(size_t slot) const {
        if (slot < count) __builtin_prefetch(data + TextsBegin() + (slot == 0 ? 0 : EndOf(slot - 1)));
    }
    std::string_view operator[](size_t slot) const {
        const uint32_t begin = slot == 0 ? 0 : EndOf(slot - 1);
        return std::string_view(data + TextsBegin() + begin, EndOf(slot) - begin);
    }
    std::string Text(size_t slot) const { return std::string((*this)[slot]); }
    void Set(size_t slot, std::string_view value);
    // Appends a slot at the end (used while a row is filled in slot order).
    void Append(std::string_view value);
    void Resize(size_t count);
    // Replaces every slot, allocating exactly once: from pool when one is given (the values may
    // lie in this row's own buffer). With a pool, a value whose first TRowPool::kSlack bytes all
    // lie in readable is copied as that many bytes at once.
    void Assign(const std::vector<std::string_view>& values, TRowPool* pool = nullptr,
                std::string_view readable = {});

private:
    static constexpr size_t kNarrowLimit = 0xFFFF; // largest text total with two-byte offsets
    size_t OffsetSize() const { return wide ? sizeof(uint32_t) : sizeof(uint16_t); }
    size_t TextsBegin() const { return size_t(count) * OffsetSize(); }
    size_t TextsSize() const { return count == 0 ? 0 : EndOf(count - 1); }
    size_t ByteSize() const { return TextsBegin() + TextsSize(); }
    uint32_t EndOf(size_t slot) const {
        if (wide) {
            uint32_t end;
            std::memcpy(&end, data + slot * sizeof end, sizeof end);
            return end;
        }
        uint16_t end;
        std::memcpy(&end, data + slot * sizeof end, sizeof end);
        return end;
    }
    std::vector<std::string_view> Views(size_t first, size_t last) const;
    void CopyFrom(const TRow& other);
    void Release() noexcept {
        if (pooled)
            TRowPool::Release(pooled);
        else
            delete[] data;
        data = nullptr;
        pooled = nullptr;
    }
    // Takes other's buffer (this one holds none), leaving other empty.
    void TakeFrom(TRow& other) noexcept {
        data = std::exchange(other.data, nullptr);
        count = std::exchange(other.count, 0);
        wide = std::exchange(other.wide, false);
        pooled = std::exchange(other.pooled, nullptr);
    }

    // count end offsets (each relative to the first text), then the slots' texts one after another.
    char* data = nullptr;
    uint32_t count = 0;
    bool wide = false;                   // four-byte offsets
    TRowPool::TBlocks* pooled = nullptr; // the pool blocks data lies in, held by this row
};

// The rows of a base, megabytes for a large one.
using TRowList = std::vector<TRow, TLargeAllocator<TRow>>;

class TBaseLock;
class TUndoStack;

class TBase {
public:
    // The lock file of a base opened for writing (none when read-only or none could be written);
    // declared first so it goes last, after anything written while the base is destroyed.
    std::shared_ptr<TBaseLock> lock;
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
    std::vector<std::vector<std::string>> dictionaries; // item 0 the name, item n entry n
    std::vector<int> colOrder;
    // Where the loaded rows' texts lie; declared before the rows, so it goes after them.
    std::vector<std::unique_ptr<TRowPool>> rowPools;
    TRowList base;
    TFilter filter;
    bool viewValid = false;
    std::vector<int> shown;
    std::vector<std::string> carriers;
    int32_t lentShown = 0;
    int32_t searchCol = 2;
    bool loaded = false;
    // The steps a user can take back, made by the session's commands; gone with the base.
    std::shared_ptr<TUndoStack> undo;
};

// The record's display name from its two name columns.
std::string MergeNames(std::string_view first, std::string_view second);
// The integer made of the decimal digits found in the text, in order; the default when it has none.
int64_t DigitsToInt(std::string_view text, int64_t defaultValue);
// The display text of a stored dictionary value (dictionary k, 1 to 8) or contact value (k = 0).
std::string DictValueText(const TBase& base, int k, std::string_view value, bool mail);

} // namespace orvisto
