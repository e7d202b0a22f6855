/*
 * Writes the exporter's cells into an .xlsx file through libxlsxwriter. The constructor starts a
 * book with one sheet; each cell write then checks its position, changes the 1-based numbers to
 * the library's 0-based ones, fetches a shared format for the look and, for texts, repairs what
 * the file could not carry. Close packs the file and frees the book, while a book dropped without
 * Close is freed unwritten. A call the library or a range check refuses returns false and leaves
 * its reason in error.
 */
#include "tabulor/XlsxWorkbook.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

namespace orvisto::tabulor {

namespace {

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Length of the valid UTF-8 sequence at s[i], 0 when it is not one (or is a code point XML forbids).
size_t ValidSequence(std::string_view s, size_t i) {
    const auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = at(i);
    if (c < 0x80) return 1;
    // Each length check stands before the cont calls, so a sequence cut off at the end is refused
    // without reading past it.
    const size_t left = s.size() - i;
    auto cont = [&](size_t k) { return (at(i + k) & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF) return left >= 2 && cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3 || !cont(1) || !cont(2)) return 0;
        const unsigned char c1 = at(i + 1);
        if (c == 0xE0 && c1 < 0xA0) return 0;                                              // overlong
        if (c == 0xED && c1 >= 0xA0) return 0;                                             // surrogates
        if (c == 0xEF && c1 == 0xBF && (at(i + 2) == 0xBE || at(i + 2) == 0xBF)) return 0; // U+FFFE, U+FFFF
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4 || !cont(1) || !cont(2) || !cont(3)) return 0;
        const unsigned char c1 = at(i + 1);
        if (c == 0xF0 && c1 < 0x90) return 0;
        if (c == 0xF4 && c1 >= 0x90) return 0;
        return 4;
    }
    return 0;
}

// Seven characters such as _x0041_ are the file format's own escape, which a spreadsheet shows as
// the one letter A.
bool EscapeLooksLike(std::string_view s, size_t i) {
    return i + 7 <= s.size() && s[i] == '_' && s[i + 1] == 'x' && IsHex(s[i + 2]) && IsHex(s[i + 3]) &&
           IsHex(s[i + 4]) && IsHex(s[i + 5]) && s[i + 6] == '_';
}

} // namespace

