/*
 * Shows a TBaseSetup in a modal Qt dialog and carries the user's input back into it. Run is the
 * entry: it prepares the widgets from the state, runs the dialog and lets go of the state. Most
 * signals change the state first and then redraw from it, along the chain FillGrid or
 * FillDictionaries, ShowRow, ShowNumbering, so the rules stay in TBaseSetup. The shared flag
 * "filling" marks changes made by the code itself, which the handlers must ignore. The base name,
 * picture folder and carriers are read in one go by Collect when OK is pressed.
 */
#include "design/BaseSetupUnit.h"

#include "platform/UserInterface.h"
#include "settings/FormPlacement.h"
#include "settings/Skins.h"
#include "texts/LanguageTexts.h"
#include "texts/QtText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>

namespace orvisto {

namespace {

// The position is the type code: it is also the radio button's id, the argument of ChooseType and
// TypeItemEnabled, and the value RowType gives back. Reordering the keys would put wrong texts on
// the buttons, and the loops over 10 buttons rely on the array's length.
const char* const kTypeKeys[10] = {"ColTypeName1",    "ColTypeName2", "ColTypeCarrier", "ColTypeSingleSel",
                                   "ColTypeMultiSel", "ColTypeText",  "ColTypeDigits",  "ColTypeTime",
                                   "ColTypeDate",     "ColTypeBool"};
// One key for both reading and writing the placement; if the two differed, the stored geometry
// would not be found again.
constexpr const char* kPlacement = "BaseSetupFormMetrics";

// Hands the widget back in its own type, so that creating, naming and assigning fit in one
// expression.
template <class W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Replaces each control character by one space, so the length stays: "A", tab, "B" is shown as "A
// B". Only the shown copy changes; the name in the state keeps its characters until the user edits
// that cell.
QString Blanked(const std::string& text) {
    QString s = WidgetText(text);
    for (QChar& c : s)
        if (c.unicode() < 32) c = QLatin1Char(' ');
    return s;
}

// Puts one blank on either side of the text for check boxes and group titles.
QString Padded(const std::string& key) {
    return WidgetText(" " + LangText(key) + " ");
}

} // namespace

// Creates and connects the widgets once, without language texts, which ApplyTexts supplies at each
// showing. No state is attached yet, so handlers that can fire early test for null.
TBaseSetupForm::TBaseSetupForm(TUserInterface& ui, QWidget* parent) : QDialog(parent), ui(ui) {
    setObjectName(QStringLiteral("BaseSetupForm"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    BaseNameName = named(new QLabel(this), "BaseNameName");
    BaseNameEdit = named(new QLineEdit(this), "BaseNameEdit");
    BaseNameName->setBuddy(BaseNameEdit);

    SetupTable = named(new QTableWidget(this), "SetupTable");
    SetupTable->setColumnCount(1);
    SetupTable->horizontalHeader()->setStretchLastSection(true);
    SetupTable->verticalHeader()->hide();
    SetupTable->setSelectionMode(QAbstractItemView::SingleSelection);
    AddingCol = named(new QToolButton(this), "AddingCol");
    DeletingCol = named(new QToolButton(this), "DeletingCol");
    AddingCol->setText(QStringLiteral("+"));
    DeletingCol->setText(QStringLiteral("−"));

    ColModesName = named(new QGroupBox(this), "ColModesName");
    ColTypes = new QButtonGroup(this);
    auto* typeLayout = new QVBoxLayout(ColModesName);
    typeLayout->setSpacing(2);
    for (int i = 0; i < 10; ++i) {
        auto* radio = new QRadioButton(ColModesName);
        radio->setObjectName(QStringLiteral("ColType%1").arg(i));
        // The explicit id makes idClicked deliver the type code itself, with no lookup from button
        // to type.
        ColTypes->addButton(radio, i);
        typeButtons.push_back(radio);
        typeLayout->addWidget(radio);
    }

    DictionName = named(new QGroupBox(this), "DictionName");
    Dictionaries = named(new QListWidget(DictionName), "Dictionaries");
    AddingDict = named(new QToolButton(DictionName), "AddingDict");
    DeletingDict = named(new QToolButton(DictionName), "DeletingDict");
    AddingDict->setText(QStringLiteral("+"));
    DeletingDict->setText(QStringLiteral("−"));
    auto* dictButtons = new QHBoxLayout;
    dictButtons->addWidget(AddingDict);
    dictButtons->addWidget(DeletingDict);
    dictButtons->addStretch(1);
    auto* dictLayout = new QVBoxLayout(DictionName);
    dictLayout->addWidget(Dictionaries);
    dictLayout->addLayout(dictButtons);

    AutoNumChecker = named(new QCheckBox(this), "AutoNumChecker");
    GroupCheck = named(new QCheckBox(this), "GroupCheck");
    FirstNumber = named(new QLabel(this), "FirstNumber");
    FirNumEd = named(new QSpinBox(this), "FirNumEd");
    // The upper limit has to be set because a spin box stops at 99 by default; the lower one
    // matches FirstNumDown, which does not go below 1.
    FirNumEd->setRange(1, INT_MAX);
    AutoNumField = named(new QLabel(this), "AutoNumField");
    ANFieldSelector = named(new QComboBox(this), "ANFieldSelector");
    CopyPictures = named(new QCheckBox(this), "CopyPictures");
    DirEdit = named(new QLineEdit(this), "DirEdit");
    DirBrowse = named(new QPushButton(QStringLiteral("…"), this), "DirBrowse");
    // Push buttons in a dialog are auto-default, so Enter with the focus here would press this one
    // instead of OK.
    DirBrowse->setAutoDefault(false);
    AdditionalCarriers = named(new QGroupBox(this), "AdditionalCarriers");
    CarriersMemo = named(new QPlainTextEdit(AdditionalCarriers), "CarriersMemo");
    (new QVBoxLayout(AdditionalCarriers))->addWidget(CarriersMemo);

    btOk = named(new QPushButton(this), "btOk");
    btOk->setDefault(true);
    BtCancel = named(new QPushButton(this), "BtCancel");
    BtCancel->setAutoDefault(false);

    // Layout: name on top; the column grid, the types and the dictionaries side by side; numbering,
    // pictures and carriers below; the buttons at the bottom.
    auto* top = new QHBoxLayout;
    top->addWidget(BaseNameName);
    top->addWidget(BaseNameEdit, 1);
    auto* colButtons = new QHBoxLayout;
    colButtons->addWidget(AddingCol);
    colButtons->addWidget(DeletingCol);
    colButtons->addStretch(1);
    auto* gridColumn = new QVBoxLayout;
    gridColumn->addWidget(SetupTable, 1);
    gridColumn->addLayout(colButtons);
    auto* middle = new QHBoxLayout;
    middle->addLayout(gridColumn, 3);
    middle->addWidget(ColModesName, 2);
    middle->addWidget(DictionName, 2);
    auto* numbering = new QGridLayout;
    // The check boxes take a row each: their texts run long in some languages.
    numbering->addWidget(AutoNumChecker, 0, 0, 1, 2);
    numbering->addWidget(GroupCheck, 1, 0, 1, 2);
    numbering->addWidget(FirstNumber, 2, 0);
    numbering->addWidget(FirNumEd, 2, 1);
    numbering->addWidget(AutoNumField, 3, 0);
    numbering->addWidget(ANFieldSelector, 3, 1);
    numbering->addWidget(CopyPictures, 4, 0, 1, 2);
    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(DirEdit, 1);
    dirRow->addWidget(DirBrowse);
    numbering->addLayout(dirRow, 5, 0, 1, 2);
    numbering->setColumnStretch(1, 1);
    auto* lower = new QHBoxLayout;
    lower->addLayout(numbering, 3);
    lower->addWidget(AdditionalCarriers, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(BtCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(lower);
    layout->addLayout(buttons);

    connect(btOk, &QPushButton::clicked, this, &TBaseSetupForm::btOkClick);
    connect(BtCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Grid rows count from 0 and state rows from 1, because item 0 of ColNames is the header: grid
    // row 2 is state row 3.
    connect(SetupTable, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (filling || !state) return;
        state->SelectRow(row + 1);
        ShowRow();
    });
    // Takes a typed name into the state and refreshes the numbering chooser, which lists column
    // names. Without the "filling" test, FillGrid would write its blanked texts back over the real
    // names.
    connect(SetupTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling || !state) return;
        const int r = item->row() + 1;
        if (r >= 1 && r <= state->Columns()) state->ColNames[size_t(r)] = item->text().toStdString();
        ShowNumbering();
    });
    // No "filling" test is needed: idClicked comes from a click, not from the setChecked in
    // ShowRow.
    connect(ColTypes, &QButtonGroup::idClicked, this, [this](int t) {
        if (!state) return;
        state->ChooseType(t);
        ShowRow();
    });
    // A negative row means that no entry is current, so there is nothing to choose. ShowRow then
    // shows what the state made of the choice, which may differ from the entry clicked.
    connect(Dictionaries, &QListWidget::currentRowChanged, this, [this](int k) {
        if (filling || !state || k < 0) return;
        state->ChooseDictionary(k);
        ShowRow();
    });
    // Inside the handlers the member must be written this->ui, since plain ui would name the
    // constructor's parameter, which is not captured.
    connect(Dictionaries, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (state && state->RenameDictionary(Dictionaries->row(item), this->ui)) FillDictionaries();
    });
    // The grid is laid out anew, since both the row count and the state's current row may have
    // changed.
    connect(AddingCol, &QToolButton::clicked, this, [this] {
        state->AddColumn();
        FillGrid();
    });
    connect(DeletingCol, &QToolButton::clicked, this, [this] {
        if (state->DeleteColumn(this->ui)) FillGrid();
    });
    connect(AddingDict, &QToolButton::clicked, this, [this] {
        if (state->AddDictionary(this->ui)) FillDictionaries();
    });
    connect(DeletingDict, &QToolButton::clicked, this, [this] {
        if (state->DeleteDictionary(this->ui)) FillDictionaries();
    });
    // toggled also fires on setChecked, so without the "filling" test ShowNumbering would set off
    // this handler while redrawing. The redraw afterwards shows both boxes as the state now has
    // them.
    connect(AutoNumChecker, &QCheckBox::toggled, this, [this](bool on) {
        if (filling || !state) return;
        state->SetAutoNum(on);
        ShowNumbering();
    });
    connect(GroupCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (filling || !state) return;
        state->SetAutoGroup(on);
        ShowNumbering();
    });
    connect(FirNumEd, &QSpinBox::valueChanged, this, [this](int v) {
        if (!filling && state) state->FirstNumValue = v;
    });
    // The index is a position in NumberColumns, not a column number: with NumberColumns 2 and 5,
    // index 1 stands for column 5.
    connect(ANFieldSelector, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!filling && state) state->ChooseNumberColumn(index);
    });
    connect(CopyPictures, &QCheckBox::toggled, this, [this](bool on) {
        if (filling || !state) return;
        state->CopyPicturesOn = on;
        ShowNumbering();
    });
    // Typed text otherwise reaches the state only in Collect, so it is copied first to let the
    // chooser start from what the user sees. When nothing is chosen, the edit field keeps its
    // text.
    connect(DirBrowse, &QPushButton::clicked, this, [this] {
        if (!state) return;
        state->PictureDirText = DirEdit->text().toStdString();
        if (state->ChoosePictureFolder(this->ui)) DirEdit->setText(WidgetText(state->PictureDirText));
    });
}

