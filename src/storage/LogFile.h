#pragma once
// TLog: the binary log of what was done to a base's records, kept beside the base as "<base>.log".
// Read whole when the base opens, appended to in memory, written once when the base closes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QIODevice;

namespace orvisto {

class TBase;
class TStrongKey;
class TUserInterface;

enum TLogAction : uint8_t {
    laNewRecord = 1,
    laEditRecord = 2,
    laKillRecord = 3,
    laDebtRecord = 4,
    laReturnRecord = 5,
};

// Bits of WhenParts.
enum : uint8_t { wpDate = 1, wpTime = 2 };

struct TLogEntry {
    int32_t EntrySize = 0;
    uint8_t Action = 0;
    double When = 0;
    uint8_t WhenParts = 0;
    uint8_t ContactNoLength = 0;
    char ContactNo[10] = {}; // bytes beyond the length are written back as read
    std::string ContactName;
    uint8_t RecordNoLength = 0;
    char RecordNo[10] = {};
    std::string RecordName;

    std::string_view ContactNoText() const { return std::string_view(ContactNo, ContactNoLength); }
    std::string_view RecordNoText() const { return std::string_view(RecordNo, RecordNoLength); }
};

class TLog {
public:
    static constexpr char kHeader[] =
        "Orvistocatalog 2 log file. Please don't edit this file manually!!!\x1a";
    static constexpr size_t kHeaderSize = 67;
    static constexpr size_t kEntryFixedSize = 44;

    // Opens and reads the log; a missing file is created empty (unless readOnly). ui hears of a
    // write-out that failed and of a damaged log; it may be null. A log file made here takes the
    // mode, owner and group of modeFrom (the base) where allowed.
    // The log of a strong base (strongKey set) is a container of its own under the base's key; one
    // that the key does not open is damage, like a foreign header.
    TLog(const std::string& fileName, bool readOnly, TUserInterface* ui = nullptr,
         const std::string& modeFrom = {}, std::shared_ptr<const TStrongKey> strongKey = {});
    // An empty read-only log bound to no file.
    TLog();

    void SetLimitKB(int32_t k) { SizeLimit = int64_t(k) * 1024; }
    // Appends an entry; false when the log is read-only. The contact's name is taken from base.
    bool AddEntry(uint8_t action, uint8_t whenParts, const TBase& base, std::string_view recordName,
                  std::string_view recordKey, std::string_view contactNo, double when);
    // Writes the log if it was changed (oldest entries dropped to fit SizeLimit), then empties it.
    // False when the write failed: the user has been told, and the entries stay for the next try.
    // A log that was damaged when read is first copied aside, to DamagedCopyName().
    bool WriteOut();
    std::string DamagedCopyName() const { return LogFileName + ".damaged"; }
    // Writes the log now as it stands and keeps it open (its base's protection changed, so the
    // file must not keep its old form). True when written or nothing may be written.
    bool Rewrite();

    // The log of a base protected by a full password keeps its texts enciphered with the base's
    // key on disk: ApplyKey deciphers the names read, and every write-out enciphers them with Key.
    void ApplyKey(const std::string& key);

    int EntryCount() const { return int(LogEntries.size()); }
    int EntryAction(int i) const { return LogEntries[size_t(i)].Action; }
    std::string EntryTimeText(int i) const;
    std::string EntryContactName(int i, const TBase& base) const;
    std::string EntryRecordName(int i, const TBase& base) const;

    // The reader and writer of the file layout, over any device.
    void ReadFrom(QIODevice& device);
    void LoadFromBytes(std::string_view bytes);
    bool WriteTo(QIODevice& device) const;

    std::string LogFileName;
    std::string Key; // cipher key of the names on disk; empty = plain
    // While set, the file is sealed whole under it (and Key is empty).
    std::shared_ptr<const TStrongKey> StrongKey;
    bool LogReadOnly = false;
    // The file read was not a whole log (a foreign header, a cut or damaged entry, bytes after the
    // last entry): written over, it would lose what it held.
    bool LogDamaged = false;
    bool LogModified = false;
    int64_t SizeLimit = 0; // bytes; 0 = no bound
    std::vector<TLogEntry> LogEntries;

private:
    bool ReportWriteError(const std::string& fileName) const;
    bool WriteFile();
    bool CopyDamagedAside();

    TUserInterface* ui = nullptr;
    std::string modeFrom;

    // The row of the record with the given number in base, or -1.
    ptrdiff_t FindRecord(const TBase& base, int32_t number) const;

    // Where each record key lies in the rows of the base last asked about, so the log view's
    // queries do not scan every row per entry. A hit is checked against the row every time; the
    // index is rebuilt when the rows it was made from have changed.
    struct TRowIndex {
        const TBase* base = nullptr;
        size_t rows = 0;
        int32_t lastId = 0;
        std::unordered_map<int32_t, size_t> rowOf;
    };
    mutable TRowIndex rowIndex;
};

} // namespace orvisto
