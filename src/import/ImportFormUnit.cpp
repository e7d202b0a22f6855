/*
 * Shows a TImportDialog as a modal form and passes the user's choices back to it. Prepare binds
 * the form to a dialog already loaded and fills the widgets; from then on a change goes to the
 * dialog first, and the tables are filled again from its answers. The encoding, separator and
 * header row cause a fresh read, while a column choice only renews the preview. The shared flag
 * filling marks changes made by the code itself, so that the handlers do not take them for the
 * user's.
 */
#include "import/ImportFormUnit.h"

#include "import/ImportCommand.h"
#include "platform/UserInterface.h"
#include "texts/LanguageTexts.h"
#include "texts/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orvisto {

namespace {

// Parallel to kEncodingNames, and its order is that of the items in EncodingBox: the box's index
// is used directly as an index here. A new encoding needs an entry at the same place in both
// arrays.
constexpr TSourceEncoding kEncodings[] = {TSourceEncoding::Utf8,        TSourceEncoding::Utf8Bom,
                                          TSourceEncoding::Utf16LE,     TSourceEncoding::Utf16BE,
                                          TSourceEncoding::Windows1251, TSourceEncoding::Latin1};
constexpr const char* kEncodingNames[] = {"UTF-8",     "UTF-8 (BOM)",  "UTF-16 LE",
                                          "UTF-16 BE", "Windows-1251", "Latin-1"};
// Tied in the same way to kSeparatorKeys and to the items of SeparatorBox.
constexpr char kSeparators[] = {',', ';', '\t'};
constexpr const char* kSeparatorKeys[] = {"ImportSeparatorComma", "ImportSeparatorSemicolon",
                                          "ImportSeparatorTab"};

} // namespace

