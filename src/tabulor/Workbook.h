#pragma once
// The workbook the exporter fills: cells with their look and the widths of columns. TXlsxWorkbook
// writes a real .xlsx file; TRecordingWorkbook keeps every call, so the layout rules are tested
// without a spreadsheet file.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvisto::tabulor {

// Fill colours by their index in the spreadsheet's standard palette.
enum class TFill : uint8_t { None = 0, Grey = 15, Green = 35 };

struct TCellStyle {
    bool bold = false;
    bool border = false;
    bool wrap = false;
    bool integerFormat = false; // number format "0" (zeroDigits zeros when set)
    uint8_t zeroDigits = 0;     // a number typed with leading zeros shows this many digits
    TFill fill = TFill::None;

    bool operator==(const TCellStyle&) const = default;
    bool Plain() const { return *this == TCellStyle(); }
};

class TWorkbook {
public:
    virtual ~TWorkbook() = default;
    // Rows and columns count from 1. Rows come in ascending order; the cells of one row in any order.
    // An empty text with a look that is not plain makes a blank cell of that look; an empty text of
    // plain look writes nothing. False when the cell was refused; Error() says why.
    virtual bool WriteCell(int32_t row, int32_t column, std::string_view text, const TCellStyle& style) = 0;
    // A number cell: a spreadsheet sums and sorts it as a number.
    virtual bool WriteNumber(int32_t row, int32_t column, double value, const TCellStyle& style) = 0;
    // Width in the spreadsheet's unit (characters of the standard font).
    virtual bool SetColumnWidth(int32_t column, double width) = 0;
    // The sheet as a printed list: landscape, fitted to the page's width, row 1 repeated on every
    // page and frozen on screen, an autofilter on it over rows 1 to lastRow, columns 1 to lastColumn.
    virtual bool SetListLayout(int32_t lastRow, int32_t lastColumn) = 0;
    // Finishes the workbook; false when it could not be written, Error() says why.
    virtual bool Close() = 0;
    virtual std::string Error() const = 0;
};

class TRecordingWorkbook : public TWorkbook {
public:
    struct TCell {
        int32_t row = 0;
        int32_t column = 0;
        std::string text;
        TCellStyle style;
        bool number = false;
        double value = 0;
    };

    bool WriteCell(int32_t row, int32_t column, std::string_view text, const TCellStyle& style) override {
        if (failAtCell >= 0 && int64_t(cells.size()) >= failAtCell) return false;
        if (text.empty() && style.Plain()) return true;
        cells.push_back({row, column, std::string(text), style});
        return true;
    }
    bool WriteNumber(int32_t row, int32_t column, double value, const TCellStyle& style) override {
        if (failAtCell >= 0 && int64_t(cells.size()) >= failAtCell) return false;
        cells.push_back({row, column, std::string(), style, true, value});
        return true;
    }
    bool SetListLayout(int32_t lastRow, int32_t lastColumn) override {
        layout = {lastRow, lastColumn};
        return true;
    }
    bool SetColumnWidth(int32_t column, double width) override {
        widths[column] = width;
        return true;
    }
    bool Close() override {
        closed = true;
        return !failClose;
    }
    std::string Error() const override { return error; }

    // The cell written at (row, column), or null.
    const TCell* At(int32_t row, int32_t column) const {
        for (const TCell& cell : cells)
            if (cell.row == row && cell.column == column) return &cell;
        return nullptr;
    }
    std::string TextAt(int32_t row, int32_t column) const {
        const TCell* cell = At(row, column);
        return cell ? cell->text : std::string();
    }
    int32_t LastRow() const { return cells.empty() ? 0 : cells.back().row; }

    std::vector<TCell> cells;
    std::map<int32_t, double> widths;
    std::pair<int32_t, int32_t> layout{0, 0}; // SetListLayout's rows and columns; 0 0 when not set
    bool closed = false;
    // Failure injection: refuse from this cell on (-1: never), or at Close.
    int64_t failAtCell = -1;
    bool failClose = false;
    std::string error = "the recording workbook refused it";
};

} // namespace orvisto::tabulor
