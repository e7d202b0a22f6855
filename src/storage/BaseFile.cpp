#include "storage/BaseFile.h"

#include "platform/Clock.h"
#include "platform/Concurrency.h"
#include "platform/TextUtils.h"
#include "platform/UserInterface.h"
#include "storage/BaseFormat.h"
#include "storage/IniStore_p.h"
#include "storage/LogFile.h"
#include "storage/StrongBox.h"
#include "texts/FixedTexts.h"
#include "texts/LanguageTexts.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <optional>

namespace orvisto {

std::string DictSection(int d) {
    return "Dict" + std::to_string(d);
}
std::string ColumnKey(int i) {
    return BaseKey::ColumnPrefix + std::to_string(i);
}
std::string LineKey(int k) {
    return BaseKey::LinePrefix + std::to_string(k);
}
std::string ImageKey(int k) {
    return BaseKey::ImagePrefix + std::to_string(k);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
    return path.substr(0, dot) + ext;
}

namespace {

using namespace BaseKey;

// ---- Counts of entries ---------------------------------------------------------------------------

// Far more entries than anyone types; a damaged count above it allocates no more than this.
constexpr int32_t kMaxEntries = 1000000;

// The highest entry number that names a key of the section ("12", or "12.p" for a contact's
// details), up to kMaxEntries; 0 when there is none.
int32_t HighestEntry(const TIniFile& ini, std::string_view section) {
    const int s = ini.FindSection(section);
    if (s < 0) return 0;
    int32_t highest = 0;
    for (size_t l = 0; l < ini.LineCount(size_t(s)); ++l) {
        const std::string_view line = ini.Line(size_t(s), l);
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view name = TrimView(line.substr(0, eq));
        name = name.substr(0, name.find('.'));
        int32_t n = 0;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), n);
        if (error == std::errc() && end == name.data() + name.size() && n <= kMaxEntries)
            highest = std::max(highest, n);
    }
    return highest;
}

// A count read from a section ("Last", "Count"): as written while within kMaxEntries (a damaged
// count beyond it is not believed), and never below the highest entry the section holds, so no
// entry is dropped.
int32_t EntryCount(TIniFile& ini, std::string_view section, std::string_view key) {
    const int32_t written = ini.ReadInteger(section, key, 0);
    const int32_t believed = written >= 0 && written <= kMaxEntries ? written : 0;
    return std::max(believed, HighestEntry(ini, section));
}

// The store's section search starts at its cursor and wraps round. Moving the cursor back to the
// first section before reading one of the leading sections (which come before the records) keeps
// that search from walking round every record section first. With one section of each name, as
// the program writes them, every read still finds what it found before.
void RewindSections(TIniFile& ini) {
    ini.SetCursor({});
}

// ---- Records while loading -----------------------------------------------------------------------

// The record numbers that have a section of their own, ascending, up to lastId, each with the
// first section of its name. Going by the sections instead of counting 1 to lastId keeps erased
// records and a damaged "LastID" cheap. Only a name that is its number written as the program
// writes record keys (padded with zeros to five digits) is taken, so the name is the key.
struct TRecordSections {
    std::vector<int32_t> numbers;
    std::vector<uint32_t> sections;
};

TRecordSections RecordSections(const TIniFile& ini, int32_t lastId) {
    TRecordSections found;
    std::vector<int32_t>& numbers = found.numbers;
    numbers.reserve(ini.SectionCount());
    found.sections.reserve(ini.SectionCount());
    for (size_t s = 0; s < ini.SectionCount(); ++s) {
        const std::string& name = ini.SectionName(s);
        if (name.size() == 5) {
            // The usual name: five digits.
            const auto digit = [&](size_t i) { return unsigned(static_cast<unsigned char>(name[i])) - '0'; };
            const unsigned d0 = digit(0), d1 = digit(1), d2 = digit(2), d3 = digit(3), d4 = digit(4);
            if (d0 < 10 && d1 < 10 && d2 < 10 && d3 < 10 && d4 < 10) {
                const int32_t n = int32_t((((d0 * 10 + d1) * 10 + d2) * 10 + d3) * 10 + d4);
                if (n >= 1 && n <= lastId) {
                    numbers.push_back(n);
                    found.sections.push_back(uint32_t(s));
                }
                continue;
            }
        }
        if (name.size() < 5 || (name.size() > 5 && name[0] == '0')) continue;
        const auto n = ParseInteger(name);
        if (!n || *n < 1 || *n > lastId || name[0] == '-' || name[0] == '+') continue;
        numbers.push_back(*n);
        found.sections.push_back(uint32_t(s));
    }
    // Sections lie in number order unless the file was edited by hand.
    if (!std::is_sorted(numbers.begin(), numbers.end())) {
        std::vector<std::pair<int32_t, uint32_t>> pairs(numbers.size());
        for (size_t i = 0; i < numbers.size(); ++i) pairs[i] = {numbers[i], found.sections[i]};
        std::sort(pairs.begin(), pairs.end());
        for (size_t i = 0; i < pairs.size(); ++i) std::tie(numbers[i], found.sections[i]) = pairs[i];
    }
    // Of one number twice, the first section stays.
    size_t kept = 0;
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (kept != 0 && numbers[kept - 1] == numbers[i]) continue;
        numbers[kept] = numbers[i];
        found.sections[kept] = found.sections[i];
        ++kept;
    }
    numbers.resize(kept);
    found.sections.resize(kept);
    return found;
}

// A number in decimal, kept on the stack.
struct TDigits {
    char text[16];
    std::string_view Of(int32_t number) {
        const auto end = std::to_chars(text, text + sizeof text, number).ptr;
        return std::string_view(text, size_t(end - text));
    }
};

