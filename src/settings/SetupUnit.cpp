/*
 * Creates the dialog's widgets once, in the constructor, and fills them again from TSetup each
 * time the dialog is shown. Values travel from setup through state.Load into the state and from
 * there into the controls; a user's change goes back through a signal into the state alone, and
 * only btOkClick carries the state into setup. The loading flag closes the signal path while
 * ShowControls fills the controls. The enabling, skin and language handlers work from the state,
 * so it has to be up to date before they run. The sample grid holds references to the same state
 * and setup and reads them afresh at each paint.
 */
#include "settings/SetupUnit.h"

#include "settings/QtCellPaint.h"
#include "settings/Settings.h"
#include "settings/Skins.h"
#include "texts/LanguageTexts.h"
#include "texts/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace orvisto {

namespace {

// Returns the widget under its own type, so a widget can be created, named and assigned in one
// expression. The parent given at creation owns it.
template <class W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Looks the key up at the moment of the call, so the texts follow a change of language only when
// ApplyTexts runs again.
QString Text(const char* key) {
    return WidgetText(LangText(key));
}

// With five rows the grid is 5 * 19 + 2 = 97 pixels high.
constexpr int kSampleRowHeight = 19;

} // namespace

// ---- The sample grid -------------------------------------------------------------------------------

TSampleTable::TSampleTable(const TSetupDialogState& state, const TSetup& setup, QWidget* parent)
    : QWidget(parent), state(state), setup(setup) {
    // Both references are kept, not copied: state and setup must stay alive for as long as the
    // grid can be painted.
    setObjectName(QStringLiteral("sampletable"));
    setFixedSize(sizeHint());
}

// The 2 added each way leave a one pixel frame: 18 + 28 + 128 + 2 = 176 pixels wide.
QSize TSampleTable::sizeHint() const {
    int width = 0;
    for (const int w : kSampleColumnWidths) width += w;
    return QSize(width + 2, kSampleRows * kSampleRowHeight + 2);
}

// Lays the dark frame colour over everything first and then paints the cells from offset 1, so the
// frame is what the cells leave uncovered. Rows start at y 1, 20, 39, 58 and 77, columns at x 1,
// 19 and 47.
void TSampleTable::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().dark());
    const QImage& skin = state.PreviewSkin();
    int top = 1;
    for (int row = 0; row < kSampleRows; ++row, top += kSampleRowHeight) {
        int left = 1;
        for (int col = 0; col < 3; ++col) {
            // Column 2 is filled 2 pixels wider, to the grid's right edge.
            const int width = kSampleColumnWidths[col] + (col == 2 ? 2 : 0);
            PaintListCell(painter, QRect(left, top, width, kSampleRowHeight),
                          state.SampleCell(setup, col, row), font(), &skin);
            // Advances by the plain column width; the 2 extra pixels belong to the painted cell
            // only.
            left += kSampleColumnWidths[col];
        }
    }
}

// ---- The dialog ---------------------------------------------------------------------------------------

