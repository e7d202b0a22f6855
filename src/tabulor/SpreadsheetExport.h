#pragma once
// The spreadsheet export's rules, without a window: checking a base file, collecting and sorting
// its records, the cell texts of each column type and the layout of the sheet (which cell is bold,
// bordered, filled or wrapped; the column widths), written through a TWorkbook.
// The base file is only ever read.

#include "tabulor/Workbook.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvisto {
class TIniFile;
}

namespace orvisto::tabulor {

// A spreadsheet cell holds at most this many characters (UTF-16 units); longer texts are cut there.
inline constexpr int32_t kMaxCellCharacters = 32767;
// A sheet holds at most this many rows.
inline constexpr int32_t kMaxSheetRows = 1048576;
// Columns fitted wider than this are set to it.
inline constexpr double kMaxColumnWidth = 80.0;
// The most columns a base has.
inline constexpr int32_t kMaxBaseColumns = 63;

// How the description lines are exported (the items of the radio group, in order).
enum class TAddInfo { None = 0, SingleCell = 1, VerticalCells = 2 };

struct TExportOptions {
    TAddInfo addInfo = TAddInfo::VerticalCells;
    bool grayLines = true;   // header and every second record filled
    bool cellBorders = true; // cell borders
    int32_t sortColumn = 0;  // 0-based column the records are sorted by
};

// The carrier kinds every base knows, before its own.
extern const char* const kBuiltInCarrierNames[6];

// A base that passed the check, with what the export needs before its records.
struct TExportBase {
    TExportBase();
    ~TExportBase();
    std::string fileName; // full path
    std::unique_ptr<TIniFile> ini;
    std::vector<std::string> carrierNames;
    int32_t lastRecord = 0;
    int32_t columnTotal = 0;
    std::vector<int32_t> columnTypes;
    std::vector<std::string> columnNames; // the sort column chooser's items
    int32_t sortCol = 0;                  // the chooser's first selection, within the columns
};

struct TCheckResult {
    std::unique_ptr<TExportBase> base; // null when the check failed
    std::string message;               // what to show then
};

// The typed file name with one leading and one trailing double quote removed.
std::string UnquotedName(std::string_view typed);
// The first press of Export: the base named by the typed text, checked, or the message to show.
// A base with the strong protection is opened with the password askPassword gives (the password is
// wiped once the key is derived); without askPassword, or when it gives none, it is refused.
TCheckResult CheckBase(std::string_view typedName,
                       const std::function<std::optional<std::string>()>& askPassword = {});

struct TExportResult {
    bool ok = false;
    std::string error;    // when not ok
    int32_t records = 0;  // records written
    int32_t rows = 0;     // rows of the sheet, the header included
    int32_t cutCells = 0; // texts cut at kMaxCellCharacters
};

// The second press's work: every record of the base into the workbook (closed at the end).
TExportResult WriteExport(const TExportBase& base, const TExportOptions& options, TWorkbook& book);

// ---- Rules exposed for tests -----------------------------------------------------------------------

// The text cut to kMaxCellCharacters UTF-16 units, ending in "…" where it was cut; cut tells
// whether it was. The cut never splits a character.
std::string_view CutToCell(std::string_view text, std::string& storage, bool& cut);
// The width a column needs for this text, in characters of the standard font (an estimate: the
// spreadsheet's own fitting measures the glyphs).
double FittedWidth(std::string_view utf8, bool bold);

} // namespace orvisto::tabulor