// The keys loading reads from each record section, in this order; the columns follow.
enum TRecordValue : size_t { rvEntered, rvOwner, rvDebtor, rvGivenDate, rvLines, rvImages, rvFirstColumn };

TIniFile::TKeyList RecordKeyList(int32_t cols) {
    TIniFile::TKeyList keys;
    keys.Add(Entered, "");
    keys.Add(Owner, "0");
    keys.Add(Debtor, "0");
    keys.Add(GivenDate, "0");
    keys.Add(Lines, "0");
    keys.Add(Images, "0");
    for (int32_t i = 0; i < cols; ++i) keys.Add(ColumnKey(i), "");
    return keys;
}

// What loading needs beside the document while it builds rows.
struct TRecordLoading {
    const TBase& base;
    const TLoadOptions& options;
    const TRecordSections& records;
    const TIniFile::TKeyList keys;
    bool scanOverdue;

    TRecordLoading(const TBase& base, const TLoadOptions& options, const TRecordSections& records)
        : base(base), options(options), records(records), keys(RecordKeyList(base.cols)),
          scanOverdue(options.scanOverdue && !base.loaded) {}

    // The rows of records [from, to) in order, read through read(section name, values) and
    // handed to keep(row); a lent record overdue goes to overdue; done(i) after each record i
    // that is kept.
    template <class TRead, class TKeep, class TDone>
    void Load(size_t from, size_t to, TRead&& read, TKeep&& keep, std::vector<TOverdueEntry>& overdue,
              TRowPool& pool, TDone&& done) const {
        // The store itself: rows keep their texts in the file's buffer, read past their ends.
        const TIniStore& ini = TIniStore::Of(*base.ini);
        const size_t cols = size_t(base.cols);
        const std::string_view fileBytes = ini.PaddedBytes();
        std::vector<std::string_view> values(keys.size());
        std::vector<std::string_view> cells(size_t(rfFirstColumn) + cols);
        for (size_t i = from; i < to; ++i) {
            // The section's own name is the record's key.
            const std::string_view key = ini.SectionName(records.sections[i]);
            read(key, values.data());
            // A section without a day of entry holds no record.
            const std::string_view ent = values[rvEntered];
            const auto entered = ParseInteger(ent);
            if (!entered || *entered == -1) continue;
            // The day in decimal: the value itself when it is already written that way.
            TDigits entText;
            cells[rfKey] = key;
            cells[rfEntered] = ent[0] >= '1' && ent[0] <= '9' ? ent : entText.Of(*entered);
            cells[rfOwner] = values[rvOwner];
            cells[rfDebtor] = values[rvDebtor];
            cells[rfGivenDate] = values[rvGivenDate];
            cells[rfLines] = values[rvLines];
            cells[rfImages] = values[rvImages];
            for (size_t c = 0; c < cols; ++c) cells[rfFirstColumn + c] = values[rvFirstColumn + c];
            TRow row;
            row.Assign(cells, &pool, fileBytes);
            if (scanOverdue && row[rfDebtor] != "0") {
                const int32_t today = options.today;
                const int32_t given = ParseInteger(row[rfGivenDate]).value_or(today);
                const int days = today - given;
                if (days > options.debtWarningDays)
                    overdue.push_back({options.baseIndex, row.Text(rfDebtor), std::string(key), days});
            }
            keep(std::move(row));
            done(i);
        }
    }
};

TRowPool& NewPool(TBase& base) {
    return *base.rowPools.emplace_back(std::make_unique<TRowPool>());
}

// The reference: one record section after another in file order, through the store's cursors, so
// that each read finds its key at or just after the key cursor.
void LoadRecordsInOrder(TBase& base, const TRecordLoading& loading, std::vector<TOverdueEntry>& overdue,
                        const std::function<void(int)>& progress) {
    TIniStore& ini = TIniStore::Of(*base.ini);
    const std::vector<int32_t>& numbers = loading.records.numbers;
    auto read = [&](std::string_view key, std::string_view* values) {
        ini.ReadKeys(key, loading.keys, values);
    };
    auto keep = [&](TRow&& row) { base.base.push_back(std::move(row)); };
    auto done = [&](size_t i) {
        if (progress) progress(int(int64_t(numbers[i]) * 100 / base.lastId));
    };
    loading.Load(0, numbers.size(), read, keep, overdue, NewPool(base), done);
}

