#pragma once
// The workbook as an .xlsx file, written with libxlsxwriter in its constant-memory mode: each row
// goes to disk when the next one starts, so a base of any size is written in little memory (the
// exporter writes rows in ascending order anyway). Texts are made safe for the file on the way:
// bytes that are not UTF-8 become U+FFFD, and a literal "_xHHHH_" is kept literal, where a reader
// would otherwise take it for an escaped character.

#include "tabulor/Workbook.h"

#include <map>
#include <string>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace orvisto::tabulor {

class TXlsxWorkbook : public TWorkbook {
public:
    // Nothing touches the disk before Close, which writes the whole file at path.
    explicit TXlsxWorkbook(const std::string& path, bool constantMemory = true);
    ~TXlsxWorkbook() override;
    TXlsxWorkbook(const TXlsxWorkbook&) = delete;
    TXlsxWorkbook& operator=(const TXlsxWorkbook&) = delete;

    bool WriteCell(int32_t row, int32_t column, std::string_view text, const TCellStyle& style) override;
    bool WriteNumber(int32_t row, int32_t column, double value, const TCellStyle& style) override;
    bool SetColumnWidth(int32_t column, double width) override;
    bool SetListLayout(int32_t lastRow, int32_t lastColumn) override;
    bool Close() override;
    std::string Error() const override { return error; }

private:
    lxw_format* Format(const TCellStyle& style);
    bool Fail(int code);
    bool Cell(int32_t row, int32_t column);

    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    std::map<unsigned, lxw_format*> formats;
    std::string tmpdir; // the library's temporary files, beside the workbook
    std::string safe;   // the text being written, made safe
    std::string error;
    bool closed = false;
};

// The text as the file can hold it: invalid UTF-8 sequences (and the code points XML forbids
// beside the control characters, which the library escapes itself) become U+FFFD; the "_" that
// starts a literal "_xHHHH_" is written "_x005F_", the file's escape of "_". Returns false when the text
// needed nothing (out untouched).
bool MakeXlsxSafe(std::string_view text, std::string& out);

} // namespace orvisto::tabulor