// Called from every Prepare, so a language changed since the last showing takes effect without
// rebuilding the dialog.
void TBaseSetupForm::ApplyTexts() {
    setWindowTitle(WidgetText(LangText("BaseSetupFormCaption")));
    BaseNameName->setText(WidgetText(LangText("BaseNameName")));
    SetupTable->setToolTip(WidgetText(LangText("SetupTableHint")));
    ColModesName->setTitle(WidgetText(LangText("ColModesName")));
    ColModesName->setToolTip(WidgetText(LangText("ColModesNameHint")));
    for (int i = 0; i < 10; ++i) typeButtons[size_t(i)]->setText(WidgetText(LangText(kTypeKeys[i])));
    DictionName->setTitle(WidgetText(LangText("DictionName")));
    DictionName->setToolTip(WidgetText(LangText("DictionNameHint")));
    AddingCol->setToolTip(WidgetText(LangText("AddingColHint")));
    DeletingCol->setToolTip(WidgetText(LangText("DeletingColHint")));
    AddingDict->setToolTip(WidgetText(LangText("AddingDictHint")));
    DeletingDict->setToolTip(WidgetText(LangText("DeletingDictHint")));
    AutoNumChecker->setText(Padded("AutoNumChecker"));
    GroupCheck->setText(Padded("GroupChecker"));
    FirstNumber->setText(WidgetText(LangText("FirstNumber")));
    AutoNumField->setText(WidgetText(LangText("AutoNumField")));
    CopyPictures->setText(Padded("CopyPictures"));
    AdditionalCarriers->setTitle(Padded("AdditionalCarriers"));
    btOk->setText(WidgetText(LangText("ButtonOk")));
    BtCancel->setText(WidgetText(LangText("ButtonCancel")));
    auto glyph = [](int k) { return QIcon(QPixmap::fromImage(TransparentGlyph(ButtonPicture(k)))); };
    btOk->setIcon(glyph(kButtonOk));
    BtCancel->setIcon(glyph(kButtonCancel));
    AddingCol->setIcon(glyph(kButtonAdd));
    DeletingCol->setIcon(glyph(kButtonDelete));
    AddingDict->setIcon(glyph(kButtonAdd));
    DeletingDict->setIcon(glyph(kButtonDelete));
    // At least the design size, and never so small that a text of this language is cut.
    layout()->activate();
    // expandedTo takes the larger value of each dimension: a layout minimum of 700 by 400 gives
    // 700 by 432.
    setMinimumSize(layout()->minimumSize().expandedTo(QSize(620, 432)));
}