TSetupForm::TSetupForm(TSetup& setup, QWidget* parent) : QDialog(parent), setup(setup) {
    // No text and no value is set from here on: titles, captions and contents come from
    // FormActivate. The signals are connected after each control has its range or items, because
    // loading is still false and the setup calls would otherwise write into the state.
    setObjectName(QStringLiteral("SetupForm"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    SetupTab = named(new QTabBar(this), "SetupTab");
    SetupTab->setExpanding(false);
    // Every tab shows: the dialog is made as wide as the titles (see ApplyTexts).
    SetupTab->setUsesScrollButtons(false);
    for (int k = 0; k < kTabCount; ++k) SetupTab->addTab(QString());
    panels = new QStackedWidget(this);
    // Tab k, panel[k] and column[k] belong together; SetupTabChange relies on tabs and pages
    // having the same order.
    std::array<QWidget*, kTabCount> panel{};
    std::array<QVBoxLayout*, kTabCount> column{};
    for (int k = 0; k < kTabCount; ++k) {
        panel[size_t(k)] = new QWidget(panels);
        panel[size_t(k)]->setObjectName(QStringLiteral("Panel%1").arg(k));
        column[size_t(k)] = new QVBoxLayout(panel[size_t(k)]);
        panels->addWidget(panel[size_t(k)]);
    }
    // Makes a check box on the given tab and ties it to one bool of the state through a member
    // pointer. For example, check(0, "LoadFilters", &TSetupDialogState::LoadFilters, 20) puts a
    // box 20 pixels in on tab 0 whose toggling writes state.LoadFilters. The slot outlives the
    // constructor, so it copies field instead of referring to it.
    auto check = [&](int tab, const char* name, bool TSetupDialogState::*field, int indent = 0) {
        auto* box = named(new QCheckBox(panel[size_t(tab)]), name);
        if (indent) {
            auto* row = new QHBoxLayout;
            row->addSpacing(indent);
            row->addWidget(box);
            column[size_t(tab)]->addLayout(row);
        } else {
            column[size_t(tab)]->addWidget(box);
        }
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
            if (loading) return;
            // The state is written before ApplyEnabling, which reads the rules from the state and
            // not from the boxes.
            state.*field = on;
            ApplyEnabling();
        });
        return box;
    };
    // Makes a label and a spin box in one indented row, tied to one number of the state. The label
    // comes back through the reference parameter, since ApplyTexts and ApplyEnabling need it too.
    auto number = [&](int tab, const char* name, const char* labelName, const TNumberRange& range,
                      int32_t TSetupDialogState::*field, QLabel*& label) {
        label = named(new QLabel(panel[size_t(tab)]), labelName);
        auto* spin = named(new QSpinBox(panel[size_t(tab)]), name);
        // Setting the range can move the value, for example from 0 up to 10 for ASMinutes, and
        // that emits valueChanged; the connection below is therefore made afterwards.
        spin->setRange(range.min, range.max);
        spin->setSingleStep(range.step);
        spin->setMinimumWidth(80);
        label->setBuddy(spin);
        auto* row = new QHBoxLayout;
        row->addSpacing(20);
        row->addWidget(label);
        row->addWidget(spin);
        row->addStretch(1);
        column[size_t(tab)]->addLayout(row);
        // No call of ApplyEnabling here: none of the enabling rules depends on a number.
        connect(spin, &QSpinBox::valueChanged, this, [this, field](int value) {
            if (!loading) state.*field = value;
        });
        return spin;
    };

    // Tab 0: bases.
    OpenBases = check(0, "OpenBases", &TSetupDialogState::OpenBases);
    LoadFilters = check(0, "LoadFilters", &TSetupDialogState::LoadFilters, 20);
    MakeBackUp = check(0, "MakeBackUp", &TSetupDialogState::MakeBackUp);
    WarningDoubleNames = check(0, "WarningDoubleNames", &TSetupDialogState::WarningDoubleNames);
    AssociateFiles = check(0, "AssociateFiles", &TSetupDialogState::AssociateFiles);
    AutoSave = check(0, "AutoSave", &TSetupDialogState::AutoSave);
    ASMinutes = number(0, "ASMinutes", "ASMinutesLabel", kAutoSaveMinutesRange, &TSetupDialogState::ASMinutes,
                       ASMinutesLabel);

    // Tab 1: interface.
    NewRecShow = check(1, "NewRecShow", &TSetupDialogState::NewRecShow);
    NewRecDays = number(1, "NewRecDays", "NewRecDaysLabel", kNewRecDaysRange, &TSetupDialogState::NewRecDays,
                        NewRecDaysLabel);
    ShowHints = named(new QLabel(panel[1]), "ShowHints");
    column[1]->addWidget(ShowHints);
    const char* hintNames[3] = {"shNoHint", "shShowHint", "shShowSvod"};
    for (int k = 0; k < 3; ++k) {
        // All three buttons have the same parent, panel[1], which makes them exclude each other
        // although each sits in a layout of its own.
        auto* button = named(new QRadioButton(panel[1]), hintNames[k]);
        auto* row = new QHBoxLayout;
        row->addSpacing(20);
        row->addWidget(button);
        column[1]->addLayout(row);
        // A change of choice toggles two buttons. Going from button 0 to button 2 reports 0 as off
        // and 2 as on; only the one switched on stores its index, here 2.
        connect(button, &QRadioButton::toggled, this, [this, k](bool on) {
            if (on && !loading) state.ShowHints = k;
        });
        hintButtons[size_t(k)] = button;
    }
    DoubleClickLabel = named(new QLabel(panel[1]), "DoubleClickLabel");
    DoubleClickAction = named(new QComboBox(panel[1]), "DoubleClickAction");
    // Seven empty items fix the indices 0 to 6 that the state stores; ApplyTexts later changes
    // their texts without moving them.
    for (int k = 0; k < 7; ++k) DoubleClickAction->addItem(QString());
    DoubleClickLabel->setBuddy(DoubleClickAction);
    {
        auto* row = new QHBoxLayout;
        row->addWidget(DoubleClickLabel);
        row->addWidget(DoubleClickAction, 1);
        column[1]->addLayout(row);
    }
    // A combo box reports -1 when it has no current item, which is not an action and must not
    // reach the state.
    connect(DoubleClickAction, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!loading && index >= 0) state.DoubleClickAction = index;
    });
    ShowImages = check(1, "ShowImages", &TSetupDialogState::ShowImages);
    ShowInfo = check(1, "ShowInfo", &TSetupDialogState::ShowInfo);
    AutoColSizing = check(1, "AutoColSizing", &TSetupDialogState::AutoColSizing);
    CollatedSort = check(1, "CollatedSort", &TSetupDialogState::CollatedSort);

    // Tab 2: debtors.
    DebttoFirst = check(2, "DebttoFirst", &TSetupDialogState::DebttoFirst);
    DebtReminder = check(2, "DebtReminder", &TSetupDialogState::DebtReminder);
    DebtReminderDays = number(2, "DebtReminderDays", "DebtReminderDaysLabel", kDebtReminderDaysRange,
                              &TSetupDialogState::DebtReminderDays, DebtReminderDaysLabel);

    // Tab 3: confirmations.
    CnfLabel = named(new QLabel(panel[3]), "CnfLabel");
    column[3]->addWidget(CnfLabel);
    CnfDel = check(3, "CnfDel", &TSetupDialogState::CnfDel, 20);
    CnfMultiDel = check(3, "CnfMultiDel", &TSetupDialogState::CnfMultiDel, 20);
    CnfDictdel = check(3, "CnfDictdel", &TSetupDialogState::CnfDictdel, 20);
    CnfReturn = check(3, "CnfReturn", &TSetupDialogState::CnfReturn, 20);
    CnfExit = check(3, "CnfExit", &TSetupDialogState::CnfExit, 20);

    // Tab 4: log.
    cbLogFile = check(4, "cbLogFile", &TSetupDialogState::cbLogFile);
    cbLogFileLimited = check(4, "cbLogFileLimited", &TSetupDialogState::cbLogFileLimited, 20);
    RxLogLimit = number(4, "RxLogLimit", "RxLogLimitLabel", kLogLimitRange, &TSetupDialogState::RxLogLimit,
                        RxLogLimitLabel);

    // Tab 5: skin with its preview.
    {
        auto* grid = new QGridLayout;
        SkinListLabel = named(new QLabel(panel[5]), "SkinListLabel");
        SkinList = named(new QListWidget(panel[5]), "SkinList");
        SkinList->setMinimumWidth(150);
        SkinListLabel->setBuddy(SkinList);
        PreViewLabel = named(new QLabel(panel[5]), "PreViewLabel");
        auto* images = new QHBoxLayout;
        images->setSpacing(1);
        // The object names count from 1 while the array and state.PreviewPicture count from 0:
        // previewImages[0] is PreviewImage1. The fixed size keeps the row in place when a label
        // has no picture.
        for (size_t k = 0; k < previewImages.size(); ++k) {
            auto* image = new QLabel(panel[5]);
            image->setObjectName(QStringLiteral("PreviewImage%1").arg(k + 1));
            image->setFixedSize(kToolbarPictureSize, kToolbarPictureSize);
            images->addWidget(image);
            previewImages[k] = image;
        }
        images->addStretch(1);
        sampletable = new TSampleTable(state, setup, panel[5]);
        auto* preview = new QVBoxLayout;
        preview->addWidget(PreViewLabel);
        preview->addLayout(images);
        preview->addSpacing(6);
        preview->addWidget(sampletable);
        preview->addStretch(1);
        grid->addWidget(SkinListLabel, 0, 0);
        grid->addWidget(SkinList, 1, 0);
        grid->addLayout(preview, 1, 1);
        grid->setColumnStretch(1, 1);
        column[5]->addLayout(grid, 1);
        // Follows the current row, so the arrow keys change the preview as well as the mouse. The
        // row argument is ignored, as SkinListClick asks the list itself and can thus also be
        // called directly.
        connect(SkinList, &QListWidget::currentRowChanged, this, [this] {
            if (!loading) SkinListClick();
        });
    }

    // Tab 6: language.
    LangListLabel = named(new QLabel(panel[6]), "LangListLabel");
    LangList = named(new QListWidget(panel[6]), "LangList");
    LangListLabel->setBuddy(LangList);
    AuthorLabel = named(new QLabel(panel[6]), "AuthorLabel");
    // The credit line comes from a language file; as plain text, anything in it that resembles
    // markup is shown literally.
    AuthorLabel->setTextFormat(Qt::PlainText);
    AuthorLabel->setWordWrap(true);
    column[6]->addWidget(LangListLabel);
    column[6]->addWidget(LangList, 1);
    column[6]->addWidget(AuthorLabel);
    connect(LangList, &QListWidget::currentRowChanged, this, [this] {
        if (!loading) LangListClick();
    });

    // Pushes the controls of a page to its top. Pages 5 and 6 need no filler, because their lists
    // take up the spare height.
    for (int k = 0; k < kTabCount; ++k)
        if (k != 5 && k != 6) column[size_t(k)]->addStretch(1);

    btOk = named(new QPushButton(this), "btOk");
    btCancel = named(new QPushButton(this), "btCancel");
    btOk->setDefault(true);
    // Keeps Cancel from becoming the default button when it receives the focus, so btOk stays the
    // one for Enter.
    btCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SetupTab);
    layout->addWidget(panels, 1);
    layout->addLayout(buttons);
    setMinimumSize(480, 360);

    connect(SetupTab, &QTabBar::currentChanged, this, &TSetupForm::SetupTabChange);
    // The pages from the keyboard, as in every tabbed window of the desktop.
    const std::pair<QKeySequence, int> pageKeys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
    };
    // The backward step is listed with both Key_Backtab and Key_Tab, since Shift+Tab can be
    // reported as Backtab.
    for (const auto& [keys, step] : pageKeys) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this, step = step] {
            // Adding kTabCount before the remainder keeps the sum from going negative: from tab 0
            // a step of -1 gives (0 - 1 + 7) % 7 = 6, and from tab 6 a step of 1 gives 14 % 7 = 0.
            // The tab bar's signal then switches the page.
            SetupTab->setCurrentIndex((SetupTab->currentIndex() + step + kTabCount) % kTabCount);
        });
    }
    connect(btOk, &QPushButton::clicked, this, &TSetupForm::btOkClick);
    // Leaves setup as it was. The edits remain in the state, but the next showing loads over them.
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// exec shows the dialog, which fills it through showEvent, and returns once it is closed. Anything
// but OK gives false.
bool TSetupForm::Run() {
    return exec() == QDialog::Accepted;
}

