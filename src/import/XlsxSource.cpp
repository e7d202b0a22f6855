/*
 * Turns one sheet of a zipped XML workbook into rows of text and hands them to SetSourceRows.
 * TArchive checks the list of members in Open and then gives out whole members as byte strings;
 * Open must have succeeded before Read, which uses the handle unchecked. ReadWorkbook maps each
 * sheet's position to its member, and ReadXlsxFile loads shared strings and date styles before the
 * sheet, because cells refer to both by index. Read returns false for a missing member and for a
 * broken one, and only the broken one sets error.
 */
#include "import/XlsxSource.h"

#include "import/CsvSource.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <zip.h>

#include <cmath>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace orvisto {

namespace {

struct TZipCloser {
    // Discarding closes the archive without writing anything back, which is all a read-only
    // archive needs.
    void operator()(zip_t* z) const { zip_discard(z); }
};
using TZip = std::unique_ptr<zip_t, TZipCloser>;

// A member's name that stays inside the archive's folder.
bool SafeMemberName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    // Backslashes and colons are refused anywhere in the name, since on Windows they separate
    // folders and mark drives.
    if (name.find('\\') != std::string_view::npos || name.find(':') != std::string_view::npos) return false;
    size_t start = 0;
    while (start <= name.size()) {
        // Without a further slash the end is the name's size, so the last part is tested too.
        // "a/../b" gives "a" and then "..", which refuses it; for "a/b" start ends at 4, past the
        // size of 3, and the loop stops.
        const size_t end = std::min(name.find('/', start), name.size());
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

class TArchive {
public:
    TSourceError Open(const std::string& path) {
        const QFileInfo info(QString::fromStdString(path));
        if (!info.exists() || !info.isFile()) return TSourceError::CannotRead;
        // The packed file is measured before libzip opens it; the loop below holds the unpacked
        // total to the same limit.
        if (info.size() > kLargestSourceFile) return TSourceError::TooLarge;
        int error = 0;
        zip.reset(zip_open(path.c_str(), ZIP_RDONLY, &error));
        // Only failures to open or read the file count as unreadable. Any other libzip error means
        // the contents are not a usable archive.
        if (!zip)
            return error == ZIP_ER_OPEN || error == ZIP_ER_READ ? TSourceError::CannotRead
                                                                : TSourceError::NotWorkbook;
        // Every member is looked at first: one bad member makes the whole file suspect.
        const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
        int64_t total = 0;
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(zip.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
                return TSourceError::NotWorkbook;
            if (!SafeMemberName(st.name)) return TSourceError::UnsafeZip;
            const int64_t size = int64_t(st.size), packed = int64_t(st.comp_size);
            // A 1 MiB member packed to 5,000 bytes is refused, as 1,048,576 is more than 100 *
            // 5,000. A packed size of 0 counts as 1, so a large member that claims it is refused
            // as well.
            if (size >= 64 * 1024 && size > kLargestZipRatio * std::max<int64_t>(packed, 1))
                return TSourceError::UnsafeZip;
            total += size;
            if (total > kLargestSourceFile) return TSourceError::UnsafeZip;
        }
        return TSourceError::None;
    }

    // The member's bytes; false when it is missing. Never more than its stated size is read.
    bool Read(const std::string& name, std::string& bytes, TSourceError& error) {
        zip_stat_t st;
        zip_stat_init(&st);
        // error stays as it was for a missing member, so a caller that passed None can treat the
        // member as optional.
        if (zip_stat(zip.get(), name.c_str(), 0, &st) != 0) return false;
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen(zip.get(), name.c_str(), 0),
                                                               zip_fclose);
        if (!file) {
            error = TSourceError::NotWorkbook;
            return false;
        }
        // The buffer gets the stated size at once, and a read that yields fewer bytes makes the
        // member count as broken.
        bytes.resize(size_t(st.size));
        const zip_int64_t got = zip_fread(file.get(), bytes.data(), st.size);
        if (got < 0 || zip_uint64_t(got) != st.size) {
            error = TSourceError::NotWorkbook;
            return false;
        }
        return true;
    }

private:
    TZip zip;
};

// Reads xml as a stream, refusing a DTD; each start element goes to element(reader).
template <class Each> TSourceError ParseXml(const std::string& xml, Each&& element) {
    // The reader works on xml's own bytes without a copy, so xml must stay alive and unchanged
    // until parsing ends.
    QXmlStreamReader reader(QByteArray::fromRawData(xml.data(), qsizetype(xml.size())));
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        // A DTD stands before the root element, so a document that has one is refused before
        // element has seen anything.
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return TSourceError::DtdRefused;
        // The callback may move the reader on, as StringItem does; the loop then continues from
        // where it stopped.
        if (token == QXmlStreamReader::StartElement) element(reader);
    }
    if (reader.hasError()) return TSourceError::BadXml;
    return TSourceError::None;
}

