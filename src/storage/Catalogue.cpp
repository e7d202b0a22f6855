#include "storage/Catalogue.h"

#include "platform/Clock.h"
#include "platform/Concurrency.h"
#include "platform/MainWindowPort.h"
#include "platform/TextUtils.h"
#include "platform/UserInterface.h"
#include "settings/LanguageTexts.h"
#include "settings/Settings.h"
#include "storage/BaseFormat.h"
#include "storage/SafeFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <optional>
#include <charconv>
#include <unistd.h>

namespace orvisto {

namespace {

const char* const kBuiltInCarriers[] = {"CD", "CD-R", "CD-RW", "DVD", "On HDD", "VHS"};

bool fileExists(const std::string& path) { return QFileInfo::exists(QString::fromStdString(path)); }

// The record numbers that have a section of their own, ascending, up to lastId, each with the
// first section of its name. Going by the sections instead of counting 1 to lastId keeps erased
// records and a damaged "LastID" cheap. Only a name that is its number written as the program
// writes record keys (padded with zeros to five digits) is taken, so the name is the key.
struct TRecordSections {
    std::vector<int32_t> numbers;
    std::vector<uint32_t> sections;
};

TRecordSections recordNumbers(const TIniFile& ini, int32_t lastId) {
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

// A count read from a section can be no larger than the lines it would need.
int32_t boundedCount(int32_t count, const TIniFile& ini, std::string_view section) {
    const int s = ini.FindSection(section);
    const int32_t lines = s < 0 ? 0 : int32_t(ini.LineCount(size_t(s)));
    return std::clamp(count, 0, lines);
}

// The store's section search starts at its cursor and wraps round. Moving the cursor back to the
// first section before reading one of the leading sections (which come before the records) keeps
// that search from walking round every record section first. With one section of each name, as
// the program writes them, every read still finds what it found before.
void rewindSections(TIniFile& ini) { ini.SectionCursor = 0; }

// A number in decimal, left-padded with "0" to a width, kept on the stack.
struct TDigits {
    char text[16];
    std::string_view Padded(int32_t number, size_t width) {
        char digits[12];
        const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        const size_t length = size_t(end - digits);
        const bool negative = number < 0;
        const size_t pad = width > length ? width - length : 0;
        // Like printf's "%05d": the sign stays in front of the zeros.
        size_t at = 0;
        if (negative) text[at++] = '-';
        for (size_t i = 0; i < pad; ++i) text[at++] = '0';
        for (const char* c = digits + (negative ? 1 : 0); c < end; ++c) text[at++] = *c;
        return std::string_view(text, at);
    }
};

}  // namespace

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
    return path.substr(0, dot) + ext;
}

std::vector<std::string> FilterToRemember(TBase& base) {
    if (base.ini && HasFullPassword(*base.ini)) return {};
    return base.filter.values;
}

TCatalogue::TCatalogue(TSetup& setup, TUserInterface& ui, TMainWindowPort& window, const TClock& clock)
    : setup(setup), ui(ui), window(window), clock(clock) {}

TCatalogue::~TCatalogue() = default;

void TCatalogue::Message(const char* key, const std::string& baseFile, TMessageKind kind) {
    ui.ShowMessage(LangText(key, baseFile), kind);
}

void TCatalogue::AddRecentFile(const std::string& fileName) {
    RecentFiles.erase(std::remove(RecentFiles.begin(), RecentFiles.end(), fileName), RecentFiles.end());
    RecentFiles.insert(RecentFiles.begin(), fileName);
    if (RecentFiles.size() > kRecentCapacity) RecentFiles.resize(kRecentCapacity);
}

std::string TCatalogue::RecentCaption(const std::string& fileName) {
    const QString name = QString::fromStdString(fileName);
    const QList<uint> chars = name.toUcs4();
    if (chars.size() <= 64) return fileName;
    return "..." + QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()) + (chars.size() - 61), 61)
                       .toStdString();
}

int TCatalogue::IndexOfOpenBase(const std::string& fileName) const {
    const std::string_view wanted = TrimView(fileName);
    for (size_t i = 0; i < Bases.size(); ++i)
        if (SameText(TrimView(Bases[i]->ini->FileName), wanted)) return int(i);
    return -1;
}

