#pragma once
// The INI store's internals, behind TIniFile: the lines as views into the file's one buffer, the
// flat line block, the section index and the inline reading fast path. Included only by the
// store itself and by the loading of a base (src/storage/BaseFile.cpp), which reads every record
// through it and keeps its rows' texts in the file's buffer. An operation of the store is
// declared in TIniFile, which passes it on to TIniStore; both are defined in MyIniFiles.cpp.

#include "platform/LargeMemory.h"
#include "platform/TextUtils.h"
#include "storage/MyIniFiles.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvisto {

struct TLargeFree {
    size_t size = 0;
    void operator()(char* p) const noexcept { FreeLarge(p, size); }
};

class TIniStore {
public:
    using TReadCursor = TIniFile::TReadCursor;
    using TKeyList = TIniFile::TKeyList;

    // The store of file; its fields (FileName, Key, Modified, ...) stay the file's.
    TIniStore(TIniFile& file, TUserInterface* ui) : ui(ui), file(file) {}
    ~TIniStore(); // the text of a strongly protected base is wiped
    TIniStore(const TIniStore&) = delete;
    TIniStore& operator=(const TIniStore&) = delete;

    static TIniStore& Of(TIniFile& ini) { return *ini.store; }
    static const TIniStore& Of(const TIniFile& ini) { return *ini.store; }

    // Reads and parses file.FileName (readOnly as TIniFile's constructor says).
    void Open(bool readOnly);
    void LoadFromBytes(std::string bytes);
    bool LastLineComplete() const;
    bool Unseal(std::shared_ptr<const TStrongKey> key);
    // The file as read when it is a strong container not opened yet.
    std::string sealed;
    bool sealedWritable = false;

    std::string_view ReadView(std::string_view section, std::string_view key, std::string_view defaultValue) {
        std::string_view value;
        if (FindAtCursor({SectionCursor, KeyCursor}, section, key, value)) return value;
        const TLine* line = FindLine({SectionCursor, KeyCursor}, section, key);
        return line ? ValueOf(*line) : defaultValue;
    }
    void ReadKeys(std::string_view section, const TKeyList& keys, std::string_view* values) {
        ReadKeysWith({SectionCursor, KeyCursor}, section, keys, values);
    }
    void ReadKeys(TReadCursor& cursor, std::string_view section, const TKeyList& keys,
                  std::string_view* values) const {
        ReadKeysWith({cursor.section, cursor.key}, section, keys, values);
    }

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);
    void RenameSection(std::string_view oldName, std::string_view newName);
    void RenameKey(std::string_view section, std::string_view oldKey, std::string_view newKey);
    void ChangeKeys(std::string_view section, const TIniFile::TKeyChanges& changes);
    void WriteSection(std::string_view section, TIniFile::TNewSection&& lines);
    void Clear();
    void ApplyKey(const std::string& key);
    void StartJournal(TIniFile::TSectionJournal* j) { journal = j; }
    TIniFile::TSectionState SectionState(size_t s) const;
    bool SameSection(const TIniFile::TSectionState& state) const;
    void RestoreSection(const TIniFile::TSectionState& state);
    bool UpdateFile();
    bool SerializeInChunks(const std::function<bool(std::string&)>& flush, size_t chunk) const;
    bool WriteTo(QIODevice& device) const;
    // The whole text as a strong container under key (StrongBox.h).
    bool WriteSealedTo(QIODevice& device, const TStrongKey& key) const;

    size_t SectionCount() const { return Sections.size(); }
    const std::string& SectionName(size_t i) const { return Sections[i]; }
    size_t LineCount(size_t section) const { return SectionLines[section].size(); }
    std::string_view Line(size_t section, size_t line) const { return LineText(LineAt(section, line)); }
    int FindSection(std::string_view name) const;
    // The file's bytes and the padding behind them, empty when none were read: a value that is a
    // view into them may be read up to 64 bytes past its end.
    std::string_view PaddedBytes() const;

    // The store's own reading position (TIniFile::Cursor).
    size_t SectionCursor = 0;
    size_t KeyCursor = 0;

    // TKeyList::Add: the key with its default, and how the batch read matches it.
    static void AddKey(TKeyList& list, std::string_view key, std::string_view defaultValue);