// The same rows in chunks that two threads take in turn, so that a thread held up (by other
// programs, say) leaves more of the chunks to the other. Each chunk reads through a cursor of its
// own, started at the section of its first record. Its reads give what reading on from the chunk
// before would give as soon as its first record is found in the same section both ways (each
// later read starts where the one before it ended); that is checked for every chunk afterwards.
// False, with no row kept, when it does not hold (sections of one name twice): then the records
// are to be read in one pass.
bool LoadRecordsInChunks(TBase& base, const TRecordLoading& loading, std::vector<TOverdueEntry>& overdue,
                         const std::function<void(int)>& progress) {
    TIniStore& ini = TIniStore::Of(*base.ini);
    const TRecordSections& records = loading.records;
    const size_t n = records.numbers.size();
    const size_t chunkCount = LoadChunkCount(n);
    auto chunkStart = [&](size_t k) { return LoadChunkStart(n, k); };
    // What a thread writes on every record lies on cache lines of its own: sharing a line with
    // what the other thread touches would cost a miss on both sides each time.
    struct alignas(64) TChunk {
        TIniFile::TReadCursor cursor;
        size_t firstSection = SIZE_MAX;
        size_t kept = 0;
        std::vector<TOverdueEntry> overdue;
    };
    // A chunk's rows go straight to the places of its records in the rows of the base, so that
    // in the usual case (every record loaded) none has to move afterwards.
    base.base.resize(n);
    std::vector<TChunk> chunks(chunkCount);
    alignas(64) std::atomic<size_t> loadedCount{0};
    // The threads meet on the progress count only every kProgressStep records.
    constexpr size_t kProgressStep = 1024;
    TRowPool* const pools[2] = {&NewPool(base), &NewPool(base)};
    // One pool for each thread; only the caller's thread speaks to the user.
    TakeLoadChunksInTurn(n, [&](size_t k, size_t from, size_t to, size_t thread) {
        TRowPool& pool = *pools[thread];
        const bool reports = thread == 0 && progress;
        TChunk& chunk = chunks[k];
        chunk.cursor = k == 0 ? base.ini->Cursor() : TIniFile::TReadCursor{records.sections[from], 0};
        bool started = false;
        auto read = [&](std::string_view key, std::string_view* values) {
            ini.ReadKeys(chunk.cursor, key, loading.keys, values);
            if (!started && chunk.cursor.section < ini.SectionCount() &&
                SameText(ini.SectionName(chunk.cursor.section), key))
                chunk.firstSection = chunk.cursor.section;
            started = true;
        };
        size_t counted = 0; // of this chunk's records, in loadedCount
        auto count = [&](size_t done) {
            const size_t added = done - counted;
            const size_t total = loadedCount.fetch_add(added, std::memory_order_relaxed) + added;
            counted = done;
            if (reports) progress(int(int64_t(total) * 100 / int64_t(n)));
        };
        TRow* const rows = base.base.data() + from;
        auto keep = [&](TRow&& row) { rows[chunk.kept++] = std::move(row); };
        loading.Load(from, to, read, keep, chunk.overdue, pool, [&](size_t i) {
            if (i + 1 - from - counted >= kProgressStep) count(i + 1 - from);
        });
        count(to - from);
    });
    // Where reading on in order would find each chunk's first record.
    std::vector<std::string_view> values(loading.keys.size());
    for (size_t k = 1; k < chunkCount; ++k) {
        TIniFile::TReadCursor probe = chunks[k - 1].cursor;
        ini.ReadKeys(probe, ini.SectionName(records.sections[chunkStart(k)]), loading.keys, values.data());
        if (chunks[k].firstSection == SIZE_MAX || probe.section != chunks[k].firstSection) {
            // The rows go, and the pools they were built in with them.
            base.base.clear();
            base.rowPools.clear();
            return false;
        }
    }
    // The places of records not loaded (a damaged or erased entry) close up.
    size_t rows = 0;
    for (size_t k = 0; k < chunkCount; ++k) {
        const size_t from = chunkStart(k);
        if (rows != from)
            for (size_t j = 0; j < chunks[k].kept; ++j) base.base[rows + j] = std::move(base.base[from + j]);
        rows += chunks[k].kept;
        for (TOverdueEntry& entry : chunks[k].overdue) overdue.push_back(std::move(entry));
    }
    base.base.resize(rows);
    base.ini->SetCursor(chunks.back().cursor);
    if (progress) progress(100);
    return true;
}

bool FileExists(const std::string& path) {
    return QFileInfo::exists(QString::fromStdString(path));
}

} // namespace

// ---- Loading -------------------------------------------------------------------------------------

bool LoadsInChunks(size_t records, const TSpeedOptions& speed) {
    return records >= speed.parallelLoadRecords && records >= 2;
}

size_t LoadChunkCount(size_t records) {
    return std::min<size_t>(records, 32);
}

size_t LoadChunkStart(size_t records, size_t chunk) {
    const size_t count = LoadChunkCount(records);
    return count == 0 ? 0 : chunk * records / count;
}

void TakeLoadChunksInTurn(
    size_t records, const std::function<void(size_t chunk, size_t from, size_t to, size_t thread)>& work) {
    TakeInTurn(LoadChunkCount(records), [&](size_t k, size_t thread) {
        work(k, LoadChunkStart(records, k), LoadChunkStart(records, k + 1), thread);
    });
}

