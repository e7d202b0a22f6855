#pragma once
// The base file beneath any window: the names of its sections and keys, opening a file with every
// check into a TBase, loading it, one record's keys, description and pictures, new and erased
// records, and a new base written from its design. The catalogue (tabs, recent files, backup), the
// record editor and commands, base setup, copying between bases, the dictionary import, lending,
// the exporter and the generators of large and demo bases all read and write bases through it.

#include "storage/BaseDesign.h"
#include "storage/BaseModel.h"
#include "storage/SpeedOptions.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvisto {

class TClock;
class TUserInterface;

// ---- Names of sections and keys ------------------------------------------------------------------

namespace BaseKey {
// Sections (the dictionaries' and the records' names are built by DictSection and RecordKey).
inline constexpr char Common[] = "Common";
inline constexpr char Format[] = "Format";
inline constexpr char Columns[] = "Columns";
inline constexpr char Carriers[] = "Carriers";
inline constexpr char CheckSum[] = "CheckSum";

// "Common".
inline constexpr char BaseName[] = "BaseName";
inline constexpr char LastId[] = "LastID";
inline constexpr char MinorVersion[] = "MinorVersion";
inline constexpr char CreateDate[] = "CreateDate";
inline constexpr char Password[] = "Password";
inline constexpr char ReadOnly[] = "ReadOnly";
inline constexpr char AutoNum[] = "AutoNum";
inline constexpr char AutoGroup[] = "AutoGroup";
inline constexpr char FirstNum[] = "FirstNum";
inline constexpr char AutoNumField[] = "AutoNumField";
inline constexpr char Signature[] = "Signature";
inline constexpr char CopyPicture[] = "CopyPicture";
inline constexpr char PictureDir[] = "PictureDir";

// "Format" (the column types are "Col" + i, as in a record).
inline constexpr char Cols[] = "Cols";
inline constexpr char Dicts[] = "Dicts";
inline constexpr char SortCol[] = "SortCol";
inline constexpr char SortBack[] = "SortBack";

// "Columns": each followed by the column's 1-based number ("Perc" by 1 to 5).
inline constexpr char ColumnName[] = "Name";
inline constexpr char ColumnWidth[] = "Width";
inline constexpr char ColumnShow[] = "Show";
inline constexpr char ColumnOrder[] = "Order";
inline constexpr char ColumnPercent[] = "Perc";

// "Dict0" to "Dict8"; entries are keyed by their number, contacts' details by the number and these.
inline constexpr char DictName[] = "Name";
inline constexpr char DictLast[] = "Last";
inline constexpr char ContactPhone[] = ".p";
inline constexpr char ContactMail[] = ".e";
inline constexpr char ContactComment[] = ".t";
inline constexpr char ContactOwnerFont[] = ".cc";
inline constexpr char ContactOwnerBack[] = ".bc";
inline constexpr char ContactDebtFont[] = ".cd";
inline constexpr char ContactDebtBack[] = ".bd";

// "Carriers": "Count", then the names keyed "1" to Count.
inline constexpr char CarrierCount[] = "Count";

// "CheckSum".
inline constexpr char CheckValue[] = "Summ";

// A record's section.
inline constexpr char Entered[] = "Ent";
inline constexpr char Owner[] = "Hoz";
inline constexpr char Debtor[] = "Giv";
inline constexpr char GivenDate[] = "GDt";
// The spelling the record editor and lending create that key with (names match without case).
inline constexpr char GivenDateAsCreated[] = "Gdt";
inline constexpr char Lines[] = "Lines";
inline constexpr char Images[] = "Imgs";
// Followed by a number: "Col" + i from 0, "Line" + k and "Img" + k from 1.
inline constexpr char ColumnPrefix[] = "Col";
inline constexpr char LinePrefix[] = "Line";
inline constexpr char ImagePrefix[] = "Img";
} // namespace BaseKey

// "Dict" + d: dictionary d (1 to 8), or the contacts for 0.
std::string DictSection(int d);
// "Col" + i, the key of column i (from 0) in a record section and in "Format".
std::string ColumnKey(int i);
// "Line" + k and "Img" + k, k from 1.
std::string LineKey(int k);
std::string ImageKey(int k);

// The six carriers every base has before its own.
inline constexpr const char* kBuiltInCarriers[] = {"CD", "CD-R", "CD-RW", "DVD", "On HDD", "VHS"};
// The carrier whose name is shown in the interface language.
inline constexpr size_t kOnHddCarrier = 4;
// The format version written by this program; a base of a higher one opens after a warning.
inline constexpr int32_t kMinorVersion = 201;

