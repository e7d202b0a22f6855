#include "output/HtmlExport.h"

#include "list/RecordList.h"
#include "platform/TextUtils.h"
#include "platform/UserInterface.h"
#include "storage/BaseFile.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "storage/MyIniFiles.h"
#include "storage/SafeFile.h"
#include "texts/LanguageTexts.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <fcntl.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace orvisto {

namespace {

constexpr char kCrLf[] = "\r\n";

std::string_view GroupValueOf(const TBase& base, int record) {
    if (!base.autoGroup || base.autoNumField < 1 || record < 0 || size_t(record) >= base.base.size())
        return {};
    const size_t slot = size_t(base.autoNumField) + 9;
    const TRow& row = base.base[size_t(record)];
    if (slot >= row.size()) return {};
    return TrimView(row[slot]);
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// A stored picture name as a full path: with a drive or from the root as it stands, otherwise
// relative to the base's folder. Backslashes of names written on other systems are path separators.
std::string PicturePath(const std::string& stored, const std::string& baseFolder) {
    std::string name = stored;
    for (char& c : name)
        if (c == '\\') c = '/';
    if (name.find(':') != std::string::npos || (!name.empty() && name.front() == '/')) return name;
    return baseFolder + "/" + name;
}

bool SameContent(const std::string& a, const std::string& b) {
    QFile fa(QString::fromStdString(a)), fb(QString::fromStdString(b));
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 kChunk = 1 << 16;
    while (!fa.atEnd()) {
        const QByteArray x = fa.read(kChunk), y = fb.read(kChunk);
        if (x.isEmpty() || x != y) return false;
    }
    return fb.atEnd();
}

// The pictures copied in one export: each name in the folder with the file it came from, so a second
// file of the same name gets "name-2.ext" and a file met again is not copied again.
class TPictureCopies {
public:
    explicit TPictureCopies(std::string folder) : folder(std::move(folder)) {
        // The style sheet's name is taken.
        usedBy["css.css"] = std::string();
    }

    // The name of the copy in the folder, or empty when the file could not be copied.
    std::string Copy(const std::string& source) {
        const QString canonical = QFileInfo(QString::fromStdString(source)).canonicalFilePath();
        const std::string key = canonical.isEmpty() ? source : canonical.toStdString();
        if (auto known = bySource.find(key); known != bySource.end()) return known->second;

        const std::string name = FileNameOf(source);
        const size_t dot = name.rfind('.');
        const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
        const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
        std::string candidate = name;
        for (int n = 2;; ++n) {
            auto used = usedBy.find(candidate);
            if (used == usedBy.end()) break;
            if (!used->second.empty() && SameContent(used->second, source)) {
                bySource[key] = candidate;
                return candidate;
            }
            candidate = stem + "-" + std::to_string(n) + ext;
        }
        if (!CopyFileToFolder(source, folder, candidate)) return {};
        usedBy[candidate] = source;
        bySource[key] = candidate;
        return candidate;
    }

private:
    std::string folder;
    std::map<std::string, std::string> usedBy; // name in the folder -> the file copied there
    std::unordered_map<std::string, std::string> bySource;
};

} // namespace

std::string HtmlStyleTags(uint8_t styles, bool opening) {
    std::string tags;
    if (opening) {
        if (styles & hsBold) tags += "<b>";
        if (styles & hsUnderline) tags += "<u>";
        if (styles & hsItalic) tags += "<i>";
    } else {
        if (styles & hsItalic) tags += "</i>";
        if (styles & hsUnderline) tags += "</u>";
        if (styles & hsBold) tags += "</b>";
    }
    return tags;
}

std::string HtmlStyleTags(const THtmlOptions& options, THtmlGroup group, bool title, bool opening) {
    if (title && group == THtmlGroup::Description) return {};
    const size_t g = size_t(group);
    return HtmlStyleTags(title ? options.titleStyles[g] : options.valueStyles[g], opening);
}

std::string ColorToHtml(int32_t colour) {
    static const char digits[] = "0123456789ABCDEF";
    const uint32_t c = uint32_t(colour) & 0xFFFFFF;
    const uint8_t parts[3] = {uint8_t(c & 0xFF), uint8_t((c >> 8) & 0xFF), uint8_t((c >> 16) & 0xFF)};
    std::string text;
    for (uint8_t p : parts) {
        text += digits[p >> 4];
        text += digits[p & 15];
    }
    return text;
}

namespace {

// Eight bytes at a time: most values hold none of the four characters, so a whole word is copied
// after four compares of all its bytes at once.
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

constexpr uint64_t ZeroBytes(uint64_t x) {
    return (x - kOnes) & ~x & kHighBits;
}

constexpr bool HasSpecial(uint64_t word) {
    return (ZeroBytes(word ^ (kOnes * uint8_t('&'))) | ZeroBytes(word ^ (kOnes * uint8_t('<'))) |
            ZeroBytes(word ^ (kOnes * uint8_t('>'))) | ZeroBytes(word ^ (kOnes * uint8_t('"')))) != 0;
}

// The longest entity a byte becomes.
constexpr size_t kMaxEntity = 6;

// ---- What a page in UTF-8 may hold ----------------------------------------------------------------
// A base may hold bytes that are no UTF-8 (a file of an older program, a damaged one) and control
// characters; a page that declares UTF-8 gets U+FFFD for the one and nothing for the other.

// A control character a page drops: all below a blank but tab, line feed and carriage return; DEL.
constexpr bool DroppedControl(unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F;
}

// Eight printable ASCII bytes: none with its high bit, none below a blank, no DEL.
constexpr bool PrintableAscii(uint64_t word) {
    return ((word & kHighBits) | ((word - kOnes * 0x20) & ~word & kHighBits) |
            ZeroBytes(word ^ (kOnes * 0x7F))) == 0;
}

// The length of the UTF-8 sequence at p (its lead byte at or above 0x80), or 0 when it is none; in
// valid the bytes of it that were valid (at least 1), which one U+FFFD then replaces.
size_t SequenceLength(const unsigned char* p, const unsigned char* end, size_t& valid) {
    const unsigned char c = *p;
    size_t n;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        valid = 1;
        return 0;
    }
    valid = 1;
    for (size_t i = 1; i < n; ++i, low = 0x80, high = 0xBF) {
        if (p + i >= end || p[i] < low || p[i] > high) return 0;
        ++valid;
    }
    return n;
}

// The text needs no mending.
bool PageSafe(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p < end) {
        if (end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            if (PrintableAscii(word)) {
                p += 8;
                continue;
            }
        }
        if (*p < 0x80) {
            if (DroppedControl(*p)) return false;
            ++p;
            continue;
        }
        size_t valid;
        const size_t n = SequenceLength(p, end, valid);
        if (n == 0) return false;
        p += n;
    }
    return true;
}