int TCatalogue::OpenBaseFile(const std::string& fileName, bool reload, bool quiet) {
    AddRecentFile(fileName);

    if (const int open = IndexOfOpenBase(fileName); open >= 0) {
        const int previous = window.CurrentTab();
        window.SetCurrentTab(open);
        window.ShowBase(open, previous, Bases.size() == 1);
        if (!reload) return open;
        // Its unsaved changes are dropped: nothing of it is written while it closes.
        Bases[size_t(open)]->ini->ReadOnly = true;
        Bases[size_t(open)]->log->LogReadOnly = true;
        CloseCurrentBase();
    }

    if (!fileExists(fileName)) {
        Message("MessageBaseNotFound", fileName, TMessageKind::Error);
        return -1;
    }

    // A foreign file is told apart before it is read whole: a huge one, or one with no section
    // header near its start (zeros, a picture), would only cost time and memory.
    switch (CheckBaseFileStart(fileName)) {
    case TBaseFileStart::TooLarge:
        Message("MessageBaseTooLarge", fileName, TMessageKind::Error);
        return -1;
    case TBaseFileStart::NoSections:
        if (!quiet) Message("MessageBaseCorrupt", fileName, TMessageKind::Error);
        return -1;
    case TBaseFileStart::Readable:
        break;
    }

    auto ini = std::make_unique<TIniFile>(fileName, false, &ui);
    ini->ExemptSection = "Common";

    // No "Common" (a UTF-16 file, another program's INI file), or a version that is no number, is
    // not a base of this program; a "Common" without a version is a base of the old format.
    static constexpr std::string_view kMissing = "\x01";
    const std::string_view versionText =
        ini->FindSection("Common") < 0 ? std::string_view() : ini->ReadView("Common", "MinorVersion", kMissing);
    const bool versionMissing = versionText.data() == kMissing.data();
    const std::optional<int32_t> storedVersion = ParseInteger(versionText);
    if (!versionMissing && !storedVersion) {
        if (!quiet) Message("MessageBaseCorrupt", ini->FileName, TMessageKind::Error);
        return -1;
    }
    const int32_t version = storedVersion.value_or(-1);
    if (version == -1) {
        Message("MessageOldBaseFormat", ini->FileName, TMessageKind::Error);
        return -1;
    }
    // Every write-out ends in a line break: a file that does not was cut short, and records of it
    // are missing. Opened, it is never written back and never replaces the backup.
    bool damaged = !ini->LastLineComplete();
    if (version > 201) Message("MessageOldProgramVersion", ini->FileName, TMessageKind::Warning);

    bool readOnlyPassword = ini->ReadBool("Common", "ReadOnly", false);
    const bool fullPassword = ini->ReadBool("Common", "Password", false);
    if (fullPassword) readOnlyPassword = false;

    const TSignatureCheck signature =
        CheckSignature(ini->ReadView("Common", "Signature", ""), SignatureCreateDay(*ini, clock));
    if (!signature.valid) {
        if (!quiet) Message("MessageBaseCorrupt", ini->FileName, TMessageKind::Error);
        return -1;
    }

    if (fullPassword || readOnlyPassword) {
        const TPasswordAnswer answer = ui.AskPassword(ini->ReadString("Common", "BaseName", ""), readOnlyPassword);
        if (answer.outcome == TPasswordOutcome::Cancel) return -1;
        if (readOnlyPassword) {
            ini->ApplyKey(signature.readOnlyPassword);
            if (answer.outcome == TPasswordOutcome::ReadOnly) {
                ini->ReadOnly = true;
            } else if (answer.password != signature.readOnlyPassword) {
                Message("MessageIncorrect_RO_Password", {}, TMessageKind::Warning);
                ini->ReadOnly = true;
            }
        } else {
            // The check section is written last: a base cut short lacks it. When the typed password
            // deciphers the rest, the base is damaged, not the password wrong.
            const std::string_view check = ini->ReadView("CheckSum", "Summ", kMissing);
            const bool checkMissing = check.data() == kMissing.data();
            if (answer.outcome == TPasswordOutcome::Ok && checkMissing) {
                if (!FormatDeciphers(*ini, answer.password)) {
                    if (!quiet) Message("MessageBaseCorrupt", ini->FileName, TMessageKind::Error);
                    return -1;
                }
                damaged = true;
            } else if (answer.outcome != TPasswordOutcome::Ok ||
                       !CheckValueMatches(check, answer.password, CheckValueCreateDay(*ini))) {
                Message("MessageIncorrectPassword", {}, TMessageKind::Error);
                return -1;
            }
            ini->ApplyKey(answer.password);
        }
    }

    if (damaged) {
        ini->ReadOnly = true;
        ui.ShowMessage(LangTextOfCopy("MessageBaseDamaged", ini->FileName, ChangeFileExt(ini->FileName, ".bak")),
                       TMessageKind::Warning);
    }

    if (version <= 200) ini->WriteInteger("Common", "MinorVersion", 201);

    ui.ShowProgress(LangText("MessageLoadingBase") + " 0%");

    auto base = std::make_unique<TBase>();
    const std::string storedName(TrimView(ini->ReadView("Common", "BaseName", "")));
    base->name = storedName.empty() ? fileName : ini->ReadString("Common", "BaseName", "");
    base->ini = std::move(ini);
    base->hasPassword = fullPassword;
    base->hasRoPassword = readOnlyPassword;
    base->loaded = Reopening;
    base->searchCol = 2;
    Bases.push_back(std::move(base));
    const int b = int(Bases.size()) - 1;

    LoadBase(b);

    TBase& opened = *Bases[size_t(b)];
    opened.filter.values.assign(size_t(opened.cols), std::string());
    opened.filter.sortCol = opened.ini->ReadInteger("Format", "SortCol", 0);
    opened.filter.sortBack = opened.ini->ReadBool("Format", "SortBack", false);
    opened.filter.listRow = 0;
    opened.viewValid = false;
    opened.shown.clear();

    opened.log = std::make_unique<TLog>(ChangeFileExt(opened.ini->FileName, ".log"),
                                        opened.ini->ReadOnly || !setup.LogEnabled, &ui, opened.ini->FileName);
    if (fullPassword) opened.log->ApplyKey(opened.ini->Key);
    if (setup.LogEnabled && setup.LogLimited) opened.log->SetLimitKB(setup.LogMaxSizeLimit);

    // A damaged file must not replace the good copy made at an earlier opening.
    if (setup.MakeBackUp && !damaged) MakeBackUp(opened.ini->FileName);

    ui.HideProgress();
    window.SortBase(b);

    const int previous = window.CurrentTab();
    window.AddTab(opened.name);
    window.SetCurrentTab(b);
    window.ShowBase(b, previous, Bases.size() == 1);

    if (!OverdueList.empty()) window.QueueEvent(2);
    return b;
}

