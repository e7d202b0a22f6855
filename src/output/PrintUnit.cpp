/*
 * Asks for print options, builds the report from the list and shows it in Qt's preview. TRepForm
 * refreshes its controls in FormActivate at each showing, starts with the font rows hidden and, in
 * btPrintClick, passes options and font to the report builder and the finished document to
 * ShowReportPreview. The check boxes travel through Setup(): read when the dialog is shown,
 * written back on printing and whenever done closes it. The font family and size instead live in
 * the form object itself.
 */
#include "output/PrintUnit.h"

#include "list/RecordList.h"
#include "settings/Settings.h"
#include "settings/Skins.h"
#include "storage/BaseModel.h"
#include "texts/FixedTexts.h"
#include "texts/LanguageTexts.h"
#include "texts/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvisto {

namespace {

template <class W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

constexpr int kCollapsedWidth = 390;
// A report of this many paragraphs has far more than the opening pages.
constexpr int kOpeningPreviewBlocks = 2000;
constexpr int kOpeningPreviewPages = 2;
constexpr int kWholePreviewDelayMs = 200;
constexpr int kCollapsedHeight = 120;
constexpr int kExpandedHeight = 168;

} // namespace

void ShowReportPreview(QWidget* parent, QTextDocument& document, const TReportForm& form) {
    // The screen's resolution (Qt's default) lays the report out and records its pages for the preview
    // several times faster than the printer's; text and lines stay vectors in print and PDF.
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setDocName(QString::fromStdString(FixedText(kReportTitleText)));
    printer.setCreator(QStringLiteral("Orvisto2"));
    SetReportPageLayout(printer);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("QRep"));
    preview.setWindowTitle(QString::fromStdString(FixedText(kReportTitleText)));
    // A long report first shows its opening pages, laid out and painted in a fraction of the whole's
    // time; the whole report follows as soon as the preview is up. Printing always paints it whole.
    bool openingOnly = document.blockCount() >= kOpeningPreviewBlocks;
    // The lambda may refer to the caller's document and form and to the local flag because exec
    // below returns only when the preview is closed.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* target) {
        PaintReport(document, form, *target, openingOnly ? kOpeningPreviewPages : 0);
        if (!openingOnly) return;
        // Cleared after the first painting: a report of 2000 paragraphs is painted with 2 pages
        // first, then about 200 ms later updatePreview asks again and the limit is 0, the whole.
        // One of 1999 is painted whole at once and starts no timer. Printing within the delay
        // already finds the flag cleared.
        openingOnly = false;
        // With the preview as context, the pending call is dropped if the preview is closed and
        // destroyed first.
        QTimer::singleShot(kWholePreviewDelayMs, &preview, [&preview] {
            if (auto* pages = preview.findChild<QPrintPreviewWidget*>()) pages->updatePreview();
        });
    });
    preview.exec();
}