// Lays out the grid from ColNames, which must hold at least the header: 4 items give 3 rows, with
// item 1 in grid row 0. Edits already stored in the state survive the refill.
void TBaseSetupForm::FillGrid() {
    filling = true;
    SetupTable->setHorizontalHeaderLabels({Blanked(state->ColNames[0])});
    SetupTable->setRowCount(state->Columns());
    for (int r = 1; r <= state->Columns(); ++r)
        SetupTable->setItem(r - 1, 0, new QTableWidgetItem(Blanked(state->ColNames[size_t(r)])));
    // The signal this raises is ignored while "filling" is set, hence the direct call of ShowRow
    // below.
    SetupTable->setCurrentCell(state->Row - 1, 0);
    filling = false;
    ShowRow();
}

// Refills the list under "filling", because clearing it changes the current row and would
// otherwise reach the handler. ShowRow then restores the selection and the enabled entries.
void TBaseSetupForm::FillDictionaries() {
    filling = true;
    Dictionaries->clear();
    for (const std::string& name : state->Dictionaries) Dictionaries->addItem(Blanked(name));
    filling = false;
    ShowRow();
}

// Shows the current row's type and dictionary. "filling" is a plain flag, not a counter, and this
// method clears it at its end; so callers clear it before calling, and ShowNumbering is called
// only after it is cleared here.
void TBaseSetupForm::ShowRow() {
    filling = true;
    for (int i = 0; i < 10; ++i) typeButtons[size_t(i)]->setEnabled(state->TypeItemEnabled(i));
    // RowType serves as an index, so it must lie between 0 and 9. Checking one button of the group
    // unchecks the previous one.
    typeButtons[size_t(state->RowType())]->setChecked(true);
    const int dict = state->RowDictionary();
    const bool dictsEnabled = state->DictItemsEnabled();
    // When the row may not choose a dictionary, only its own entry stays enabled: of three entries
    // with dict 1, entries 0 and 2 turn grey.
    for (int k = 0; k < Dictionaries->count(); ++k) {
        QListWidgetItem* item = Dictionaries->item(k);
        item->setFlags(dictsEnabled || k == dict ? (item->flags() | Qt::ItemIsEnabled)
                                                 : (item->flags() & ~Qt::ItemIsEnabled));
    }
    // The row's own dictionary wins over the earlier selection: dict 2 with DictIndex 0 selects 2
    // and stores it, while dict -1 keeps 0. DictIndex is set by hand because the list's handler is
    // muted here.
    const int selected = dict >= 0 ? dict : state->DictIndex;
    Dictionaries->setCurrentRow(selected);
    if (selected >= 0) state->DictIndex = selected;
    DeletingCol->setEnabled(state->DeleteColEnabled());
    AddingCol->setEnabled(state->AddColEnabled());
    DeletingDict->setEnabled(state->DeleteDictEnabled());
    AddingDict->setEnabled(state->AddDictEnabled());
    filling = false;
    ShowNumbering();
}