// The text mended: each invalid sequence one U+FFFD, the dropped controls left out. At most three
// bytes per byte of the text.
std::string PageText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p < end) {
        if (*p < 0x80) {
            if (!DroppedControl(*p)) out += char(*p);
            ++p;
            continue;
        }
        size_t valid;
        const size_t n = SequenceLength(p, end, valid);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            p += valid;
            continue;
        }
        out.append(reinterpret_cast<const char*>(p), n);
        p += n;
    }
    return out;
}

// The byte-by-byte form, for the few bytes around a special character.
char* EscapeBytes(char* out, const char* in, size_t count) {
    static constexpr auto kEntities = [] {
        std::array<const char*, 256> table{};
        table[uint8_t('&')] = "&amp;";
        table[uint8_t('<')] = "&lt;";
        table[uint8_t('>')] = "&gt;";
        table[uint8_t('"')] = "&quot;";
        return table;
    }();
    for (const char* const end = in + count; in < end; ++in) {
        const char* entity = kEntities[uint8_t(*in)];
        if (!entity) {
            *out++ = *in;
            continue;
        }
        while (*entity) *out++ = *entity++;
    }
    return out;
}

char* EscapePlainInto(char* out, std::string_view text);

// Writes text to out with &, <, > and " as entities, mended for a page in UTF-8 (PageText); out has
// room for kMaxEntity bytes per byte of text and 8 more. Returns the end of what was written.
char* EscapeInto(char* out, std::string_view text) {
    if (PageSafe(text)) return EscapePlainInto(out, text);
    // A byte becomes at most the three of U+FFFD, none of them one that has an entity.
    return EscapePlainInto(out, PageText(text));
}

