/*
 * Turns the records a list shows into styled paragraphs, flows these into a QTextDocument and
 * paints it page by page between a header and a footer band. Data passes from BuildPrintParagraphs
 * through BuildReportDocument to PaintReport. Counting and painting share the same band arithmetic
 * and layout step, which read the device's page layout and resolution, so that layout has to be
 * set on the device first. Both lay out the document they are handed, leaving it bound to that
 * device and page size.
 */
#include "output/Report.h"

#include "list/RecordList.h"
#include "platform/TextUtils.h"
#include "platform/UserInterface.h"
#include "storage/BaseFile.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "texts/FixedTexts.h"
#include "texts/LanguageTexts.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace orvisto {

namespace {

// The record's value in its group column, trimmed; empty without grouping.
std::string_view GroupValueOf(const TBase& base, int record) {
    // An out-of-range record and a base without grouping both give an empty view, which the caller
    // takes as "not grouped". The view returned points into the base's own row, so it holds only
    // while that row stays unchanged.
    if (!base.autoGroup || base.autoNumField < 1 || record < 0 || size_t(record) >= base.base.size())
        return {};
    // Field 1 reads slot 10 of the row; a row too short to have the slot counts as having no
    // group.
    const size_t slot = size_t(base.autoNumField) + 9;
    const TRow& row = base.base[size_t(record)];
    if (slot >= row.size()) return {};
    return TrimView(row[slot]);
}

bool IsStrongColumn(int32_t colType) {
    return colType == ctName1 || colType == ctName2 || colType == ctCarrier;
}

// Each attribute is set even when its bit is off, so a piece does not take over bold, italic or
// underline from its surroundings. Styles combine as bits: psTitle is 2 | 4 = 6, italic and
// underlined but not bold.
QTextCharFormat PieceFormat(uint8_t style) {
    QTextCharFormat format;
    format.setFontWeight((style & psBold) ? QFont::Bold : QFont::Normal);
    format.setFontItalic(style & psItalic);
    format.setFontUnderline(style & psUnderline);
    return format;
}

} // namespace

std::string DashedSeparator() {
    std::string line;
    for (int i = 0; i < 60; ++i) line += "\u2013";
    return line;
}

std::string PrintProgressText(const std::string& message, int i, int n) {
    // n must be above 0. The product is taken in 64 bits because i * 100 would overflow an int
    // beyond about 21 million records. The division rounds down: record 2 of 300 gives 0%, record
    // 3 gives 1%, and the last gives 100%.
    return message + " " + std::to_string(int64_t(i) * 100 / n) + "%";
}

std::vector<TParagraph> BuildPrintParagraphs(const TRecordList& list, const TPrintOptions& options,
                                             TUserInterface* ui) {
    std::vector<TParagraph> paragraphs;
    const TBase* base = list.Base();
    if (!base || !list.ShowsRecords()) return paragraphs;
    // Grid rows run from 1 to n, since row 0 holds the column titles.
    const int n = int(base->shown.size());
    const std::string message = LangText("MessagePrintingData");
    const std::string descriptionTitle = LangText("CDInfoBoxName") + ":";
    const std::string separator = options.emptySplitter ? std::string(" ") : DashedSeparator();

    // The titles and text styles of the data columns, once for all records.
    struct TColumn {
        int gridCol;
        std::string title;
        uint8_t valueStyle;
    };
    std::vector<TColumn> columns;
    for (int c = kFirstDataCol; c < list.ColumnCount(); ++c) {
        const int i = list.BaseColumnAt(c);
        // Grid columns with no base column behind them are not printed.
        if (i < 0) continue;
        columns.push_back(
            {c, list.CellText(c, 0) + ": ",
             IsStrongColumn(base->columns[size_t(i)].colType) ? uint8_t(psStrong) : uint8_t(psPlain)});
    }

    if (ui) ui->ShowProgress(message);
    std::string lastProgress;
    for (int i = 1; i <= n; ++i) {
        // The message window shows the same text for many records of a large base; it is only
        // redrawn when the percentage moves.
        std::string progress = PrintProgressText(message, i, n);
        if (ui && progress != lastProgress) ui->ShowProgress(progress);
        lastProgress = std::move(progress);

        const int record = list.RecordOfRow(i);
        TParagraph line;
        for (const TColumn& column : columns) {
            std::string cell = list.CellText(column.gridCol, i);
            if (TrimView(cell).empty()) continue;
            if (options.singleLine) {
                line.push_back({column.title, psTitle});
                // The two spaces keep this value apart from the next column's title, as pieces are
                // joined without separators.
                line.push_back({cell + "  ", column.valueStyle});
            } else {
                paragraphs.push_back({{column.title, psTitle}, {std::move(cell), column.valueStyle}});
            }
        }
        // A record without any shown value prints nothing of its fields.
        if (options.singleLine && !line.empty()) paragraphs.push_back(std::move(line));

        const TRow& row = base->base[size_t(record)];
        if (options.withDescription) {
            // The record's key names the section its description lines are read from.
            const std::string key(row[rfKey]);
            const int lines = DescriptionCount(*base->ini, key, row[rfLines]);
            if (lines > 0) {
                paragraphs.push_back({{descriptionTitle, psTitle}});
                // Description lines are numbered from 1. Empty ones are skipped, though the title
                // above them is printed as soon as the count is above 0.
                for (int k = 1; k <= lines; ++k) {
                    std::string text = base->ini->ReadString(key, LineKey(k), "");
                    if (!text.empty()) paragraphs.push_back({{std::move(text), psPlain}});
                }
            }
        }

        bool grouped = false;
        if (i < n) {
            // Neighbouring records with the same non-empty group value get no separator between
            // them. For the groups A, A, B, separators follow the second and third record. Records
            // with an empty group are each closed by one, and so is the last record, which has no
            // successor to compare with.
            const std::string_view g = GroupValueOf(*base, record);
            grouped = !g.empty() && g == GroupValueOf(*base, list.RecordOfRow(i + 1));
        }
        if (!grouped) paragraphs.push_back({{separator, psPlain}});
    }
    if (ui) ui->HideProgress();
    return paragraphs;
}

