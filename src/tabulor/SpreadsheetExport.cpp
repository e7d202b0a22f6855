#include "tabulor/SpreadsheetExport.h"

#include "platform/RegularFile.h"
#include "platform/TextUtils.h"
#include "storage/BaseFile.h"
#include "storage/BaseFormat.h"
#include "storage/MyIniFiles.h"
#include "storage/StrongBox.h"
#include "tabulor/TabulorTexts.h"

#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>

namespace orvisto::tabulor {

const char* const kBuiltInCarrierNames[6] = {"CD", "CD-R", "CD-RW", "DVD", "On HDD", "VHS"};

TExportBase::TExportBase() = default;
TExportBase::~TExportBase() = default;

namespace {

std::string_view NamePart(std::string_view line) {
    const size_t eq = line.find('=');
    return TrimView(eq == std::string_view::npos ? std::string_view() : line.substr(0, eq));
}

// The number n > 0 when text is exactly its decimal form (no sign, no leading zero).
int32_t CanonicalNumber(std::string_view text) {
    if (text.empty() || text.size() > 10 || text[0] == '0') return 0;
    int64_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n <= INT32_MAX ? int32_t(n) : 0;
}

std::string MessageNotFound(const std::string& name) {
    return TabText(kTabFileNotFound, name);
}

} // namespace

std::string UnquotedName(std::string_view typed) {
    if (!typed.empty() && typed.front() == '"') typed.remove_prefix(1);
    if (!typed.empty() && typed.back() == '"') typed.remove_suffix(1);
    return std::string(typed);
}

TCheckResult CheckBase(std::string_view typedName,
                       const std::function<std::optional<std::string>()>& askPassword) {
    TCheckResult result;
    const std::string name = UnquotedName(typedName);
    const QFileInfo info(QString::fromStdString(name));
    // A FIFO, a device or a socket of that name is there, but is no base (a folder is no file).
    if (!name.empty() && !info.isDir() && IsSpecialFile(name)) {
        result.message = "Wrong base";
        return result;
    }
    if (name.empty() || !info.isFile()) {
        result.message = MessageNotFound(name);
        return result;
    }
    // The path as the user meant it: the store would take a bare name from the program folder.
    const std::string path = info.absoluteFilePath().toStdString();
    const int fd = OpenRegularFile(path);
    if (fd < 0 && errno == EINVAL) {
        result.message = "Wrong base";
        return result;
    }
    if (fd < 0) {
        result.message = TabText(kTabFileNotRead, name, {}, std::strerror(errno));
        return result;
    }
    struct stat st {};
    const bool empty = ::fstat(fd, &st) == 0 && st.st_size == 0;
    ::close(fd);

    auto base = std::make_unique<TExportBase>();
    base->fileName = path;
    // Opened read-only, so the document is never written back; an empty file is not opened at all,
    // since the store deletes an empty file it opens.
    base->ini = empty ? std::make_unique<TIniFile>() : std::make_unique<TIniFile>(path, true);
    TIniFile& ini = *base->ini;
    ini.ExemptSection = BaseKey::Common;

    if (ini.Sealed()) {
        const std::optional<TStrongHeader> header = ReadStrongHeader(ini.SealedBytes());
        std::optional<std::string> password = header && askPassword ? askPassword() : std::nullopt;
        if (!header) {
            result.message = TabText(kTabWrongBase);
            return result;
        }
        if (!password) {
            result.message = TabText(kTabStrongNoPassword);
            return result;
        }
        std::shared_ptr<const TStrongKey> key = TStrongKey::Derive(*password, header->kdf, header->salt);
        if (!key || !ini.Unseal(std::move(key))) {
            result.message = TabText(kTabStrongWrongPassword);
            return result;
        }
    }

    if (ini.ReadBool(BaseKey::Common, BaseKey::Password, false) ||
        ini.ReadBool(BaseKey::Common, BaseKey::ReadOnly, false)) {
        result.message = TabText(kTabProtected);
        return result;
    }
    if (ini.ReadInteger(BaseKey::Common, BaseKey::MinorVersion, 100) <= 199) {
        result.message = TabText(kTabWrongVersion);
        return result;
    }

    base->carrierNames.assign(std::begin(kBuiltInCarrierNames), std::end(kBuiltInCarrierNames));
    const int32_t ownCarriers =
        BoundedKeyCount(ini, ini.FindSection(BaseKey::Carriers),
                        ini.ReadInteger(BaseKey::Carriers, BaseKey::CarrierCount, 0), "");
    for (int32_t n = 1; n <= ownCarriers; ++n)
        base->carrierNames.push_back(ini.ReadString(BaseKey::Carriers, std::to_string(n), ""));
    base->lastRecord = LastIdValue(ini.ReadView(BaseKey::Common, BaseKey::LastId, "0"));
    base->columnTotal = ini.ReadInteger(BaseKey::Format, BaseKey::Cols, 0);
    if (base->columnTotal <= 2) {
        result.message = TabText(kTabWrongBase);
        return result;
    }
    // As the catalogue reads it: a base has at most 63 columns.
    base->columnTotal = std::min(base->columnTotal, kMaxBaseColumns);
    for (int32_t i = 0; i < base->columnTotal; ++i)
        base->columnTypes.push_back(ini.ReadInteger(BaseKey::Format, ColumnKey(i), 5));
    for (int32_t n = 1; n <= base->columnTotal; ++n) {
        const std::string number = std::to_string(n);
        base->columnNames.push_back(ini.ReadString(BaseKey::Columns, BaseKey::ColumnName + number, number));
    }
    base->sortCol = ini.ReadInteger(BaseKey::Format, BaseKey::SortCol, 0);
    if (base->sortCol < 0 || base->sortCol >= base->columnTotal) base->sortCol = 0;
    result.base = std::move(base);
    return result;
}

// ---- Cell texts ------------------------------------------------------------------------------------

std::string_view CutToCell(std::string_view text, std::string& storage, bool& cut) {
    cut = false;
    // A UTF-8 text never has more UTF-16 units than bytes.
    if (text.size() <= size_t(kMaxCellCharacters)) return text;
    // Room for the closing "…" (one unit) where the text is cut.
    const size_t room = size_t(kMaxCellCharacters) - 1;
    size_t units = 0, cutAt = std::string_view::npos;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t expected = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        size_t len = 1;
        while (len < expected && i + len < text.size() &&
               (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80)
            ++len;
        const size_t u = len == 4 ? 2 : 1;
        if (cutAt == std::string_view::npos && units + u > room) cutAt = i;
        units += u;
        if (units > size_t(kMaxCellCharacters)) break;
        i += len;
    }
    if (units <= size_t(kMaxCellCharacters)) return text;
    cut = true;
    storage.assign(text.substr(0, cutAt));
    storage += "\xE2\x80\xA6";
    return storage;
}

double FittedWidth(std::string_view utf8, bool bold) {
    double units = 0;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const size_t expected = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        size_t len = 1;
        while (len < expected && i + len < utf8.size() &&
               (static_cast<unsigned char>(utf8[i + len]) & 0xC0) == 0x80)
            ++len;
        uint32_t cp = c;
        if (len == expected && len > 1) {
            cp = c & (0xFF >> (len + 1));
            for (size_t k = 1; k < len; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        i += len;
        // East Asian wide characters take two cells of the standard font.
        const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                          (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                          (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                          (cp >= 0xFFE0 && cp <= 0xFFE6) || cp >= 0x20000;
        units += wide ? 2.0 : 1.0;
    }
    // The standard font's average glyph is a little narrower than its digits (the unit), bold
    // glyphs a little wider; one more unit is the cell's margins.
    return units * (bold ? 1.05 : 0.95) + 1.0;
}

namespace {

// Entry texts of one dictionary by entry number.
using TDictionary = std::unordered_map<int32_t, std::string_view>;

TDictionary ReadDictionary(TIniFile& ini, int32_t d) {
    TDictionary dict;
    const std::string section = DictSection(d);
    const int s = ini.FindSection(section);
    if (s < 0) return dict;
    for (size_t l = 0; l < ini.LineCount(size_t(s)); ++l) {
        const std::string_view name = NamePart(ini.Line(size_t(s), l));
        const int32_t n = CanonicalNumber(name);
        if (n > 0 && !dict.count(n)) dict.emplace(n, ini.ReadView(section, name, ""));
    }
    return dict;
}

bool IsDictType(int32_t t) {
    return (t >= 31 && t <= 39) || (t >= 41 && t <= 49);
}

struct TTexts {
    const TExportBase& base;
    std::vector<TDictionary> dicts; // by dictionary number 1 to 9

    // The entry texts of the listed numbers joined by "; " (numbers not positive are skipped).
    void DictText(int32_t t, std::string_view value, std::string& out) const {
        const TDictionary& dict = dicts[size_t(t % 10)];
        bool first = true;
        while (true) {
            const size_t semi = value.find(';');
            const std::string_view item = value.substr(0, semi);
            const auto n = ParseInteger(TrimView(item));
            if (n && *n > 0) {
                if (!first) out += "; ";
                first = false;
                const auto it = dict.find(*n);
                if (it != dict.end()) out.append(it->second);
            }
            if (semi == std::string_view::npos) break;
            value.remove_prefix(semi + 1);
        }
    }
    // The carrier's kind (1-based) and item number, or false for none or a kind not in the list.
    bool Carrier(std::string_view value, int32_t& kind, int32_t& item) const {
        const int32_t v = ParseInteger(value).value_or(0);
        if (v <= 0) return false;
        item = v & 63;
        kind = v >> 6;
        return item != 0 && kind >= 1 && size_t(kind) <= base.carrierNames.size();
    }

    void SortKey(int32_t t, std::string_view value, std::string& out) const {
        out.clear();
        if (value.empty()) return;
        int32_t kind, item;
        if (t == ctCarrier) {
            if (Carrier(value, kind, item)) {
                out = base.carrierNames[size_t(kind - 1)];
                out += ' ';
                out += std::to_string(item);
            }
        } else if (IsDictType(t)) {
            DictText(t, value, out);
        } else if (t == ctDigits) {
            if (value.size() < 6) out.assign(6 - value.size(), '0');
            out.append(value);
        } else if (t == ctBool) {
            out = value == "1" ? "a" : "b";
        } else {
            out.assign(value);
        }
    }

    void CellText(int32_t t, std::string_view value, std::string& out) const {
        out.clear();
        if (value.empty()) return;
        int32_t kind, item;
        if (t == ctCarrier) {
            if (Carrier(value, kind, item)) {
                out = std::to_string(item);
                out += ' ';
                out += base.carrierNames[size_t(kind - 1)];
            }
        } else if (IsDictType(t)) {
            DictText(t, value, out);
        } else if (t == ctBool) {
            if (value == "1") out = "Yes";
        } else {
            out.assign(value);
        }
    }
};

// Numbers of the record sections of the base, ascending: names that are exactly the record key of
// a number from 1 to lastRecord. The same records as asking for every number up to "LastID",
// without asking for numbers nobody wrote.
std::vector<int32_t> RecordNumbers(const TIniFile& ini, int32_t lastRecord) {
    std::vector<int32_t> numbers;
    for (size_t s = 0; s < ini.SectionCount(); ++s) {
        const std::string& name = ini.SectionName(s);
        if (name.size() < 5) continue;
        int64_t n = 0;
        bool digits = name.size() <= 10;
        for (size_t i = 0; digits && i < name.size(); ++i) {
            digits = name[i] >= '0' && name[i] <= '9';
            n = n * 10 + (name[i] - '0');
        }
        if (!digits || n < 1 || n > lastRecord) continue;
        // Five digits with leading zeros, or more digits without.
        if (name.size() > 5 && name[0] == '0') continue;
        numbers.push_back(int32_t(n));
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

// Digits a double holds exactly (up to 15 of them); a longer value stays text, as typed.
bool IsNumberText(std::string_view text) {
    if (text.empty() || text.size() > 15) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

struct TRecordRef {
    uint32_t section = 0;
    int32_t lines = 0;
    std::string sortKey;
};

// Each column's widest text so far, fitted at the end.
struct TWidths {
    std::vector<double> widest;
    void Note(int32_t column, std::string_view text, bool bold) {
        if (text.empty()) return;
        if (widest.size() <= size_t(column)) widest.resize(size_t(column) + 1, 0.0);
        double& w = widest[size_t(column)];
        // No character is wider than two units, so most texts are known to be narrower without counting.
        if (w >= kMaxColumnWidth || double(text.size()) * 2.1 + 1.0 <= w) return;
        w = std::max(w, FittedWidth(text, bold));
    }
};

} // namespace

TExportResult WriteExport(const TExportBase& base, const TExportOptions& options, TWorkbook& book) {
    TExportResult result;
    TIniFile& ini = *base.ini;
    const int32_t total = base.columnTotal;
    const int32_t infoColumn = total + 1;
    const int32_t sortCol = options.sortColumn >= 0 && options.sortColumn < total ? options.sortColumn : 0;
    const int32_t sortType = base.columnTypes[size_t(sortCol)];
    const bool wrapInfo = options.addInfo != TAddInfo::None;

    TTexts texts{base, std::vector<TDictionary>(10)};
    {
        std::vector<bool> used(10, false);
        for (const int32_t t : base.columnTypes)
            if (IsDictType(t)) used[size_t(t % 10)] = true;
        for (int32_t d = 1; d <= 9; ++d)
            if (used[size_t(d)]) texts.dicts[size_t(d)] = ReadDictionary(ini, d);
    }

    // Collecting: every record in number order (the file's order, so each read finds its section
    // next to the last one), with the sort key and the line count; its section is remembered, so
    // writing reads it again straight away whatever the sorted order.
    std::vector<TRecordRef> records;
    {
        const std::vector<int32_t> numbers = RecordNumbers(ini, base.lastRecord);
        records.reserve(numbers.size());
        TIniFile::TKeyList keys;
        keys.Add(BaseKey::Entered, "");
        keys.Add(ColumnKey(sortCol), "");
        keys.Add(BaseKey::Lines, "0");
        std::string_view values[3];
        TIniFile::TReadCursor cursor;
        for (const int32_t n : numbers) {
            const std::string key = RecordKey(n);
            ini.ReadKeys(cursor, key, keys, values);
            if (ParseInteger(values[0]).value_or(-333) == -333) continue;
            if (cursor.section >= ini.SectionCount() || !SameText(ini.SectionName(cursor.section), key))
                continue;
            TRecordRef ref;
            ref.section = uint32_t(cursor.section);
            ref.lines = BoundedKeyCount(ini, int(cursor.section), ParseInteger(values[2]).value_or(0),
                                        BaseKey::LinePrefix);
            texts.SortKey(sortType, values[1], ref.sortKey);
            records.push_back(std::move(ref));
        }
    }
    // Byte-wise ascending, equal keys in record order.
    std::stable_sort(records.begin(), records.end(),
                     [](const TRecordRef& a, const TRecordRef& b) { return a.sortKey < b.sortKey; });

    TWidths widths;
    std::string cutStorage;
    bool failed = false;
    auto put = [&](int32_t row, int32_t column, std::string_view text, const TCellStyle& style,
                   bool bold = false) {
        if (failed) return;
        if (text.empty()) {
            if (!book.WriteCell(row, column, text, style)) failed = true;
            return;
        }
        bool cut;
        const std::string_view shown = CutToCell(text, cutStorage, cut);
        if (cut) ++result.cutCells;
        widths.Note(column, shown, bold);
        if (!book.WriteCell(row, column, shown, style)) failed = true;
    };

    // A digits value as a number cell, so that the spreadsheet sums and sorts it; typed with leading
    // zeros, it shows as many digits as it has.
    auto putNumber = [&](int32_t row, int32_t column, std::string_view digits, TCellStyle style) {
        if (failed) return;
        uint64_t value = 0;
        for (const char d : digits) value = value * 10 + uint64_t(d - '0');
        style.integerFormat = true;
        style.zeroDigits = digits.size() > 1 && digits[0] == '0' ? uint8_t(digits.size()) : 0;
        widths.Note(column, digits, false);
        if (!book.WriteNumber(row, column, double(value), style)) failed = true;
    };

    // Header.
    TCellStyle header;
    header.bold = true;
    header.border = options.cellBorders;
    header.fill = options.grayLines ? TFill::Grey : TFill::None;
    for (int32_t c = 1; c <= total; ++c) put(1, c, base.columnNames[size_t(c - 1)], header, true);
    TCellStyle info;
    info.wrap = wrapInfo;
    put(1, infoColumn, " ", info);

    // Records.
    TIniFile::TKeyList columnKeys;
    for (int32_t i = 0; i < total; ++i) columnKeys.Add(ColumnKey(i), "");
    std::vector<std::string_view> values(static_cast<size_t>(total));
    std::vector<TIniFile::TKeyList> lineKeys; // lineKeys[k - 1] reads "Line" + k
    auto lineKey = [&](int32_t k) -> const TIniFile::TKeyList& {
        while (lineKeys.size() < size_t(k)) {
            const std::string key = LineKey(int(lineKeys.size() + 1));
            lineKeys.emplace_back().Add(key, "");
        }
        return lineKeys[size_t(k - 1)];
    };
    std::string text, joined;
    int32_t row = 2;
    bool fill = false;
    for (const TRecordRef& ref : records) {
        if (failed) break;
        if (row > kMaxSheetRows) {
            result.error = TabText(kTabSheetRows, {}, std::to_string(kMaxSheetRows));
            return result;
        }
        const std::string& section = ini.SectionName(ref.section);
        TIniFile::TReadCursor cursor{ref.section, 0};
        ini.ReadKeys(cursor, section, columnKeys, values.data());
        TCellStyle cell;
        cell.border = options.cellBorders;
        cell.fill = fill ? TFill::Green : TFill::None;
        for (int32_t c = 1; c <= total; ++c) {
            const int32_t t = base.columnTypes[size_t(c - 1)];
            texts.CellText(t, values[size_t(c - 1)], text);
            if (t == ctDigits && IsNumberText(text))
                putNumber(row, c, text, cell);
            else
                put(row, c, text, cell);
        }
        TCellStyle infoCell;
        infoCell.wrap = wrapInfo;
        infoCell.fill = fill ? TFill::Green : TFill::None;
        bool infoWritten = false;
        if (options.addInfo == TAddInfo::SingleCell) {
            joined.clear();
            for (int32_t k = 1; k <= ref.lines; ++k) {
                std::string_view line;
                ini.ReadKeys(cursor, section, lineKey(k), &line);
                joined += ' ';
                joined.append(line);
            }
            const std::string_view all = TrimView(joined);
            if (!all.empty()) {
                put(row, infoColumn, all, infoCell);
                infoWritten = true;
            }
        } else if (options.addInfo == TAddInfo::VerticalCells) {
            bool first = true;
            for (int32_t k = 1; k <= ref.lines && !failed; ++k) {
                std::string_view line;
                ini.ReadKeys(cursor, section, lineKey(k), &line);
                line = TrimView(line);
                if (line.empty()) continue;
                if (!first) {
                    ++row;
                    if (row > kMaxSheetRows) {
                        result.error = TabText(kTabSheetRows, {}, std::to_string(kMaxSheetRows));
                        return result;
                    }
                    if (fill) {
                        TCellStyle filled;
                        filled.fill = TFill::Green;
                        for (int32_t c = 1; c <= total; ++c) put(row, c, {}, filled);
                    }
                }
                first = false;
                put(row, infoColumn, line, infoCell);
                infoWritten = true;
            }
        }
        // The description column wraps in every row, written or not.
        if (!infoWritten && wrapInfo) {
            TCellStyle wrapOnly;
            wrapOnly.wrap = true;
            put(row, infoColumn, {}, wrapOnly);
        }
        ++result.records;
        // Every second record is filled, when filling is chosen at all.
        fill = options.grayLines && !fill;
        ++row;
    }
    // ...and in the row after the last one.
    if (wrapInfo && !failed && row <= kMaxSheetRows) {
        TCellStyle wrapOnly;
        wrapOnly.wrap = true;
        put(row, infoColumn, {}, wrapOnly);
    }
    result.rows = row - 1;
    if (failed) {
        result.error = book.Error();
        return result;
    }

    for (int32_t c = 1; c < int32_t(widths.widest.size()); ++c) {
        if (widths.widest[size_t(c)] <= 0) continue;
        if (!book.SetColumnWidth(c, std::min(widths.widest[size_t(c)], kMaxColumnWidth))) {
            result.error = book.Error();
            return result;
        }
    }
    // Over every row written, the wrapped one after the records included: a workbook written row by
    // row refuses a range that ends above its last row.
    const int32_t lastRow = wrapInfo && row <= kMaxSheetRows ? row : std::max<int32_t>(1, row - 1);
    if (!book.SetListLayout(lastRow, wrapInfo ? infoColumn : total)) {
        result.error = book.Error();
        return result;
    }
    if (!book.Close()) {
        result.error = book.Error();
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace orvisto::tabulor
