/*
 * Fills a read-only text window anew at each showing and sends the same text to the print preview
 * on request. The constructor only builds widgets and connections; showEvent calls FormActivate,
 * which turns the mode, base and record set beforehand into a caption, styled lines and a
 * document. The form owns that document while the text edit merely points at it, and btPrintClick
 * clones it for the report.
 */
#include "output/InfoSvodkaUnit.h"

#include "output/PrintUnit.h"
#include "settings/Skins.h"
#include "texts/LanguageTexts.h"
#include "texts/QtText.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace orvisto {

// Button texts and icons are not set here but in FormActivate, so each showing picks them up
// afresh.
TInfoSvodkaForm::TInfoSvodkaForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("InfoSvodkaForm"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    rich = new QTextEdit(this);
    rich->setObjectName(QStringLiteral("Rich"));
    rich->setReadOnly(true);
    rich->setBackgroundRole(QPalette::Button);
    rich->viewport()->setBackgroundRole(QPalette::Button);
    btOk = new QPushButton(this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btPrint = new QPushButton(this);
    btPrint->setObjectName(QStringLiteral("btPrint"));
    // Enter closes the window: btOk is the default, and without autoDefault btPrint does not take
    // over that role when it gets the focus.
    btOk->setDefault(true);
    btPrint->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btPrint);
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rich, 1);
    layout->addLayout(buttons);
    resize(480, 400);

    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btPrint, &QPushButton::clicked, this, &TInfoSvodkaForm::btPrintClick);
}

// Defined here, where QTextDocument is a complete type; the header only forward-declares it, and
// the unique_ptr needs the full type to delete it.
TInfoSvodkaForm::~TInfoSvodkaForm() = default;

void TInfoSvodkaForm::showEvent(QShowEvent* event) {
    FormActivate();
    QDialog::showEvent(event);
}

void TInfoSvodkaForm::FormActivate() {
    const std::string caption = ViewBase ? ViewCaption(ViewMode, *ViewBase, ViewRecord) : std::string();
    setWindowTitle(WidgetText(caption));
    setToolTip(WidgetText(caption));
    btOk->setText(WidgetText(LangText("SvodkaCloseButton")));
    btPrint->setText(WidgetText(LangText("SvodkaPrintButton")));
    auto glyph = [](int k) { return QIcon(QPixmap::fromImage(TransparentGlyph(ButtonPicture(k)))); };
    btOk->setIcon(glyph(kButtonOk));
    btPrint->setIcon(glyph(kButtonPrint));
    btOk->setIconSize(QSize(kButtonPictureSize, kButtonPictureSize));
    btPrint->setIconSize(QSize(kButtonPictureSize, kButtonPictureSize));
    btPrint->show();

    const bool log = ViewMode == TViewMode::Log;
    rich->setLineWrapMode(log ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
    rich->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    rich->setHorizontalScrollBarPolicy(log ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);

    const std::vector<TStyledLine> lines =
        ViewBase ? ViewLines(ViewMode, *ViewBase, ViewRecord) : std::vector<TStyledLine>();
    auto built = BuildViewDocument(lines, rich->font());
    // The edit gets the new document before the move frees the old one, so a repeated showing does
    // not leave it pointing at a deleted document.
    rich->setDocument(built.get());
    document = std::move(built);

    QTextCursor cursor(document.get());
    if (log) {
        // The newest entries are the ones the user looks for.
        cursor.movePosition(QTextCursor::End);
        // Back to the line's start, since log lines do not wrap and a caret at the end of a long
        // one would scroll the view sideways.
        cursor.movePosition(QTextCursor::StartOfBlock);
    }
    rich->setTextCursor(cursor);
    rich->ensureCursorVisible();
    // Once the window has its size, the caret's line is scrolled into view again.
    QTimer::singleShot(0, this, [this] { rich->ensureCursorVisible(); });
    btOk->setFocus(Qt::OtherFocusReason);
}

void TInfoSvodkaForm::btPrintClick() {
    // Null until the window has been shown once.
    if (!document) return;
    TReportForm form;
    form.header = windowTitle();
    QFont headerFont = rich->font();
    headerFont.setBold(true);
    form.headerFont = headerFont;
    form.created = QDateTime::currentDateTime();
    // The copy is laid out for the printer; the view keeps its own layout.
    std::unique_ptr<QTextDocument> copy(document->clone());
    ShowReportPreview(this, *copy, form);
}

} // namespace orvisto
