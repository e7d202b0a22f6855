#pragma once
// The records of a list written for other programs: CSV (RFC 4180, UTF-8 with a byte-order mark, so
// spreadsheet programs take it for UTF-8) and JSON (an array of objects keyed by the column titles,
// with each record's description lines and the full paths of its pictures). Values are the texts
// the list shows (dictionary entries, carriers, yes/no words), never the stored numbers. Bytes that
// are not UTF-8 (a base written elsewhere) become U+FFFD, so the output is always valid UTF-8.

#include <string>
#include <string_view>
#include <vector>

class QIODevice;

namespace orvisto {

class TBase;
class TRecordList;

// What is written: records (indexes into base.base, in this order) and base columns (from 0, in
// this order). baseFolder (with a trailing separator) resolves stored picture names.
struct TListTable {
    TBase* base = nullptr;
    std::vector<int> records;
    std::vector<int> columns;
    std::string baseFolder;
};

// What the list shows: its records in list order and its data columns in display order.
TListTable ListTableOf(const TRecordList& list);

// The column titles as keys: a title that comes twice (or is empty) gets " (2)", " (3)"… after it,
// so no key of a JSON object is lost.
std::vector<std::string> DistinctTitles(const std::vector<std::string>& titles);

// One CSV field: quoted when it holds the separator, a quote, a line break or a blank at either end;
// quotes inside doubled.
std::string CsvField(std::string_view text, char separator);
// A JSON string literal, quotes included.
std::string JsonString(std::string_view text);

// The header row of titles and one row per record; lines end in CR LF. False when a write failed.
bool WriteListCsv(const TListTable& table, QIODevice& out, char separator = ',');
// [ {title: value, …, "description": [lines], "pictures": [paths]}, … ], UTF-8 without a mark.
// False when a write failed.
bool WriteListJson(const TListTable& table, QIODevice& out);

} // namespace orvisto
