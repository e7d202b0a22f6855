/*
 * Turns a record or a log into styled lines, each a title and a text, and those lines into a text
 * document. ViewLines picks InfoLines, SummaryLines or LogLines by mode, ViewCaption makes the
 * matching window title, and BuildViewDocument sets the lines as blocks with bold titles. The base
 * is only read, and a record number out of range yields no lines rather than an error.
 */
#include "output/RecordViews.h"

#include "platform/TextUtils.h"
#include "storage/BaseFile.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "texts/LanguageTexts.h"

#include <QTextCursor>
#include <QTextDocument>

namespace orvisto {

namespace {

// Null for a number out of range, including the -1 used for the log. The pointer is valid only
// while base.base keeps its rows in place.
const TRow* RowOf(const TBase& base, int record) {
    if (record < 0 || size_t(record) >= base.base.size()) return nullptr;
    return &base.base[size_t(record)];
}

// Merges the first two data columns, and gives an empty name when the row lacks either of them.
std::string RecordName(const TBase& base, int record) {
    const TRow* row = RowOf(base, record);
    if (!row || row->size() < size_t(rfFirstColumn) + 2) return {};
    return MergeNames((*row)[rfFirstColumn], (*row)[rfFirstColumn + 1]);
}

// Adds nothing, not even the heading, when the count is zero or less. Stored lines are numbered
// from 1, and empty ones are left out. blankFirst puts a blank line before the heading to set the
// description off from the values above it.
void AppendDescription(const TBase& base, const TRow& row, std::vector<TStyledLine>& lines, bool blankFirst) {
    const std::string key(row[rfKey]);
    const int count = DescriptionCount(*base.ini, key, row[rfLines]);
    if (count <= 0) return;
    if (blankFirst) lines.push_back({"", " "});
    lines.push_back({LangText("CDInfoBoxName") + ":", ""});
    for (int k = 1; k <= count; ++k) {
        std::string text = base.ini->ReadString(key, LineKey(k), "");
        if (!text.empty()) lines.push_back({"", std::move(text)});
    }
}

std::string SummaryText(const TBase& base, int32_t colType, std::string_view value) {
    switch (colType) {
    case ctCarrier: {
        // The number is the low 6 bits and the kind the rest, counted from 1: 130 is 2 * 64 + 2,
        // so number 2 and carriers[1]. Number 0 gives an empty text; an unknown kind leaves the
        // number without a name.
        const uint32_t x = uint32_t(IntegerValue(value, 0));
        const uint32_t number = x & 63;
        const uint32_t kind = x >> 6;
        if (number == 0) return {};
        const std::string kindName = kind >= 1 && kind <= base.carriers.size() ? base.carriers[kind - 1] : "";
        return std::to_string(number) + " " + kindName;
    }
    case ctTime:
        return value == "0:00" || value == "00:00" ? std::string() : std::string(value);
    case ctBool:
        return LangText(value == "1" ? "FieldChecked" : "FieldNonChecked");
    default:
        if (IsDictColumn(colType)) return DictValueText(base, DictOfColumn(colType), value, false);
        return std::string(value);
    }
}

} // namespace

std::string ViewCaption(TViewMode mode, const TBase& base, int record) {
    switch (mode) {
    case TViewMode::Info:
        return LangText("InfoFormCaption", {}, RecordName(base, record));
    case TViewMode::Summary:
        return LangText("SvodkaFormCaption", {}, RecordName(base, record));
    case TViewMode::Log:
        return LangText("LogFormCaption", base.name);
    }
    return {};
}

std::vector<TStyledLine> InfoLines(const TBase& base, int record) {
    std::vector<TStyledLine> lines;
    if (const TRow* row = RowOf(base, record)) AppendDescription(base, *row, lines, false);
    return lines;
}

std::vector<TStyledLine> SummaryLines(const TBase& base, int record) {
    std::vector<TStyledLine> lines;
    const TRow* row = RowOf(base, record);
    if (!row) return lines;
    // Columns go by their order field, not their index: orders 3, 1, 2 list the columns with index
    // 1, 2, 0. A column whose order lies outside 1 to base.cols is not listed.
    for (int p = 1; p <= base.cols; ++p) {
        for (size_t i = 0; i < base.columns.size(); ++i) {
            const TColumnMetrics& column = base.columns[i];
            if (column.order != p) continue;
            const size_t slot = size_t(rfFirstColumn) + i;
            if (slot < row->size() && !TrimView((*row)[slot]).empty()) {
                std::string text = SummaryText(base, column.colType, (*row)[slot]);
                // Checked again after conversion, because a value that is not blank, such as
                // "0:00" in a time column, can turn into an empty text.
                if (!TrimView(text).empty()) lines.push_back({column.name + ": ", std::move(text)});
            }
            break; // only the first column of that position
        }
    }
    AppendDescription(base, *row, lines, true);
    return lines;
}

std::vector<TStyledLine> LogLines(const TBase& base) {
    std::vector<TStyledLine> lines;
    // A base without a log gives no lines, so the view is simply empty.
    if (!base.log) return lines;
    const TLog& log = *base.log;
    const int count = log.EntryCount();
    lines.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const std::string name = log.EntryRecordName(i, base);
        std::string text;
        switch (log.EntryAction(i)) {
        case laNewRecord:
            text = LangText("LogNewRecordAction", {}, name);
            break;
        case laEditRecord:
            text = LangText("LogEditRecordAction", {}, name);
            break;
        case laKillRecord:
            text = LangText("LogKillRecordAction", {}, name);
            break;
        case laDebtRecord:
            text = LangText("LogDebtRecordAction", {}, name, log.EntryContactName(i, base));
            break;
        case laReturnRecord:
            text = LangText("LogReturnRecordAction", {}, name, log.EntryContactName(i, base));
            break;
        default:
            text = name;
            break; // an action this program does not know: the record alone
        }
        lines.push_back({log.EntryTimeText(i) + " : ", std::move(text)});
    }
    return lines;
}

std::vector<TStyledLine> ViewLines(TViewMode mode, const TBase& base, int record) {
    switch (mode) {
    case TViewMode::Info:
        return InfoLines(base, record);
    case TViewMode::Summary:
        return SummaryLines(base, record);
    case TViewMode::Log:
        return LogLines(base);
    }
    return {};
}

std::unique_ptr<QTextDocument> BuildViewDocument(const std::vector<TStyledLine>& lines, const QFont& font) {
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(font);
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document.get());
    cursor.beginEditBlock();
    QTextCharFormat plain, bold;
    plain.setFontWeight(QFont::Normal);
    bold.setFontWeight(QFont::Bold);
    bool first = true;
    for (const TStyledLine& line : lines) {
        // A new document already has one empty block, so the first line goes into it and blocks
        // are inserted only between lines.
        if (!first) cursor.insertBlock(QTextBlockFormat(), plain);
        first = false;
        // The title's trimmed length is bold, from the line's start; the rest is plain.
        const QString title = QString::fromStdString(line.title);
        // Counted in QString's UTF-16 units, not in UTF-8 bytes, because left and mid cut the
        // QString. "Name: " gives 5: "Name:" is bold and the blank goes with the plain text.
        const qsizetype boldLength = QString::fromStdString(std::string(TrimView(line.title))).size();
        cursor.insertText(title.left(boldLength), bold);
        cursor.insertText(title.mid(boldLength) + QString::fromStdString(line.text), plain);
    }
    cursor.endEditBlock();
    return document;
}

} // namespace orvisto
