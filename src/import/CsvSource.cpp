/*
 * Turns the bytes of a delimited text file into rows of UTF-8 cells with one title per column. A
 * file passes through reading, encoding detection, decoding to UTF-8, separator detection, record
 * splitting and finally the header decision, each stage working on the result of the one before.
 * The options can fix the encoding, the separator or the header choice, and whatever is left open
 * is guessed from the content. Damaged input is not refused: bad characters become U+FFFD, and
 * counters and flags in the table record what was replaced or cut.
 */
#include "import/CsvSource.h"

#include "platform/TextUtils.h"
#include "texts/LanguageTexts.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <unordered_set>

namespace orvisto {

namespace {

// Windows-1251 from 0x80 to 0xBF; 0xC0 to 0xFF are U+0410 to U+044F. 0x98 is no character.
constexpr std::array<char16_t, 64> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// The lead byte carries the top bits and each following byte six more: U+0410 becomes 0xD0 0x90.
// Nothing is checked here, so callers must replace surrogates before calling.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

constexpr char32_t kReplacement = 0xFFFD;

// The length of the well-formed UTF-8 sequence at s[i], or 0.
size_t Utf8Sequence(std::string_view s, size_t i) {
    const auto b = [&](size_t k) { return uint8_t(s[k]); };
    const uint8_t c = b(i);
    if (c < 0x80) return 1;
    size_t n = 0;
    // The smallest value that needs this many bytes. It lets the last check refuse overlong forms
    // such as 0xC0 0x80, which would decode to 0.
    char32_t min = 0;
    if ((c & 0xE0) == 0xC0)
        n = 2, min = 0x80;
    else if ((c & 0xF0) == 0xE0)
        n = 3, min = 0x800;
    else if ((c & 0xF8) == 0xF0)
        n = 4, min = 0x10000;
    else
        return 0;
    // A sequence cut off by the end of the text counts as malformed, and the reads below stay
    // inside s.
    if (i + n > s.size()) return 0;
    // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    char32_t v = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        v = (v << 6) | (b(i + k) & 0x3F);
    }
    // Well-formed bits are not enough: overlong forms, values past U+10FFFF and encoded surrogates
    // are refused too.
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    return n;
}

bool HasPrefix(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}

} // namespace