private:
    struct TCursorRef {
        size_t& section;
        size_t& key;
    };

    // A line is a view into buffer, or (when owned) the text ownedText[pos].
    struct TLine {
        uint32_t pos = 0;
        uint32_t len = 0;        // kOwned set: pos indexes ownedText
        uint32_t eq = kNoEquals; // position of the first "=", found once; kPlainName may be set
    };
    static constexpr uint32_t kOwned = 0x80000000u;
    static constexpr uint32_t kNoEquals = 0x7FFFFFFFu;
    // Set in eq when the name part is plain ASCII without blanks at its ends: then it equals a key
    // exactly when the key has its length and the same letters, case aside. Reading in file order
    // then checks a line with one compare of eq and the bytes of the key.
    static constexpr uint32_t kPlainName = 0x80000000u;
    static uint32_t EqualsAt(const TLine& line) { return line.eq & ~kPlainName; }

    // The lines read from the file lie in one flat list; lines added later go to `extra`.
    struct TSectionLines {
        uint32_t first = 0;
        uint32_t count = 0;
        std::vector<TLine> extra;
        size_t size() const { return count + extra.size(); }
        bool empty() const { return size() == 0; }
    };
    // Lists of one entry per section: a base of 100,000 records makes them megabytes long.
    using TSectionNames = std::vector<std::string, TLargeAllocator<std::string>>;
    using TSectionLineList = std::vector<TSectionLines, TLargeAllocator<TSectionLines>>;

    std::string_view LineText(const TLine& line) const {
        if (line.len & kOwned) return ownedText[line.pos];
        return std::string_view(buffer.get() + line.pos, line.len);
    }
    // Everything after the line's first "=" (the line has one).
    std::string_view ValueOf(const TLine& line) const {
        const std::string_view text = LineText(line);
        const size_t eq = EqualsAt(line);
        return std::string_view(text.data() + eq + 1, text.size() - eq - 1);
    }
    const char* LineData(const TLine& line) const {
        return (line.len & kOwned) ? ownedText[line.pos].data() : buffer.get() + line.pos;
    }
    TLine& LineAt(size_t s, size_t j) {
        TSectionLines& lines = SectionLines[s];
        return j < lines.count ? flatLines[lines.first + j] : lines.extra[j - lines.count];
    }
    const TLine& LineAt(size_t s, size_t j) const {
        const TSectionLines& lines = SectionLines[s];
        return j < lines.count ? flatLines[lines.first + j] : lines.extra[j - lines.count];
    }
    void ClearLines(size_t s) {
        SectionLines[s].count = 0;
        SectionLines[s].extra.clear();
    }
    // Reading in file order: the key is that of the key cursor's line (read again) or of the next
    // one. Settles those cases inline for lines as read from the file, with one compare of eq and
    // of the key's bytes per line; false means that the full search must decide.
    // exact: the line found has the key's bytes as its whole name.
    __attribute__((always_inline)) bool KeyAtCursor(size_t& keyCursor, const TSectionLines& lines,
                                                    std::string_view key, std::string_view& value,
                                                    bool& exact) const {
        exact = true;
        const size_t j = keyCursor;
        const size_t k = key.size();
        if (j >= lines.count || k >= kPlainName) return false;
        const uint32_t plainEq = kPlainName | uint32_t(k);
        const char* const bytes = buffer.get();
        const TLine* const first = flatLines.data() + lines.first + j;
        auto valueAt = [bytes](const TLine* line) {
            const uint32_t eq = line->eq & ~kPlainName;
            return std::string_view(bytes + line->pos + eq + 1, line->len - eq - 1);
        };
        // An owned line has kOwned in len; its text is elsewhere.
        if (first->eq == plainEq && !(first->len & kOwned) && SameBytes(bytes + first->pos, key.data(), k)) {
            value = valueAt(first);
            return true;
        }
        if (j + 1 >= lines.count) return false;
        const TLine* const second = first + 1;
        if (second->eq != plainEq || (second->len & kOwned) || !SameBytes(bytes + second->pos, key.data(), k))
            return false;
        // The search starts at the cursor's line, so the next one is the answer only when that one
        // does not match. The key equals a plain name, so a plain name of another length cannot.
        if (first->eq == plainEq) {
            if (first->len & kOwned) return false;
            if (AsciiSameText(bytes + first->pos, key.data(), k)) {
                value = valueAt(first);
                exact = false;
                return true;
            }
        } else if (!(first->eq & kPlainName)) {
            return false;
        }
        keyCursor = j + 1;
        value = valueAt(second);
        return true;
    }
    // The same in the cursor's section, when it has exactly the name asked for.
    __attribute__((always_inline)) bool FindAtCursor(TCursorRef c, std::string_view section,
                                                     std::string_view key, std::string_view& value) const {
        if (c.section >= Sections.size()) return false;
        const std::string& name = Sections.data()[c.section];
        if (name.size() != section.size() || !SameBytes(name.data(), section.data(), section.size()))
            return false;
        bool exact;
        return KeyAtCursor(c.key, SectionLines.data()[c.section], key, value, exact);
    }
    const TLine* FindKeyInSection(size_t& keyCursor, size_t section, std::string_view key) const;
    void ReadKeysWith(TCursorRef c, std::string_view section, const TKeyList& list,
                      std::string_view* values) const;
    const TLine* FindLine(TCursorRef c, std::string_view section, std::string_view key) const;
    void SetLine(TLine& line, std::string text);
    // Builds the document from the buffer; read, when given, fills buffer bytes [from, to) first
    // (a large file is read in two parts at once). False when a read failed.
    bool Parse(const std::function<bool(size_t, size_t)>& read = {});
    // Parses [begin, end) of the buffer (starting at a line start), writing its lines from
    // firstOut on, numbered from firstIndex, and its sections to the two lists; the line count.
    size_t ParseRange(const char* begin, const char* end, TLine* firstOut, uint32_t firstIndex,
                      TSectionNames& sections, TSectionLineList& sectionLines);
    // ParseRange's work, with the 64-byte masks of TScan; ParseRange picks the one for the
    // processor it runs on.
    template <class TScan>
    size_t ParseRangeWith(const char* begin, const char* end, TLine* firstOut, uint32_t firstIndex,
                          TSectionNames& sections, TSectionLineList& sectionLines);
    // Defined (and called) only where the wider instructions can be compiled for.
    size_t ParseRangeWide(const char* begin, const char* end, TLine* firstOut, uint32_t firstIndex,
                          TSectionNames& sections, TSectionLineList& sectionLines);
    const char* SectionStartAfter(const char* from) const;
    void DecipherSections(size_t from, size_t to);
    size_t AppendSection(std::string_view name);
    int FirstSectionForWrite(std::string_view name);
    // The line that writing, deleting and renaming a key change: in the first section named section
    // (s, or -1 when there is none), the first line whose name part (before its first "=",
    // untrimmed) is key, case aside. Null when none.
    TLine* FindLineForWrite(std::string_view section, std::string_view key, int& s);
    void InvalidateSectionIndex() { sectionIndexValid = false; }
    void IndexForget(size_t section);
    bool ReportWriteError();
    // A UTF-8 byte-order mark at the start of the bytes read is taken as line breaks, so the file
    // reads as without it.
    void SkipByteOrderMark();

    // The document's structure, read by every read, starts a cache line of its own: reads on
    // another thread (TReadCursor) must not share a line with the store's cursors, which each
    // read through them writes.
    alignas(64) TSectionNames Sections;
    TSectionLineList SectionLines;
    // The lines read from the file, in one block sized for the most lines the file can hold;
    // only the part in use is ever touched, so the rest costs address space, not memory.
    class TFlatLines {
    public:
        TFlatLines() = default;
        TFlatLines(const TFlatLines&) = delete;
        TFlatLines& operator=(const TFlatLines&) = delete;
        ~TFlatLines() { FreeLarge(lines, capacity * sizeof(TLine)); }
        // Room for atMost lines; sparse: far more room than lines, of which only parts are filled.
        void Reset(size_t atMost, bool sparse = false) {
            FreeLarge(lines, capacity * sizeof(TLine));
            lines = nullptr;
            count = capacity = 0;
            if (atMost == 0) return;
            lines = static_cast<TLine*>(AllocateLarge(atMost * sizeof(TLine), sparse));
            capacity = atMost;
        }
        void clear() { count = 0; }
        TLine* data() { return lines; }
        const TLine* data() const { return lines; }
        size_t size() const { return count; }
        void SetSize(size_t n) { count = n; }
        TLine& operator[](size_t i) { return lines[i]; }
        const TLine& operator[](size_t i) const { return lines[i]; }

    private:
        TLine* lines = nullptr;
        size_t count = 0;
        size_t capacity = 0;
    };
    TFlatLines flatLines;
    using TBuffer = std::unique_ptr<char[], TLargeFree>;
    static TBuffer AllocateBuffer(size_t size) {
        return TBuffer(static_cast<char*>(AllocateLarge(size)), TLargeFree{size});
    }
    TBuffer buffer; // the file's bytes; values deciphered in place
    size_t bufferSize = 0;
    std::deque<std::string> ownedText; // lines written since loading (stable addresses)
    TUserInterface* ui = nullptr;

    // The first section of each name (case aside), built by the first write: an open-addressed
    // table of eight bytes a slot, half full at most, keyed by a hash of the name's upper case.
    struct TIndexSlot {
        uint32_t tag = 0;             // the upper half of the hash
        uint32_t section = kFreeSlot; // kFreeSlot, kErasedSlot or a section index
    };
    static constexpr uint32_t kFreeSlot = UINT32_MAX;
    static constexpr uint32_t kErasedSlot = UINT32_MAX - 1;
    // The slot holding the first section named name (hash: its NameHash), or null.
    const TIndexSlot* IndexFind(std::string_view name, uint64_t hash) const;
    // Adds section as the first of its name unless one is known already; that one's slot.
    TIndexSlot& IndexAdd(std::string_view name, uint32_t section);
    void IndexRebuild(size_t slotCount);
    std::vector<TIndexSlot, TLargeAllocator<TIndexSlot>> sectionIndex;
    size_t indexFilled = 0; // slots in use or erased
    bool sectionIndexValid = false;
    bool duplicateNames = false; // some name was indexed for two sections

    // Saves section s as it stands before its first change since the journal started.
    void Touch(size_t s) {
        if (journal && s < journal->sectionsAtStart && !journal->touched[s]) TouchFirst(s);
    }
    void TouchFirst(size_t s);
    TIniFile::TSectionJournal* journal = nullptr;

    TIniFile& file;
};

} // namespace orvisto