int AddParagraph(QTextCursor& cursor, const TParagraph& pieces, bool firstBlock) {
    cursor.movePosition(QTextCursor::End);
    // The new block starts with plain formats; otherwise it would inherit those of the text before
    // the cursor, such as an underlined title. The first paragraph skips this, or the document
    // would begin with an empty line.
    if (!firstBlock) cursor.insertBlock(QTextBlockFormat(), PieceFormat(psPlain));
    for (const TPiece& piece : pieces)
        cursor.insertText(QString::fromStdString(piece.text), PieceFormat(piece.style));
    // Qt counts one separator per block as well, so a first paragraph "ab" gives 3.
    return cursor.document()->characterCount();
}

std::unique_ptr<QTextDocument> BuildReportDocument(const std::vector<TParagraph>& paragraphs,
                                                   const QFont& font) {
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(font);
    // The bands already leave the gaps around the text, so Qt's default margin would only narrow
    // the lines and shift the text off the detail area's corner.
    document->setDocumentMargin(0);
    // Plain text layout is all the report needs; undo history would only cost memory.
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document.get());
    // One edit block around all insertions lets the document handle them as a single change
    // instead of one per paragraph.
    cursor.beginEditBlock();
    bool first = true;
    for (const TParagraph& paragraph : paragraphs) {
        AddParagraph(cursor, paragraph, first);
        first = false;
    }
    cursor.endEditBlock();
    return document;
}

QFont ReportHeaderFont(const QFont& documentFont) {
    QFont font = documentFont;
    font.setPointSize(10);
    font.setBold(true);
    font.setItalic(false);
    font.setUnderline(false);
    return font;
}

void SetReportPageLayout(QPagedPaintDevice& device) {
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
}

