#pragma once
// TIniFile: the INI document store for base files and the settings file. The whole file is read
// once; loading a base of many thousand sections costs no allocation per line, and reading keys in
// the order the file holds them finds each one at or just after the last one read. Values of every
// section except ExemptSection are deciphered by ApplyKey and enciphered again on write-out.

#include "storage/SpeedOptions.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QIODevice;

namespace orvisto {

class TIniStore;
class TStrongKey;
class TUserInterface;

class TIniFile {
public:
    // Opens and parses the file; a bare file name is taken relative to the program folder.
    // ui receives the write-error message of a failed write-out; it may be null. speed says when
    // parsing and deciphering take two threads and whether the line scan may use wider instructions.
    TIniFile(const std::string& fileName, bool readOnly, TUserInterface* ui = nullptr,
             const TSpeedOptions& speed = {});
    // An empty document bound to no file, never written (for parsing bytes held in memory).
    TIniFile();
    ~TIniFile(); // writes the document out first, like UpdateFile
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    // Replaces the document by the parse of these bytes; Modified is cleared.
    void LoadFromBytes(std::string bytes);
    // The file read ended in a line feed, or after it only in blanks: it was not cut inside a line
    // nor between the CR and the LF of its last line end (every write-out ends in CR LF).
    bool LastLineComplete() const;