namespace {

void ReadCommonSettings(TBase& base) {
    TIniFile& ini = *base.ini;
    base.lastId = LastIdValue(ini.ReadView(Common, LastId, "0"));
    base.copyPicture = ini.ReadBool(Common, CopyPicture, false);
    base.autoNum = ini.ReadBool(Common, AutoNum, true);
    base.autoGroup = ini.ReadBool(Common, AutoGroup, false);
    base.autoNumField = ini.ReadInteger(Common, AutoNumField, -1);
    base.firstNum = ini.ReadInteger(Common, FirstNum, 1);
    base.pictureDir = ini.ReadString(Common, PictureDir, "");
}

void ReadContactsAndDictionaries(TBase& base, int32_t dicts) {
    TIniFile& ini = *base.ini;
    RewindSections(ini);
    const std::string contacts = DictSection(0);
    const int32_t lastContact = EntryCount(ini, contacts, DictLast);
    base.contacts.assign(size_t(lastContact) + 1, TContacts());
    for (int32_t n = 1; n <= lastContact; ++n) {
        const std::string key = std::to_string(n);
        TContacts& contact = base.contacts[size_t(n)];
        contact.name = ini.ReadString(contacts, key, "");
        contact.phone = ini.ReadString(contacts, key + ContactPhone, "");
        contact.mail = ini.ReadString(contacts, key + ContactMail, "");
        contact.comment = ini.ReadString(contacts, key + ContactComment, "");
        contact.ownerFont = ini.ReadInteger(contacts, key + ContactOwnerFont, -1);
        contact.ownerBack = ini.ReadInteger(contacts, key + ContactOwnerBack, -1);
        contact.debtFont = ini.ReadInteger(contacts, key + ContactDebtFont, -1);
        contact.debtBack = ini.ReadInteger(contacts, key + ContactDebtBack, -1);
    }

    base.dicts = std::clamp(dicts, 0, 8);
    base.dictionaries.resize(size_t(base.dicts));
    for (int d = 1; d <= base.dicts; ++d) {
        const std::string section = DictSection(d);
        RewindSections(ini);
        auto& list = base.dictionaries[size_t(d - 1)];
        list.clear();
        list.push_back(ini.ReadString(section, DictName, section));
        const int32_t last = EntryCount(ini, section, DictLast);
        for (int32_t n = 1; n <= last; ++n) list.push_back(ini.ReadString(section, std::to_string(n), ""));
    }
}

void ReadCarriers(TBase& base) {
    TIniFile& ini = *base.ini;
    RewindSections(ini);
    base.carriers.assign(std::begin(kBuiltInCarriers), std::end(kBuiltInCarriers));
    base.carriers[kOnHddCarrier] = FixedText(kOnHddCarrierText);
    const int32_t ownCarriers = EntryCount(ini, BaseKey::Carriers, CarrierCount);
    for (int32_t c = 1; c <= ownCarriers; ++c)
        base.carriers.push_back(ini.ReadString(BaseKey::Carriers, std::to_string(c), ""));
}

} // namespace

void LoadBaseLists(TBase& base) {
    ReadCommonSettings(base);
    ReadContactsAndDictionaries(base, base.ini->ReadInteger(Format, Dicts, 0));
    ReadCarriers(base);
    RewindSections(*base.ini);
}

void LoadBase(TBase& base, const TLoadOptions& options, std::vector<TOverdueEntry>& overdue,
              const std::function<void(int)>& progress) {
    TIniFile& ini = *base.ini;

    ReadCommonSettings(base);

    // A base has 3 to 63 columns; a damaged count must not make rows of millions of cells.
    // Each section's keys are read together: switching between "Format" and "Columns" once per
    // column would send the store's section search round every record section each time.
    RewindSections(ini);
    base.cols = std::clamp(ini.ReadInteger(Format, Cols, 0), 0, 63);
    base.columns.assign(size_t(base.cols), TColumnMetrics());
    for (int i = 0; i < base.cols; ++i)
        base.columns[size_t(i)].colType = ini.ReadInteger(Format, ColumnKey(i), 5);
    const int32_t dicts = ini.ReadInteger(Format, Dicts, 0);
    RewindSections(ini);
    for (int i = 0; i < base.cols; ++i) {
        const std::string n = std::to_string(i + 1);
        TColumnMetrics& column = base.columns[size_t(i)];
        column.name = ini.ReadString(Columns, ColumnName + n, n);
        column.show = ini.ReadBool(Columns, ColumnShow + n, true);
        column.width = ini.ReadInteger(Columns, ColumnWidth + n, 0);
        column.order = ini.ReadInteger(Columns, ColumnOrder + n, i + 1);
    }

    ReadContactsAndDictionaries(base, dicts);

    // Records, one section after another in file order, so the store's cursors keep each read short.
    base.base.clear();
    base.rowPools.clear();
    const TRecordSections records = RecordSections(ini, base.lastId);
    base.base.reserve(records.numbers.size());
    const TRecordLoading loading(base, options, records);
    int shownPercent = 200;
    const std::function<void(int)> stepwise = [&](int percent) {
        if (!progress || std::abs(percent - shownPercent) < 5) return;
        shownPercent = percent;
        progress(percent);
    };
    const size_t n = records.numbers.size();
    const bool inChunks =
        LoadsInChunks(n, options.speed) && LoadRecordsInChunks(base, loading, overdue, stepwise);
    if (!inChunks) LoadRecordsInOrder(base, loading, overdue, stepwise);

    base.filter.values.resize(size_t(base.cols));

    ReadCarriers(base);

    // Later reads of the leading sections ("Format" while opening) start near them again.
    RewindSections(ini);
    base.loaded = true;
}

// ---- Opening -------------------------------------------------------------------------------------

namespace {

// What a base's "Format" names is all there: the section itself with its column count, the type of
// every column, the dictionary count and every dictionary's section with its count. A file cut before their
// end (a write-out that never finished) would open with no records and no word; a file that holds them all
// may still be cut at a line end after them, which the format cannot tell.
bool StructurePresent(TIniFile& ini) {
    static constexpr std::string_view kMissing = "\x01";
    auto present = [&](std::string_view section, const std::string& key) {
        return ini.ReadView(section, key, kMissing).data() != kMissing.data();
    };
    RewindSections(ini);
    if (ini.FindSection(Format) < 0 || !present(Format, Cols)) return false;
    const int32_t cols = std::clamp(ini.ReadInteger(Format, Cols, 0), 0, 63);
    for (int32_t i = 0; i < cols; ++i)
        if (!present(Format, ColumnKey(i))) return false;
    // Written after the column types whenever a base is made or changed.
    if (!present(Format, Dicts)) return false;
    const int32_t dicts = std::clamp(ini.ReadInteger(Format, Dicts, 0), 0, 8);
    for (int32_t d = 1; d <= dicts; ++d)
        if (!present(DictSection(d), DictLast)) return false;
    return true;
}

} // namespace

