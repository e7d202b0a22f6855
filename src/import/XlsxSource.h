#pragma once
// A sheet of an .xlsx workbook as a source table, read with libzip and QXmlStreamReader: shared and
// inline strings, numbers, dates by their number format, booleans. A member whose path leaves the
// archive, one that unpacks more than 100 times its packed size, and XML with a document type
// declaration are refused before anything is taken from them.

#include "import/SourceTable.h"

#include <optional>
#include <string>
#include <vector>

namespace orvisto {

// The largest ratio of unpacked to packed size taken for a member of 64 KiB or more (smaller ones
// cannot be bombs worth the name, and tiny parts compress far better than 100 : 1).
inline constexpr int64_t kLargestZipRatio = 100;

// The workbook's sheet names in their order; empty when it is no workbook (error says why).
std::vector<std::string> XlsxSheetNames(const std::string& path, TSourceError& error);
// Sheet number sheet (from 0) of the workbook into table; headerRow as for a CSV list.
TSourceError ReadXlsxFile(const std::string& path, int sheet, std::optional<bool> headerRow,
                          TSourceTable& table);

// A file that starts like a zip archive.
bool LooksLikeZip(const std::string& path);

} // namespace orvisto
