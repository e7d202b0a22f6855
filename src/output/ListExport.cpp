/*
 * Turns what a list shows into text on a QIODevice. ListTableOf first notes record indexes and
 * column numbers; WriteListCsv or WriteListJson then walks them, getting cell texts through
 * TCellTexts and collecting output in a TWriter. The table holds indexes and a pointer to the base
 * rather than values, so the base's rows and columns must stay unchanged until the writing is
 * done. A write error does not stop the walk; it shows in the result of the last Flush.
 */
#include "output/ListExport.h"

#include "list/RecordList.h"
#include "platform/TextUtils.h"
#include "storage/BaseFile.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "texts/LanguageTexts.h"

#include <QIODevice>
#include <QString>

#include <algorithm>
#include <set>

namespace orvisto {

namespace {

// Valid UTF-8 as it stands; anything else with U+FFFD for each bad sequence.
std::string ValidUtf8(std::string_view text) {
    // Plain ASCII is already valid UTF-8, so such text skips the round trip through QString.
    bool ascii = true;
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) return std::string(text);
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toStdString();
}

// A stored picture name as a full path; backslashes of names written on other systems separate
// folders.
std::string PicturePath(std::string name, const std::string& baseFolder) {
    for (char& c : name)
        if (c == '\\') c = '/';
    // A colon anywhere or a leading slash marks a full path, returned without the folder:
    // "pics\a.jpg" becomes baseFolder + "pics/a.jpg", while "\pics\a.jpg" becomes "/pics/a.jpg"
    // and gets no folder.
    if (name.find(':') != std::string::npos || (!name.empty() && name.front() == '/')) return name;
    return baseFolder + name;
}

// Collects output in memory and hands it to the device once 64 KiB have gathered. Nothing is
// flushed on destruction, so the user must end with Flush, both to send the remainder and to learn
// whether everything was written.
class TWriter {
public:
    explicit TWriter(QIODevice& out) : out(out) {}
    void Add(std::string_view text) {
        buffer.append(text);
        if (buffer.size() >= (1u << 16)) Flush();
    }
    bool Flush() {
        // A short write counts as a failure, and ok never returns to true. Later text is dropped,
        // yet the buffer is still cleared, so it does not grow for the rest of the export.
        if (ok && !buffer.empty())
            ok = out.write(buffer.data(), qint64(buffer.size())) == qint64(buffer.size());
        buffer.clear();
        return ok;
    }

private:
    QIODevice& out;
    std::string buffer;
    bool ok = true;
};

// One title for each entry of table.columns, empty for a column number out of range, so titles and
// cells stay aligned by position.
std::vector<std::string> Titles(const TListTable& table) {
    std::vector<std::string> titles;
    for (const int c : table.columns)
        titles.push_back(c >= 0 && size_t(c) < table.base->columns.size()
                             ? table.base->columns[size_t(c)].name
                             : std::string());
    return titles;
}

// Looks up the yes and no words once per export instead of per cell. Of does not check record,
// which must be a valid index; a bad column or a row too short for it gives an empty text.
struct TCellTexts {
    explicit TCellTexts(const TBase& base)
        : base(base), yes(LangText("FieldChecked")), no(LangText("FieldNonChecked")) {}
    std::string Of(int record, int column) const {
        const TRow& row = base.base[size_t(record)];
        const size_t slot = size_t(rfFirstColumn) + size_t(column);
        if (column < 0 || size_t(column) >= base.columns.size() || slot >= row.size()) return {};
        return DisplayText(base, base.columns[size_t(column)].colType, row[slot], yes, no);
    }
    const TBase& base;
    const std::string yes, no;
};

} // namespace

TListTable ListTableOf(const TRecordList& list) {
    TListTable table;
    const TBase* base = list.Base();
    if (!base) return table;
    table.base = const_cast<TBase*>(base);
    table.baseFolder = list.BaseFolder();
    // Row 0 is left out, and rows or columns that map to a negative number are skipped.
    for (int r = 1; r < list.RowCount(); ++r)
        if (const int record = list.RecordOfRow(r); record >= 0) table.records.push_back(record);
    for (int c = kFirstDataCol; c < list.ColumnCount(); ++c)
        if (const int column = list.BaseColumnAt(c); column >= 0) table.columns.push_back(column);
    return table;
}

// Titles are compared in upper case, and a made-up key is checked like any other: "A", "A (2)",
// "a" gives "A", "A (2)", "a (3)", since "a (2)" counts as taken. An empty title starts at " (2)".
std::vector<std::string> DistinctTitles(const std::vector<std::string>& titles) {
    std::set<std::string> taken;
    std::vector<std::string> out;
    for (const std::string& title : titles) {
        std::string key = title;
        for (int n = 2; key.empty() || taken.count(UpperText(key)); ++n)
            key = title + " (" + std::to_string(n) + ")";
        taken.insert(UpperText(key));
        out.push_back(key);
    }
    return out;
}