// A byte order mark decides at once. Without one, the bytes are taken as UTF-8 if they mostly read
// as such, and otherwise as one of two single-byte code pages. UTF-16 is recognised only by its
// mark.
TSourceEncoding DetectEncoding(std::string_view bytes) {
    if (HasPrefix(bytes, "\xEF\xBB\xBF")) return TSourceEncoding::Utf8Bom;
    if (HasPrefix(bytes, "\xFF\xFE")) return TSourceEncoding::Utf16LE;
    if (HasPrefix(bytes, "\xFE\xFF")) return TSourceEncoding::Utf16BE;
    int64_t sequences = 0, invalid = 0;
    for (size_t i = 0; i < bytes.size();) {
        if (uint8_t(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const size_t n = Utf8Sequence(bytes, i);
        if (n) {
            ++sequences;
            i += n;
        } else {
            ++invalid;
            // Moves on by a single byte, so a good sequence starting right after a bad byte is
            // still counted.
            ++i;
        }
    }
    // Some damage is tolerated: 5 good sequences against 1 bad byte still mean UTF-8, 4 against 1
    // do not. Empty and pure ASCII input has nothing invalid and ends here as well.
    if (invalid == 0 || sequences > invalid * 4) return TSourceEncoding::Utf8;
    // Bytes 0xC0 to 0xFF are letters in both code pages; Cyrillic words are runs of them.
    int64_t inRuns = 0, alone = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (uint8_t(bytes[i]) < 0xC0) continue;
        const bool before = i > 0 && uint8_t(bytes[i - 1]) >= 0xC0;
        const bool after = i + 1 < bytes.size() && uint8_t(bytes[i + 1]) >= 0xC0;
        (before || after ? inRuns : alone) += 1;
    }
    return inRuns > alone ? TSourceEncoding::Windows1251 : TSourceEncoding::Latin1;
}

// Adds to invalid without resetting it, so the caller has to start it at 0. Each replaced byte or
// unit adds one, and the output is valid UTF-8 whatever the input.
std::string DecodeToUtf8(std::string_view bytes, TSourceEncoding encoding, int64_t& invalid) {
    std::string out;
    switch (encoding) {
    case TSourceEncoding::Utf8Bom:
        if (HasPrefix(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);
        [[fallthrough]];
    case TSourceEncoding::Utf8: {
        out.reserve(bytes.size());
        size_t i = 0;
        while (i < bytes.size()) {
            // Runs of ASCII and of good sequences are copied whole.
            const size_t start = i;
            size_t n = 0;
            while (i < bytes.size() && (n = Utf8Sequence(bytes, i)) != 0) i += n;
            out.append(bytes.substr(start, i - start));
            if (i < bytes.size()) {
                // One U+FFFD for each bad byte, then decoding starts again at the next byte, so
                // damage does not swallow the good text after it.
                AppendUtf8(out, kReplacement);
                ++invalid;
                ++i;
            }
        }
        return out;
    }
    case TSourceEncoding::Utf16LE:
    case TSourceEncoding::Utf16BE: {
        const bool little = encoding == TSourceEncoding::Utf16LE;
        size_t i = 0;
        // The mark is optional here, so an encoding chosen through the options works with or
        // without it.
        if (HasPrefix(bytes, little ? std::string_view("\xFF\xFE") : std::string_view("\xFE\xFF"))) i = 2;
        out.reserve(bytes.size());
        auto unit = [&](size_t k) -> char16_t {
            const uint8_t a = uint8_t(bytes[k]), b = uint8_t(bytes[k + 1]);
            return little ? char16_t(a | b << 8) : char16_t(a << 8 | b);
        };
        for (; i + 1 < bytes.size(); i += 2) {
            const char16_t u = unit(i);
            // A pair needs four bytes, hence i + 3. At the very end a high surrogate falls through
            // to the replacement below.
            if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
                const char16_t low = unit(i + 2);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of
                    // 2 below, with the loop's own, passes over both units.
                    AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00));
                    i += 2;
                    continue;
                }
            }
            // A surrogate without its partner. Only this unit is replaced; the one after it is
            // decoded on its own in the next round.
            if (u >= 0xD800 && u <= 0xDFFF) {
                AppendUtf8(out, kReplacement);
                ++invalid;
            } else {
                AppendUtf8(out, u);
            }
        }
        // An odd number of bytes leaves half a unit, which is reported as one bad character
        // instead of being dropped silently.
        if (i < bytes.size()) {
            AppendUtf8(out, kReplacement);
            ++invalid;
        }
        return out;
    }
    case TSourceEncoding::Windows1251:
    case TSourceEncoding::Latin1: {
        const bool cyrillic = encoding == TSourceEncoding::Windows1251;
        out.reserve(bytes.size() * 2);
        for (const char ch : bytes) {
            const uint8_t c = uint8_t(ch);
            if (c < 0x80) {
                out += ch;
            } else if (!cyrillic) {
                // In Latin-1 the byte value is the code point itself, so no table is needed.
                AppendUtf8(out, c);
            } else if (c >= 0xC0) {
                AppendUtf8(out, 0x0410 + (c - 0xC0));
            } else {
                const char16_t u = kCp1251High[c - 0x80];
                // The table holds U+FFFD for 0x98, so that byte is counted as invalid here and
                // written as the replacement.
                if (u == kReplacement) ++invalid;
                AppendUtf8(out, u);
            }
        }
        return out;
    }
    }
    return out;
}

