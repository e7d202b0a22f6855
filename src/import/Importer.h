#pragma once
// Turning a source table into records: the kind of column each source column becomes in a new base
// (proposed from its values), or the column of an open base it goes to; each value converted to
// its column's stored form (refused when it cannot be, dictionary and carrier texts matched as
// copying between bases matches them and added when missing); a preview of the first rows; and the
// records appended to the base with one log entry each.

#include "import/SourceTable.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvisto {

class TBase;
class TClock;
struct TBaseDesign;

// What a source column becomes in a new base.
enum TImportKind : int {
    ikSkip,
    ikName1,
    ikName2,
    ikCarrier,
    ikText,
    ikDigits,
    ikTime,
    ikDate,
    ikBool,
    ikSingle, // a dictionary of its own, one entry per cell
    ikMulti,  // a dictionary of its own, several entries per cell
};
inline constexpr int kImportKindCount = ikMulti + 1;
// The language key naming a kind in the dialog.
const char* ImportKindKey(TImportKind kind);

// How many rows, spread over the table, decide a column's kind.
inline constexpr size_t kKindSample = 5000;

// The kind a column's values suggest: all dates, times or yes/no words, all digits; few distinct
// values (a dictionary); values joined by ";" or ", " from few distinct parts (several entries).
TImportKind DetectKind(const TSourceTable& table, size_t column);

// The design of a new base for the table: the first two text columns become the names (a column
// titled as a carrier the carrier), every other column the kind its values suggest; at most eight
// dictionaries (further ones stay text) and 63 columns.
std::vector<TImportKind> ProposeKinds(const TSourceTable& table);
// The base design of those kinds, named name, and for each source column its column in it (-1 left
// out). A design always has its three fixed columns.
TBaseDesign DesignOfKinds(const TSourceTable& table, const std::vector<TImportKind>& kinds,
                          const std::string& name, std::vector<int>& columnOfSource);

// Into an open base: each source column to the target column of the same name (case and blanks
// aside), else -1.
std::vector<int> MatchColumns(const TSourceTable& table, const TBase& target);

// What became of one value.
enum class TValueFate : uint8_t { Kept, Changed, Refused, Added };

struct TConvertedValue {
    std::string stored; // the stored form (empty when refused)
    std::string shown;  // as the preview shows it
    TValueFate fate = TValueFate::Kept;
};

// Converts values into the target base: dictionary entries and carriers it lacks are added to it
// (the document too) when apply, else only counted, so the preview adds nothing.
class TValueConverter {
public:
    TValueConverter(TBase& target, bool apply);
    ~TValueConverter();
    TValueConverter(const TValueConverter&) = delete;
    TValueConverter& operator=(const TValueConverter&) = delete;
    TConvertedValue Convert(int column, std::string_view value);
    int64_t AddedEntries() const { return added; }

private:
    struct TIndex;
    struct TYesNo;
    TBase& target;
    bool apply;
    int64_t added = 0;
    std::unique_ptr<TIndex> index;
    std::unique_ptr<TYesNo> yesNo;
};

struct TImportPreview {
    // The first rows as they will become records: per row the target columns' texts and fates.
    std::vector<std::vector<TConvertedValue>> rows;
    int64_t records = 0;    // records to add
    int64_t newEntries = 0; // dictionary entries and carriers to add
    int64_t refused = 0;    // values refused
    int64_t changed = 0;    // values changed to fit
};
inline constexpr size_t kPreviewRows = 50;

// The preview of importing table with columnOfSource into target; nothing of target changes.
TImportPreview PreviewImport(const TSourceTable& table, const std::vector<int>& columnOfSource,
                             TBase& target);

struct TImportResult {
    int64_t records = 0;
    int64_t newEntries = 0;
    int64_t refused = 0;
    bool cancelled = false;
};

// Appends one record per row of table to target (entered today, one log entry each); progress gets
// the rows done so far now and then, and a false answer stops the import there.
TImportResult ImportRows(const TSourceTable& table, const std::vector<int>& columnOfSource, TBase& target,
                         const TClock& clock, const std::function<bool(int64_t done)>& progress = {});

} // namespace orvisto
