#pragma once
// A table read from a file another program wrote (a CSV or TSV list, a workbook's sheet): its
// column titles and rows as UTF-8 texts, with what the reading had to refuse or change, so the
// import can show it before anything is written.

#include <cstdint>
#include <string>
#include <vector>

namespace orvisto {

// The widest row taken: a base holds at most 63 columns.
inline constexpr size_t kWidestSourceRow = 63;
// The largest source file read.
inline constexpr int64_t kLargestSourceFile = int64_t(1) << 30;

enum class TSourceError {
    None,
    CannotRead,  // missing, not a regular file, unreadable
    TooLarge,    // over kLargestSourceFile
    Empty,       // no row at all
    NotWorkbook, // not a zip, or a workbook without the parts a sheet needs
    UnsafeZip,   // a member's path leaves the archive's folder, or it unpacks far larger than it is
    DtdRefused,  // XML with a document type declaration (entities are never resolved)
    BadXml,      // XML that does not parse
};

enum class TSourceEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Windows1251, Latin1 };

struct TSourceTable {
    std::vector<std::string> titles;            // one per column
    std::vector<std::vector<std::string>> rows; // each at most titles.size() cells
    TSourceEncoding encoding = TSourceEncoding::Utf8;
    char separator = ',';
    bool headerRow = true;
    // Bytes that were no text in the encoding, each replaced by U+FFFD.
    int64_t invalidCharacters = 0;
    // Rows wider than kWidestSourceRow, cut there, and the cells refused beyond it.
    int64_t widerRows = 0;
    int64_t refusedCells = 0;
    // Cells cut off a row when its quoted field did not end before the file did.
    bool unterminatedQuote = false;
};

// The language key of the message of a reading error (%FileName% filled by the caller).
const char* SourceErrorKey(TSourceError error);

} // namespace orvisto

#include <QDate>

#include <optional>
#include <string_view>

namespace orvisto {

// A date as lists write them: day, month, year with ".", "-" or "/" between ("3.1.2024",
// "03-01-2024"), or year first ("2024-01-03", also with a time after it). None when it names no
// real day.
std::optional<QDate> SourceDate(std::string_view text);
// "hh:mm" or "h:mm" (seconds after it allowed), a time of day.
std::optional<std::pair<int, int>> SourceTime(std::string_view text);
// Nothing but the digits 0 to 9 (and at least one).
bool AllDigits(std::string_view text);

} // namespace orvisto