// The path with its extension (after the last dot of the file name) replaced; appended when none.
std::string ChangeFileExt(const std::string& path, const std::string& ext);

// ---- Opening and loading -------------------------------------------------------------------------

// A lent record away longer than the warning allows.
struct TOverdueEntry {
    int base = 0;
    std::string debtor; // contact number as text
    std::string key;    // record key
    int days = 0;
    bool operator==(const TOverdueEntry&) const = default;
};

struct TLoadOptions {
    // The overdue scan: lent records away more than debtWarningDays days before today (a day
    // number) go to the overdue list, marked with baseIndex.
    bool scanOverdue = false;
    int32_t debtWarningDays = 15;
    int32_t today = 0;
    int baseIndex = 0;
    TSpeedOptions speed; // its parsing part serves the opening
};

// (Re)reads base's settings, columns, contacts, dictionaries, records and carriers from its
// document; base.loaded is set. Lent records overdue are appended to overdue. progress, when
// given, receives the percentage loaded, in steps of five.
void LoadBase(TBase& base, const TLoadOptions& options, std::vector<TOverdueEntry>& overdue,
              const std::function<void(int percent)>& progress = {});

// Reads again what the document says of base beside its records and columns: the settings of
// "Common" ("LastID" among them), the contacts, the dictionaries and the carriers.
void LoadBaseLists(TBase& base);

// How loading shares out the records of a large base: whether it reads them on two threads, and
// then in which chunks. Chunk k of n records is [n * k / count, n * (k + 1) / count) of count
// chunks; the two threads take the chunks in turn, so that a thread held up (by other programs,
// say) leaves more of them to the other. work(chunk, from, to, thread); thread 0 is the caller's.
bool LoadsInChunks(size_t records, const TSpeedOptions& speed);
size_t LoadChunkCount(size_t records);
size_t LoadChunkStart(size_t records, size_t chunk);
void TakeLoadChunksInTurn(
    size_t records, const std::function<void(size_t chunk, size_t from, size_t to, size_t thread)>& work);

struct TOpenOptions {
    bool quiet = false;      // no message when the signature does not match
    bool reopening = false;  // a reopening: the base counts as loaded, so no overdue scan
    bool logEnabled = true;  // otherwise the log is opened read-only
    int32_t logLimitKB = -1; // the log's size limit in units of 1024 bytes; below 0 none
    // The file is opened for reading only and nothing of it is ever written (the command-line
    // program's looks at a base); its log is then read-only too.
    bool readOnly = false;
    TLoadOptions load;
};

// Opens fileName as a base: its existence, size and start, format version, signature and password
// (asked through ui) are checked, each failure shown through ui with the file's name; then it is
// loaded (with the loading message), its filter set from "Format" and its log opened. Null when it
// is not opened. The document's "MinorVersion" is raised to the current one when it was lower. A
// base found damaged (cut short) opens read-only after a message, and *damaged is set.
std::unique_ptr<TBase> OpenBase(const std::string& fileName, const TOpenOptions& options, TUserInterface& ui,
                                const TClock& clock, std::vector<TOverdueEntry>& overdue,
                                bool* damaged = nullptr);

// Opens the sealed document of a strong base (TIniFile::Sealed) with the password asked through ui
// under caption: the password is wiped once the key is derived from it. False when the user cancels
// or the password does not open it ("MessageStrongWrongPassword": a wrong password and a damaged
// file look the same), or its header is damaged ("MessageBaseCorrupt"); the document stays empty.
bool UnsealBase(TIniFile& ini, const std::string& caption, TUserInterface& ui);

// Reads fileName as a base to take lists over from (the dictionary import): its existence, size
// and start, format (2.00 or later), signature and protection are checked, each refusal shown
// through ui with the file's name. A base with a full password cannot be read ("MessageBaseProtected");
// one with a read-only password is deciphered with the password its signature carries. The
// document is read-only, has no log, and nothing of the file is ever written. Null when refused.
std::unique_ptr<TBase> OpenSourceBase(const std::string& fileName, TUserInterface& ui, const TClock& clock);

// ---- Records -------------------------------------------------------------------------------------

// One record's keys as its section holds them.
struct TRecordData {
    std::string entered;              // "Ent": day number
    std::string owner = "0";          // "Hoz": contact number, "0" for none
    std::string debtor = "0";         // "Giv": contact number lent to, "0" when not lent
    std::string givenDate = "0";      // "GDt": day number of the loan
    std::vector<std::string> columns; // "Col" + i
    std::vector<std::string> lines;   // "Line" + k: the description
    std::vector<std::string> images;  // "Img" + k: picture file names
    bool operator==(const TRecordData&) const = default;
};