namespace {

// Calls line(fields) for each of the first records of text (quotes honoured), at most limit.
template <class Each> void EachRecord(std::string_view text, char separator, size_t limit, Each&& each) {
    // The callback receives a reference to this buffer, which is cleared for the next record, so
    // it must copy whatever it wants to keep.
    std::vector<std::string> fields;
    std::string field;
    size_t i = 0;
    size_t count = 0;
    const size_t n = text.size();
    while (i < n && count < limit) {
        fields.clear();
        bool endOfRecord = false;
        bool unterminated = false;
        while (!endOfRecord) {
            field.clear();
            // A quote opens a quoted field only as the very first character. In a field such as
            // 5"x it is ordinary text.
            if (i < n && text[i] == '"') {
                ++i;
                bool closed = false;
                while (i < n) {
                    const size_t q = text.find('"', i);
                    // With no closing quote the rest of the text, separators and line breaks
                    // included, becomes this one field, and the record is flagged.
                    if (q == std::string_view::npos) {
                        field.append(text.substr(i));
                        i = n;
                        break;
                    }
                    field.append(text.substr(i, q - i));
                    i = q + 1;
                    // A doubled quote stands for one quote character: "a""b" is read as a, then a
                    // quote, then b. A single one closes the field.
                    if (i < n && text[i] == '"') {
                        field += '"';
                        ++i;
                    } else {
                        closed = true;
                        break;
                    }
                }
                if (!closed) unterminated = true;
                // Anything between the closing quote and the separator is kept, as spreadsheets do.
                while (i < n && text[i] != separator && text[i] != '\n' && text[i] != '\r')
                    field += text[i++];
            } else {
                size_t j = i;
                while (j < n && text[j] != separator && text[j] != '\n' && text[j] != '\r') ++j;
                field.assign(text.substr(i, j - i));
                i = j;
            }
            fields.push_back(field);
            // Reached after a field has been stored. A text ending in a separator goes round once
            // more, so "a," gives two fields, the second empty.
            if (i >= n) {
                endOfRecord = true;
            } else if (text[i] == separator) {
                ++i;
            } else {
                // CR LF counts as one line end, and a lone CR or LF also ends the record, so mixed
                // line ends do not produce empty records.
                if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
                ++i;
                endOfRecord = true;
            }
        }
        // A line with nothing on it is no record.
        if (fields.size() == 1 && fields[0].empty() && !unterminated) continue;
        ++count;
        each(fields, unterminated);
    }
}

// Accepts digits with signs, points, commas and spaces in any order, so "1 234,50" and
// "2024-01-05" pass. At least one digit is needed, so a lone "-" does not.
bool IsNumberLike(std::string_view s) {
    s = TrimView(s);
    if (s.empty()) return false;
    bool digit = false;
    for (const char c : s) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c != '.' && c != ',' && c != '-' && c != '+' && c != ' ')
            return false;
    }
    return digit;
}

// Guesses whether the first row holds titles: every cell must be filled, unlike a number, date or
// time, and different from the others. A single row counts as a header, and no rows at all do not.
bool LooksLikeHeader(const std::vector<std::vector<std::string>>& rows) {
    if (rows.size() < 2) return rows.size() == 1;
    const auto& first = rows[0];
    std::unordered_set<std::string> seen;
    for (const std::string& cell : first) {
        const std::string_view t = TrimView(cell);
        if (t.empty() || IsNumberLike(t) || SourceDate(t) || SourceTime(t)) return false;
        if (!seen.insert(std::string(t)).second) return false;
    }
    // Bounds the work on large sources: the first row and at most 199 after it are looked at.
    const size_t probe = std::min<size_t>(rows.size(), 200);
    for (size_t c = 0; c < first.size(); ++c)
        for (size_t r = 1; r < probe; ++r)
            if (c < rows[r].size() && rows[r][c] == first[c]) return false;
    return true;
}

} // namespace

// Splits the first 20 records with each candidate and keeps the one giving the most even columns.
// If none yields two columns, the comma remains.
char DetectSeparator(std::string_view text) {
    char best = ',';
    double bestScore = -1;
    for (const char separator : {',', ';', '\t'}) {
        std::vector<size_t> widths;
        EachRecord(text, separator, 20,
                   [&](const std::vector<std::string>& fields, bool) { widths.push_back(fields.size()); });
        if (widths.empty()) continue;
        // Rows that agree with the first row's width, weighted by that width: one column splits
        // nothing.
        const size_t width = widths[0];
        if (width < 2) continue;
        const size_t agree = size_t(std::count(widths.begin(), widths.end(), width));
        // Agreement gives up to 100 points and width up to 63. Twenty records all 3 wide score
        // 103; if only 10 of 20 match a first row 9 wide, the score is 59.
        const double score =
            double(agree) / double(widths.size()) * 100.0 + double(std::min<size_t>(width, 63));
        // Tab first, then semicolon: a comma inside values is the more common accident.
        if (score > bestScore || (score == bestScore && separator != ',')) {
            bestScore = score;
            best = separator;
        }
    }
    return best;
}