bool UnsealBase(TIniFile& ini, const std::string& caption, TUserInterface& ui) {
    const std::optional<TStrongHeader> header = ReadStrongHeader(ini.SealedBytes());
    if (!header) {
        ui.ShowMessage(LangText("MessageBaseCorrupt", ini.FileName), TMessageKind::Error);
        return false;
    }
    TPasswordAnswer answer = ui.AskPassword(caption, false);
    if (answer.outcome != TPasswordOutcome::Ok) {
        WipeString(answer.password);
        return false;
    }
    // Deriving takes about half a second by design.
    ui.ShowProgress(LangText("MessageLoadingBase") + " 0%");
    std::shared_ptr<const TStrongKey> key = TStrongKey::Derive(answer.password, header->kdf, header->salt);
    ui.HideProgress();
    if (!key || !ini.Unseal(std::move(key))) {
        ui.ShowMessage(LangText("MessageStrongWrongPassword", ini.FileName), TMessageKind::Error);
        return false;
    }
    return true;
}

std::unique_ptr<TBase> OpenBase(const std::string& fileName, const TOpenOptions& options, TUserInterface& ui,
                                const TClock& clock, std::vector<TOverdueEntry>& overdue, bool* damagedOut) {
    auto message = [&](const char* key, const std::string& file, TMessageKind kind) {
        ui.ShowMessage(LangText(key, file), kind);
    };
    if (!FileExists(fileName)) {
        message("MessageBaseNotFound", fileName, TMessageKind::Error);
        return nullptr;
    }

    // A foreign file is told apart before it is read whole: a huge one, or one with no section
    // header near its start (zeros, a picture), would only cost time and memory.
    switch (CheckBaseFileStart(fileName)) {
    case TBaseFileStart::TooLarge:
        message("MessageBaseTooLarge", fileName, TMessageKind::Error);
        return nullptr;
    case TBaseFileStart::NoSections:
        if (!options.quiet) message("MessageBaseCorrupt", fileName, TMessageKind::Error);
        return nullptr;
    case TBaseFileStart::Readable:
    case TBaseFileStart::Strong:
        break;
    }

    auto ini = std::make_unique<TIniFile>(fileName, options.readOnly, &ui, options.load.speed);
    ini->ExemptSection = Common;
    const std::string& file = ini->FileName;
    // A strong base is opened with its password first; then it is checked as a plain one.
    if (ini->Sealed() && !UnsealBase(*ini, file, ui)) return nullptr;

    // No "Common" (a UTF-16 file, another program's INI file), or a version that is no number, is
    // not a base of this program; a "Common" without a version is a base of the old format.
    static constexpr std::string_view kMissing = "\x01";
    const std::string_view versionText =
        ini->FindSection(Common) < 0 ? std::string_view() : ini->ReadView(Common, MinorVersion, kMissing);
    const bool versionMissing = versionText.data() == kMissing.data();
    const std::optional<int32_t> storedVersion = ParseInteger(versionText);
    if (!versionMissing && !storedVersion) {
        if (!options.quiet) message("MessageBaseCorrupt", file, TMessageKind::Error);
        return nullptr;
    }
    const int32_t version = storedVersion.value_or(-1);
    if (version == -1) {
        message("MessageOldBaseFormat", file, TMessageKind::Error);
        return nullptr;
    }
    // Every write-out ends in a line break: a file that does not was cut short, and records of it
    // are missing. Opened, it is never written back and never replaces the backup.
    bool damaged = !ini->LastLineComplete();
    if (version > kMinorVersion) message("MessageOldProgramVersion", file, TMessageKind::Warning);

    bool readOnlyPassword = ini->ReadBool(Common, ReadOnly, false);
    const bool fullPassword = ini->ReadBool(Common, Password, false);
    if (fullPassword) readOnlyPassword = false;

    const TSignatureCheck signature =
        CheckSignature(ini->ReadView(Common, Signature, ""), SignatureCreateDay(*ini, clock));
    if (!signature.valid) {
        if (!options.quiet) message("MessageBaseCorrupt", file, TMessageKind::Error);
        return nullptr;
    }

    if (fullPassword || readOnlyPassword) {
        const TPasswordAnswer answer =
            ui.AskPassword(ini->ReadString(Common, BaseName, ""), readOnlyPassword);
        if (answer.outcome == TPasswordOutcome::Cancel) return nullptr;
        if (readOnlyPassword) {
            ini->ApplyKey(signature.readOnlyPassword);
            if (answer.outcome == TPasswordOutcome::ReadOnly) {
                ini->ReadOnly = true;
            } else if (answer.password != signature.readOnlyPassword) {
                message("MessageIncorrect_RO_Password", file, TMessageKind::Warning);
                ini->ReadOnly = true;
            }
        } else {
            // The check section is written last: a base cut short lacks it. When the typed password
            // deciphers the rest, the base is damaged, not the password wrong.
            const std::string_view check = ini->ReadView(CheckSum, CheckValue, kMissing);
            const bool checkMissing = check.data() == kMissing.data();
            if (answer.outcome == TPasswordOutcome::Ok && checkMissing) {
                if (!FormatDeciphers(*ini, answer.password)) {
                    if (!options.quiet) message("MessageBaseCorrupt", file, TMessageKind::Error);
                    return nullptr;
                }
                damaged = true;
            } else if (answer.outcome != TPasswordOutcome::Ok ||
                       !CheckValueMatches(check, answer.password, CheckValueCreateDay(*ini))) {
                message("MessageIncorrectPassword", file, TMessageKind::Error);
                return nullptr;
            }
            ini->ApplyKey(answer.password);
        }
    }

    // Read once the values are deciphered: the counts of a protected base are enciphered too.
    damaged = damaged || !StructurePresent(*ini);
    if (damaged) {
        ini->ReadOnly = true;
        ui.ShowMessage(LangTextOfCopy("MessageBaseDamaged", file, ChangeFileExt(file, ".bak")),
                       TMessageKind::Warning);
    }
    if (damagedOut) *damagedOut = damaged;

    // A document that is never written keeps the version its file has.
    if (version < kMinorVersion && !options.readOnly) ini->WriteInteger(Common, MinorVersion, kMinorVersion);

    const std::string loadingText = LangText("MessageLoadingBase");
    ui.ShowProgress(loadingText + " 0%");

    auto base = std::make_unique<TBase>();
    const std::string storedName = ini->ReadString(Common, BaseName, "");
    base->name = TrimView(storedName).empty() ? fileName : storedName;
    base->ini = std::move(ini);
    base->hasPassword = fullPassword;
    base->hasRoPassword = readOnlyPassword;
    base->loaded = options.reopening;
    base->searchCol = 2;

    LoadBase(*base, options.load, overdue,
             [&](int percent) { ui.ShowProgress(loadingText + " " + std::to_string(percent) + "%"); });
    ui.HideProgress();

    TIniFile& doc = *base->ini;
    base->filter.values.assign(size_t(base->cols), std::string());
    base->filter.sortCol = doc.ReadInteger(Format, SortCol, 0);
    base->filter.sortBack = doc.ReadBool(Format, SortBack, false);
    base->filter.listRow = 0;
    base->viewValid = false;
    base->shown.clear();

    base->log = std::make_unique<TLog>(ChangeFileExt(doc.FileName, ".log"),
                                       doc.ReadOnly || !options.logEnabled, &ui, doc.FileName, doc.StrongKey);
    if (fullPassword) base->log->ApplyKey(doc.Key);
    if (options.logEnabled && options.logLimitKB >= 0) base->log->SetLimitKB(options.logLimitKB);
    return base;
}