void TSetupForm::showEvent(QShowEvent* event) {
    // Filled before the base class handles the event, so the texts and the minimum width they call
    // for are already set.
    FormActivate();
    QDialog::showEvent(event);
}

// The order matters: ShowControls reads what Load has put into the state, and ApplyTexts clears
// AuthorLabel, which ShowControls fills again at its end.
void TSetupForm::FormActivate() {
    // The icons are cut from the loaded skin, not from the previewed one, so a newly chosen skin
    // shows on these buttons at the next showing after OK.
    auto glyph = [](int k) { return QIcon(QPixmap::fromImage(TransparentGlyph(ButtonPicture(k)))); };
    btOk->setIcon(glyph(kButtonOk));
    btCancel->setIcon(glyph(kButtonCancel));
    state.Load(setup);
    ApplyTexts();
    ShowControls();
    // Brings the page in line with the tab bar, whose current tab is kept from one showing to the
    // next.
    SetupTabChange(SetupTab->currentIndex());
}

void TSetupForm::ApplyTexts() {
    setWindowTitle(Text("SetupFormCaption"));
    // The keys are built from the index, from SetupTabName0 to SetupTabName6, so a further tab
    // also needs a text of its own.
    for (int k = 0; k < kTabCount; ++k)
        SetupTab->setTabText(k, Text(("SetupTabName" + std::to_string(k)).c_str()));
    OpenBases->setText(Text("SetupOpenBasesOnStartup"));
    LoadFilters->setText(Text("SetupLoadFiltersOnStartUp"));
    MakeBackUp->setText(Text("SetupMakeBackUp"));
    WarningDoubleNames->setText(Text("SetupDoubleRecords"));
    AssociateFiles->setText(Text("SetupAssociateFiles"));
    AutoSave->setText(Text("SetupAutoSave"));
    ASMinutesLabel->setText(Text("SetupAutoSaveMinutes"));
    NewRecShow->setText(Text("SetupNewRecShow"));
    NewRecDaysLabel->setText(Text("SetupNewRecDaysLabel"));
    ShowHints->setText(Text("SetupShowHints"));
    // SetupShowHint0 to SetupShowHint2 are the choices; SetupShowHints above, with its final s, is
    // their heading.
    for (int k = 0; k < 3; ++k)
        hintButtons[size_t(k)]->setText(Text(("SetupShowHint" + std::to_string(k)).c_str()));
    DoubleClickLabel->setText(Text("SetupDoubleClickLabel"));
    for (int k = 0; k < 7; ++k)
        DoubleClickAction->setItemText(k, Text(("SetupDCAction" + std::to_string(k)).c_str()));
    ShowImages->setText(Text("SetupShowImages"));
    ShowInfo->setText(Text("SetupShowInfo"));
    AutoColSizing->setText(Text("SetupAutoColSizing"));
    CollatedSort->setText(Text("SetupCollatedSort"));
    DebttoFirst->setText(Text("SetupDebtorMoveToFirst"));
    DebtReminder->setText(Text("SetupDebtorReminder"));
    DebtReminderDaysLabel->setText(Text("SetupDebtorReminderDaysLabel"));
    CnfLabel->setText(Text("SetupConfirmLabel"));
    CnfDel->setText(Text("SetupConfirmDelete"));
    CnfMultiDel->setText(Text("SetupConfirmMultiDelete"));
    CnfDictdel->setText(Text("SetupConfirmDictioDelete"));
    CnfReturn->setText(Text("SetupConfirmReturn"));
    CnfExit->setText(Text("SetupConfirmExit"));
    cbLogFile->setText(Text("SetupLogging"));
    cbLogFileLimited->setText(Text("SetupLogLimited"));
    RxLogLimitLabel->setText(Text("SetupLogLimitSize"));
    SkinListLabel->setText(Text("SetupSkinListLabel"));
    PreViewLabel->setText(Text("SetupSkinPreview"));
    LangListLabel->setText(Text("SetupLangList"));
    AuthorLabel->clear();
    btOk->setText(Text("ButtonOk"));
    btCancel->setText(Text("ButtonCancel"));
    // As wide as every tab title and the caption need, in whichever language.
    const QMargins margins = layout()->contentsMargins();
    const int caption = fontMetrics().horizontalAdvance(windowTitle()) + 120; // the title bar's buttons
    // The widest of three needs wins. With a tab bar of 520, margins of 9 on each side and a
    // caption of 210, the minimum is 538; short titles leave it at 480.
    setMinimumWidth(
        std::max({480, SetupTab->sizeHint().width() + margins.left() + margins.right(), caption}));
}