void TBaseSetupForm::ShowNumbering() {
    filling = true;
    // Must come first: the chooser's entries and NumberingEnabled both read the rebuilt list,
    // which depends on the columns as they are now.
    state->RebuildNumberColumns();
    // Clearing the box and adding its first entry both move the current index; unguarded, that
    // would replace the chosen number column by the first one.
    ANFieldSelector->clear();
    for (const int c : state->NumberColumns) ANFieldSelector->addItem(Blanked(state->ColNames[size_t(c)]));
    ANFieldSelector->setCurrentIndex(state->ChooserIndex());
    const bool numbering = state->NumberingEnabled();
    AutoNumChecker->setEnabled(numbering);
    GroupCheck->setEnabled(numbering);
    AutoNumChecker->setChecked(state->AutoNumOn);
    GroupCheck->setChecked(state->AutoGroupOn);
    FirstNumber->setEnabled(state->FirstNumEnabled());
    FirNumEd->setEnabled(state->FirstNumEnabled());
    FirNumEd->setValue(state->FirstNumValue);
    AutoNumField->setEnabled(state->AutoNumFieldEnabled());
    ANFieldSelector->setEnabled(state->AutoNumFieldEnabled());
    CopyPictures->setChecked(state->CopyPicturesOn);
    // Only the enabling changes here. Resetting the folder's text from the state would drop what
    // the user has typed but not yet confirmed.
    DirEdit->setEnabled(state->DirEditEnabled());
    DirBrowse->setEnabled(state->DirEditEnabled());
    filling = false;
}