TRepForm::TRepForm(TUserInterface& ui, QWidget* parent) : QDialog(parent), ui(ui) {
    setObjectName(QStringLiteral("RepForm"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    fontName = font().family();

    WithDescription = named(new QCheckBox(this), "WithDescription");
    EmptySplitter = named(new QCheckBox(this), "EmptySplitter");
    SingleLine = named(new QCheckBox(this), "SingleLine");
    addit = named(new QToolButton(this), "addit");
    SizeLabel = named(new QLabel(this), "SizeLabel");
    SizeSel = named(new QComboBox(this), "SizeSel");
    for (int size = 4; size <= 20; size += 2) SizeSel->addItem(QString::number(size));
    // Filling the empty box selects its first entry; -1 undoes that, so FormActivate can tell that
    // no size has been chosen yet and set its default.
    SizeSel->setCurrentIndex(-1);
    FontLabel = named(new QLabel(this), "FontLabel");
    FontSel = named(new QComboBox(this), "FontSel");
    FontSel->setMinimumWidth(200);
    btPrint = named(new QPushButton(this), "btPrint");
    btCancel = named(new QPushButton(this), "btCancel");
    btPrint->setDefault(true);

    auto* checks = new QVBoxLayout;
    checks->addWidget(WithDescription);
    checks->addWidget(EmptySplitter);
    checks->addWidget(SingleLine);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btPrint);
    buttons->addWidget(btCancel);
    buttons->addStretch(1);
    auto* addRow = new QHBoxLayout;
    addRow->addStretch(1);
    addRow->addWidget(addit);
    buttons->addLayout(addRow);
    auto* top = new QHBoxLayout;
    top->addLayout(checks, 1);
    top->addLayout(buttons);
    auto* fonts = new QGridLayout;
    fonts->addWidget(SizeLabel, 0, 0);
    fonts->addWidget(SizeSel, 0, 1);
    fonts->addWidget(FontLabel, 1, 0);
    fonts->addWidget(FontSel, 1, 1);
    fonts->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(fonts);
    layout->addStretch(1);

    connect(addit, &QToolButton::clicked, this, &TRepForm::additClick);
    connect(btPrint, &QPushButton::clicked, this, &TRepForm::btPrintClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TRepForm::showEvent(QShowEvent* event) {
    FormActivate();
    QDialog::showEvent(event);
}

void TRepForm::FormActivate() {
    // Index 2 is the third size, 8 points; a size chosen at an earlier showing is kept.
    if (SizeSel->currentIndex() < 0) SizeSel->setCurrentIndex(2);
    // The families are read anew at each showing; clear also drops the selection, which is then
    // looked up again by name.
    FontSel->clear();
    FontSel->addItems(QFontDatabase::families());
    // The font chosen last time stays selected; no selection when it is no longer installed.
    FontSel->setCurrentIndex(FontSel->findText(fontName, Qt::MatchExactly));
    addit->show();
    SizeLabel->hide();
    SizeSel->hide();
    FontLabel->hide();
    FontSel->hide();
    const TSetup& setup = Setup();
    WithDescription->setChecked(setup.PrintDescriptions);
    EmptySplitter->setChecked(setup.PrintEmptySplitter);
    SingleLine->setChecked(setup.PrintDataInLine);

    auto glyph = [](int k) { return QIcon(QPixmap::fromImage(TransparentGlyph(ButtonPicture(k)))); };
    btCancel->setIcon(glyph(kButtonCancel));
    btPrint->setIcon(glyph(kButtonPrint));
    btCancel->setIconSize(QSize(kButtonPictureSize, kButtonPictureSize));
    btPrint->setIconSize(QSize(kButtonPictureSize, kButtonPictureSize));

    setWindowTitle(WidgetText(LangText("BasePrintHeader")));
    btPrint->setText(WidgetText(LangText("SvodkaPrintButton")));
    btCancel->setText(WidgetText(LangText("ButtonCancel")));
    WithDescription->setText(WidgetText(LangText("BasePrintWithDescription")));
    EmptySplitter->setText(WidgetText(LangText("BasePrintEmptySplitter")));
    SingleLine->setText(WidgetText(LangText("BasePrintDataInLine")));
    addit->setText(WidgetText(LangText("BasePrintMore")));
    addit->setToolTip(WidgetText(LangText("BasePrintFontSetup")));
    SizeLabel->setText(WidgetText(LangText("BasePrintSizeSelect")));
    FontLabel->setText(WidgetText(LangText("BasePrintFontSelect")));

    // Any size limits are lifted so that the dialog can shrink back after additClick made it
    // taller.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The constants are lower bounds: a minimum hint of 450 widens the dialog to 450, one of 300
    // leaves it at 390, so longer texts in another language still fit.
    resize(std::max(kCollapsedWidth, minimumSizeHint().width()),
           std::max(kCollapsedHeight, minimumSizeHint().height()));
}

// One way until the next showing: the button hides itself, and FormActivate brings it back with
// the font rows hidden again.
void TRepForm::additClick() {
    addit->hide();
    SizeLabel->show();
    SizeSel->show();
    FontLabel->show();
    FontSel->show();
    // The layout has to take in the widgets just shown before the minimum height is asked for.
    layout()->activate();
    resize(width(), std::max(kExpandedHeight, minimumSizeHint().height()));
}

void TRepForm::StoreCheckBoxes() {
    TSetup& setup = Setup();
    setup.PrintDescriptions = WithDescription->isChecked();
    setup.PrintEmptySplitter = EmptySplitter->isChecked();
    setup.PrintDataInLine = SingleLine->isChecked();
}

void TRepForm::btPrintClick() {
    StoreCheckBoxes();
    if (SizeSel->currentIndex() < 0) SizeSel->setCurrentIndex(2);
    // Without a selection (the font chosen earlier is gone) the report keeps the last font name;
    // the font system then picks the nearest installed one.
    if (FontSel->currentIndex() >= 0) fontName = FontSel->currentText();
    QFont font(fontName);
    // Turns the combo's index back into its size: 0 gives 4, 2 gives 8, and 8, the last, gives 20
    // points. This relies on the constructor filling the box from 4 in steps of 2, so both must
    // change together.
    font.setPointSize(4 + 2 * SizeSel->currentIndex());

    const TBase* base = list ? list->Base() : nullptr;
    // With no list or no base there is nothing to print, and the dialog closes as accepted.
    if (!base) {
        accept();
        return;
    }
    TPrintOptions options;
    options.singleLine = SingleLine->isChecked();
    options.withDescription = WithDescription->isChecked();
    options.emptySplitter = EmptySplitter->isChecked();
    const auto document = BuildReportDocument(BuildPrintParagraphs(*list, options, &ui), font);

    TReportForm form;
    form.header = QString::fromStdString(base->name);
    form.headerFont = ReportHeaderFont(font);
    form.created = QDateTime::currentDateTime();
    ShowReportPreview(this, *document, form);
    accept();
}

// accept, reject and closing the window all end here, so the check boxes are kept even after
// Cancel. A newly picked font family is not: fontName changes only in btPrintClick.
void TRepForm::done(int result) {
    StoreCheckBoxes();
    QDialog::done(result);
}

} // namespace orvisto
