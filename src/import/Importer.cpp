/*
 * Turns the text cells of a source table into records of a base. For a new base, a kind is
 * proposed per column from its values and title, and the kinds become a design; for an open base,
 * source columns are matched to target columns by name. Both ways yield a map from source column
 * to target column, with -1 for one left out, which preview and import follow alike. Both send
 * cells through the same converter, which numbers new entries without storing them in a preview
 * and writes them to the base in an import.
 */
#include "import/Importer.h"

#include "output/CopyRecords.h"
#include "platform/Clock.h"
#include "platform/TextUtils.h"
#include "storage/BaseDesign.h"
#include "storage/BaseFile.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "storage/LogFile.h"
#include "storage/MyIniFiles.h"
#include "texts/LanguageTexts.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace orvisto {

const char* ImportKindKey(TImportKind kind) {
    switch (kind) {
    case ikSkip:
        return "ImportKindSkip";
    case ikName1:
        return "ColTypeName1";
    case ikName2:
        return "ColTypeName2";
    case ikCarrier:
        return "ColTypeCarrier";
    case ikText:
        return "ColTypeText";
    case ikDigits:
        return "ColTypeDigits";
    case ikTime:
        return "ColTypeTime";
    case ikDate:
        return "ColTypeDate";
    case ikBool:
        return "ColTypeBool";
    case ikSingle:
        return "ColTypeSingleSel";
    case ikMulti:
        return "ColTypeMultiSel";
    }
    // The cases above cover the whole enumeration; an integer cast to a kind outside it is named
    // as text.
    return "ColTypeText";
}