// Returns false and leaves out untouched when text can go as it is; otherwise out gets a repaired
// copy.
bool MakeXlsxSafe(std::string_view text, std::string& out) {
    // Most texts need nothing: find the first place that does, eight plain ASCII bytes at a time.
    size_t i = 0;
    constexpr uint64_t kHigh = 0x8080808080808080ULL, kOnes = 0x0101010101010101ULL;
    while (i + 8 <= text.size()) {
        uint64_t w;
        std::memcpy(&w, text.data() + i, 8);
        // The XOR turns an underscore into a zero byte, and the subtraction below sets a high bit
        // when the block holds one. A block with an underscore or a non-ASCII byte ends the fast
        // scan, and the next loop looks at single bytes.
        const uint64_t underscore = w ^ (kOnes * uint64_t('_'));
        if ((w & kHigh) != 0 || ((underscore - kOnes) & ~underscore & kHigh) != 0) break;
        i += 8;
    }
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80 && c != '_') {
            ++i;
            continue;
        }
        if (c == '_') {
            if (EscapeLooksLike(text, i)) break;
            ++i;
            continue;
        }
        const size_t n = ValidSequence(text, i);
        if (n == 0) break;
        i += n;
    }
    if (i == text.size()) return false;
    out.assign(text.substr(0, i));
    while (i < text.size()) {
        if (text[i] == '_' && EscapeLooksLike(text, i)) {
            // Only the underscore is escaped and the rest follows as plain text: _x0041_ becomes
            // _x005F_x0041_, which reads back as typed.
            out += "_x005F_";
            ++i;
            continue;
        }
        const size_t n = ValidSequence(text, i);
        if (n == 0) {
            // One bad byte becomes U+FFFD and the scan resumes at the next, so in the bytes C3 62
            // the letter b survives.
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return true;
}

TXlsxWorkbook::TXlsxWorkbook(const std::string& path, bool constantMemory) {
    lxw_workbook_options options{};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    // The library's temporary files (the sheet's rows until they are packed) go beside the
    // workbook, on the disk that must hold it anyway, rather than into /tmp, which may be memory.
    const size_t slash = path.rfind('/');
    // "a.xlsx" gives ".", "/a.xlsx" gives "/" and "/d/a.xlsx" gives "/d".
    tmpdir = slash == std::string::npos ? std::string(".")
             : slash == 0               ? std::string("/")
                                        : path.substr(0, slash);
    options.tmpdir = tmpdir.data();
    book = workbook_new_opt(path.c_str(), &options);
    if (book) sheet = workbook_add_worksheet(book, nullptr);
    if (!book || !sheet) error = "the workbook could not be started";
}

TXlsxWorkbook::~TXlsxWorkbook() {
    // A workbook given up on is freed without writing anything.
    if (book && !closed) lxw_workbook_free(book);
}

// Always returns false, so a caller can end with its result check followed by || Fail(rc).
bool TXlsxWorkbook::Fail(int code) {
    error = lxw_strerror(lxw_error(code));
    return false;
}

// Cells with the same settings share one library format, found by a number packed from them: bold,
// border and grey give 1 + 2 + 16 = 19. Plain cells get null, the library's default look.
lxw_format* TXlsxWorkbook::Format(const TCellStyle& style) {
    if (style.Plain()) return nullptr;
    const unsigned fill = style.fill == TFill::Grey ? 1 : style.fill == TFill::Green ? 2 : 0;
    const unsigned index = (style.bold ? 1u : 0u) | (style.border ? 2u : 0u) | (style.wrap ? 4u : 0u) |
                           (style.integerFormat ? 8u : 0u) | (fill << 4) | (unsigned(style.zeroDigits) << 8);
    lxw_format*& format = formats[index];
    if (format) return format;
    format = workbook_add_format(book);
    if (style.bold) format_set_bold(format);
    // Weight 1 with line style 7 of the automation interface: the hair border, style 7 of the file format.
    if (style.border) format_set_border(format, LXW_BORDER_HAIR);
    if (style.wrap) format_set_text_wrap(format);
    if (style.integerFormat) {
        // Five zero digits give "00000", which shows 42 as 00042; a count of 0 still gives "0".
        const std::string zeros(std::max<size_t>(1, style.zeroDigits), '0');
        format_set_num_format(format, zeros.c_str());
    }
    if (fill != 0) {
        format_set_pattern(format, LXW_PATTERN_SOLID);
        format_set_bg_color(format, fill == 1 ? 0xC0C0C0 : 0xCCFFCC);
    }
    return format;
}

bool TXlsxWorkbook::Cell(int32_t row, int32_t column) {
    if (!sheet) return false;
    // The limits are counts, so a 1-based number equal to the limit is still valid: it becomes the
    // last 0-based index.
    if (row < 1 || column < 1 || row > int32_t(LXW_ROW_MAX) || column > int32_t(LXW_COL_MAX))
        return Fail(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
    return true;
}

bool TXlsxWorkbook::WriteNumber(int32_t row, int32_t column, double value, const TCellStyle& style) {
    if (!Cell(row, column)) return false;
    const lxw_error rc =
        worksheet_write_number(sheet, lxw_row_t(row - 1), lxw_col_t(column - 1), value, Format(style));
    return rc == LXW_NO_ERROR || Fail(rc);
}

bool TXlsxWorkbook::SetListLayout(int32_t lastRow, int32_t lastColumn) {
    if (!sheet) return false;
    if (lastRow < 1 || lastColumn < 1 || lastRow > int32_t(LXW_ROW_MAX) || lastColumn > int32_t(LXW_COL_MAX))
        return Fail(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
    worksheet_set_landscape(sheet);
    worksheet_fit_to_pages(sheet, 1, 0); // one page wide, as many pages long as it takes
    lxw_error rc = worksheet_repeat_rows(sheet, 0, 0);
    if (rc != LXW_NO_ERROR) return Fail(rc);
    worksheet_freeze_panes(sheet, 1, 0);
    rc = worksheet_autofilter(sheet, 0, 0, lxw_row_t(lastRow - 1), lxw_col_t(lastColumn - 1));
    return rc == LXW_NO_ERROR || Fail(rc);
}

bool TXlsxWorkbook::WriteCell(int32_t row, int32_t column, std::string_view text, const TCellStyle& style) {
    if (!Cell(row, column)) return false;
    lxw_format* format = Format(style);
    const lxw_row_t r = lxw_row_t(row - 1);
    const lxw_col_t c = lxw_col_t(column - 1);
    lxw_error rc;
    if (text.empty()) {
        if (!format) return true;
        rc = worksheet_write_blank(sheet, r, c, format);
    } else {
        const char* bytes;
        if (MakeXlsxSafe(text, safe)) {
            bytes = safe.c_str();
        } else {
            // The view need not end in a zero byte and the library wants a C string, so even a
            // text that needs no repair is copied.
            safe.assign(text);
            bytes = safe.c_str();
        }
        rc = worksheet_write_string(sheet, r, c, bytes, format);
    }
    return rc == LXW_NO_ERROR || Fail(rc);
}

bool TXlsxWorkbook::SetColumnWidth(int32_t column, double width) {
    if (!sheet) return false;
    if (column < 1 || column > int32_t(LXW_COL_MAX)) return Fail(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
    const lxw_error rc =
        worksheet_set_column(sheet, lxw_col_t(column - 1), lxw_col_t(column - 1), width, nullptr);
    return rc == LXW_NO_ERROR || Fail(rc);
}

bool TXlsxWorkbook::Close() {
    if (!book) return false;
    if (closed) return error.empty();
    closed = true;
    // Cleared first, so that a value found after a failure comes from this close and not from an
    // earlier call.
    errno = 0;
    const lxw_error rc = workbook_close(book);
    // The library frees the book on failure too, so the pointer must not be used or freed again.
    book = nullptr;
    if (rc == LXW_NO_ERROR) return true;
    error = lxw_strerror(rc);
    if (errno != 0) error += std::string(" (") + std::strerror(errno) + ")";
    return false;
}

} // namespace orvisto::tabulor