namespace {

// All measures are in device pixels, with the origin at the corner of the paint area inside the
// margins.
struct TBands {
    QRectF page;   // the paint area, from (0, 0)
    QRectF header; // the header band
    QRectF detail; // where the document flows
    QRectF footer; // the footer band
    double lineWidth = 1;
};

QFont FooterFont(const QFont& headerFont) {
    QFont font = headerFont;
    font.setPointSize(8);
    font.setBold(false);
    return font;
}

// Worked example at 254 dpi: a millimetre is 10 pixels, so the line is 3 wide and the gap 20. With
// a paint height of 2770, a header of 80 and a footer of 70, the footer starts at 2700, and the
// detail area starts at 100 and is 2700 - 20 - 80 - 20 = 2580 high, ending 20 above the footer.
TBands BandsOf(const TReportForm& form, QPagedPaintDevice& device) {
    TBands bands;
    const QRect paint = device.pageLayout().paintRectPixels(device.logicalDpiY());
    bands.page = QRectF(0, 0, paint.width(), paint.height());
    const double mm = device.logicalDpiY() / 25.4;
    bands.lineWidth = std::max(1.0, 0.3 * mm);
    const double headerHeight = QFontMetricsF(form.headerFont, &device).height() + 3 * mm;
    const double footerHeight = QFontMetricsF(FooterFont(form.headerFont), &device).height() + 3 * mm;
    bands.header = QRectF(0, 0, bands.page.width(), headerHeight);
    bands.footer = QRectF(0, bands.page.height() - footerHeight, bands.page.width(), footerHeight);
    const double gap = 2 * mm;
    // The lower bound of 10 keeps the height positive on a very small page, because it becomes the
    // document's page height.
    bands.detail = QRectF(0, headerHeight + gap, bands.page.width(),
                          std::max(10.0, bands.footer.top() - gap - headerHeight - gap));
    return bands;
}

void LayOut(QTextDocument& document, QPagedPaintDevice& device, const TBands& bands) {
    // With the device set, fonts are measured at its resolution, so the text's sizes are in the
    // same pixels as the bands.
    document.documentLayout()->setPaintDevice(&device);
    document.setPageSize(bands.detail.size());
}

void PaintBands(QPainter& painter, const TReportForm& form, const TBands& bands, int page) {
    const QPen grey(QColor(128, 128, 128), bands.lineWidth);
    painter.save();
    // The fill and the title stop one line width above the band's bottom, leaving room for the
    // grey line.
    painter.fillRect(bands.header.adjusted(0, 0, 0, -bands.lineWidth), Qt::white);
    painter.setPen(Qt::black);
    painter.setFont(form.headerFont);
    painter.drawText(bands.header.adjusted(0, 0, 0, -bands.lineWidth), Qt::AlignLeft | Qt::AlignVCenter,
                     form.header);
    painter.setPen(grey);
    painter.drawLine(QPointF(0, bands.header.bottom()), QPointF(bands.page.width(), bands.header.bottom()));
    painter.drawLine(QPointF(0, bands.footer.top()), QPointF(bands.page.width(), bands.footer.top()));
    painter.setPen(Qt::black);
    painter.setFont(FooterFont(form.headerFont));
    const QRectF text = bands.footer.adjusted(0, bands.lineWidth, 0, 0);
    painter.drawText(text, Qt::AlignHCenter | Qt::AlignVCenter,
                     QString::fromStdString(FixedText(kReportPageText) + " ") + QString::number(page));
    painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter,
                     QString::fromStdString(FixedText(kReportCreatedText) + " ") +
                         form.created.toString(QStringLiteral("dd.MM.yyyy hh:mm")));
    painter.restore();
}

} // namespace

// The header font's height decides how much room the text gets, so the count agrees with
// PaintReport when its form uses a header font of the same height, such as the one derived here.
int ReportPageCount(QTextDocument& document, QPagedPaintDevice& device) {
    TReportForm form;
    form.headerFont = ReportHeaderFont(document.defaultFont());
    const TBands bands = BandsOf(form, device);
    LayOut(document, device, bands);
    return document.pageCount();
}

int PaintReport(QTextDocument& document, const TReportForm& form, QPagedPaintDevice& device, int pageLimit) {
    const TBands bands = BandsOf(form, device);
    LayOut(document, device, bands);
    // The layout runs as far as the pages painted need; only the page count needs all of it.
    const int pages = pageLimit > 0 ? pageLimit : std::max(1, document.pageCount());
    QPainter painter;
    // Returns 0 when painting cannot start on the device, which a caller can tell from a finished
    // report, as that has at least one page.
    if (!painter.begin(&device)) return 0;
    QAbstractTextDocumentLayout::PaintContext context;
    // Text without a colour of its own takes the palette's, which could be light under a dark
    // desktop theme.
    context.palette.setColor(QPalette::Text, Qt::black);
    for (int p = 0; p < pages; ++p) {
        // Beginning to paint already opens the first page, so only the later ones are requested.
        if (p > 0) device.newPage();
        PaintBands(painter, form, bands, p + 1);
        painter.save();
        painter.translate(bands.detail.topLeft());
        // The clip is set before the shift to the current page, so it stays on the detail area and
        // keeps text out of the bands.
        painter.setClipRect(QRectF(QPointF(0, 0), bands.detail.size()));
        // The document is one tall strip. With a detail height of 1000, page index 2 moves it up
        // by 2000, and the context's clip then covers 2001 to 2999.
        painter.translate(0, -p * bands.detail.height());
        // Only the blocks of this page: one that merely touches the page's edge belongs to the next.
        context.clip =
            QRectF(0, p * bands.detail.height() + 1, bands.detail.width(), bands.detail.height() - 2);
        document.documentLayout()->draw(&painter, context);
        painter.restore();
    }
    painter.end();
    return pages;
}

} // namespace orvisto