std::string CsvField(std::string_view text, char separator) {
    const std::string valid = ValidUtf8(text);
    const bool quote = valid.find_first_of(std::string{separator, '"', '\r', '\n'}) != std::string::npos ||
                       (!valid.empty() && (valid.front() == ' ' || valid.back() == ' '));
    if (!quote) return valid;
    std::string field = "\"";
    for (const char c : valid) {
        if (c == '"') field += '"';
        field += c;
    }
    return field + '"';
}

std::string JsonString(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char ch : ValidUtf8(text)) {
        // Unsigned, so that bytes from 0x80 up, parts of UTF-8 sequences, are not taken for
        // control characters and pass through unchanged.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += ch;
            }
        }
    }
    return out + '"';
}

bool WriteListCsv(const TListTable& table, QIODevice& out, char separator) {
    TWriter w(out);
    w.Add("\xEF\xBB\xBF");
    if (!table.base) return w.Flush();
    const std::vector<std::string> titles = Titles(table);
    for (size_t i = 0; i < titles.size(); ++i) {
        if (i) w.Add(std::string_view(&separator, 1));
        w.Add(CsvField(titles[i], separator));
    }
    w.Add("\r\n");
    const TCellTexts cells(*table.base);
    for (const int record : table.records) {
        for (size_t i = 0; i < table.columns.size(); ++i) {
            if (i) w.Add(std::string_view(&separator, 1));
            w.Add(CsvField(cells.Of(record, table.columns[i]), separator));
        }
        w.Add("\r\n");
    }
    return w.Flush();
}

bool WriteListJson(const TListTable& table, QIODevice& out) {
    TWriter w(out);
    if (!table.base || table.records.empty()) {
        w.Add("[]\n");
        return w.Flush();
    }
    std::vector<std::string> titles = Titles(table);
    // The fixed keys go last, so a column titled "Description" keeps its title and the fixed key
    // becomes "description (2)". Titles gives n entries, which puts these two at keys[n] and
    // keys[n + 1].
    titles.push_back("description");
    titles.push_back("pictures");
    titles = DistinctTitles(titles);
    std::vector<std::string> keys;
    for (const std::string& title : titles) keys.push_back(JsonString(title) + ": ");

    TBase& base = *table.base;
    const TCellTexts cells(base);
    const size_t n = table.columns.size();

    // Descriptions and pictures are read in the order of the records' keys, which is the file's:
    // the store then finds each section just after the last one, where the list's order (sorted,
    // say) would cost a search over the sections per record.
    struct TExtras {
        std::vector<std::string> lines, pictures;
    };
    std::vector<TExtras> extras(table.records.size());
    // Holds positions in table.records, not record numbers: reading follows the sorted order, but
    // results land in extras[p], so the output below keeps the list's order.
    std::vector<size_t> order(table.records.size());
    for (size_t p = 0; p < order.size(); ++p) order[p] = p;
    auto keyOf = [&](size_t p) { return base.base[size_t(table.records[p])][rfKey]; };
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const std::string_view x = keyOf(a), y = keyOf(b);
        return x.size() != y.size() ? x.size() < y.size() : x < y;
    });
    if (base.ini)
        for (const size_t p : order) {
            const TRow& row = base.base[size_t(table.records[p])];
            const std::string key(row[rfKey]);
            // The counts in the row decide whether the store is searched at all; a record with
            // zero lines and zero pictures costs no read.
            if (row.size() > size_t(rfLines) && IntegerValue(row[rfLines], 0) > 0)
                extras[p].lines = ReadDescription(*base.ini, key);
            if (row.size() > size_t(rfImages) && IntegerValue(row[rfImages], 0) > 0)
                for (std::string& name : ReadPictures(*base.ini, key))
                    if (!TrimView(name).empty()) extras[p].pictures.push_back(std::move(name));
        }

    w.Add("[");
    bool firstRecord = true;
    for (size_t p = 0; p < table.records.size(); ++p) {
        const int record = table.records[p];
        w.Add(firstRecord ? "\n  {" : ",\n  {");
        firstRecord = false;
        for (size_t i = 0; i < n; ++i) {
            w.Add(i ? ", " : "");
            w.Add(keys[i]);
            w.Add(JsonString(cells.Of(record, table.columns[i])));
        }
        auto list = [&](const std::string& name, const std::vector<std::string>& items, bool paths) {
            w.Add(name);
            w.Add("[");
            for (size_t k = 0; k < items.size(); ++k) {
                w.Add(k ? ", " : "");
                w.Add(JsonString(paths ? PicturePath(items[k], table.baseFolder) : items[k]));
            }
            w.Add("]");
        };
        // Without columns the description is the object's first member and takes no comma.
        w.Add(n ? ", " : "");
        list(keys[n], extras[p].lines, false);
        w.Add(", ");
        list(keys[n + 1], extras[p].pictures, true);
        w.Add("}");
    }
    w.Add("\n]\n");
    return w.Flush();
}

} // namespace orvisto