void TSetupForm::ShowControls() {
    // Filling the controls emits their signals. Without the flag, clearing a list that has a
    // current row would pass row -1 to the state as a choice and lose the selection that Load has
    // just made.
    loading = true;
    const std::pair<QCheckBox*, bool> checks[] = {
        {OpenBases, state.OpenBases},
        {LoadFilters, state.LoadFilters},
        {MakeBackUp, state.MakeBackUp},
        {WarningDoubleNames, state.WarningDoubleNames},
        {AssociateFiles, state.AssociateFiles},
        {AutoSave, state.AutoSave},
        {NewRecShow, state.NewRecShow},
        {ShowImages, state.ShowImages},
        {ShowInfo, state.ShowInfo},
        {AutoColSizing, state.AutoColSizing},
        {CollatedSort, state.CollatedSort},
        {DebttoFirst, state.DebttoFirst},
        {DebtReminder, state.DebtReminder},
        {CnfDel, state.CnfDel},
        {CnfMultiDel, state.CnfMultiDel},
        {CnfDictdel, state.CnfDictdel},
        {CnfReturn, state.CnfReturn},
        {CnfExit, state.CnfExit},
        {cbLogFile, state.cbLogFile},
        {cbLogFileLimited, state.cbLogFileLimited},
    };
    for (const auto& [box, on] : checks) box->setChecked(on);
    ASMinutes->setValue(state.ASMinutes);
    NewRecDays->setValue(state.NewRecDays);
    DebtReminderDays->setValue(state.DebtReminderDays);
    RxLogLimit->setValue(state.RxLogLimit);
    // Indexes the array unchecked, so state.ShowHints must be 0 to 2 by now. Checking one button
    // unchecks the others.
    hintButtons[size_t(state.ShowHints)]->setChecked(true);
    DoubleClickAction->setCurrentIndex(state.DoubleClickAction);

    // Entries go in by the state's order, so a row number is also the index into state.Skins();
    // sorting the list widget would break that. The same holds for LangList and state.Languages().
    SkinList->clear();
    for (const std::string& skin : state.Skins()) SkinList->addItem(QString::fromStdString(skin));
    // A selection of -1 leaves the list without a current row.
    SkinList->setCurrentRow(state.SelectedSkin());
    LangList->clear();
    for (const TLanguageChoice& language : state.Languages())
        LangList->addItem(WidgetText(language.languageName));
    LangList->setCurrentRow(state.SelectedLanguage());
    // Cleared before the three calls below, which make up once for the handlers that were held
    // back during the filling.
    loading = false;

    ApplyEnabling();
    SkinListClick();
    LangListClick();
}