// EscapeInto of a text that needs no mending.
char* EscapePlainInto(char* out, std::string_view text) {
    const char* in = text.data();
    size_t left = text.size();
    if (left >= 8) {
        // Whole words; the last few bytes then as the word that ends the text, which overlaps the
        // word before it: written over that word's copy when both are plain.
        const char* const lastWord = in + left - 8;
        bool previousPlain = false;
        while (in <= lastWord) {
            uint64_t word;
            std::memcpy(&word, in, 8);
            previousPlain = !HasSpecial(word);
            if (previousPlain) {
                std::memcpy(out, &word, 8);
                out += 8;
            } else {
                out = EscapeBytes(out, in, 8);
            }
            in += 8;
        }
        left = size_t(lastWord + 8 - in);
        if (left == 0) return out;
        if (previousPlain) {
            uint64_t word;
            std::memcpy(&word, lastWord, 8);
            if (!HasSpecial(word)) {
                std::memcpy(out + left - 8, &word, 8);
                return out + left;
            }
        }
    } else if (left >= 4) {
        // Two words of four that overlap in the middle.
        uint32_t first, last;
        std::memcpy(&first, in, 4);
        std::memcpy(&last, in + left - 4, 4);
        if (!HasSpecial(first) && !HasSpecial(last)) {
            std::memcpy(out, &first, 4);
            std::memcpy(out + left - 4, &last, 4);
            return out + left;
        }
    }
    return EscapeBytes(out, in, left);
}

// The description lines of records, each record's read with one lookup of its section.
class TDescriptionReader {
public:
    explicit TDescriptionReader(TIniFile& ini) : ini(ini) {}

    // The values of "Line1" to "Line" + count of the record's section ("" for a missing one).
    const std::vector<std::string_view>& Read(std::string_view section, int count) {
        values.assign(size_t(count), std::string_view());
        if (count <= kListed) {
            if (lists.size() <= size_t(count)) lists.resize(size_t(count) + 1);
            TIniFile::TKeyList& keys = lists[size_t(count)];
            if (keys.size() == 0)
                for (int k = 1; k <= count; ++k) keys.Add(LineKey(k), "");
            ini.ReadKeys(cursor, section, keys, values.data());
        } else {
            for (int k = 1; k <= count; ++k) values[size_t(k - 1)] = ini.ReadView(section, LineKey(k), "");
        }
        return values;
    }

private:
    // Counts up to this have their key lists prepared once.
    static constexpr int kListed = 64;
    TIniFile& ini;
    TIniFile::TReadCursor cursor;
    std::vector<TIniFile::TKeyList> lists;
    std::vector<std::string_view> values;
};

// The page under construction: appended through a pointer into a buffer that grows ahead of it,
// handed to the file in pieces.
class TPageBuffer {
public:
    explicit TPageBuffer(size_t capacity) : bytes(new char[capacity]), capacity(capacity) {}

    size_t size() const { return used; }
    std::string_view View() const { return {bytes.get(), used}; }
    void Clear() { used = 0; }

    void Put(std::string_view s) {
        Reserve(s.size());
        std::memcpy(bytes.get() + used, s.data(), s.size());
        used += s.size();
    }
    // A literal: its length is known here, so the copy is a few moves.
    template <size_t N> void Put(const char (&s)[N]) {
        Reserve(N - 1);
        std::memcpy(bytes.get() + used, s, N - 1);
        used += N - 1;
    }
    void PutLine(std::string_view s) {
        Put(s);
        Put(kCrLf);
    }
    template <size_t N> void PutLine(const char (&s)[N]) {
        Put(s);
        Put(kCrLf);
    }
    void PutEscaped(std::string_view s) {
        Reserve(s.size() * kMaxEntity + 8);
        used = size_t(EscapeInto(bytes.get() + used, s) - bytes.get());
    }

private:
    void Reserve(size_t more) {
        if (capacity - used >= more) return;
        const size_t wanted = std::max(capacity * 2, used + more);
        std::unique_ptr<char[]> grown(new char[wanted]);
        std::memcpy(grown.get(), bytes.get(), used);
        bytes = std::move(grown);
        capacity = wanted;
    }

    std::unique_ptr<char[]> bytes;
    size_t capacity;
    size_t used = 0;
};

