#pragma once
// The printed report: the paragraphs of the records a list shows, the document they make, and the
// report form that paints a document page by page under a header band (a title and a grey line) and
// over a footer band (a grey line, "Page: " and the number centred, "Created: " and the time right).
// Everything here paints on any QPagedPaintDevice, so a PDF writer stands in for the printer.

#include <QDateTime>
#include <QFont>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QTextCursor;
class QTextDocument;

namespace orvisto {

class TBase;
class TRecordList;
class TUserInterface;

enum TPieceStyle : uint8_t {
    psPlain = 0,
    psBold = 1,
    psItalic = 2,
    psUnderline = 4,
    psTitle = psItalic | psUnderline,
    psStrong = psBold,
};

struct TPiece {
    std::string text;
    uint8_t style = psPlain;
    bool operator==(const TPiece&) const = default;
};
using TParagraph = std::vector<TPiece>;

struct TPrintOptions {
    bool singleLine = true;
    bool withDescription = true;
    bool emptySplitter = true;
};

// The 60-dash line between records (en dashes).
std::string DashedSeparator();
// The progress text for record i (from 1) of n.
std::string PrintProgressText(const std::string& message, int i, int n);

// The paragraphs of the records list shows, in its order and with its column texts. Progress goes to
// ui's message window while records are built (shown only when its text changes) and is hidden at the
// end; ui may be null.
std::vector<TParagraph> BuildPrintParagraphs(const TRecordList& list, const TPrintOptions& options,
                                             TUserInterface* ui);

// Appends one paragraph made of the pieces to the end of the document, each piece styled at its own
// place (the pieces' texts are joined without separators). The first call fills the document's empty
// first block. Returns the document's new length in characters.
int AddParagraph(QTextCursor& cursor, const TParagraph& pieces, bool firstBlock);

// A document of the paragraphs in font (no style), ready for the report form.
std::unique_ptr<QTextDocument> BuildReportDocument(const std::vector<TParagraph>& paragraphs,
                                                   const QFont& font);

// The report form: A4 portrait, all margins 10 mm, the header band with title in headerFont.
struct TReportForm {
    // The report's title is the fixed text kReportTitleText (texts/FixedTexts.h).
    QString header;
    QFont headerFont;
    QDateTime created; // the footer's time of printing
};

// Lays the document out into the device's pages (its layout takes the device as paint device) and
// paints every page, or only the first pageLimit pages when it is above 0 (laid out only as far as
// they need); returns the number of pages painted.
int PaintReport(QTextDocument& document, const TReportForm& form, QPagedPaintDevice& device,
                int pageLimit = 0);
// Sets the form's page layout (A4 portrait, 10 mm margins) on the device.
void SetReportPageLayout(QPagedPaintDevice& device);
// The pages the document needs on the device (after SetReportPageLayout).
int ReportPageCount(QTextDocument& document, QPagedPaintDevice& device);

// The header font the report form gets from the document's font: black, 10 points, bold.
QFont ReportHeaderFont(const QFont& documentFont);

} // namespace orvisto