// ---- A base to take lists from -------------------------------------------------------------------

std::unique_ptr<TBase> OpenSourceBase(const std::string& fileName, TUserInterface& ui, const TClock& clock) {
    const auto refuse = [&](const char* key, const std::string& file) {
        ui.ShowMessage(LangText(key, file), TMessageKind::Error);
        return std::unique_ptr<TBase>();
    };
    if (!FileExists(fileName)) return refuse("MessageBaseNotFound", fileName);
    switch (CheckBaseFileStart(fileName)) {
    case TBaseFileStart::TooLarge:
        return refuse("MessageBaseTooLarge", fileName);
    case TBaseFileStart::NoSections:
        return refuse("MessageBaseCorrupt", fileName);
    case TBaseFileStart::Readable:
    case TBaseFileStart::Strong:
        break;
    }

    auto ini = std::make_unique<TIniFile>(fileName, true, &ui);
    ini->ExemptSection = Common;
    const std::string file = ini->FileName;
    if (ini->Sealed() && !UnsealBase(*ini, file, ui)) return nullptr;

    // A file without "Common", or whose version is no number, is no base of this program (the
    // opening of a base tells them apart the same way); a missing version is the old format 1.00.
    if (ini->FindSection(Common) < 0) return refuse("MessageBaseCorrupt", file);
    static constexpr std::string_view kMissing = "\x01";
    const std::string_view versionText = ini->ReadView(Common, MinorVersion, kMissing);
    const std::optional<int32_t> version =
        versionText.data() == kMissing.data() ? std::optional<int32_t>(100) : ParseInteger(versionText);
    if (!version) return refuse("MessageBaseCorrupt", file);
    if (*version / 100 < 2) return refuse("MessageOldBaseFormat", file);

    const TSignatureCheck signature =
        CheckSignature(ini->ReadView(Common, Signature, ""), SignatureCreateDay(*ini, clock));
    if (!signature.valid) return refuse("MessageBaseCorrupt", file);
    const bool fullPassword = ini->ReadBool(Common, Password, false);
    if (fullPassword) {
        ui.ShowMessage(LangText("MessageBaseProtected", file), TMessageKind::Warning);
        return nullptr;
    }
    const bool readOnlyPassword = ini->ReadBool(Common, ReadOnly, false);
    if (readOnlyPassword) ini->ApplyKey(signature.readOnlyPassword);

    auto base = std::make_unique<TBase>();
    const std::string storedName = ini->ReadString(Common, BaseName, "");
    base->name = TrimView(storedName).empty() ? file : storedName;
    base->ini = std::move(ini);
    base->hasRoPassword = readOnlyPassword;
    std::vector<TOverdueEntry> noOverdue;
    LoadBase(*base, TLoadOptions{}, noOverdue);
    return base;
}

// ---- Records -------------------------------------------------------------------------------------

bool ReadRecord(TIniFile& ini, std::string_view key, int32_t cols, TRecordData& record) {
    const std::string entered = ini.ReadString(key, Entered, "");
    const auto day = ParseInteger(entered);
    if (!day || *day == -1) return false;
    record.entered = entered;
    record.owner = ini.ReadString(key, Owner, "0");
    record.debtor = ini.ReadString(key, Debtor, "0");
    record.givenDate = ini.ReadString(key, GivenDate, "0");
    record.columns.resize(size_t(std::max(cols, 0)));
    for (int32_t i = 0; i < cols; ++i) record.columns[size_t(i)] = ini.ReadString(key, ColumnKey(i), "");
    record.lines = ReadDescription(ini, key);
    record.images = ReadPictures(ini, key);
    return true;
}