// The text of the current element's <t> children (rich text runs joined), up to its end.
std::string StringItem(QXmlStreamReader& reader) {
    // Callers stand on <si> or <is>, so the closing name is taken from the reader rather than
    // fixed.
    const QString end = reader.name().toString();
    QString text;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        // readElementText also consumes </t>. Two runs holding "Ab" and "c" therefore give "Abc".
        if (token == QXmlStreamReader::StartElement && reader.name() == u"t")
            text += reader.readElementText(QXmlStreamReader::IncludeChildElements);
        else if (token == QXmlStreamReader::StartElement && (reader.name() == u"rPh"))
            reader.skipCurrentElement(); // phonetic hints are no part of the text
        else if (token == QXmlStreamReader::EndElement && reader.name() == end)
            break;
    }
    return text.toStdString();
}

// Number formats that show a date: the built-in ones and custom codes with day, month or year
// letters outside quotes and brackets.
bool IsDateFormat(int id, const QString& code) {
    // Built-in formats are known by number alone and usually have no code in the styles, so they
    // are settled before the code is looked at.
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47)) return true;
    if (code.isEmpty()) return false;
    bool quoted = false, bracket = false;
    // "yyyy-mm" is a date at its first letter. [Red]0.00 is not, because its d stands in brackets,
    // nor is 0.00 "dkr", whose d stands in quotes.
    for (const QChar c : code) {
        if (c == '"')
            quoted = !quoted;
        else if (c == '[')
            bracket = true;
        else if (c == ']')
            bracket = false;
        else if (!quoted && !bracket &&
                 (c == 'd' || c == 'D' || c == 'y' || c == 'Y' || c == 'm' || c == 'M'))
            return true;
    }
    return false;
}

// Gives a cell's stored number as text: a day for date formats, otherwise the shortest plain form.
// Input that does not parse as a number comes back unchanged.
std::string NumberText(const QString& raw, bool date) {
    bool ok = false;
    const double v = raw.toDouble(&ok);
    if (!ok) return raw.toStdString();
    // The last day taken is 2958465, which is 31.12.9999; larger or negative values are written as
    // plain numbers even in a date format.
    if (date && v >= 0 && v < 2958466) {
        // Counting from 30 December 1899 matches the spreadsheet calendar from March 1900 on, as
        // that calendar includes a 29 February 1900. 45292 gives 01.01.2024, and so does 45292.75,
        // since the time of day is cut off.
        const QDate day = QDate(1899, 12, 30).addDays(qint64(std::floor(v)));
        return day.toString(QStringLiteral("dd.MM.yyyy")).toStdString();
    }
    // Whole values lose any fraction or exponent, so "1E3" becomes "1000". The bound keeps the
    // conversion to qint64 in range.
    if (v == std::floor(v) && std::fabs(v) < 1e15) return QString::number(qint64(v)).toStdString();
    // Fifteen digits hide binary rounding: 0.30000000000000004 becomes "0.3".
    return QString::number(v, 'g', 15).toStdString();
}

// "BC12" → column 54 (from 0); -1 when it names none.
int ColumnOfReference(QStringView ref) {
    int column = 0, letters = 0;
    for (const QChar c : ref) {
        if (c >= 'A' && c <= 'Z') {
            // Base 26 with A as 1: B gives 2, C gives 2 * 26 + 3 = 55, and the return takes off 1
            // for 54.
            column = column * 26 + (c.unicode() - 'A' + 1);
            // Three letters reach 18277 at most, so the sum cannot overflow however long the
            // reference is.
            if (++letters > 3) return -1;
        } else {
            break;
        }
    }
    return letters ? column - 1 : -1;
}

// Both lists run in workbook order, and the same index means the same sheet in each.
struct TWorkbookParts {
    std::vector<std::string> names;
    std::vector<std::string> files; // the sheet's member
};