// Record key of section key read into record, columns 0 to cols - 1. False when the section holds
// no record (no "Ent").
bool ReadRecord(TIniFile& ini, std::string_view key, int32_t cols, TRecordData& record);
// Writes every key of record into section key (an existing record's description lines and pictures
// beyond the new counts are deleted); the keys of a new section come in the order the record
// editor creates them.
void WriteRecord(TIniFile& ini, std::string_view key, const TRecordData& record);

// How many of a record's description lines ("Line" + k) or pictures ("Img" + k) to read, from its
// stored count ("Lines", "Imgs", as its section or row holds it): a missing, malformed or negative
// count gives none; a count of a few hundred is taken as it stands; a larger one only as far as the
// keys present reach (the highest k the section holds, up to a million), so a damaged count never
// loops for nothing and never drops a line the section holds.
int32_t DescriptionCount(const TIniFile& ini, std::string_view key, std::string_view stored);
int32_t PictureCount(const TIniFile& ini, std::string_view key, std::string_view stored);
// The same bound for a count of keys prefix + k in section (an index; none for -1).
int32_t BoundedKeyCount(const TIniFile& ini, int section, int32_t count, std::string_view prefix);

// The description lines "Line1" to "Line" + their count (empty for a missing one) and the picture names
// "Img1" to "Img" + theirs, each count bounded as above.
std::vector<std::string> ReadDescription(TIniFile& ini, std::string_view key);
std::vector<std::string> ReadPictures(TIniFile& ini, std::string_view key);
// Replaces the description or the picture list (and its count key); keys beyond the new count go.
void WriteDescription(TIniFile& ini, std::string_view key, const std::vector<std::string>& lines);
void WritePictures(TIniFile& ini, std::string_view key, const std::vector<std::string>& images);

// A record as the record editor saves it, in this order (a key written for the first time goes to
// the end of its section, so this is also the key order of a new record's section): for a new
// record "Ent", then "LastID" of "Common"; "Hoz", "Giv", "Gdt", and "Imgs" = oldImages (its place);
// "Col0" to "Col2"; the old description lines 1 to oldLines go; the other columns; the description
// lines and "Lines"; the old pictures 1 to oldImages go; "Imgs" and the pictures.
void SaveEditedRecord(TIniFile& ini, std::string_view key, const TRecordData& record, bool newRecord,
                      int32_t oldLines, int32_t oldImages);
// Column i (from 0) of a record.
void WriteRecordValue(TIniFile& ini, std::string_view key, int i, std::string_view value);
// A record's loan: "Gdt" = day, then "Giv" = contact.
void WriteLoan(TIniFile& ini, std::string_view key, int32_t contact, int32_t day);

// The row of a record as loading builds it (slots 7 to 9 empty, cols columns).
TRow RecordRow(std::string_view key, const TRecordData& record, int32_t cols);

// A new record under the next number: lastId is raised, "LastID" written as the new key, the
// section written and the row appended to the base's rows. The new record's key.
std::string AppendRecord(TBase& base, const TRecordData& record);
// Erases the record's section and its row; false when the base has no row of that key.
bool EraseRecord(TBase& base, std::string_view key);

// ---- Dictionaries and contacts -------------------------------------------------------------------

// Dictionary d (1 to 8) written afresh from list (item 0 its name, item n entry n): "Last" = last,
// "Name", then every entry that is not blank.
void WriteDictionary(TIniFile& ini, int d, const std::vector<std::string>& list, int32_t last);
// The contacts written afresh into "Dict0": "Last" = last, then for each contact 1 to last that has
// a name: the name, the phone, mail and comment unless blank, and the colours unless -1.
void WriteContacts(TIniFile& ini, const std::vector<TContacts>& contacts, int32_t last);

// ---- A new base -----------------------------------------------------------------------------------

// "Common" of a new base created on createDay, without password; "LastID" "00000".
void WriteCommon(TIniFile& ini, const TBaseDesign& design, int32_t createDay);
// A new base file at path (an existing one's content is dropped). False when it could not be
// written (the store has shown why through ui).
bool CreateBaseFile(const std::string& path, const TBaseDesign& design, int32_t createDay,
                    TUserInterface* ui = nullptr);

} // namespace orvisto
