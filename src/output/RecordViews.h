#pragma once
// The texts of the info, summary and log views: lines of a bold title and plain text, built from a
// record, its description lines and the base's log; and the document they make, which the view
// shows and the report form prints.

#include <QFont>

#include <memory>
#include <string>
#include <vector>

class QTextDocument;

namespace orvisto {

class TBase;

enum class TViewMode { Info = 0, Summary = 1, Log = 2 };

struct TStyledLine {
    std::string title; // drawn bold (its trimmed length)
    std::string text;
    bool operator==(const TStyledLine&) const = default;
};

// The window caption of the view (record -1 for the log).
std::string ViewCaption(TViewMode mode, const TBase& base, int record);

// The description lines of record: the heading, then every non-empty line. No lines: nothing.
std::vector<TStyledLine> InfoLines(const TBase& base, int record);
// Every column of record in display order (hidden ones too) with a non-blank display text, then,
// when the record has description lines, a blank line and its description.
std::vector<TStyledLine> SummaryLines(const TBase& base, int record);
// One line per log entry, oldest first.
std::vector<TStyledLine> LogLines(const TBase& base);
std::vector<TStyledLine> ViewLines(TViewMode mode, const TBase& base, int record);

// The document of the lines in font.
std::unique_ptr<QTextDocument> BuildViewDocument(const std::vector<TStyledLine>& lines, const QFont& font);

} // namespace orvisto