int32_t BoundedKeyCount(const TIniFile& ini, int section, int32_t count, std::string_view prefix) {
    if (count <= 0 || section < 0) return 0;
    const size_t lines = ini.LineCount(size_t(section));
    if (size_t(count) <= lines) return count;
    int32_t highest = 0;
    for (size_t l = 0; l < lines; ++l) {
        const std::string_view line = ini.Line(size_t(section), l);
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view name = TrimView(line.substr(0, eq));
        if (name.size() <= prefix.size() || !SameText(name.substr(0, prefix.size()), prefix)) continue;
        // Only the number as the program writes it (no sign, no leading zero) names a key.
        const std::string_view digits = name.substr(prefix.size());
        if (digits[0] == '0') continue;
        int32_t n = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (error == std::errc() && end == digits.data() + digits.size() && n <= kMaxEntries)
            highest = std::max(highest, n);
    }
    return std::min(count, highest);
}

namespace {

// A count up to this is read as it stands, without looking for the section: reading that many
// keys costs little even when they are missing.
constexpr int32_t kPlainCount = 500;

int32_t StoredKeyCount(const TIniFile& ini, std::string_view key, std::string_view stored,
                       std::string_view prefix) {
    const int32_t count = ParseInteger(stored).value_or(0);
    if (count <= 0) return 0;
    if (count <= kPlainCount) return count;
    return BoundedKeyCount(ini, ini.FindSection(key), count, prefix);
}

} // namespace

int32_t DescriptionCount(const TIniFile& ini, std::string_view key, std::string_view stored) {
    return StoredKeyCount(ini, key, stored, LinePrefix);
}

int32_t PictureCount(const TIniFile& ini, std::string_view key, std::string_view stored) {
    return StoredKeyCount(ini, key, stored, ImagePrefix);
}

namespace {

// Keys prefix + 1 to prefix + the count's value, read (empty when missing).
std::vector<std::string> ReadNumbered(TIniFile& ini, std::string_view key, const char* countKey,
                                      const char* prefix) {
    const int32_t count = StoredKeyCount(ini, key, ini.ReadView(key, countKey, {}), prefix);
    std::vector<std::string> values;
    values.reserve(size_t(count));
    for (int32_t k = 1; k <= count; ++k)
        values.push_back(ini.ReadString(key, prefix + std::to_string(k), ""));
    return values;
}

// The old keys prefix + 1 to prefix + count go, the new values are written in order, then count.
void WriteNumbered(TIniFile& ini, std::string_view key, const char* countKey, const char* prefix,
                   const std::vector<std::string>& values) {
    const int32_t old = StoredKeyCount(ini, key, ini.ReadView(key, countKey, {}), prefix);
    for (int32_t k = int32_t(values.size()) + 1; k <= old; ++k)
        ini.DeleteKey(key, prefix + std::to_string(k));
    for (size_t k = 0; k < values.size(); ++k)
        ini.WriteString(key, prefix + std::to_string(k + 1), values[k]);
    ini.WriteInteger(key, countKey, int32_t(values.size()));
}

} // namespace

std::vector<std::string> ReadDescription(TIniFile& ini, std::string_view key) {
    return ReadNumbered(ini, key, Lines, LinePrefix);
}

std::vector<std::string> ReadPictures(TIniFile& ini, std::string_view key) {
    return ReadNumbered(ini, key, Images, ImagePrefix);
}

void WriteDescription(TIniFile& ini, std::string_view key, const std::vector<std::string>& lines) {
    WriteNumbered(ini, key, Lines, LinePrefix, lines);
}

void WritePictures(TIniFile& ini, std::string_view key, const std::vector<std::string>& images) {
    WriteNumbered(ini, key, Images, ImagePrefix, images);
}

void WriteRecord(TIniFile& ini, std::string_view key, const TRecordData& record) {
    // A key written for the first time goes to the end of its section: this is the order of a new
    // record's section ("Imgs" keeps its place before the columns).
    ini.WriteString(key, Entered, record.entered);
    ini.WriteString(key, Owner, record.owner);
    ini.WriteString(key, Debtor, record.debtor);
    ini.WriteString(key, GivenDate, record.givenDate);
    if (ini.ReadView(key, Images, {}).data() == nullptr) ini.WriteString(key, Images, "0");
    for (size_t i = 0; i < record.columns.size(); ++i)
        ini.WriteString(key, ColumnKey(int(i)), record.columns[i]);
    WriteDescription(ini, key, record.lines);
    WritePictures(ini, key, record.images);
}

void SaveEditedRecord(TIniFile& ini, std::string_view key, const TRecordData& record, bool newRecord,
                      int32_t oldLines, int32_t oldImages) {
    if (newRecord) {
        ini.WriteString(key, Entered, record.entered);
        ini.WriteString(Common, LastId, key);
    }
    ini.WriteString(key, Owner, record.owner);
    ini.WriteString(key, Debtor, record.debtor);
    ini.WriteString(key, GivenDateAsCreated, record.givenDate);
    ini.WriteInteger(key, Images, oldImages);
    const size_t fixed = std::min<size_t>(3, record.columns.size());
    for (size_t i = 0; i < fixed; ++i) ini.WriteString(key, ColumnKey(int(i)), record.columns[i]);
    for (int32_t k = 1; k <= oldLines; ++k) ini.DeleteKey(key, LineKey(k));
    for (size_t i = fixed; i < record.columns.size(); ++i)
        ini.WriteString(key, ColumnKey(int(i)), record.columns[i]);
    for (size_t k = 0; k < record.lines.size(); ++k)
        ini.WriteString(key, LineKey(int(k) + 1), record.lines[k]);
    ini.WriteInteger(key, Lines, int32_t(record.lines.size()));
    for (int32_t k = 1; k <= oldImages; ++k) ini.DeleteKey(key, ImageKey(k));
    ini.WriteInteger(key, Images, int32_t(record.images.size()));
    for (size_t k = 0; k < record.images.size(); ++k)
        ini.WriteString(key, ImageKey(int(k) + 1), record.images[k]);
}