// Writes the finished pieces of a page on a thread of its own while the next ones are made (or at
// once, when no thread can be had), and hands each to the disk as soon as it is written, so that the
// disk writes meanwhile and the final sync has little left to wait for.
class TPieceWriter {
public:
    TPieceWriter(QIODevice& out, size_t capacity) : out(out), next(capacity), current(capacity) {
        auto* file = qobject_cast<QFileDevice*>(&out);
        fd = file ? file->handle() : -1;
        try {
            worker = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
        }
    }
    ~TPieceWriter() { Finish(); }
    TPieceWriter(const TPieceWriter&) = delete;
    TPieceWriter& operator=(const TPieceWriter&) = delete;

    // Takes the piece; the caller gets an empty buffer back.
    void Write(TPageBuffer& piece) {
        if (!worker.joinable()) {
            WriteNow(piece);
            piece.Clear();
            return;
        }
        std::unique_lock<std::mutex> lock(mutex);
        idle.wait(lock, [this] { return !pending; });
        std::swap(next, piece);
        piece.Clear();
        pending = true;
        lock.unlock();
        wake.notify_one();
    }
    // Waits until every piece is written; false when one of them failed.
    bool Finish() {
        if (worker.joinable()) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                done = true;
            }
            wake.notify_one();
            worker.join();
        }
        return ok;
    }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return pending || done; });
            if (!pending) return;
            std::swap(current, next);
            pending = false;
            lock.unlock();
            idle.notify_one();
            WriteNow(current);
            current.Clear();
            lock.lock();
        }
    }
    void WriteNow(const TPageBuffer& piece) {
        if (!ok || piece.size() == 0) return;
        ok = out.write(piece.View().data(), qint64(piece.size())) == qint64(piece.size());
#ifdef __linux__
        if (ok && fd >= 0) ::sync_file_range(fd, offset, off_t(piece.size()), SYNC_FILE_RANGE_WRITE);
#endif
        offset += off_t(piece.size());
    }

    QIODevice& out;
    int fd = -1;
    off_t offset = 0;
    // Touched only by the thread that writes (or, after Finish, by the caller).
    bool ok = true;
    TPageBuffer next, current;
    std::mutex mutex;
    std::condition_variable wake, idle;
    bool pending = false, done = false;
    std::thread worker;
};

} // namespace

std::string HtmlEscape(std::string_view text) {
    std::string out(text.size() * kMaxEntity + 8, '\0');
    out.resize(size_t(EscapeInto(out.data(), text) - out.data()));
    return out;
}

std::string LinkSegment(std::string_view name) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += char(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::string StyleSheetText(int32_t colour) {
    const char* const lines[] = {"body {",
                                 " margin-left : 10px;",
                                 " margin-top : 10px;",
                                 " margin-right : 5px;",
                                 " }",
                                 ".name {",
                                 nullptr,
                                 " }",
                                 "p {",
                                 " margin-left : 10px;",
                                 " display : block;",
                                 " }",
                                 "img {",
                                 " border-style : none;",
                                 " }"};
    std::string text;
    for (const char* line : lines) {
        text += line ? std::string(line) : " COLOR : #" + ColorToHtml(colour) + ";";
        text += kCrLf;
    }
    return text;
}

bool CopyFileToFolder(const std::string& file, const std::string& folder, const std::string& name) {
    QFile source(QString::fromStdString(file));
    if (!QFileInfo(source).isFile() || !source.open(QIODevice::ReadOnly)) return false;
    return WriteFileAtomically(folder + "/" + name, [&](QIODevice& out) {
        constexpr qint64 kChunk = 1 << 20;
        while (!source.atEnd()) {
            const QByteArray chunk = source.read(kChunk);
            if (chunk.isEmpty() || out.write(chunk) != chunk.size()) return false;
        }
        return source.error() == QFileDevice::NoError;
    });
}

std::string HtmlFolderName(const std::string& pagePath) {
    std::string name = FileNameOf(pagePath);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        const std::string ext = name.substr(dot);
        name.erase(name.find(ext), ext.size());
    }
    return name + ".files";
}

