/*
 * Lets the user try a font and a background colour on a sample label and returns the pair after
 * OK. Choose replaces -1 by the given defaults, shows the sample and runs the dialog; the buttons
 * then change the pair through SetSampleColours, which keeps the values and the label's palette in
 * step. Result turns a colour equal to its default back into -1.
 */
#include "dictionaries/ColorSelUnit.h"

#include "settings/Settings.h"
#include "settings/Skins.h"
#include "texts/LanguageTexts.h"
#include "texts/QtText.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace orvisto {

namespace {
template <class W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Takes the three colour channels; the alpha of the QColor is dropped.
int32_t ColourValue(const QColor& c) {
    return RgbColour(c.red(), c.green(), c.blue());
}
} // namespace

TColorForm::TColorForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ColorForm"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    Sample = named(new QLabel(this), "Sample");
    QFont big = Sample->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 6);
    Sample->setFont(big);
    Sample->setAlignment(Qt::AlignCenter);
    // A QLabel leaves its background unpainted by default, so without this the chosen back colour
    // would not show.
    Sample->setAutoFillBackground(true);
    Sample->setFrameShape(QFrame::Panel);
    Sample->setFrameShadow(QFrame::Sunken);
    FontColorBtn = named(new QPushButton(this), "FontColorBtn");
    BackColorBtn = named(new QPushButton(this), "BackColorBtn");
    DefaultColorBtn = named(new QPushButton(this), "DefaultColorBtn");
    btOk = named(new QPushButton(this), "btOk");
    btCancel = named(new QPushButton(this), "btCancel");
    for (QPushButton* b : {FontColorBtn, BackColorBtn, DefaultColorBtn, btCancel}) b->setAutoDefault(false);
    btOk->setDefault(true);

    auto* side = new QVBoxLayout;
    side->addWidget(FontColorBtn);
    side->addWidget(BackColorBtn);
    side->addWidget(DefaultColorBtn);
    auto* top = new QHBoxLayout;
    top->addWidget(Sample, 1);
    top->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btOk);
    bottom->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);

    // The dialog returns an invalid QColor when it is cancelled; that becomes an empty result,
    // which the button handlers take as no change.
    askColour = [this](int32_t current) -> std::optional<int32_t> {
        const QColor c = QColorDialog::getColor(ResolveColor(current), this);
        if (!c.isValid()) return std::nullopt;
        return ColourValue(c);
    };
    connect(FontColorBtn, &QPushButton::clicked, this, &TColorForm::FontColorBtnClick);
    connect(BackColorBtn, &QPushButton::clicked, this, &TColorForm::BackColorBtnClick);
    connect(DefaultColorBtn, &QPushButton::clicked, this, &TColorForm::DefaultColorBtnClick);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TColorForm::ApplyTexts() {
    setWindowTitle(WidgetText(LangText("ColorFormName")));
    FontColorBtn->setText(WidgetText(LangText("FontColorBtn")));
    BackColorBtn->setText(WidgetText(LangText("BackColorBtn")));
    DefaultColorBtn->setText(WidgetText(LangText("DefaultColorBtn")));
    btOk->setText(ButtonText("ButtonOk"));
    btCancel->setText(ButtonText("ButtonCancel"));
    auto glyph = [](int k) { return QIcon(QPixmap::fromImage(TransparentGlyph(ButtonPicture(k)))); };
    btOk->setIcon(glyph(kButtonOk));
    btCancel->setIcon(glyph(kButtonCancel));
}

// Keeps the values as given and resolves them just for painting, so that Result compares colour
// values with the defaults and not resolved colours.
void TColorForm::SetSampleColours(int32_t fontValue, int32_t backValue) {
    font = fontValue;
    back = backValue;
    QPalette p = Sample->palette();
    p.setColor(QPalette::WindowText, ResolveColor(font));
    p.setColor(QPalette::Window, ResolveColor(back));
    Sample->setPalette(p);
}

// The defaults must be stored before the window runs, since both the default button and Result use
// them. With given {255, -1} and defaults 0 and 16777215 the sample shows 255 on 16777215, and OK
// without a change returns {255, -1}. A colour picked by hand that equals its default also comes
// back as -1.
std::optional<TColourPair> TColorForm::Choose(const std::string& sample, TColourPair given, int32_t defFont,
                                              int32_t defBack) {
    defaultFont = defFont;
    defaultBack = defBack;
    Sample->setText(WidgetText(sample));
    SetSampleColours(given.font == -1 ? defFont : given.font, given.back == -1 ? defBack : given.back);
    if (exec() != QDialog::Accepted) return std::nullopt;
    return Result();
}

void TColorForm::showEvent(QShowEvent* event) {
    // The texts come first because the size hint depends on their length. A hint of 300 by 100
    // gives a window of 300 by 112.
    ApplyTexts();
    // A small window of its own size, centred on the screen.
    const QSize size(std::max(245, sizeHint().width()), std::max(112, sizeHint().height()));
    setFixedSize(size);
    // Moved before QDialog::showEvent, which would otherwise place a dialog that has not been
    // moved by its parent.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
    btOk->setFocus();
    QDialog::showEvent(event);
}

void TColorForm::FontColorBtnClick() {
    // The other colour is passed on unchanged, here and in BackColorBtnClick.
    if (const auto c = askColour(font)) SetSampleColours(*c, back);
}

void TColorForm::BackColorBtnClick() {
    if (const auto c = askColour(back)) SetSampleColours(font, *c);
}

void TColorForm::DefaultColorBtnClick() {
    // Changes the sample and nothing else; OK is still needed, and Result then gives -1 for both.
    SetSampleColours(defaultFont, defaultBack);
}

} // namespace orvisto
