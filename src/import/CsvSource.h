#pragma once
// Lists written by spreadsheet and collection programs as CSV or TSV (RFC 4180: quoted fields,
// doubled quotes, line breaks inside quotes): the encoding, the separator and the header row found
// from the bytes unless the user chose them, and the text decoded to UTF-8.

#include "import/SourceTable.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvisto {

struct TCsvOptions {
    std::optional<TSourceEncoding> encoding;
    std::optional<char> separator; // ',', ';' or '\t'
    std::optional<bool> headerRow;
};

// UTF-8 (with or without its mark), UTF-16 by its mark; else Windows-1251 when the bytes above
// 127 come in runs, as the letters of Cyrillic words do, and Latin-1 when they stand alone, as
// accented letters among Latin ones do. Text that is UTF-8 but for a few damaged bytes stays UTF-8.
TSourceEncoding DetectEncoding(std::string_view bytes);
// The bytes as UTF-8 (any mark dropped); each byte or unit that is no text becomes U+FFFD, counted
// in invalid.
std::string DecodeToUtf8(std::string_view bytes, TSourceEncoding encoding, int64_t& invalid);
// Of comma, semicolon and tab, the one that splits the first lines (outside quotes) most evenly.
char DetectSeparator(std::string_view text);

// Reads the decoded text into table (its rows, titles, counts); the header row taken as options say
// or as it looks: a first row of distinct texts none of which is a number or a date, each absent
// from the rest of its column.
TSourceError ReadCsvText(std::string_view text, char separator, std::optional<bool> headerRow,
                         TSourceTable& table);
TSourceError ReadCsvBytes(std::string_view bytes, const TCsvOptions& options, TSourceTable& table);
TSourceError ReadCsvFile(const std::string& path, const TCsvOptions& options, TSourceTable& table);

// Rows read from any source into table: rows wider than a base are cut (and counted), the header
// row taken as headerRow says or as it looks, as above.
TSourceError SetSourceRows(std::vector<std::vector<std::string>> rows, std::optional<bool> headerRow,
                           TSourceTable& table);

// A regular file's bytes, up to kLargestSourceFile.
TSourceError ReadSourceFile(const std::string& path, std::string& bytes);

// The title of a column without one: "Column 3" in the interface language.
std::string UntitledColumn(size_t column);

} // namespace orvisto