    // ---- Reading -------------------------------------------------------------------------------

    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue);
    // Like ReadString without a copy; the view stays valid until the document changes.
    std::string_view ReadView(std::string_view section, std::string_view key, std::string_view defaultValue);
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue);
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue);

    // A reading position: the section and line the last read found. The store keeps one of its
    // own (Cursor); a caller may keep others, so that several threads can read one unchanging
    // document at once.
    struct TReadCursor {
        size_t section = 0;
        size_t key = 0;
    };
    TReadCursor Cursor() const;
    // A section search starts at the cursor's section and wraps round: setting it before a run of
    // reads (to the first section for the leading ones, say) keeps the search short.
    void SetCursor(const TReadCursor& cursor);

    // Keys read together from one section, each with its default, prepared once for many sections.
    class TKeyList {
    public:
        TKeyList() = default;
        void Add(std::string_view key, std::string_view defaultValue);
        size_t size() const { return keys.size(); }

    private:
        friend class TIniStore;
        std::vector<std::string> keys, defaults;
        // How the store matches each key, prepared by Add.
        std::vector<uint32_t> plainEq;
        std::vector<uint8_t> notPrevious;
    };
    // values[i] = ReadView(section, key i, default i) for every key of the list in turn, with the
    // section looked up once: loading reads each record's keys this way. values holds keys.size().
    void ReadKeys(std::string_view section, const TKeyList& keys, std::string_view* values);
    // The same through a cursor of the caller's: reads exactly as with the store's cursor, and
    // moves only that one.
    void ReadKeys(TReadCursor& cursor, std::string_view section, const TKeyList& keys,
                  std::string_view* values) const;

    // ---- Writing -------------------------------------------------------------------------------

    // The value is stored as one line, as the next reading of the file gives it back: each line
    // break (CR, LF) becomes a blank, and bytes of code 32 and below at its end are cut.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    // The value as WriteString stores it: what a writer keeps in memory beside the document.
    static std::string StoredValue(std::string_view value);
    // The same into out, reusing its memory.
    static void StoreValue(std::string& out, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    // Every change below marks the document modified when it changed something.
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);
    void RenameSection(std::string_view oldName, std::string_view newName);
    void RenameKey(std::string_view section, std::string_view oldKey, std::string_view newKey);
    // Renames and deletes keys of a section, prepared once for many sections. Each change takes
    // the first line whose name part (untrimmed, case aside) is its old key, as RenameKey and
    // DeleteKey do, but all changes apply at once: a key may take the name that another change
    // frees (Col5 to Col4 while Col4 goes to Col3 or is deleted).
    class TKeyChanges {
    public:
        void Rename(std::string_view oldKey, std::string_view newKey);
        void Delete(std::string_view oldKey);
        bool empty() const { return newKeys.empty(); }

    private:
        friend class TIniStore;
        void Add(std::string_view oldKey, std::string_view newKey, bool erase);
        // The change of a name part, or -1; folded holds the name's upper case when it was needed.
        int Find(std::string_view name, std::string& folded) const;
        std::vector<std::string> foldedKeys; // the old keys' upper case
        std::vector<std::string> newKeys;
        std::vector<uint8_t> erases;
        std::unordered_map<std::string, uint32_t> byFoldedKey;
        // Of the folded old keys: bit n of lengths, an ASCII key of n bytes (63: longer); bit b of
        // lastBytes, one ending in byte b. An ASCII name outside both is none of them.
        uint64_t lengths = 0;
        uint64_t lastBytes[2] = {0, 0};
    };
    // The changes in the first section of that name, in one walk over its lines.
    void ChangeKeys(std::string_view section, const TKeyChanges& changes);
    // The lines of a section written anew, gathered before they go in.
    class TNewSection {
    public:
        // Keys must differ from each other, case aside: none is looked up.
        void Add(std::string_view key, std::string_view value);
        void AddInteger(std::string_view key, int32_t value);
        void Reserve(size_t lines) { this->lines.reserve(lines); }
        size_t size() const { return lines.size(); }

    private:
        friend class TIniStore;
        std::vector<std::string> lines; // "key=value", the value as WriteString stores it
    };
    // What EraseSection and then WriteString of every line in turn give, in one pass: a section
    // of 100,000 keys costs no search of its lines per key.
    void WriteSection(std::string_view section, TNewSection lines);
    // Empties the document (not marked modified: nothing is written for an empty one).
    void Clear();

    // Sets the cipher key and deciphers every value outside ExemptSection.
    void ApplyKey(const std::string& key);
    // Sets the cipher key for the next write-out (empty: none) and marks the document modified.
    void SetKey(const std::string& key);

    // Writes the document to disk through a temporary file renamed over the old one. Returns false
    // only when the write failed; the message has then gone to the user and Modified stays set.
    // An unchanged or read-only document is not written and returns true.
    bool UpdateFile();

    // The bytes a write-out produces (lines enciphered as on disk).
    std::string Serialize() const;
    // Writes Serialize() to a device, checking every write. False on any failure.
    bool WriteTo(QIODevice& device) const;

    // ---- The strong protection -----------------------------------------------------------------

    // The file read is a strong container (StrongBox.h) not opened yet: the document is empty and
    // read-only, and SealedBytes holds the file as read.
    bool Sealed() const;
    std::string_view SealedBytes() const;
    // Opens the sealed bytes with key: the document is parsed from the deciphered text, StrongKey
    // is set and the file's own writability comes back. False when the tag does not match (a wrong
    // key or a changed file): the document stays empty and read-only, nothing of it deciphered.
    bool Unseal(std::shared_ptr<const TStrongKey> key);
    // While set, every write-out seals the whole text under it; Key (the specified cipher) is then
    // empty. A document that was never sealed gets it when its base is converted.
    std::shared_ptr<const TStrongKey> StrongKey;

    // ---- Journal of changed sections (undo) ----------------------------------------------------

    // One section as it stands: its place, then its name and lines in one text, each ended by LF
    // (which no stored line holds); lineCount tells no lines from one empty line.
    struct TSectionState {
        uint32_t index = 0;
        uint32_t lineCount = 0;
        std::string text;
        std::string_view Name() const;
        // Line j (below lineCount).
        std::string_view LineAt(size_t j) const;
        bool SameContent(const TSectionState& other) const {
            return lineCount == other.lineCount && text == other.text;
        }
        size_t Bytes() const { return sizeof(TSectionState) + (text.capacity() > 15 ? text.capacity() : 0); }
        // A state not read yet (lineCount kNotTaken): to be taken from the document when needed.
        static constexpr uint32_t kNotTaken = UINT32_MAX;
        bool Taken() const { return lineCount != kNotTaken; }
    };
    // What the changes since StartJournal touched: the state before the first change of each
    // section that existed then (sections are never removed, only emptied and unnamed, so a
    // place stays a section's place), and how many sections there were. Sections added since
    // then stood nameless and empty before. broken: the whole document was replaced or cleared.
    struct TSectionJournal {
        size_t sectionsAtStart = 0;
        std::vector<TSectionState> before;
        std::vector<uint8_t> touched; // per section that existed at the start
        bool broken = false;
    };
    // Records every change into journal from now on; null stops recording.
    void StartJournal(TSectionJournal* journal);
    TSectionState SectionState(size_t section) const;
    // The section at the state's place is as the state describes it (compared where it lies).
    bool SameSection(const TSectionState& state) const;
    // Puts a section back as a state describes it (a place beyond the last section adds nameless
    // ones up to it); the document is marked modified.
    void RestoreSection(const TSectionState& state);

    // ---- The document's structure --------------------------------------------------------------

    size_t SectionCount() const;
    const std::string& SectionName(size_t i) const;
    size_t LineCount(size_t section) const;
    std::string_view Line(size_t section, size_t line) const;
    // Index of the first section of that name, or -1.
    int FindSection(std::string_view name) const;

    // The fields of the store. Key changes only through ApplyKey and SetKey.
    std::string FileName;
    std::string Key;
    bool Modified = false;
    std::string Preamble;
    std::string ExemptSection;
    bool ReadOnly = false;
    // The parsing and deciphering parts apply to LoadFromBytes and ApplyKey.
    TSpeedOptions Speed;

private:
    friend class TIniStore;
    std::unique_ptr<TIniStore> store;
};

} // namespace orvisto