void TCatalogue::MakeBackUp(const std::string& path) {
    // The copy is byte for byte as the file lies on disk; a failure is skipped silently and never
    // spoils the backup made at an earlier opening.
    QFile source(QString::fromStdString(path));
    if (!source.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = source.readAll();
    if (bytes.size() != source.size()) return;
    WriteFileAtomically(
        ChangeFileExt(path, ".bak"), [&](QIODevice& device) { return device.write(bytes) == bytes.size(); }, path);
}

void TCatalogue::LoadBase(int b) {
    TBase& base = *Bases[size_t(b)];
    TIniFile& ini = *base.ini;

    base.lastId = LastIdValue(ini.ReadView("Common", "LastID", "0"));
    base.copyPicture = ini.ReadBool("Common", "CopyPicture", false);
    base.autoNum = ini.ReadBool("Common", "AutoNum", true);
    base.autoGroup = ini.ReadBool("Common", "AutoGroup", false);
    base.autoNumField = ini.ReadInteger("Common", "AutoNumField", -1);
    base.firstNum = ini.ReadInteger("Common", "FirstNum", 1);
    base.pictureDir = ini.ReadString("Common", "PictureDir", "");

    // A base has 3 to 63 columns; a damaged count must not make rows of millions of cells.
    // Each section's keys are read together: switching between "Format" and "Columns" once per
    // column would send the store's section search round every record section each time.
    rewindSections(ini);
    base.cols = std::clamp(ini.ReadInteger("Format", "Cols", 0), 0, 63);
    base.columns.assign(size_t(base.cols), TColumnMetrics());
    for (int i = 0; i < base.cols; ++i)
        base.columns[size_t(i)].colType = ini.ReadInteger("Format", "Col" + std::to_string(i), 5);
    const int32_t dicts = ini.ReadInteger("Format", "Dicts", 0);
    rewindSections(ini);
    for (int i = 0; i < base.cols; ++i) {
        const std::string n = std::to_string(i + 1);
        TColumnMetrics& column = base.columns[size_t(i)];
        column.name = ini.ReadString("Columns", "Name" + n, n);
        column.show = ini.ReadBool("Columns", "Show" + n, true);
        column.width = ini.ReadInteger("Columns", "Width" + n, 0);
        column.order = ini.ReadInteger("Columns", "Order" + n, i + 1);
    }

    rewindSections(ini);
    const int32_t lastContact = boundedCount(ini.ReadInteger("Dict0", "Last", 0), ini, "Dict0");
    base.contacts.assign(size_t(lastContact) + 1, TContacts());
    for (int32_t n = 1; n <= lastContact; ++n) {
        const std::string key = std::to_string(n);
        TContacts& contact = base.contacts[size_t(n)];
        contact.name = ini.ReadString("Dict0", key, "");
        contact.phone = ini.ReadString("Dict0", key + ".p", "");
        contact.mail = ini.ReadString("Dict0", key + ".e", "");
        contact.comment = ini.ReadString("Dict0", key + ".t", "");
        contact.ownerFont = ini.ReadInteger("Dict0", key + ".cc", -1);
        contact.ownerBack = ini.ReadInteger("Dict0", key + ".bc", -1);
        contact.debtFont = ini.ReadInteger("Dict0", key + ".cd", -1);
        contact.debtBack = ini.ReadInteger("Dict0", key + ".bd", -1);
    }

    base.dicts = std::clamp(dicts, 0, 8);
    base.dictionaries.resize(size_t(base.dicts));
    for (int d = 1; d <= base.dicts; ++d) {
        const std::string section = "Dict" + std::to_string(d);
        rewindSections(ini);
        auto& list = base.dictionaries[size_t(d - 1)];
        list.clear();
        list.push_back(ini.ReadString(section, "Name", section));
        const int32_t last = boundedCount(ini.ReadInteger(section, "Last", 0), ini, section);
        for (int32_t n = 1; n <= last; ++n) list.push_back(ini.ReadString(section, std::to_string(n), ""));
    }

    // Records, one section after another in file order, so the store's cursors keep each read short.
    // Within a section the keys are read in the order the program writes them ("Lines" follows
    // the description lines), so each read finds its key at or just after the key cursor.
    base.base.clear();
    base.rowPools.clear();
    const TRecordSections records = recordNumbers(ini, base.lastId);
    const std::vector<int32_t>& numbers = records.numbers;
    base.base.reserve(numbers.size());
    const bool scanOverdue = !base.loaded && setup.DebtWarnings;
    const int32_t today = DayNumber(clock.Today());
    const std::string loadingText = LangText("MessageLoadingBase");
    // One batch read per record: Ent, Hoz, Giv, GDt, Imgs, the columns, Lines.
    TIniFile::TKeyList keys;
    keys.Add("Ent", "");
    keys.Add("Hoz", "0");
    keys.Add("Giv", "0");
    keys.Add("GDt", "0");
    keys.Add("Imgs", "0");
    for (int i = 0; i < base.cols; ++i) keys.Add("Col" + std::to_string(i), "");
    keys.Add("Lines", "0");
    // The rows of records numbers[from, to), read through read(section, values), handed to
    // keep(row) in order; lent records overdue go to overdue; done(i) after each record i that is
    // loaded.
    auto loadRange = [&](size_t from, size_t to, auto&& read, auto&& keep,
                         std::vector<TOverdueEntry>& overdue, TRowPool& pool, auto&& done) {
        // Taken once: the loop reads only its own memory and the document.
        const size_t cols = size_t(base.cols);
        const int32_t warningDays = setup.DebtWarningDays;
        const std::string_view fileBytes = ini.PaddedBytes();
        std::vector<std::string_view> values(keys.size());
        std::vector<std::string_view> cells(size_t(rfFirstColumn) + cols);
        for (size_t i = from; i < to; ++i) {
            // The section's own name is the record's key: only names that are the number padded
            // to five digits are taken as records.
            const std::string_view k = ini.SectionName(records.sections[i]);
            read(k, values.data());
            const std::string_view ent = values[0];
            const auto entered = ParseInteger(ent);
            if (!entered || *entered == -1) continue;
            // The number as the program writes it: the value itself when it is already in that form.
            TDigits entText;
            const bool written = ent[0] >= '1' && ent[0] <= '9';
            cells[rfKey] = k;
            cells[rfEntered] = written ? ent : entText.Padded(*entered, 0);
            cells[rfOwner] = values[1];
            cells[rfDebtor] = values[2];
            cells[rfGivenDate] = values[3];
            cells[rfImages] = values[4];
            for (size_t c = 0; c < cols; ++c) cells[rfFirstColumn + c] = values[5 + c];
            cells[rfLines] = values.back();
            TRow row;
            row.Assign(cells, &pool, fileBytes);
            if (scanOverdue && row[rfDebtor] != "0") {
                const int32_t given = ParseInteger(row[rfGivenDate]).value_or(today);
                const int days = today - given;
                if (days > warningDays) overdue.push_back({b, row.Text(rfDebtor), std::string(k), days});
            }
            keep(std::move(row));
            done(i);
        }
    };
    auto readWithStore = [&](std::string_view k, std::string_view* values) { ini.ReadKeys(k, keys, values); };
    int shownPercent = 200;
    auto showPercent = [&](int percent) {
        if (std::abs(percent - shownPercent) < 5) return;
        shownPercent = percent;
        ui.ShowProgress(loadingText + " " + std::to_string(percent) + "%");
    };
    auto byNumber = [&](size_t i) { showPercent(int(int64_t(numbers[i]) * 100 / base.lastId)); };

    // A large base is loaded in chunks that two threads take in turn, so that a thread held up
    // (by other programs, say) leaves more of the chunks to the other. Each chunk reads through a
    // cursor of its own, started at the section of its first record. Its reads give what reading
    // on from the chunk before would give as soon as its first record is found in the same
    // section both ways (each later read starts where the one before it ended); that is checked
    // for every chunk afterwards, and otherwise (sections of one name twice) the records are read
    // again in one pass.
    const size_t n = numbers.size();
    auto newPool = [&]() -> TRowPool& { return *base.rowPools.emplace_back(std::make_unique<TRowPool>()); };
    bool loaded = false;
    if (n >= ParallelLoadRecords && n >= 2) {
        constexpr size_t kChunks = 32;
        const size_t chunkCount = std::min(n, kChunks);
        auto chunkStart = [&](size_t k) { return k * n / chunkCount; };
        // What a thread writes on every record lies on cache lines of its own: sharing a line with
        // what the other thread touches would cost a miss on both sides each time.
        struct alignas(64) TChunk {
            TIniFile::TReadCursor cursor;
            size_t firstSection = SIZE_MAX;
            size_t kept = 0;
            std::vector<TOverdueEntry> overdue;
        };
        // A chunk's rows go straight to the places of its records in the rows of the base, so
        // that in the usual case (every record loaded) none has to move afterwards.
        base.base.resize(n);
        std::vector<TChunk> chunks(chunkCount);
        alignas(64) std::atomic<size_t> loadedCount{0};
        // The threads meet on the progress count only every kProgressStep records.
        constexpr size_t kProgressStep = 1024;
        TRowPool* const pools[2] = {&newPool(), &newPool()};
        // One pool for each thread; only the caller's thread speaks to the user.
        TakeInTurn(chunkCount, [&](size_t k, size_t thread) {
            TRowPool& pool = *pools[thread];
            const bool reports = thread == 0;
            TChunk& chunk = chunks[k];
            const size_t from = chunkStart(k), to = chunkStart(k + 1);
            chunk.cursor = k == 0 ? TIniFile::TReadCursor{ini.SectionCursor, ini.KeyCursor}
                                  : TIniFile::TReadCursor{records.sections[from], 0};
            bool started = false;
            auto read = [&](std::string_view key, std::string_view* values) {
                ini.ReadKeys(chunk.cursor, key, keys, values);
                if (!started && chunk.cursor.section < ini.SectionCount() &&
                    SameText(ini.SectionName(chunk.cursor.section), key))
                    chunk.firstSection = chunk.cursor.section;
                started = true;
            };
            size_t counted = 0;  // of this chunk's records, in loadedCount
            auto count = [&](size_t done) {
                const size_t added = done - counted;
                const size_t total = loadedCount.fetch_add(added, std::memory_order_relaxed) + added;
                counted = done;
                if (reports) showPercent(int(int64_t(total) * 100 / int64_t(n)));
            };
            TRow* const rows = base.base.data() + from;
            auto keep = [&](TRow&& row) { rows[chunk.kept++] = std::move(row); };
            loadRange(from, to, read, keep, chunk.overdue, pool, [&](size_t i) {
                if (i + 1 - from - counted >= kProgressStep) count(i + 1 - from);
            });
            count(to - from);
        });
        // Where reading on in order would find each chunk's first record.
        bool same = true;
        std::vector<std::string_view> values(keys.size());
        for (size_t k = 1; k < chunkCount && same; ++k) {
            TIniFile::TReadCursor probe = chunks[k - 1].cursor;
            ini.ReadKeys(probe, ini.SectionName(records.sections[chunkStart(k)]), keys, values.data());
            same = chunks[k].firstSection != SIZE_MAX && probe.section == chunks[k].firstSection;
        }
        if (same) {
            // The places of records not loaded (a damaged or erased entry) close up.
            size_t rows = 0;
            for (size_t k = 0; k < chunkCount; ++k) {
                const size_t from = chunkStart(k);
                if (rows != from)
                    for (size_t j = 0; j < chunks[k].kept; ++j) base.base[rows + j] = std::move(base.base[from + j]);
                rows += chunks[k].kept;
                for (TOverdueEntry& entry : chunks[k].overdue) OverdueList.push_back(std::move(entry));
            }
            base.base.resize(rows);
            ini.SectionCursor = chunks.back().cursor.section;
            ini.KeyCursor = chunks.back().cursor.key;
            showPercent(100);
            loaded = true;
        }
        // Read again, the rows go, and the pools they were built in with them.
        if (!loaded) {
            base.base.clear();
            base.rowPools.clear();
        }
    }
    if (!loaded) {
        auto keep = [&](TRow&& row) { base.base.push_back(std::move(row)); };
        loadRange(0, n, readWithStore, keep, OverdueList, newPool(), byNumber);
    }

    base.filter.values.resize(size_t(base.cols));

    rewindSections(ini);
    base.carriers.assign(std::begin(kBuiltInCarriers), std::end(kBuiltInCarriers));
    const int32_t ownCarriers = boundedCount(ini.ReadInteger("Carriers", "Count", 0), ini, "Carriers");
    for (int32_t n = 1; n <= ownCarriers; ++n) base.carriers.push_back(ini.ReadString("Carriers", std::to_string(n), ""));

    // Later reads of the leading sections ("Format" while opening) start near them again.
    rewindSections(ini);
    base.loaded = true;
    ui.HideProgress();
}

int TCatalogue::ReloadBase(int b) {
    std::unique_ptr<TBase> base = std::move(Bases[size_t(b)]);
    DropBase(b);
    Reopening = true;
    const std::string storedName(TrimView(base->ini->ReadView("Common", "BaseName", "")));
    base->name = storedName.empty() ? base->ini->FileName : base->ini->ReadString("Common", "BaseName", "");
    base->loaded = true;
    Bases.push_back(std::move(base));
    const int nb = int(Bases.size()) - 1;
    LoadBase(nb);
    Reopening = false;
    TBase& opened = *Bases[size_t(nb)];
    opened.filter.values.assign(size_t(opened.cols), std::string());
    opened.filter.sortCol = opened.ini->ReadInteger("Format", "SortCol", 0);
    opened.filter.sortBack = opened.ini->ReadBool("Format", "SortBack", false);
    // A sort column that a deletion took away sorts by the first one.
    if (opened.filter.sortCol < 0 || opened.filter.sortCol >= opened.cols) opened.filter.sortCol = 0;
    opened.filter.listRow = 0;
    opened.viewValid = false;
    opened.shown.clear();
    window.SortBase(nb);
    const int previous = window.CurrentTab();
    window.AddTab(opened.name);
    window.SetCurrentTab(nb);
    window.ShowBase(nb, previous, Bases.size() == 1);
    return nb;
}

void TCatalogue::DropBase(int b) {
    Bases.erase(Bases.begin() + b);
    window.RemoveTab(b);
    // The overdue list refers to bases by index: the closed base's entries go, later ones move down.
    std::erase_if(OverdueList, [b](const TOverdueEntry& e) { return e.base == b; });
    for (auto& e : OverdueList)
        if (e.base > b) --e.base;
}

bool TCatalogue::CloseCurrentBase() {
    const int b = window.CurrentTab();
    if (b < 0 || b >= int(Bases.size())) return true;
    Closing = true;
    window.SetClosing(true);
    window.SaveColumnWidths(b);
    TBase& base = *Bases[size_t(b)];
    base.ini->WriteInteger("Format", "SortCol", base.filter.sortCol);
    base.ini->WriteBool("Format", "SortBack", base.filter.sortBack);

    if (!base.ini->UpdateFile()) {
        // The store has said why; the base stays open with everything typed into it.
        Message("MessageBaseNotSaved", base.ini->FileName, TMessageKind::Error);
        Closing = false;
        window.SetClosing(false);
        window.ShowBase(b, -1, true);
        return false;
    }
    if (base.log) {
        // The names in the log of a base with a full password are as secret as the base (the
        // password may have changed since the opening).
        base.log->Key = HasFullPassword(*base.ini) ? base.ini->Key : std::string();
        if (!base.log->WriteOut()) {
            // The log has said why; the base stays open and keeps the entries for the next try.
            Message("MessageLogNotSaved", base.log->LogFileName, TMessageKind::Error);
            Closing = false;
            window.SetClosing(false);
            window.ShowBase(b, -1, true);
            return false;
        }
    }
    base.ini->ReadOnly = true;  // written just now: destroying it must not write it again

    DropBase(b);
    Closing = false;
    window.SetClosing(false);
    if (Bases.empty()) {
        window.ShowNoBaseState();
    } else {
        const int current = b > 0 ? b - 1 : 0;
        window.SetCurrentTab(current);
        window.ShowBase(current, -1, true);
    }
    return true;
}

void TCatalogue::AutoSaveTick() {
    if (EditorOpen) return;
    if (!setup.AutoSave) {
        AutoSaveTicks = 0;
        return;
    }
    if (++AutoSaveTicks < setup.AutoSaveMinutes) return;
    AutoSaveTicks = 0;
    if (Bases.empty()) return;
    ui.ShowProgress(LangText("MessageAutoSaveProcess"));
    for (auto& base : Bases) base->ini->UpdateFile();
    ui.HideProgress();
}

bool TCatalogue::SaveAs(const std::string& newName) {
    const int b = window.CurrentTab();
    if (b < 0 || b >= int(Bases.size())) return false;
    if (IndexOfOpenBase(newName) >= 0) {
        Message("MessageNoSavetoOpenedBase", {}, TMessageKind::Warning);
        return false;
    }
    const std::string oldName = Bases[size_t(b)]->ini->FileName;
    if (!CloseCurrentBase()) return false;  // its changes stay in memory, nothing is copied

    auto reopenOld = [&] {
        Message("MessageNoCreate", newName, TMessageKind::Error);
        Reopening = true;
        OpenBaseFile(oldName, false, false);
        Reopening = false;
        return false;
    };
    QFile target(QString::fromStdString(newName));
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) return reopenOld();
    QFile source(QString::fromStdString(oldName));
    const QByteArray bytes = source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
    const bool copied = target.write(bytes) == bytes.size() && target.flush() && ::fsync(target.handle()) == 0;
    target.close();
    if (!copied || target.error() != QFileDevice::NoError) return reopenOld();

    Reopening = true;
    const int opened = OpenBaseFile(newName, false, false);
    Reopening = false;
    return opened >= 0;
}