// Only greys controls and leaves their values alone. Switching cbLogFile off disables
// cbLogFileLimited and RxLogLimit, but the tick and the number stay and are usable again when it
// is switched on.
void TSetupForm::ApplyEnabling() {
    LoadFilters->setEnabled(state.LoadFiltersEnabled());
    ASMinutes->setEnabled(state.ASMinutesEnabled());
    ASMinutesLabel->setEnabled(state.ASMinutesEnabled());
    NewRecDaysLabel->setEnabled(state.NewRecDaysEnabled());
    NewRecDays->setEnabled(state.NewRecDaysEnabled());
    DebtReminderDaysLabel->setEnabled(state.DebtReminderDaysEnabled());
    DebtReminderDays->setEnabled(state.DebtReminderDaysEnabled());
    cbLogFileLimited->setEnabled(state.LogLimitedEnabled());
    RxLogLimitLabel->setEnabled(state.LogLimitEnabled());
    RxLogLimit->setEnabled(state.LogLimitEnabled());
}

void TSetupForm::SkinListClick() {
    const int row = SkinList->currentRow();
    // Selecting reads the skin's file, so a row the state already has, as after Load, is not read
    // a second time.
    if (row != state.SelectedSkin()) state.SelectSkin(row);
    for (size_t k = 0; k < previewImages.size(); ++k) {
        const QImage picture = state.PreviewPicture(int(k));
        if (picture.isNull())
            previewImages[k]->clear();
        else
            previewImages[k]->setPixmap(QPixmap::fromImage(picture));
    }
    // Without a readable skin there is nothing to take the marks from, so the grid is hidden.
    sampletable->setVisible(!state.PreviewSkin().isNull());
    // The grid is not told of changes in the state; it has to be asked to repaint.
    sampletable->update();
}

// Row -1 is passed on as no selection and gives an empty credit line. The dialog's own texts stay
// in the present language, as ApplyTexts is not called here.
void TSetupForm::LangListClick() {
    state.SelectLanguage(LangList->currentRow());
    AuthorLabel->setText(WidgetText(state.AuthorText()));
}

// The tab bar reports -1 when it has no current tab; the page shown then stays.
void TSetupForm::SetupTabChange(int index) {
    if (index >= 0) panels->setCurrentIndex(index);
}

// Stores before accepting, because accept ends Run and its caller may read setup straight away.
void TSetupForm::btOkClick() {
    state.Store(setup);
    accept();
}

} // namespace orvisto