// Takes over the rows, cuts them to the permitted width and settles the titles. Short rows are not
// padded, so a row can have fewer cells than there are titles and readers must check its size.
TSourceError SetSourceRows(std::vector<std::vector<std::string>> rows, std::optional<bool> headerRow,
                           TSourceTable& table) {
    table.rows.clear();
    table.titles.clear();
    table.widerRows = table.refusedCells = 0;
    size_t widest = 0;
    for (auto& row : rows) {
        // Cutting happens before the widest row is measured, so the number of titles stays within
        // kWidestSourceRow. A row 3 cells too wide adds 1 to widerRows and 3 to refusedCells.
        if (row.size() > kWidestSourceRow) {
            ++table.widerRows;
            table.refusedCells += int64_t(row.size() - kWidestSourceRow);
            row.resize(kWidestSourceRow);
        }
        widest = std::max(widest, row.size());
    }
    table.rows = std::move(rows);
    // Returns before the header decision, so an empty source has no titles and leaves headerRow as
    // it was.
    if (table.rows.empty()) return TSourceError::Empty;
    table.headerRow = headerRow.value_or(LooksLikeHeader(table.rows));
    if (table.headerRow) {
        // Moved out before the erase, which destroys the element. A source consisting of a header
        // alone ends with titles and no rows, and is still no error.
        std::vector<std::string> first = std::move(table.rows.front());
        table.rows.erase(table.rows.begin());
        // Runs to the widest row, not the header's own length, so columns beyond the header and
        // blank titles get a numbered name.
        for (size_t c = 0; c < widest; ++c) {
            const std::string title = c < first.size() ? std::string(TrimView(first[c])) : std::string();
            table.titles.push_back(title.empty() ? UntitledColumn(c) : title);
        }
    } else {
        for (size_t c = 0; c < widest; ++c) table.titles.push_back(UntitledColumn(c));
    }
    return TSourceError::None;
}

// Expects UTF-8 text and leaves the table's encoding and invalid count alone. One unterminated
// record is enough to set the flag for the whole table.
TSourceError ReadCsvText(std::string_view text, char separator, std::optional<bool> headerRow,
                         TSourceTable& table) {
    table.separator = separator;
    table.unterminatedQuote = false;
    std::vector<std::vector<std::string>> rows;
    EachRecord(text, separator, SIZE_MAX, [&](const std::vector<std::string>& fields, bool unterminated) {
        if (unterminated) table.unterminatedQuote = true;
        rows.push_back(fields);
    });
    return SetSourceRows(std::move(rows), headerRow, table);
}

TSourceError ReadCsvBytes(std::string_view bytes, const TCsvOptions& options, TSourceTable& table) {
    table.encoding = options.encoding.value_or(DetectEncoding(bytes));
    // The decoder only adds to this count, so a reused table would otherwise carry over the
    // previous file's errors.
    table.invalidCharacters = 0;
    const std::string text = DecodeToUtf8(bytes, table.encoding, table.invalidCharacters);
    // Searched for in the decoded text, because in UTF-16 bytes a separator is two bytes wide and
    // would split wrongly.
    const char separator = options.separator.value_or(DetectSeparator(text));
    return ReadCsvText(text, separator, options.headerRow, table);
}

TSourceError ReadSourceFile(const std::string& path, std::string& bytes) {
    const QFileInfo info(QString::fromStdString(path));
    if (!info.exists() || !info.isFile()) return TSourceError::CannotRead;
    // The size is checked before any memory is taken. A file of exactly the limit is still
    // accepted.
    if (info.size() > kLargestSourceFile) return TSourceError::TooLarge;
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly)) return TSourceError::CannotRead;
    bytes.resize(size_t(info.size()));
    const qint64 got = file.read(bytes.data(), qint64(bytes.size()));
    if (got < 0) return TSourceError::CannotRead;
    // A read can deliver fewer bytes than the size reported earlier. Shrinking to the real count
    // keeps the zero filling of the buffer out of the text.
    bytes.resize(size_t(got));
    return TSourceError::None;
}

TSourceError ReadCsvFile(const std::string& path, const TCsvOptions& options, TSourceTable& table) {
    std::string bytes;
    // When reading fails the table is not touched and still holds whatever it held before.
    if (const TSourceError e = ReadSourceFile(path, bytes); e != TSourceError::None) return e;
    return ReadCsvBytes(bytes, options, table);
}

// Columns are counted from 0 in the code and from 1 in the title, so column 0 is shown with the
// number 1.
std::string UntitledColumn(size_t column) {
    return LangText("ImportUntitledColumn", {}, {}, {}, std::to_string(column + 1));
}

} // namespace orvisto