// Builds the widgets without the language's texts, which Prepare sets. Until Prepare has run there
// is no dialog, and the handlers return at once.
TImportForm::TImportForm(TUserInterface& ui, QWidget* parent) : QDialog(parent), ui(ui) {
    setObjectName(QStringLiteral("ImportForm"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Returns the widget it was given as a QWidget, so each cast below goes back to the type just
    // created.
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    FileLabel = static_cast<QLabel*>(named(new QLabel(this), "FileLabel"));
    rbNewBase = static_cast<QRadioButton*>(named(new QRadioButton(this), "rbNewBase"));
    rbOpenBase = static_cast<QRadioButton*>(named(new QRadioButton(this), "rbOpenBase"));
    EncodingLabel = static_cast<QLabel*>(named(new QLabel(this), "EncodingLabel"));
    EncodingBox = static_cast<QComboBox*>(named(new QComboBox(this), "EncodingBox"));
    SeparatorLabel = static_cast<QLabel*>(named(new QLabel(this), "SeparatorLabel"));
    SeparatorBox = static_cast<QComboBox*>(named(new QComboBox(this), "SeparatorBox"));
    HeaderBox = static_cast<QCheckBox*>(named(new QCheckBox(this), "HeaderBox"));
    MappingTable = static_cast<QTableWidget*>(named(new QTableWidget(this), "MappingTable"));
    PreviewTable = static_cast<QTableWidget*>(named(new QTableWidget(this), "PreviewTable"));
    CountsLabel = static_cast<QLabel*>(named(new QLabel(this), "CountsLabel"));
    LegendLabel = static_cast<QLabel*>(named(new QLabel(this), "LegendLabel"));
    btOk = static_cast<QPushButton*>(named(new QPushButton(this), "btOk"));
    btCancel = static_cast<QPushButton*>(named(new QPushButton(this), "btCancel"));
    btOk->setDefault(true);
    // A button in a dialog is auto-default unless told otherwise and would take over the Enter key
    // on getting the focus; this leaves Enter to OK.
    btCancel->setAutoDefault(false);
    for (const char* name : kEncodingNames) EncodingBox->addItem(QString::fromLatin1(name));
    // Empty items hold the places, because Prepare's setItemText changes only items that exist.
    for (size_t i = 0; i < std::size(kSeparators); ++i) SeparatorBox->addItem(QString());
    LegendLabel->setWordWrap(true);

    MappingTable->setColumnCount(2);
    MappingTable->verticalHeader()->hide();
    MappingTable->horizontalHeader()->setStretchLastSection(true);
    MappingTable->setSelectionMode(QAbstractItemView::NoSelection);
    PreviewTable->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* source = new QGridLayout;
    source->addWidget(FileLabel, 0, 0, 1, 4);
    source->addWidget(EncodingLabel, 1, 0);
    source->addWidget(EncodingBox, 1, 1);
    source->addWidget(SeparatorLabel, 1, 2);
    source->addWidget(SeparatorBox, 1, 3);
    source->addWidget(HeaderBox, 2, 0, 1, 4);
    source->addWidget(rbNewBase, 3, 0, 1, 2);
    source->addWidget(rbOpenBase, 3, 2, 1, 2);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(MappingTable);
    splitter->addWidget(PreviewTable);
    // Index 1 is the preview, which gets the larger share of added width.
    splitter->setStretchFactor(1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CountsLabel, 1);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(source);
    layout->addWidget(splitter, 1);
    layout->addWidget(LegendLabel);
    layout->addLayout(buttons);
    resize(900, 560);

    // Connected after the items were added: the first addItem moves the index from -1 to 0 and
    // would already send this signal.
    connect(EncodingBox, &QComboBox::currentIndexChanged, this, &TImportForm::SourceOptionChanged);
    connect(SeparatorBox, &QComboBox::currentIndexChanged, this, &TImportForm::SourceOptionChanged);
    connect(HeaderBox, &QCheckBox::toggled, this, &TImportForm::SourceOptionChanged);
    // The two radio buttons share a parent and exclude each other, so this one toggles whichever
    // of them is clicked, and rbOpenBase needs no handler.
    connect(rbNewBase, &QRadioButton::toggled, this, [this](bool on) {
        if (filling || !dialog) return;
        dialog->intoNewBase = on;
        // The kept preview was converted for the other destination; without this FillPreview would
        // show it again.
        dialog->Invalidate();
        FillMapping();
        FillPreview();
    });
    connect(btOk, &QPushButton::clicked, this, &TImportForm::btOkClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Keeps a pointer to d, not a copy, so d must outlive the use of the form. Load must have
// succeeded before, as the boxes are set from d.table.
void TImportForm::Prepare(TImportDialog& d) {
    dialog = &d;
    // Setting the buttons and boxes below sends their change signals; unguarded, they would read
    // the source again halfway through.
    filling = true;
    setWindowTitle(WidgetText(LangText(
        "ImportFormCaption", QFileInfo(QString::fromStdString(d.fileName)).fileName().toStdString())));
    FileLabel->setText(QString::fromStdString(d.fileName));
    rbNewBase->setText(WidgetText(LangText("ImportTargetNew")));
    const std::string open = LangText("ImportTargetOpen");
    // The name is added only when there is a target, giving the text followed by ": " and the
    // base's name.
    rbOpenBase->setText(WidgetText(d.CanImportIntoTarget() ? open + ": " + d.TargetName() : open));
    rbOpenBase->setEnabled(d.CanImportIntoTarget());
    rbNewBase->setChecked(d.intoNewBase);
    rbOpenBase->setChecked(!d.intoNewBase);
    EncodingLabel->setText(WidgetText(LangText("ImportEncoding")));
    SeparatorLabel->setText(WidgetText(LangText("ImportSeparator")));
    for (int i = 0; i < int(std::size(kSeparators)); ++i)
        SeparatorBox->setItemText(i, WidgetText(LangText(kSeparatorKeys[i])));
    HeaderBox->setText(WidgetText(LangText("ImportHeaderRow")));
    LegendLabel->setText(WidgetText(LangText("ImportPreviewLegend")));
    btOk->setText(WidgetText(LangText("ButtonOk")));
    btCancel->setText(WidgetText(LangText("ButtonCancel")));
    MappingTable->setHorizontalHeaderLabels(
        {WidgetText(LangText("ImportSourceColumn")), WidgetText(LangText("ImportTargetColumn"))});
    // The distance from the start is the item's index: Utf16LE stands third and gives 2. A value
    // not found gives the array's length, one past the last item, which leaves the box with no
    // choice.
    EncodingBox->setCurrentIndex(int(
        std::find(std::begin(kEncodings), std::end(kEncodings), d.table.encoding) - std::begin(kEncodings)));
    SeparatorBox->setCurrentIndex(
        int(std::find(std::begin(kSeparators), std::end(kSeparators), d.table.separator) -
            std::begin(kSeparators)));
    HeaderBox->setChecked(d.table.headerRow);
    // Cleared before the two calls because the flag does not nest: FillMapping sets it and clears
    // it again itself.
    filling = false;
    FillMapping();
    FillPreview();
}

// Blocks until the form is closed. Cancel and closing the window both give false, but the choices
// made so far remain in d.
bool TImportForm::Run(TImportDialog& d) {
    Prepare(d);
    return exec() == QDialog::Accepted;
}

// Builds one row per source column with a new box in it. The table owns the items and boxes, and
// setting a cell again disposes of what was there, so no pointer to a box may be kept across
// calls.
void TImportForm::FillMapping() {
    if (!dialog) return;
    filling = true;
    const std::vector<std::string> choices = dialog->Choices();
    MappingTable->setRowCount(int(dialog->table.titles.size()));
    for (size_t c = 0; c < dialog->table.titles.size(); ++c) {
        auto* title = new QTableWidgetItem(QString::fromStdString(dialog->table.titles[c]));
        // Leaving out the editable flag keeps the source title from being changed in the table.
        title->setFlags(Qt::ItemIsEnabled);
        MappingTable->setItem(int(c), 0, title);
        auto* box = new QComboBox(MappingTable);
        box->setObjectName(QStringLiteral("ColumnChoice%1").arg(c));
        for (const std::string& choice : choices) box->addItem(QString::fromStdString(choice));
        // Set before the signal is connected, so showing the present choice does not count as
        // making one.
        box->setCurrentIndex(dialog->Chosen(c));
        // c is captured by value, as the loop variable is gone when the signal comes. The index
        // needs no translation, because the items stand in the order of Choices.
        connect(box, &QComboBox::currentIndexChanged, this, [this, c](int index) {
            if (filling || !dialog) return;
            dialog->Choose(c, index);
            // Choosing a target column may give up another column's choice of it.
            if (!dialog->intoNewBase) ShowChosen();
            FillPreview();
        });
        MappingTable->setCellWidget(int(c), 1, box);
    }
    MappingTable->resizeColumnToContents(0);
    filling = false;
}

// Moves the existing boxes to the dialog's present choices instead of calling FillMapping, which
// would replace the very box whose signal is being handled.
void TImportForm::ShowChosen() {
    // Each setCurrentIndex that changes a box sends its signal; without the flag that would call
    // Choose and fill the preview once more per box.
    filling = true;
    for (int r = 0; r < MappingTable->rowCount(); ++r)
        if (auto* box = qobject_cast<QComboBox*>(MappingTable->cellWidget(r, 1)))
            box->setCurrentIndex(dialog->Chosen(size_t(r)));
    filling = false;
}

void TImportForm::FillPreview() {
    if (!dialog) return;
    // PreviewTitles converts the rows if needed, and Preview then returns the same kept result, so
    // titles and rows belong together.
    const std::vector<std::string> titles = dialog->PreviewTitles();
    const TImportPreview& preview = dialog->Preview();
    // Also removes the header items, so the titles have to be set after it.
    PreviewTable->clear();
    PreviewTable->setColumnCount(int(titles.size()));
    PreviewTable->setRowCount(int(preview.rows.size()));
    QStringList headers;
    for (const std::string& t : titles) headers << QString::fromStdString(t);
    PreviewTable->setHorizontalHeaderLabels(headers);
    // Cells beyond the number of titles are passed over, as the table has no column for them.
    for (size_t r = 0; r < preview.rows.size(); ++r)
        for (size_t k = 0; k < preview.rows[r].size() && k < titles.size(); ++k) {
            const TConvertedValue& v = preview.rows[r][k];
            auto* item = new QTableWidgetItem(QString::fromStdString(v.shown));
            // Red marks a refused value, yellow a changed one and green an added one; a kept value
            // has the table's own background.
            switch (v.fate) {
            case TValueFate::Refused:
                item->setBackground(QColor(255, 205, 205));
                break;
            case TValueFate::Changed:
                item->setBackground(QColor(255, 240, 180));
                break;
            case TValueFate::Added:
                item->setBackground(QColor(205, 240, 205));
                break;
            case TValueFate::Kept:
                break;
            }
            PreviewTable->setItem(int(r), int(k), item);
        }
    PreviewTable->resizeColumnsToContents();
    // Lines are joined with a break before each but the first: two counts give one break and none
    // at the end.
    QString counts;
    for (const std::string& line : dialog->CountLines())
        counts += (counts.isEmpty() ? "" : "\n") + WidgetText(line);
    CountsLabel->setText(counts);
}

// Writes the three settings together, whichever was changed. They were set from what Load found,
// so the untouched ones normally repeat the present choice.
void TImportForm::SourceOptionChanged() {
    if (filling || !dialog) return;
    const int e = EncodingBox->currentIndex(), s = SeparatorBox->currentIndex();
    // A box without a choice has index -1 and leaves its option as it was.
    if (e >= 0 && e < int(std::size(kEncodings))) dialog->options.encoding = kEncodings[e];
    if (s >= 0 && s < int(std::size(kSeparators))) dialog->options.separator = kSeparators[s];
    dialog->options.headerRow = HeaderBox->isChecked();
    const bool intoNew = dialog->intoNewBase;
    // Proposes the kinds and the mapping anew, so column choices made by hand are lost; both
    // tables must be filled again, as the titles may differ too.
    dialog->Load();
    dialog->intoNewBase = intoNew;
    FillMapping();
    FillPreview();
}

void TImportForm::btOkClick() {
    if (!dialog) return;
    // Accept has already shown its message when it returns false; the form stays open so that a
    // column can be chosen.
    if (!dialog->Accept(ui)) return;
    accept();
}

} // namespace orvisto