bool TCatalogue::ExitProgram(const std::function<void()>& saveSettings) {
    if (setup.ConfirmExiting && !ui.AskYesNo(LangText("MessageExit"))) return false;
    NoInfoRefresh = true;
    saveSettings();

    // Each base is closed once; one that cannot be written stays open and the next one is tried.
    std::vector<const TBase*> unsaved;
    auto wasTried = [&](const TBase* base) { return std::find(unsaved.begin(), unsaved.end(), base) != unsaved.end(); };
    while (Bases.size() > unsaved.size()) {
        int current = window.CurrentTab();
        if (current < 0 || current >= int(Bases.size()) || wasTried(Bases[size_t(current)].get())) {
            current = 0;
            while (wasTried(Bases[size_t(current)].get())) ++current;
            window.SetCurrentTab(current);
        }
        Closing = true;
        if (!CloseCurrentBase()) unsaved.push_back(Bases[size_t(current)].get());
    }
    if (unsaved.empty()) return true;

    if (!ui.AskYesNo(LangText("MessageExitUnsaved"))) {
        NoInfoRefresh = false;
        return false;
    }
    while (!Bases.empty()) {
        Bases.back()->ini->ReadOnly = true;
        if (Bases.back()->log) Bases.back()->log->LogReadOnly = true;
        DropBase(int(Bases.size()) - 1);
    }
    return true;
}

}  // namespace orvisto