// Finds each sheet's member in two steps: the workbook gives names and relationship ids, the
// relationships give the member for an id.
TSourceError ReadWorkbook(TArchive& zip, TWorkbookParts& parts) {
    std::string xml;
    TSourceError error = TSourceError::None;
    if (!zip.Read("xl/workbook.xml", xml, error))
        return error == TSourceError::None ? TSourceError::NotWorkbook : error;
    std::vector<std::string> ids;
    error = ParseXml(xml, [&](QXmlStreamReader& r) {
        if (r.name() != u"sheet") return;
        parts.names.push_back(r.attributes().value(QStringLiteral("name")).toString().toStdString());
        QString id;
        // The id attribute carries a namespace prefix, so it is compared by its local name,
        // whatever the prefix.
        for (const auto& a : r.attributes())
            if (a.name() == u"id") id = a.value().toString();
        ids.push_back(id.toStdString());
    });
    if (error != TSourceError::None) return error;
    std::unordered_map<std::string, std::string> targets;
    if (zip.Read("xl/_rels/workbook.xml.rels", xml, error)) {
        error = ParseXml(xml, [&](QXmlStreamReader& r) {
            if (r.name() != u"Relationship") return;
            std::string target = r.attributes().value(QStringLiteral("Target")).toString().toStdString();
            // Targets are relative to xl/ unless they start with a slash: "worksheets/sheet1.xml"
            // and "/xl/worksheets/sheet1.xml" both become "xl/worksheets/sheet1.xml".
            if (!target.empty() && target.front() == '/')
                target.erase(0, 1);
            else
                target = "xl/" + target;
            targets[r.attributes().value(QStringLiteral("Id")).toString().toStdString()] = target;
        });
        if (error != TSourceError::None) return error;
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        // A sheet whose id has no target falls back to the customary name for its position, so the
        // third becomes sheet3.xml.
        const auto it = targets.find(ids[i]);
        parts.files.push_back(it != targets.end() ? it->second
                                                  : "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml");
    }
    return parts.names.empty() ? TSourceError::NotWorkbook : TSourceError::None;
}

} // namespace

bool LooksLikeZip(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) return false;
    // A file shorter than four bytes fails the comparison as well.
    return file.read(4) == QByteArray("PK\x03\x04", 4);
}

std::vector<std::string> XlsxSheetNames(const std::string& path, TSourceError& error) {
    TArchive zip;
    TWorkbookParts parts;
    error = zip.Open(path);
    if (error == TSourceError::None) error = ReadWorkbook(zip, parts);
    // Names gathered before a failure are dropped, so a caller never gets a partial list.
    return error == TSourceError::None ? parts.names : std::vector<std::string>();
}