namespace {

// The words read as yes and no: fixed ones and the language's own, in upper case.
struct TYesNoWords {
    std::string yes = UpperText(LangText("FieldChecked"));
    std::string no = UpperText(LangText("FieldNonChecked"));
    // Counted in bytes, not letters: the longest fixed word, "НЕТ", takes 6 bytes in UTF-8. Longer
    // values are turned away before the upper-case copy is made, which spares that work on long
    // texts.
    size_t longest = std::max<size_t>(std::max(yes.size(), no.size()), 6);
};

// 1 for yes, 0 for no, -1 for neither.
int YesNoWord(std::string_view text, const TYesNoWords& words) {
    text = TrimView(text);
    if (text.size() > words.longest) return -1;
    const std::string upper = UpperText(text);
    for (const char* yes : {"1", "YES", "Y", "TRUE", "ДА", "+"})
        if (upper == yes) return 1;
    for (const char* no : {"0", "NO", "N", "FALSE", "НЕТ", "-"})
        if (upper == no) return 0;
    if (upper == words.yes) return 1;
    if (upper == words.no) return 0;
    return -1;
}

// The parts of a value of several entries: split at ";" when it has one, else at ",".
std::vector<std::string_view> EntryParts(std::string_view value) {
    std::vector<std::string_view> parts;
    // A comma counts as part of an entry once a semicolon is present: "Smith, J.; Brown" gives
    // "Smith, J." and "Brown", while "red, blue" gives "red" and "blue".
    const char mark = value.find(';') != std::string_view::npos ? ';' : ',';
    size_t start = 0;
    while (start <= value.size()) {
        const size_t end = std::min(value.find(mark, start), value.size());
        const std::string_view part = TrimView(value.substr(start, end - start));
        // Empty parts are dropped, so "a;;b;" gives two parts and a value of separators alone
        // gives none.
        if (!part.empty()) parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

// Matches the whole title, not a part of it, so the words listed here must be in the form
// FoldedText returns.
bool IsCarrierTitle(std::string_view title) {
    const std::string folded = FoldedText(title);
    for (const char* name : {"CARRIER", "НОСИТЕЛЬ", "MEDIUM", "MEDIA", "ФОРМАТ", "FORMAT"})
        if (folded == name) return true;
    return false;
}

} // namespace

// Counts how many sampled values fit each kind, then tests from the strictest kind to the loosest.
// The strict kinds need every filled cell to fit, so a single stray value in the sample moves the
// column on to the dictionary and text tests.
TImportKind DetectKind(const TSourceTable& table, size_t column) {
    const TYesNoWords yesNoWords;
    // Up to kKindSample rows spread over the table decide: a value they miss that does not fit is
    // refused and counted in the preview like any other.
    const size_t step = std::max<size_t>(1, table.rows.size() / kKindSample);
    size_t filled = 0, dates = 0, times = 0, digits = 0, yesNo = 0, words = 0, joined = 0, longest = 0;
    std::unordered_set<std::string> distinct, parts;
    size_t partCount = 0;
    // The step is a whole-number quotient: 12,000 rows give 2, so rows 0, 2, 4 and on are read,
    // 6,000 in all, while 9,999 rows give 1 and are all read.
    for (size_t r = 0; r < table.rows.size(); r += step) {
        const auto& row = table.rows[r];
        // Rows may be shorter than the title row; a missing cell counts as an empty one and has no
        // say.
        if (column >= row.size()) continue;
        const std::string_view v = TrimView(row[column]);
        if (v.empty()) continue;
        ++filled;
        longest = std::max(longest, v.size());
        if (SourceDate(v)) ++dates;
        if (SourceTime(v)) ++times;
        if (AllDigits(v)) ++digits;
        if (const int w = YesNoWord(v, yesNoWords); w >= 0) {
            ++yesNo;
            if (!AllDigits(v)) ++words;
        }
        // The set may stop growing past 1000 because the tests below ask for at most 500; this
        // bounds the memory a column of long unique texts takes.
        if (distinct.size() <= 1000) distinct.emplace(FoldedText(v));
        if (v.find(';') != std::string_view::npos || v.find(", ") != std::string_view::npos) ++joined;
        for (const std::string_view p : EntryParts(v)) {
            ++partCount;
            if (parts.size() <= 1000) parts.emplace(FoldedText(p));
        }
    }
    if (filled == 0) return ikText;
    if (dates == filled) return ikDate;
    if (times == filled) return ikTime;
    // Comes before the digits test, as "1" and "0" pass both. A column of only 1 and 0 has no word
    // in it and becomes digits; one "yes" among them makes it yes/no.
    if (yesNo == filled && words > 0) return ikBool;
    if (digits == filled) return ikDigits;
    // A list of entries: a good share of the values hold several, taken from a small set.
    if (joined * 5 >= filled && joined >= 2 && parts.size() <= 500 && parts.size() * 2 <= partCount)
        return ikMulti;
    // Each distinct text must occur twice on average: 100 filled cells with 50 different texts
    // make a dictionary, with 51 they stay text. The length limit of 80 is in bytes.
    if (distinct.size() <= 500 && distinct.size() * 2 <= filled && longest <= 80) return ikSingle;
    return ikText;
}

std::vector<TImportKind> ProposeKinds(const TSourceTable& table) {
    std::vector<TImportKind> kinds;
    // The count starts at 3 because a design holds both names and the carrier even when no source
    // column fills them.
    int names = 0, dictionaries = 0, columns = 3;
    bool carrier = false;
    for (size_t c = 0; c < table.titles.size(); ++c) {
        TImportKind kind = DetectKind(table, c);
        // The title outweighs the values here, and only for the first such column; a later one is
        // judged by its values like the rest.
        if (!carrier && IsCarrierTitle(table.titles[c])) {
            kind = ikCarrier;
            carrier = true;
        } else if (names < 2 && (kind == ikText || kind == ikSingle)) {
            // A column with few distinct values may also serve as a name, and then uses up none of
            // the eight dictionaries.
            kind = names++ == 0 ? ikName1 : ikName2;
        } else if (kind == ikSingle || kind == ikMulti) {
            if (++dictionaries > 8) kind = ikText;
        }
        // Names and the carrier are already in the starting 3, so 60 other columns fit under the
        // limit of 63 and the 61st is skipped.
        if (kind != ikName1 && kind != ikName2 && kind != ikCarrier && ++columns > int(kWidestSourceRow))
            kind = ikSkip;
        kinds.push_back(kind);
    }
    return kinds;
}

// Applies the limits on fixed columns, dictionaries and width itself, so it also holds for kinds
// that did not come from ProposeKinds. Source columns beyond the end of kinds are left out.
TBaseDesign DesignOfKinds(const TSourceTable& table, const std::vector<TImportKind>& kinds,
                          const std::string& name, std::vector<int>& columnOfSource) {
    TBaseDesign design;
    design.name = name;
    design.columnNames = {LangText("ColTypeName1"), LangText("ColTypeName2"), LangText("ColTypeCarrier")};
    design.columnCodes = {ctName1, ctName2, ctCarrier};
    columnOfSource.assign(table.titles.size(), -1);
    bool fixedTaken[3] = {false, false, false};
    for (size_t c = 0; c < table.titles.size() && c < kinds.size(); ++c) {
        TImportKind kind = kinds[c];
        const std::string& title = table.titles[c];
        if (kind == ikName1 || kind == ikName2 || kind == ikCarrier) {
            const int fixed = kind == ikName1 ? 0 : kind == ikName2 ? 1 : 2;
            if (!fixedTaken[fixed]) {
                fixedTaken[fixed] = true;
                design.columnNames[size_t(fixed)] = title;
                columnOfSource[c] = fixed;
                // Leaves before the width check below: a fixed column already has its place in the
                // design, so taking it adds no column.
                continue;
            }
            kind = ikText; // a second one is an ordinary column
        }
        if (kind == ikSkip || design.columnCodes.size() >= kWidestSourceRow) continue;
        int32_t code = ctText;
        switch (kind) {
        case ikDigits:
            code = ctDigits;
            break;
        case ikTime:
            code = ctTime;
            break;
        case ikDate:
            code = ctDate;
            break;
        case ikBool:
            code = ctBool;
            break;
        case ikSingle:
        case ikMulti:
            if (design.dictionaries.size() < 8) {
                design.dictionaries.push_back(title);
                // The size is read after the push, so dictionaries are numbered from 1: the first
                // single-choice column gets ctSingleBase + 1. A ninth dictionary column keeps
                // ctText, set above.
                code = (kind == ikSingle ? ctSingleBase : ctMultiBase) + int32_t(design.dictionaries.size());
            }
            break;
        default:
            break;
        }
        // Taken before the push, so it is the index the new column is about to get, 3 for the
        // first one after the fixed columns.
        columnOfSource[c] = int(design.columnCodes.size());
        design.columnNames.push_back(title);
        design.columnCodes.push_back(code);
    }
    return design;
}

// Each target column is given out once. With two source columns titled "Notes" and one such
// target, the first gets it and the second stays at -1; with two such targets they pair up in
// order.
std::vector<int> MatchColumns(const TSourceTable& table, const TBase& target) {
    std::vector<int> map(table.titles.size(), -1);
    std::vector<bool> taken(size_t(target.cols), false);
    for (size_t c = 0; c < table.titles.size(); ++c) {
        const std::string title = FoldedText(table.titles[c]);
        for (int k = 0; k < target.cols; ++k)
            if (!taken[size_t(k)] && FoldedText(target.columns[size_t(k)].name) == title) {
                map[c] = k;
                taken[size_t(k)] = true;
                break;
            }
    }
    return map;
}

// ---- Values -----------------------------------------------------------------------------------------

struct TValueConverter::TYesNo : TYesNoWords {};

// Lookups by folded text that hold both the base's own entries and those met during this pass.
// They are filled once and then kept in step by Convert alone, so changing the target's lists by
// other means while a converter lives would leave them stale.
struct TValueConverter::TIndex {
    // Per dictionary (from 0) its entries by folded text, built on first use.
    std::vector<std::unique_ptr<std::unordered_map<std::string, size_t>>> entries;
    std::unique_ptr<std::unordered_map<std::string, int32_t>> carriers;
    // What the preview would add: pretend numbers beyond the lists.
    std::vector<size_t> pretendEntries;
    int32_t pretendCarriers = 0;
};

TValueConverter::TValueConverter(TBase& target, bool apply)
    : target(target), apply(apply), index(std::make_unique<TIndex>()) {
    // Sized once from the target, so the number of dictionaries must stay the same for the
    // converter's life.
    index->entries.resize(target.dictionaries.size());
    index->pretendEntries.assign(target.dictionaries.size(), 0);
}
TValueConverter::~TValueConverter() = default;

TConvertedValue TValueConverter::Convert(int column, std::string_view raw) {
    TConvertedValue out;
    if (column < 0 || column >= target.cols) return out;
    const int32_t type = target.columns[size_t(column)].colType;
    std::string_view value = TrimView(raw);
    // An empty cell is neither refused nor changed: it stays Kept with an empty stored form.
    if (value.empty()) return out;
    // Keeps the source text in shown, so the preview can display what was refused while nothing of
    // it is stored.
    auto refuse = [&] {
        out.stored.clear();
        out.shown = std::string(value);
        out.fate = TValueFate::Refused;
        return out;
    };
    switch (type) {
    case ctName1:
    case ctName2:
    case ctText: {
        // A base holds a value on one line.
        out.stored.reserve(value.size());
        for (const char c : value) {
            if (c == '\r' || c == '\n' || c == '\t') {
                // A run of breaks and tabs becomes one blank: for "a\r\nb" the \r adds it and the
                // \n finds it there, giving "a b".
                if (!out.stored.empty() && out.stored.back() != ' ') out.stored += ' ';
                out.fate = TValueFate::Changed;
            } else {
                out.stored += c;
            }
        }
        out.shown = out.stored;
        return out;
    }
    case ctDigits:
        if (!AllDigits(value)) return refuse();
        out.stored = out.shown = std::string(value);
        return out;
    case ctDate: {
        const auto date = SourceDate(value);
        if (!date) return refuse();
        out.stored = out.shown = DateColumnText(*date);
        // Another spelling of the same day counts as changed, as does a time after the date, which
        // SourceDate drops.
        if (out.stored != value) out.fate = TValueFate::Changed;
        return out;
    }
    case ctTime: {
        const auto time = SourceTime(value);
        if (!time) return refuse();
        // Only hour and minute are passed on, so seconds in the source are lost and the value is
        // marked as changed.
        out.stored = out.shown = TimeColumnText(time->first, time->second);
        if (out.stored != value) out.fate = TValueFate::Changed;
        return out;
    }
    case ctBool: {
        // Built at the first yes/no value and kept, so the language texts are not looked up again
        // per cell.
        if (!yesNo) yesNo = std::make_unique<TYesNo>();
        const int w = YesNoWord(value, *yesNo);
        if (w < 0) return refuse();
        out.stored = w ? "1" : "0";
        out.shown = LangText(w ? "FieldChecked" : "FieldNonChecked");
        return out;
    }
    case ctCarrier: {
        // "2 CD": a count, then the kind; a kind alone is one.
        int32_t count = 1;
        std::string_view kind = value;
        size_t digits = 0;
        while (digits < value.size() && value[digits] >= '0' && value[digits] <= '9') ++digits;
        // The digits count only with a blank after them; "2CD" or a bare "100" is taken whole as
        // the kind.
        if (digits > 0 && digits < value.size() && value[digits] == ' ') {
            // At most six digits are read, which keeps the number well within 32 bits; a longer
            // count still ends up far above 63 and is clamped below.
            count = IntegerValue(value.substr(0, std::min<size_t>(digits, 6)), 1);
            kind = TrimView(value.substr(digits));
        }
        // The count shares one number with the carrier and has the range below 64 to itself, so
        // "100 CD" is stored as 63 and "0 CD" as 1.
        if (count < 1 || count > 63) {
            count = std::clamp(count, 1, 63);
            out.fate = TValueFate::Changed;
        }
        if (!index->carriers) {
            index->carriers = std::make_unique<std::unordered_map<std::string, int32_t>>();
            // Runs backwards so that of two carriers with the same folded text the lower number is
            // written last and wins. Carrier numbers start at 1.
            for (size_t k = target.carriers.size(); k-- > 0;)
                (*index->carriers)[FoldedText(target.carriers[k])] = int32_t(k + 1);
        }
        std::string folded = FoldedText(kind);
        int32_t number = 0;
        if (const auto it = index->carriers->find(folded); it != index->carriers->end()) {
            number = it->second;
        } else {
            ++added;
            out.fate = TValueFate::Added;
            if (apply) {
                target.carriers.push_back(std::string(kind));
                number = int32_t(target.carriers.size());
                // Only carriers beyond the built-in ones go into the document, under their own
                // numbering from 1; the count written after them equals the last such number.
                const int32_t own = number - int32_t(std::size(kBuiltInCarriers));
                if (own >= 1) {
                    target.ini->WriteString(BaseKey::Carriers, std::to_string(own), target.carriers.back());
                    target.ini->WriteInteger(BaseKey::Carriers, BaseKey::CarrierCount, own);
                }
            } else {
                // Gives the number the import would give, without touching the list.
                number = int32_t(target.carriers.size()) + ++index->pretendCarriers;
            }
            // Remembered in both modes, so a text repeated in later rows is found and counted as
            // added once.
            index->carriers->emplace(std::move(folded), number);
        }
        // With carrier number 3, "2 CD" is stored as 3 * 64 + 2 = 194.
        out.stored = std::to_string(number * 64 + count);
        out.shown = std::to_string(count) + " " + std::string(kind);
        return out;
    }
    default:
        break;
    }
    if (!IsDictColumn(type)) return refuse();
    const int32_t d = DictOfColumn(type);
    if (d < 1 || size_t(d) > target.dictionaries.size()) return refuse();
    auto& entries = target.dictionaries[size_t(d - 1)];
    auto& byText = index->entries[size_t(d - 1)];
    if (!byText) {
        byText = std::make_unique<std::unordered_map<std::string, size_t>>();
        byText->reserve(entries.size());
        // Backwards for the same reason as the carriers, but stopping at 1: entry 0 is never
        // matched to a text.
        for (size_t e = entries.size(); e-- > 1;) (*byText)[FoldedText(entries[e])] = e;
    }
    std::vector<std::string_view> parts;
    // A single-choice value stays whole, separators included, so "red, blue" is one entry there
    // and two in a multiple-choice column.
    if (IsMultiChoice(type))
        parts = EntryParts(value);
    else
        parts.push_back(value);
    for (const std::string_view part : parts) {
        std::string folded = FoldedText(part);
        size_t number = 0;
        if (const auto it = byText->find(folded); it != byText->end()) {
            number = it->second;
        } else {
            ++added;
            out.fate = TValueFate::Added;
            if (apply) {
                // The index of the entry about to be appended is its number, and it is also
                // written as the last one in the dictionary's section.
                number = entries.size();
                entries.emplace_back(part);
                const std::string section = DictSection(d);
                target.ini->WriteInteger(section, BaseKey::DictLast, int32_t(number));
                target.ini->WriteString(section, std::to_string(number), entries.back());
            } else {
                number = entries.size() + index->pretendEntries[size_t(d - 1)]++;
            }
            byText->emplace(std::move(folded), number);
        }
        if (!out.stored.empty()) {
            out.stored += ';';
            out.shown += ", ";
        }
        out.stored += std::to_string(number);
        // Shows the part as the source wrote it, even where the matched entry differs in case.
        out.shown += part;
    }
    return out;
}

// ---- Preview and import --------------------------------------------------------------------------

TImportPreview PreviewImport(const TSourceTable& table, const std::vector<int>& columnOfSource,
                             TBase& target) {
    TImportPreview preview;
    TValueConverter converter(target, false);
    preview.records = int64_t(table.rows.size());
    // Every row is converted although few are kept for display, so the counts cover the whole
    // table.
    for (size_t r = 0; r < table.rows.size(); ++r) {
        const auto& row = table.rows[r];
        std::vector<TConvertedValue> values(size_t(std::max(target.cols, 0)));
        for (size_t c = 0; c < row.size() && c < columnOfSource.size(); ++c) {
            const int k = columnOfSource[c];
            if (k < 0 || k >= target.cols) continue;
            TConvertedValue v = converter.Convert(k, row[c]);
            if (v.fate == TValueFate::Refused) ++preview.refused;
            if (v.fate == TValueFate::Changed) ++preview.changed;
            // When two source columns map to one target column, the later one replaces the
            // earlier, but refusals and changes of both are counted.
            values[size_t(k)] = std::move(v);
        }
        if (r < kPreviewRows) preview.rows.push_back(std::move(values));
    }
    preview.newEntries = converter.AddedEntries();
    return preview;
}

TImportResult ImportRows(const TSourceTable& table, const std::vector<int>& columnOfSource, TBase& target,
                         const TClock& clock, const std::function<bool(int64_t done)>& progress) {
    TImportResult result;
    // Convert writes new entries through target.ini without checking it, so a base without a
    // document or with a read-only one is turned away here, with an all-zero result.
    if (!target.ini || target.ini->ReadOnly) return result;
    TValueConverter converter(target, true);
    // Read once, so all records and log entries of one import carry the same moment even if it
    // runs past midnight.
    const QDateTime now = clock.Now();
    const int32_t today = DayNumber(now.date());
    // Day number plus the fraction of the day gone by: noon adds 43,200,000 / 86,400,000 = 0.5.
    const double when = today + now.time().msecsSinceStartOfDay() / 86400000.0;
    TRecordData record;
    record.entered = std::to_string(today);
    target.base.reserve(target.base.size() + table.rows.size());
    for (size_t r = 0; r < table.rows.size(); ++r) {
        // Asked before rows 1000, 2000 and so on, never at the start or the end. Cancelling stops
        // further rows but does not take back records and entries already added.
        if (progress && r % 1000 == 0 && r > 0 && !progress(int64_t(r))) {
            result.cancelled = true;
            break;
        }
        const auto& row = table.rows[r];
        // The record is reused from row to row; without this reset, a cell missing in a short row
        // would keep the value of the row before.
        record.columns.assign(size_t(target.cols), std::string());
        for (size_t c = 0; c < row.size() && c < columnOfSource.size(); ++c) {
            const int k = columnOfSource[c];
            if (k < 0 || k >= target.cols) continue;
            TConvertedValue v = converter.Convert(k, row[c]);
            if (v.fate == TValueFate::Refused) ++result.refused;
            record.columns[size_t(k)] = std::move(v.stored);
        }
        const std::string key = AppendRecord(target, record);
        if (target.log)
            target.log->AddEntry(laNewRecord, wpDate | wpTime, target,
                                 target.cols >= 2 ? MergeNames(record.columns[0], record.columns[1])
                                                  : std::string(),
                                 key, "", when);
        ++result.records;
    }
    // Also reached after a cancel, so the counts tell what was added up to then.
    result.newEntries = converter.AddedEntries();
    return result;
}

} // namespace orvisto