// Attaches the caller's state, which must outlive the dialog's run, and fills the widgets from it.
// The pointer is set first because the Fill methods read through it.
void TBaseSetupForm::Prepare(TBaseSetup& s) {
    state = &s;
    ApplyTexts();
    BaseNameEdit->setText(WidgetText(s.BaseNameText));
    DirEdit->setText(WidgetText(s.PictureDirText));
    QStringList carriers;
    for (const std::string& line : s.CarriersMemo) carriers << WidgetText(line);
    CarriersMemo->setPlainText(carriers.join(QLatin1Char('\n')));
    FillDictionaries();
    FillGrid();
    // With no stored placement the geometry is left to Qt.
    if (const auto place = ReadFormPlacement(kPlacement, 620, 432)) setGeometry(*place);
}

// Reads the fields that have no handler storing each edit; the grid, types and numbering are in
// the state already.
void TBaseSetupForm::Collect() {
    state->BaseNameText = BaseNameEdit->text().toStdString();
    state->PictureDirText = DirEdit->text().toStdString();
    state->CarriersMemo.clear();
    // Blank lines are kept, and an empty memo yields one empty item rather than none: "A",
    // newline, "B", newline gives "A", "B" and "". Readers of CarriersMemo must expect such items.
    for (const QString& line : CarriersMemo->toPlainText().split(QLatin1Char('\n')))
        state->CarriersMemo.push_back(line.toStdString());
}

// Collect must run before the two checks, which work on the state. The file is chosen before the
// folder is checked because a relative picture folder is taken from the base file's folder.
void TBaseSetupForm::btOkClick() {
    if (!state) return;
    Collect();
    // A new base's file is chosen first; cancelling that keeps the window open.
    if (state->NewBase && !state->ChooseNewBaseFile(ui)) return;
    // A picture folder that is not there is made now, or OK is refused with the reason.
    if (!state->PictureFolderReady(ui)) return;
    accept();
}

// Runs on hiding, so the placement is stored after OK and Cancel alike. geometry() leaves out the
// window frame, as setGeometry in Prepare does, so the window does not creep from showing to
// showing.
void TBaseSetupForm::hideEvent(QHideEvent* event) {
    WriteFormPlacement(kPlacement, geometry());
    QDialog::hideEvent(event);
}

// True only for OK. After a cancel the state may still hold changes, since many handlers write
// into it at once, so the caller must not apply it then. The pointer is dropped because the state
// belongs to the caller.
bool TBaseSetupForm::Run(TBaseSetup& s) {
    Prepare(s);
    const bool ok = exec() == QDialog::Accepted;
    state = nullptr;
    return ok;
}

} // namespace orvisto