// table is first written after the whole sheet has been parsed, so every earlier error return
// leaves it as it was.
TSourceError ReadXlsxFile(const std::string& path, int sheet, std::optional<bool> headerRow,
                          TSourceTable& table) {
    TArchive zip;
    TWorkbookParts parts;
    if (const TSourceError e = zip.Open(path); e != TSourceError::None) return e;
    if (const TSourceError e = ReadWorkbook(zip, parts); e != TSourceError::None) return e;
    // Falling back to the first sheet is always possible, as ReadWorkbook fails when there are no
    // sheets.
    if (sheet < 0 || size_t(sheet) >= parts.files.size()) sheet = 0;

    TSourceError error = TSourceError::None;
    std::string xml;
    std::vector<std::string> shared;
    if (zip.Read("xl/sharedStrings.xml", xml, error)) {
        error = ParseXml(xml, [&](QXmlStreamReader& r) {
            // Empty items are stored too, because cells refer to these strings by position.
            if (r.name() == u"si") shared.push_back(StringItem(r));
        });
    }
    if (error != TSourceError::None) return error;

    // Styles: which cell formats show dates.
    std::vector<bool> dateStyle;
    if (zip.Read("xl/styles.xml", xml, error)) {
        std::unordered_map<int, QString> codes;
        // Other style lists hold <xf> elements too, but a cell's style number counts only those
        // inside cellXfs.
        bool inCellXfs = false;
        QXmlStreamReader r(QByteArray::fromRawData(xml.data(), qsizetype(xml.size())));
        while (!r.atEnd()) {
            const auto token = r.readNext();
            if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
                return TSourceError::DtdRefused;
            if (token == QXmlStreamReader::StartElement) {
                if (r.name() == u"numFmt")
                    codes[r.attributes().value(QStringLiteral("numFmtId")).toInt()] =
                        r.attributes().value(QStringLiteral("formatCode")).toString();
                else if (r.name() == u"cellXfs")
                    inCellXfs = true;
                else if (inCellXfs && r.name() == u"xf") {
                    const int id = r.attributes().value(QStringLiteral("numFmtId")).toInt();
                    const auto it = codes.find(id);
                    // This relies on the custom codes having been read already; the format places
                    // them ahead of cellXfs.
                    dateStyle.push_back(IsDateFormat(id, it != codes.end() ? it->second : QString()));
                }
            } else if (token == QXmlStreamReader::EndElement && r.name() == u"cellXfs") {
                inCellXfs = false;
            }
        }
        if (r.hasError()) return TSourceError::BadXml;
    }
    if (error != TSourceError::None) return error;

    if (!zip.Read(parts.files[size_t(sheet)], xml, error))
        return error == TSourceError::None ? TSourceError::NotWorkbook : error;
    std::vector<std::vector<std::string>> rows;
    int64_t refusedBeyond = 0;
    QXmlStreamReader r(QByteArray::fromRawData(xml.data(), qsizetype(xml.size())));
    // Points into rows and is set again after each growth; rows must not grow anywhere else while
    // it is in use.
    std::vector<std::string>* row = nullptr;
    int nextColumn = 0;
    while (!r.atEnd()) {
        const auto token = r.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return TSourceError::DtdRefused;
        if (token != QXmlStreamReader::StartElement) continue;
        if (r.name() == u"row") {
            // Rows skipped by the sheet (r="7" after r="4") stay as empty rows, so records keep
            // their places; an empty row is no record, as in a CSV list.
            const int number = r.attributes().value(QStringLiteral("r")).toInt();
            // With 4 rows read and r="7", rows grows to 6 and the new row becomes the seventh. A
            // missing, repeated or lower number simply appends, and the limit keeps one huge
            // number from allocating a huge gap.
            if (number > int(rows.size()) + 1 && number - int(rows.size()) < 1000000)
                rows.resize(size_t(number - 1));
            rows.emplace_back();
            row = &rows.back();
            nextColumn = 0;
            continue;
        }
        if (r.name() != u"c" || !row) continue;
        const auto attributes = r.attributes();
        const QString type = attributes.value(QStringLiteral("t")).toString();
        const int style = attributes.value(QStringLiteral("s")).toInt();
        int column = ColumnOfReference(attributes.value(QStringLiteral("r")));
        // A cell without a usable reference follows its predecessor: after C1, column 2, it lands
        // in column 3.
        if (column < 0) column = nextColumn;
        nextColumn = column + 1;
        std::string text;
        QString value;
        // Reads on to the cell's own end tag, so that the outer loop resumes at the next cell or
        // row.
        while (!r.atEnd()) {
            const auto t = r.readNext();
            if (t == QXmlStreamReader::StartElement && r.name() == u"v") {
                value = r.readElementText();
            } else if (t == QXmlStreamReader::StartElement && r.name() == u"is") {
                text = StringItem(r);
            } else if (t == QXmlStreamReader::StartElement) {
                r.skipCurrentElement(); // a formula: its cached value is what counts
            } else if (t == QXmlStreamReader::EndElement && r.name() == u"c") {
                break;
            }
        }
        if (type == u"s") {
            const int k = value.toInt();
            // An index outside the shared strings leaves the text empty, and the cell is then
            // passed over.
            if (k >= 0 && size_t(k) < shared.size()) text = shared[size_t(k)];
        } else if (type == u"b") {
            text = value.trimmed() == u"1" ? "TRUE" : "FALSE";
        } else if (type == u"inlineStr") {
            // the text was read from <is>
        } else if (type == u"str" || type == u"e") {
            text = value.toStdString();
        } else if (!value.isEmpty()) {
            // A style number outside the table counts as no date.
            text =
                NumberText(value, style >= 0 && size_t(style) < dateStyle.size() && dateStyle[size_t(style)]);
        }
        // An empty cell does not widen its row, so a row of nothing but empty cells is removed
        // with the gap rows below.
        if (text.empty()) continue;
        // Tested before the row is widened, so a far-off reference costs no memory and is only
        // counted.
        if (size_t(column) >= kWidestSourceRow) {
            ++refusedBeyond;
            continue;
        }
        // Columns passed over become empty strings: cells in A and D alone give four entries.
        if (row->size() <= size_t(column)) row->resize(size_t(column) + 1);
        (*row)[size_t(column)] = std::move(text);
    }
    if (r.hasError()) return TSourceError::BadXml;
    std::erase_if(rows, [](const std::vector<std::string>& cells) { return cells.empty(); });
    // Qt has decoded the XML and toStdString writes UTF-8, whatever encoding the member used.
    table.encoding = TSourceEncoding::Utf8;
    table.invalidCharacters = 0;
    const TSourceError set = SetSourceRows(std::move(rows), headerRow, table);
    // Added after SetSourceRows, so the cells dropped here come on top of the count the table then
    // holds.
    table.refusedCells += refusedBeyond;
    return set;
}

} // namespace orvisto