void WriteRecordValue(TIniFile& ini, std::string_view key, int i, std::string_view value) {
    ini.WriteString(key, ColumnKey(i), value);
}

void WriteLoan(TIniFile& ini, std::string_view key, int32_t contact, int32_t day) {
    ini.WriteInteger(key, GivenDateAsCreated, day);
    ini.WriteInteger(key, Debtor, contact);
}

TRow RecordRow(std::string_view key, const TRecordData& record, int32_t cols) {
    std::vector<std::string_view> cells(size_t(rfFirstColumn) + size_t(std::max(cols, 0)));
    const std::string lines = std::to_string(record.lines.size());
    const std::string images = std::to_string(record.images.size());
    cells[rfKey] = key;
    cells[rfEntered] = record.entered;
    cells[rfOwner] = record.owner;
    cells[rfDebtor] = record.debtor;
    cells[rfGivenDate] = record.givenDate;
    cells[rfLines] = lines;
    cells[rfImages] = images;
    for (size_t i = 0; i < record.columns.size() && i + rfFirstColumn < cells.size(); ++i)
        cells[rfFirstColumn + i] = record.columns[i];
    TRow row;
    row.Assign(cells);
    return row;
}

std::string AppendRecord(TBase& base, const TRecordData& record) {
    TIniFile& ini = *base.ini;
    ++base.lastId;
    const std::string key = RecordKey(base.lastId);
    ini.WriteString(key, Entered, record.entered);
    ini.WriteString(Common, LastId, key);
    WriteRecord(ini, key, record);
    base.base.push_back(RecordRow(key, record, base.cols));
    base.viewValid = false;
    return key;
}

bool EraseRecord(TBase& base, std::string_view key) {
    const auto row =
        std::find_if(base.base.begin(), base.base.end(), [&](const TRow& r) { return r[rfKey] == key; });
    if (row == base.base.end()) return false;
    base.ini->EraseSection(key);
    base.base.erase(row);
    base.viewValid = false;
    return true;
}

// ---- Dictionaries and contacts -------------------------------------------------------------------

void WriteDictionary(TIniFile& ini, int d, const std::vector<std::string>& list, int32_t last) {
    TIniFile::TNewSection lines;
    lines.Reserve(std::min(list.size(), size_t(std::max(last, 0)) + 1) + 1);
    lines.AddInteger(DictLast, last);
    lines.Add(DictName, list.empty() ? std::string() : list[0]);
    for (int32_t n = 1; n <= last && size_t(n) < list.size(); ++n)
        if (!TrimView(list[size_t(n)]).empty()) lines.Add(std::to_string(n), list[size_t(n)]);
    ini.WriteSection(DictSection(d), std::move(lines));
}

void WriteContacts(TIniFile& ini, const std::vector<TContacts>& contacts, int32_t last) {
    TIniFile::TNewSection lines;
    lines.AddInteger(DictLast, last);
    for (int32_t n = 1; n <= last && size_t(n) < contacts.size(); ++n) {
        const TContacts& c = contacts[size_t(n)];
        if (TrimView(c.name).empty()) continue;
        const std::string key = std::to_string(n);
        lines.Add(key, c.name);
        if (!TrimView(c.phone).empty()) lines.Add(key + ContactPhone, c.phone);
        if (!TrimView(c.mail).empty()) lines.Add(key + ContactMail, c.mail);
        if (!TrimView(c.comment).empty()) lines.Add(key + ContactComment, c.comment);
        if (c.ownerFont != -1) lines.AddInteger(key + ContactOwnerFont, c.ownerFont);
        if (c.ownerBack != -1) lines.AddInteger(key + ContactOwnerBack, c.ownerBack);
        if (c.debtFont != -1) lines.AddInteger(key + ContactDebtFont, c.debtFont);
        if (c.debtBack != -1) lines.AddInteger(key + ContactDebtBack, c.debtBack);
    }
    ini.WriteSection(DictSection(0), std::move(lines));
}

// ---- A new base ----------------------------------------------------------------------------------

void WriteCommon(TIniFile& ini, const TBaseDesign& design, int32_t createDay) {
    ini.WriteString(Common, BaseName, design.name);
    ini.WriteString(Common, LastId, RecordKey(0));
    ini.WriteInteger(Common, MinorVersion, kMinorVersion);
    ini.WriteInteger(Common, CreateDate, createDay);
    ini.WriteBool(Common, Password, false);
    ini.WriteBool(Common, ReadOnly, false);
    ini.WriteBool(Common, AutoNum, design.autoNum);
    ini.WriteBool(Common, AutoGroup, design.autoGroup);
    ini.WriteInteger(Common, FirstNum, design.firstNum);
    ini.WriteInteger(Common, AutoNumField, design.autoNumField);
    ini.WriteString(Common, Signature, MakeSignature(createDay, ""));
    ini.WriteBool(Common, CopyPicture, design.copyPicture);
    ini.WriteString(Common, PictureDir, design.pictureDir);
}

bool CreateBaseFile(const std::string& path, const TBaseDesign& design, int32_t createDay,
                    TUserInterface* ui) {
    TIniFile ini(path, false, ui);
    if (ini.ReadOnly) return false;
    WriteNewBase(ini, design, createDay);
    const bool written = ini.UpdateFile();
    ini.ReadOnly = true; // written (or reported) once; the destructor must not try again
    return written;
}

} // namespace orvisto
