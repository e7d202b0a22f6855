/*
 * Builds the dialog that gathers the options of an HTML export and starts the export from its OK
 * button. The constructor creates and lays out the widgets without texts. FormActivate, run by
 * showEvent, fills in the texts and icons and folds the style panel away. On OK, ChoosePage
 * supplies the path of the page, Options turns the state of the widgets into a THtmlOptions, and
 * ExportHtml gets both together with the list. The chosen colour lives in the member colour, and
 * SetPanelColour keeps the colour panel in step with it.
 */
#include "output/HtmlUnit.h"

#include "list/RecordList.h"
#include "platform/UserInterface.h"
#include "settings/Skins.h"
#include "texts/LanguageTexts.h"
#include "texts/QtText.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvisto {

namespace {

// Hands the widget back with its own type, so creating, naming and storing it fit in one
// expression.
template <class W> W* named(W* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

// The style boxes are named by kind ("c" title, "v" value), group ("n", "c", "o", "a") and style
// ("b", "i", "u"): "cnb", "vau".
constexpr char kGroupLetters[] = "ncoa";
// The style index s means the same in kStyleLetters, kStyleBits, the fonts set in the constructor
// and the key arrays of FormActivate: 0 bold, 1 italic, 2 underline. A change of order has to be
// made in all of them.
constexpr char kStyleLetters[] = "biu";
constexpr uint8_t kStyleBits[] = {hsBold, hsItalic, hsUnderline};

// True when Qt runs on its offscreen platform plugin; ColorSelPanClick then uses Qt's own colour
// dialog instead of the native one.
bool UseQtFileDialog() {
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

} // namespace

// Each widget gets the form or StylePanel as its parent, so Qt deletes it with the form. The list
// is not needed yet; the methods that use it test it first.
THtmlForm::THtmlForm(TUserInterface& ui, QWidget* parent) : QDialog(parent), ui(ui) {
    setObjectName(QStringLiteral("HtmlForm"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The default way to get a path. It can be replaced by another function, and btOkClick takes
    // an empty one as no page chosen.
    ChoosePage = [this] { return RunSaveDialog(); };

    cbImages = named(new QCheckBox(this), QStringLiteral("cbImages"));
    cbDescr = named(new QCheckBox(this), QStringLiteral("cbDescr"));
    cbInline = named(new QCheckBox(this), QStringLiteral("cbInline"));
    cbOpenAfterDone = named(new QCheckBox(this), QStringLiteral("cbOpenAfterDone"));
    // These two, and cbNOther below, repeat defaults of THtmlOptions by hand. The style boxes read
    // theirs from the struct, so a changed default there reaches them but not these.
    cbDescr->setChecked(true);
    cbOpenAfterDone->setChecked(true);
    HtmlMore = named(new QToolButton(this), QStringLiteral("HtmlMore"));
    btOk = named(new QPushButton(this), QStringLiteral("btOk"));
    btCancel = named(new QPushButton(this), QStringLiteral("btCancel"));
    btOk->setDefault(true);

    StylePanel = named(new QWidget(this), QStringLiteral("StylePanel"));
    lbSubCapt = named(new QLabel(StylePanel), QStringLiteral("lbSubCapt"));
    QFont bold = lbSubCapt->font();
    bold.setBold(true);
    lbSubCapt->setFont(bold);
    lbColName = named(new QLabel(StylePanel), QStringLiteral("lbColName"));
    lbColValue = named(new QLabel(StylePanel), QStringLiteral("lbColValue"));
    const char* rowNames[] = {"lbRName", "lbRCarr", "lbROther", "lbRAddInf"};
    // Columns: 0 the row labels, 1 to 3 the title styles, 4 a gap, 5 to 7 the value styles, 8 a
    // gap, 9 the remaining options and the colour. Row 0 holds the headings, so group g sits in
    // row g + 1.
    auto* grid = new QGridLayout;
    grid->addWidget(lbColName, 0, 1, 1, 3, Qt::AlignHCenter);
    grid->addWidget(lbColValue, 0, 5, 1, 3, Qt::AlignHCenter);
    grid->setColumnMinimumWidth(4, 16);
    for (int g = 0; g < 4; ++g) {
        rowLabels[size_t(g)] = named(new QLabel(StylePanel), QString::fromLatin1(rowNames[g]));
        grid->addWidget(rowLabels[size_t(g)], g + 1, 0);
        for (int kind = 0; kind < 2; ++kind) {
            // The three entries skipped here stay null, which is why each later loop over
            // styleBoxes tests the pointer before using it.
            if (g == 3 && kind == 0) continue; // the description has no titles
            for (int s = 0; s < 3; ++s) {
                const QString name =
                    QString(QChar(kind == 0 ? 'c' : 'v')) + QChar(kGroupLetters[g]) + QChar(kStyleLetters[s]);
                auto* box = named(new QCheckBox(StylePanel), name);
                // The letter shows the style it sets.
                QFont f = box->font();
                f.setBold(s == 0);
                f.setItalic(s == 1);
                f.setUnderline(s == 2);
                box->setFont(f);
                styleBoxes[size_t(g)][size_t(kind)][size_t(s)] = box;
                // For example, underline (s = 2) for the values (kind = 1) of the carrier group (g
                // = 1) lands in row 2, column 7.
                grid->addWidget(box, g + 1, kind == 0 ? 1 + s : 5 + s);
            }
        }
    }
    cbNNames = named(new QCheckBox(StylePanel), QStringLiteral("cbNNames"));
    cbNCarr = named(new QCheckBox(StylePanel), QStringLiteral("cbNCarr"));
    cbNOther = named(new QCheckBox(StylePanel), QStringLiteral("cbNOther"));
    cbNOther->setChecked(true);
    grid->setColumnMinimumWidth(8, 16);
    grid->addWidget(cbNNames, 1, 9);
    grid->addWidget(cbNCarr, 2, 9);
    grid->addWidget(cbNOther, 3, 9);
    ColorSelPan = named(new QLabel(StylePanel), QStringLiteral("ColorSelPan"));
    ColorSelPan->setFixedSize(48, 20);
    ColorSelPan->setFrameShape(QFrame::Box);
    // Without this the label would not paint the Window colour that SetPanelColour puts into its
    // palette.
    ColorSelPan->setAutoFillBackground(true);
    ColorSelPan->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so the form watches its mouse events in eventFilter.
    ColorSelPan->installEventFilter(this);
    grid->addWidget(ColorSelPan, 4, 9);
    // Initial states of the style boxes.
    const THtmlOptions defaults;
    // Must run after the boxes exist. For the titles of group 0 the default is hsItalic, 2: 2 & 1
    // and 2 & 4 give 0, 2 & 2 does not, so only "cni" of that row's title boxes starts checked.
    for (int g = 0; g < 4; ++g)
        for (int kind = 0; kind < 2; ++kind)
            for (int s = 0; s < 3; ++s)
                if (QCheckBox* box = styleBoxes[size_t(g)][size_t(kind)][size_t(s)])
                    box->setChecked(((kind == 0 ? defaults.titleStyles : defaults.valueStyles)[size_t(g)] &
                                     kStyleBits[s]) != 0);
    auto* panelLayout = new QVBoxLayout(StylePanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(lbSubCapt);
    panelLayout->addLayout(grid);
    panelLayout->addStretch(1);
    SetPanelColour(colour);

    auto* checks = new QVBoxLayout;
    checks->addWidget(cbImages);
    checks->addWidget(cbDescr);
    checks->addWidget(cbInline);
    checks->addWidget(cbOpenAfterDone);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    buttons->addStretch(1);
    auto* moreRow = new QHBoxLayout;
    moreRow->addStretch(1);
    moreRow->addWidget(HtmlMore);
    buttons->addLayout(moreRow);
    auto* top = new QHBoxLayout;
    top->addLayout(checks, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(StylePanel, 1);

    connect(HtmlMore, &QToolButton::clicked, this, &THtmlForm::HtmlMoreClick);
    connect(btOk, &QPushButton::clicked, this, &THtmlForm::btOkClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Changes the member and the panel together, so that what is shown is what Options exports.
// ColorSelPan must already exist.
void THtmlForm::SetPanelColour(const QColor& c) {
    colour = c;
    QPalette palette = ColorSelPan->palette();
    palette.setColor(QPalette::Window, colour);
    ColorSelPan->setPalette(palette);
}

THtmlOptions THtmlForm::Options() const {
    THtmlOptions o;
    o.images = cbImages->isChecked();
    o.descriptions = cbDescr->isChecked();
    o.inLine = cbInline->isChecked();
    o.openAfterDone = cbOpenAfterDone->isChecked();
    o.titleNames = cbNNames->isChecked();
    o.titleCarrier = cbNCarr->isChecked();
    o.titleOther = cbNOther->isChecked();
    // The colour value's form: red in the low byte, blue in the high one.
    o.colour = int32_t(colour.red() | (colour.green() << 8) | (colour.blue() << 16));
    for (int g = 0; g < 4; ++g) {
        // A new THtmlOptions already carries default styles, and the loop only adds bits. Without
        // clearing, an unchecked box could not remove a default, such as the italic of the name
        // titles. The titles of the description have no boxes and stay 0.
        o.titleStyles[size_t(g)] = o.valueStyles[size_t(g)] = 0;
        for (int kind = 0; kind < 2; ++kind)
            for (int s = 0; s < 3; ++s)
                if (QCheckBox* box = styleBoxes[size_t(g)][size_t(kind)][size_t(s)]; box && box->isChecked())
                    (kind == 0 ? o.titleStyles : o.valueStyles)[size_t(g)] |= kStyleBits[s];
    }
    return o;
}

// The form is prepared before the base class handles the event, and again on a later showing, so
// texts follow LangText at that time.
void THtmlForm::showEvent(QShowEvent* event) {
    FormActivate();
    QDialog::showEvent(event);
}

// Returns the form to its folded state. Check marks and colour are left alone, so the choices last
// from one showing to the next.
void THtmlForm::FormActivate() {
    StylePanel->hide();
    lbSubCapt->hide();
    HtmlMore->show();
    auto glyph = [](int k) { return QIcon(QPixmap::fromImage(TransparentGlyph(ButtonPicture(k)))); };
    btOk->setIcon(glyph(kButtonOk));
    btCancel->setIcon(glyph(kButtonCancel));
    btOk->setIconSize(QSize(kButtonPictureSize, kButtonPictureSize));
    btCancel->setIconSize(QSize(kButtonPictureSize, kButtonPictureSize));

    setWindowTitle(WidgetText(LangText("HtmlFormCaption")));
    btOk->setText(WidgetText(LangText("ButtonOk")));
    btCancel->setText(WidgetText(LangText("ButtonCancel")));
    cbImages->setText(WidgetText(LangText("HtmlFormImageCopy")));
    cbDescr->setText(WidgetText(LangText("HtmlFormDescriptionCopy")));
    cbInline->setText(WidgetText(LangText("HtmlFormInLine")));
    HtmlMore->setToolTip(WidgetText(LangText("HtmlFormAddSetts")));
    lbSubCapt->setText(WidgetText(LangText("HtmlFormSubCapt")));
    lbColName->setText(WidgetText(LangText("HtmlFormColName")));
    lbColValue->setText(WidgetText(LangText("HtmlFormColValue")));
    const char* rowKeys[] = {"HtmlFormRName", "HtmlFormRCarr", "HtmlFormROther", "HtmlFormRAddInf"};
    for (int g = 0; g < 4; ++g) rowLabels[size_t(g)]->setText(WidgetText(LangText(rowKeys[g])));
    ColorSelPan->setToolTip(WidgetText(LangText("HtmlFormColorSel")));
    cbNNames->setText(WidgetText(LangText("HtmlFormNNames")));
    cbNCarr->setText(WidgetText(LangText("HtmlFormNCarr")));
    cbNOther->setText(WidgetText(LangText("HtmlFormNOther")));
    cbOpenAfterDone->setText(WidgetText(LangText("HtmlFormOpenAfterExport")));
    HtmlMore->setText(WidgetText(LangText("HtmlFormMore")));
    // Each style box shows the letter of its style, drawn in that style, and names it in its hint.
    const char* letterKeys[] = {"HtmlFormStyleBold", "HtmlFormStyleItalic", "HtmlFormStyleUnderline"};
    const char* hintKeys[] = {"HtmlFormStyleBoldHint", "HtmlFormStyleItalicHint",
                              "HtmlFormStyleUnderlineHint"};
    for (const auto& group : styleBoxes)
        for (const auto& kind : group)
            for (int s = 0; s < 3; ++s)
                if (QCheckBox* box = kind[size_t(s)]) {
                    box->setText(WidgetText(LangText(letterKeys[s])));
                    box->setToolTip(WidgetText(LangText(hintKeys[s])));
                }

    // The layout has to take in the new texts and the hidden panel before minimumSizeHint is read.
    // The width never shrinks here, while the height drops back to kCollapsedHeight, or to the
    // minimum if that is larger.
    layout()->activate();
    resize(std::max(width(), minimumSizeHint().width()),
           std::max(kCollapsedHeight, minimumSizeHint().height()));
}

// Unfolds the style panel. The button hides itself, so the panel stays open until FormActivate
// runs again.
void THtmlForm::HtmlMoreClick() {
    StylePanel->show();
    // FormActivate hid this label explicitly, and Qt does not reveal such a child when its parent
    // is shown.
    lbSubCapt->show();
    HtmlMore->hide();
    layout()->activate();
    resize(std::max(width(), minimumSizeHint().width()),
           std::max(kExpandedHeight, minimumSizeHint().height()));
}

// Returning true ends the handling of the release at this point; other events go on to QDialog.
bool THtmlForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ColorSelPan && event->type() == QEvent::MouseButtonRelease) {
        ColorSelPanClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The dialog opens on the current colour, and cancelling it leaves that colour in place.
void THtmlForm::ColorSelPanClick() {
    QColorDialog dialog(colour, this);
    dialog.setObjectName(QStringLiteral("ColorDialog"));
    if (UseQtFileDialog()) dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() == QDialog::Accepted) SetPanelColour(dialog.selectedColor());
}

std::optional<std::string> THtmlForm::RunSaveDialog() {
    TFileChoice choice;
    choice.name = "HtmlSaveDialog";
    choice.caption = LangText("HtmlFormSaveDialog");
    choice.filters = {LangText("HtmlFormFileFilter")};
    choice.defaultSuffix = "html";
    // The folder is preset only when a base is there to take it from.
    if (list && list->Base()) choice.folder = list->BaseFolder();
    return ui.ChooseSaveFile(choice);
}

void THtmlForm::btOkClick() {
    // OK closes the dialog whether or not a page was written.
    if (list && list->Base()) {
        // The options are read after the page has been chosen and before the form closes. The
        // result of ExportHtml is not needed, since its messages go to the user through ui.
        if (const std::optional<std::string> page = ChoosePage ? ChoosePage() : std::nullopt)
            ExportHtml(*list, Options(), *page, ui);
    }
    accept();
}

} // namespace orvisto