bool ExportHtml(const TRecordList& list, const THtmlOptions& options, const std::string& pagePath,
                TUserInterface& ui) {
    const TBase* base = list.Base();
    if (!base) return false;
    const std::string folderName = HtmlFolderName(pagePath);
    const std::string folder = FolderOf(pagePath) + "/" + folderName;
    const QString qFolder = QString::fromStdString(folder);
    const bool folderReady = QFileInfo(qFolder).isDir() || QDir().mkdir(qFolder);
    if (!folderReady || !QFileInfo(qFolder).isDir()) {
        ui.ShowMessage(LangText("MessageExportFailed"));
        return false;
    }
    const std::string styleSheet = StyleSheetText(options.colour);
    if (!WriteFileAtomically(folder + "/css.css", [&](QIODevice& out) {
            return out.write(styleSheet.data(), qint64(styleSheet.size())) == qint64(styleSheet.size());
        })) {
        ui.ShowMessage(LangText("MessageExportFailed"));
        return false;
    }

    const std::string link = LinkSegment(folderName);
    const std::string alt = HtmlEscape(LangText("HtmlFormClickBigPict"));
    const std::string baseName = HtmlEscape(base->name);
    const std::string baseFolder = FolderOf(base->ini->FileName);
    const std::string yesText = LangText("FieldChecked"), noText = LangText("FieldNonChecked");
    const int n = list.ShowsRecords() ? int(base->shown.size()) : 0;

    std::array<std::string, 4> titleOpen, titleClose, valueOpen, valueClose;
    for (int g = 0; g < 4; ++g) {
        titleOpen[g] = HtmlStyleTags(options, THtmlGroup(g), true, true);
        titleClose[g] = HtmlStyleTags(options, THtmlGroup(g), true, false);
        valueOpen[g] = HtmlStyleTags(options, THtmlGroup(g), false, true);
        valueClose[g] = HtmlStyleTags(options, THtmlGroup(g), false, false);
    }
    // The data columns, once for all records: what stands before and after each value (the
    // escaped title with its tags among it). The cell texts are those of the list: stored values
    // that the list shows as they stand are taken without a copy.
    enum class TCellKind { Stored, YesNo, Converted };
    struct TColumn {
        size_t slot;
        int32_t type;
        TCellKind kind;
        std::string before, after;
    };
    std::vector<TColumn> columns;
    for (int c = kFirstDataCol; c < list.ColumnCount(); ++c) {
        const int i = list.BaseColumnAt(c);
        if (i < 0) continue;
        const int32_t type = base->columns[size_t(i)].colType;
        const THtmlGroup group = type == ctName1 || type == ctName2 ? THtmlGroup::Names
                                 : type == ctCarrier                ? THtmlGroup::Carrier
                                                                    : THtmlGroup::Other;
        const bool withTitle = group == THtmlGroup::Names     ? options.titleNames
                               : group == THtmlGroup::Carrier ? options.titleCarrier
                                                              : options.titleOther;
        const bool stored =
            type == ctName1 || type == ctName2 || type == ctText || type == ctDigits || type == ctDate;
        const TCellKind kind = stored           ? TCellKind::Stored
                               : type == ctBool ? TCellKind::YesNo
                                                : TCellKind::Converted;
        const size_t g = size_t(group);
        std::string before = group == THtmlGroup::Names ? "   <em class=\"name\">" : "   ";
        if (withTitle) before += titleOpen[g] + HtmlEscape(list.CellText(c, 0)) + ":&nbsp;" + titleClose[g];
        before += valueOpen[g];
        std::string after = valueClose[g];
        if (group == THtmlGroup::Names) after += "</em>";
        // In one line each field is followed by a blank and a line end; otherwise the next field
        // starts with a line break.
        if (options.inLine) after += " \r\n";
        columns.push_back(
            {size_t(rfFirstColumn) + size_t(i), type, kind, std::move(before), std::move(after)});
    }
    const size_t d = size_t(THtmlGroup::Description);
    TPictureCopies pictures(folder);
    TDescriptionReader descriptions(*base->ini);
    const TRow noRow;
    auto slotOf = [](const TRow& row, size_t slot) {
        return slot < row.size() ? row[slot] : std::string_view();
    };

    // The page goes to the file in pieces of about a megabyte, so a large base never holds its
    // whole page in memory.
    const bool written = WriteFileAtomically(pagePath, [&](QIODevice& out) {
        constexpr size_t kPiece = 1 << 20;
        constexpr size_t kRoom = kPiece + 64 * 1024;
        TPageBuffer page(kRoom);
        TPieceWriter writer(out, kRoom);
        page.PutLine("<!DOCTYPE html>");
        page.Put("<html lang=\"");
        page.Put(HtmlEscape(LanguageQtName()));
        page.Put("\">\r\n<Head>\r\n");
        page.PutLine("<meta charset=\"utf-8\">");
        page.Put("<Title>");
        page.Put(baseName);
        page.PutLine("</Title>");
        page.Put("\r\n<link rel=\"stylesheet\" type=\"text/css\" href=\"");
        page.Put(link);
        page.PutLine("/css.css\">");
        page.PutLine("</head>\r\n\r\n<body>");
        page.Put("<center><h1 class=\"name\">");
        page.Put(baseName);
        page.PutLine("</h1></center><br>");

        bool continues = false;
        std::string converted;
        // Rows lie scattered in memory: each is asked for ahead, its slot offsets first, its texts
        // a few records later.
        auto rowAt = [&](int gridRow) -> const TRow& {
            const int record = list.RecordOfRow(gridRow);
            return record >= 0 ? base->base[size_t(record)] : noRow;
        };
        constexpr int kOffsetsAhead = 12, kTextsAhead = 6;
        for (int i = 1; i <= n; ++i) {
            if (i + kOffsetsAhead <= n) rowAt(i + kOffsetsAhead).Prefetch();
            if (i + kTextsAhead <= n) {
                const TRow& ahead = rowAt(i + kTextsAhead);
                for (const TColumn& column : columns) ahead.PrefetchSlot(column.slot);
            }
            const int record = list.RecordOfRow(i);
            const TRow& row = rowAt(i);
            if (!continues) page.PutLine("<p>");
            continues = false;
            bool breakPending = false;
            for (const TColumn& column : columns) {
                const std::string_view stored = slotOf(row, column.slot);
                std::string_view cell;
                switch (column.kind) {
                case TCellKind::Stored:
                    cell = stored;
                    break;
                case TCellKind::YesNo:
                    cell = stored == "1" ? yesText : noText;
                    break;
                case TCellKind::Converted:
                    converted = DisplayText(*base, column.type, stored, yesText, noText);
                    cell = converted;
                    break;
                }
                if (TrimView(cell).empty()) continue;
                if (breakPending) page.Put("<br>\r\n");
                page.Put(column.before);
                page.PutEscaped(cell);
                page.Put(column.after);
                breakPending = !options.inLine;
            }
            const std::string_view key = slotOf(row, rfKey);
            if (options.descriptions) {
                const int lines = DescriptionCount(*base->ini, key, slotOf(row, rfLines));
                if (lines > 0) {
                    page.Put("   <br>\r\n   <p>");
                    page.PutLine(valueOpen[d]);
                    for (const std::string_view line : descriptions.Read(key, lines)) {
                        page.Put("      ");
                        page.PutEscaped(line);
                        page.PutLine("<br>");
                    }
                    page.Put("      ");
                    page.Put(valueClose[d]);
                    page.PutLine("\r\n      </p>");
                }
            }
            if (options.images) {
                const int count = PictureCount(*base->ini, key, slotOf(row, rfImages));
                if (count > 0) {
                    page.PutLine("   <br>\r\n   <p>");
                    for (int k = 1; k <= count; ++k) {
                        const std::string stored = base->ini->ReadString(key, ImageKey(k), "");
                        if (stored.empty()) continue;
                        const std::string copy = pictures.Copy(PicturePath(stored, baseFolder));
                        if (copy.empty()) continue;
                        const std::string href = link + "/" + LinkSegment(copy);
                        page.PutLine("      <a href=\"" + href + "\" target=\"big_pict\"><img src=\"" + href +
                                     "\" height=\"64\" alt=\"" + alt + "\"></a>&nbsp;");
                    }
                    page.PutLine("      </p>");
                    page.PutLine("   <br>");
                }
            }
            if (i < n) {
                const std::string_view g = GroupValueOf(*base, record);
                continues = !g.empty() && g == GroupValueOf(*base, list.RecordOfRow(i + 1));
            }
            if (!continues) page.Put("   </p>");
            page.PutLine("   <br>");
            if (page.size() >= kPiece) writer.Write(page);
        }
        page.PutLine("</body>");
        page.PutLine("</html>");
        writer.Write(page);
        return writer.Finish();
    });
    if (!written) {
        ui.ShowMessage(LangText("MessageExportFailed"));
        return false;
    }
    ui.ShowMessage(LangText("HtmlFormExportDone"));
    if (options.openAfterDone) ui.OpenInShell(pagePath);
    return true;
}

} // namespace orvisto
