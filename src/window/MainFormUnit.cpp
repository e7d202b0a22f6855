/*
 * Builds the main window and ties its widgets to the catalogue session. Menu items and toolbar
 * buttons call short handlers that mostly pass the command to the session, and the session answers
 * through hooks and window methods such as ShowBase and AddTab. The record list keeps its own
 * current row and column widths beside the view's; syncingRow and syncingWidths stop a change sent
 * to the view from coming back. Column fitting and panel refreshes can wait for microTimer.
 * BuildWindow must run before BuildMenus, and both before FormCreate, which puts settings, texts
 * and skin into the finished widgets.
 */
#include "window/MainFormUnit.h"

#include "design/PasswordUnit.h"
#include "dictionaries/DictioUnit.h"
#include "import/ImportFormUnit.h"
#include "lending/QtLendingWindows.h"
#include "output/CopyToUnit.h"
#include "output/QtOutputWindows.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "records/BatchEdit.h"
#include "records/BatchEditUnit.h"
#include "records/RecordEditUnit.h"
#include "settings/QtTranslations.h"
#include "settings/Settings.h"
#include "settings/SetupUnit.h"
#include "settings/Skins.h"
#include "storage/BaseModel.h"
#include "storage/MyIniFiles.h"
#include "storage/Sorting.h"
#include "texts/LanguageTexts.h"
#include "texts/QtText.h"
#include "window/FindBarUnit.h"
#include "window/InfoPanelUnit.h"
#include "window/PictureViewUnit.h"
#include "window/QtDesignWindows.h"
#include "window/QtHelpKey.h"
#include "window/QtUserInterface.h"
#include "window/RecordListUnit.h"
#include "window/SplashScreenUnit.h"
#include "window/TemporaryMessagesUnit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressDialog>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace orvisto {

namespace {

constexpr char kWindowCaption[] = "Orvistocatalog 2.01 ";
constexpr char kPlacementSection[] = "MainFormMetrics";
constexpr int kButtonPanelHeight = 30;
constexpr int kToolbarMargin = 4; // the buttons' distance from the panel's left edge
constexpr int kHeaderPanelHeight = 23;
constexpr int kSmallButtonSide = 18;
constexpr int kSplitterWidth = 4;
constexpr int kHintShowMs = 20000;

// Hints appear 200 ms after the pointer rests (the toolbar's, the header panel's and the list's).
class THintTimingStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay) return 200;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// A language text as a menu caption: a "&" of the text is shown, not taken as a mnemonic.
// A menu text as the language writes it: "&" before its mnemonic letter, "&&" for an ampersand.
QString MenuText(const char* key) {
    return WidgetText(LangText(key));
}

// Captions made from data, such as base and file names, have no mnemonic: "R&D" becomes "R&&D",
// which Qt shows as "R&D" again.
QString EntryCaption(const std::string& caption) {
    QString text = WidgetText(caption);
    text.replace(QLatin1Char('&'), QLatin1String("&&"));
    return text;
}

// Actions of a menu that is refilled are deleted later: the refill may run inside the signal of
// one of them (a click on a recent file opens a base, which refills the lists).
void EmptyMenu(QMenu* menu) {
    // actions() returns a list of its own, so taking actions out of the menu does not disturb the
    // loop. Each leaves the menu at once, and just its deletion waits for the event loop.
    for (QAction* action : menu->actions()) {
        menu->removeAction(action);
        action->deleteLater();
    }
}

// The core knows three buttons; whatever is neither left nor right, the side buttons included,
// counts as the middle one.
TMouseButton CoreButton(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return TMouseButton::Left;
    case Qt::RightButton:
        return TMouseButton::Right;
    default:
        return TMouseButton::Middle;
    }
}

} // namespace

// ---- Toolbar button -----------------------------------------------------------------------------------

TToolButtonImage::TToolButtonImage(TMainForm& form, int number, QWidget* parent)
    : QWidget(parent), form(form), number(number) {
    setObjectName(QString::fromLatin1(kToolButtons[size_t(number)].name));
    setFixedSize(kToolButtonSize, kToolButtonSize);
    // Qt no longer clears the background before painting, so paintEvent has to cover the whole
    // button itself. That is why it fills the rectangle when the skin gives no picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTipDuration(kHintShowMs);
}

void TToolButtonImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The button stores no state. The session's toolbar decides what is drawn, and a mouse event
    // shows its effect when the toolbar reports the changed buttons through its Draw hook, which
    // calls update() on them.
    const QPixmap& picture = form.ToolbarPixmap(number, form.toolbar.DrawnState(number));
    if (picture.isNull())
        painter.fillRect(rect(), palette().window());
    else
        painter.drawPixmap(0, 0, picture);
}

void TToolButtonImage::enterEvent(QEnterEvent* event) {
    form.toolbar.MouseEnter(number);
    QWidget::enterEvent(event);
}

void TToolButtonImage::leaveEvent(QEvent* event) {
    form.toolbar.MouseLeave(number);
    QWidget::leaveEvent(event);
}

void TToolButtonImage::mousePressEvent(QMouseEvent* event) {
    // The press goes to the toolbar whatever the mouse button, with a flag for the left one. The
    // command does not run here: MouseUp decides that and calls RunToolButton through the function
    // it is given.
    form.toolbar.MouseDown(number, event->button() == Qt::LeftButton);
    event->accept();
}

void TToolButtonImage::mouseReleaseEvent(QMouseEvent* event) {
    // The release comes here even when the pointer left the button after the press.
    form.toolbar.MouseUp(number, event->button() == Qt::LeftButton,
                         [this](int button) { form.RunToolButton(button); });
    event->accept();
}

void TToolButtonImage::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second click of a double click is one more press.
    mousePressEvent(event);
}

// ---- Creation -----------------------------------------------------------------------------------------

TMainForm::TMainForm(const QStringList& commandLineFiles, TSplashScreen* splash, const TClock& clock,
                     TUserInterface* userInterface, QWidget* parent)
    : QMainWindow(parent), clock(clock), commandLineFiles(commandLineFiles), splash(splash),
      qtUserInterface(userInterface ? nullptr : std::make_unique<TQtUserInterface>(this)),
      ui(userInterface ? *userInterface : *qtUserInterface),
      session(
          Setup(), ui, *this, clock,
          [this](bool enabled) { enabled ? eventTimer.start() : eventTimer.stop(); },
          [this](uint8_t code) {
              // Codes put into the session's queue through QueueEvent come back here: FormCreate
              // queues deReopenBases when there is something to open at start-up. A code that is
              // neither of these two has no effect in this window.
              if (code == deReopenBases)
                  ReopenBases();
              else if (code == deOverdueReminder)
                  ShowOverdueReminder();
          }),
      catalogue(session.catalogue), list(session.list), quickSearch(session.quickSearch),
      toolbar(session.toolbar), eventQueue(session.eventQueue), rowHints(session.rowHints),
      countdowns(session.countdowns), commandStates(session.commandStates) {
    setObjectName(QStringLiteral("MainForm"));
    // qtUserInterface is set when no port was passed in. The blocks below that test it therefore
    // apply to the window's own port; a port from outside has to do its own choosing and progress
    // display.
    if (qtUserInterface) qtUserInterface->askDesktopForMailProgram = true;
    // The menus need widgets of the window: BuildMenus connects the list's context menu request to
    // the pop-up, so mainTable must exist by then.
    BuildWindow();
    BuildMenus();
    outputWindows = std::make_unique<TQtOutputWindows>(ui, this);
    session.outputWindows = outputWindows.get();
    designWindows =
        std::make_unique<TQtDesignWindows>(session.Setup(), ui, this, [this] { FitColumns(true); });
    session.designWindows = designWindows.get();
    // The window's own port chooses entries, and the borrower under its caption, in the one
    // dictionary editor; a port passed in chooses them itself.
    TQtLendingWindows::TBorrowerChooser chooseBorrower;
    if (qtUserInterface) {
        qtUserInterface->chooseEntries = [this](TBase& base, int dictionary, bool multiple,
                                                const std::vector<int>& preselected) {
            return DictioForm().ChooseEntries(base, dictionary, multiple, preselected);
        };
        chooseBorrower = [this](TBase& base, const std::string& caption) {
            return DictioForm().ChooseEntries(base, 0, false, {}, caption);
        };
    }
    lendingWindows = std::make_unique<TQtLendingWindows>(ui, std::move(chooseBorrower), clock, this);
    session.lendingWindows = lendingWindows.get();
    session.AskImport = [this](TImportDialog& dialog) {
        // The form is made at the first import and used again for later ones, unlike the batch
        // edit form below, which is a local object and starts afresh at each run.
        if (!importForm) importForm = new TImportForm(ui, this);
        return importForm->Run(dialog);
    };
    session.ImportProgress = [this](int64_t done, int64_t total) { return ImportProgressStep(done, total); };
    session.AskCopyMapping = [this](TCopyToDialog& dialog) {
        if (!copyToForm) copyToForm = new TCopyToForm(ui, this);
        return copyToForm->Run(dialog);
    };

    if (qtUserInterface) {
        qtUserInterface->onShowProgress = [this](const std::string& text) {
            tempMess->ShowTempMessage(text);
        };
        qtUserInterface->onHideProgress = [this] { tempMess->HideTempMessage(); };
        qtUserInterface->onModal = [this](bool open) {
            if (!this->splash) return;
            open ? this->splash->StepBack() : this->splash->StepForward();
        };
    }
    // A hook of the class, not of one password window, so it outlives this form unless the
    // destructor clears it; it captures this.
    TPasswordForm::CloseSplash = [this] { CloseSplash(); };

    session.Editors = this;
    session.UndoChanged = [this] { UpdateUndoMenu(); };
    session.AskBatchEdit = [this](TBatchEditDialog& dialog) {
        TBatchEditForm form(ui, this);
        return form.Run(dialog);
    };
    session.RunSetupDialog = [this] { return SetupForm().Run(); };
    session.AfterSettings = [this] { SettingsAccepted(); };
    helpKeys = new THelpKeyFilter(ui, this);
    // The record may be the same and its data new. Refresh would then see the known key and change
    // nothing, so the remembered key is dropped first.
    session.RefreshInfo = [this] {
        infoPanel.Forget();
        RefreshInfoPanel();
    };
    list.ShowBaseHook = [this](int b, int prev, bool first) { ShowBase(b, prev, first); };
    list.CurrentRowChanged = [this](int row) { ListRowChanged(row); };
    quickSearch.PanelShown = [this] {
        HeaderQSPanel->show();
        HeaderQSPanel->raise();
        // Lets the panel be painted straight away. Keys and clicks stay in the queue meanwhile, so
        // no further key is handled inside this call.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    toolbar.Draw = [this](const std::vector<int>& changed) {
        for (const int b : changed) toolButtons[size_t(b)]->update();
    };

    // Just the autosave timer runs from the start, once a minute. The session switches eventTimer
    // on and off, ScheduleInfoRefresh and a resized header panel start microTimer, and
    // ApplyQuickSearch starts qsTimer.
    eventTimer.setInterval(TEventQueue::kTimerMs);
    microTimer.setInterval(50);
    qsTimer.setInterval(TQuickSearch::kTimerMs);
    asTimer.setInterval(60000);
    connect(&eventTimer, &QTimer::timeout, this, &TMainForm::EventTimerTimer);
    connect(&microTimer, &QTimer::timeout, this, &TMainForm::MicroTimerTimer);
    connect(&qsTimer, &QTimer::timeout, this, [this] { ApplyQuickSearch(quickSearch.TimerFired()); });
    connect(&asTimer, &QTimer::timeout, this, [this] { catalogue.AutoSaveTick(); });
    asTimer.start();

    // Comes last: it applies texts, skin and the empty state to widgets and actions that must all
    // exist, and it may queue the opening of the bases, which needs the hooks set above.
    FormCreate();
}

// Qt deletes child widgets in the base class's destructor, when the members declared here are
// already gone. What still uses such members is therefore deleted by hand first, and hooks that
// capture this are cleared before the window goes.
TMainForm::~TMainForm() {
    // The list's view reads the core's list while it goes; it goes first.
    delete takeCentralWidget();
    TPasswordForm::CloseSplash = nullptr;
    // The dictionary editor sends its messages to the port, so it goes before the port does.
    delete ownDictioForm.data();
    if (qtUserInterface) {
        qtUserInterface->chooseEntries = nullptr;
        qtUserInterface->onShowProgress = nullptr;
        qtUserInterface->onHideProgress = nullptr;
        qtUserInterface->onModal = nullptr;
    }
    eventTimer.stop();
    microTimer.stop();
    qsTimer.stop();
    asTimer.stop();
}

void TMainForm::FormCreate() {
    // 1. The help file beside the program.
    helpFile = ProgramFolder() + "orvisto2.hlp";

    // 2. Nothing is open, nothing runs yet.
    rowHints.Reset();
    // The state is set explicitly so that start-up begins from a known point; splashClosed must be
    // false for the first CloseSplash to have an effect.
    catalogue.EditorOpen = false;
    catalogue.AutoSaveTicks = 0;
    splashClosed = false;

    // 3. Hint timing.
    if (!dynamic_cast<THintTimingStyle*>(QApplication::style()))
        QApplication::setStyle(new THintTimingStyle());

    // 4. Caption.
    setWindowTitle(QString::fromLatin1(kWindowCaption));

    // 5. Settings; the window's own placement first, since the splitter bounds depend on its size.
    RestorePlacement();
    // The layout has not run yet, so the panel's height is estimated: the window less the toolbar
    // and the heights the menu bar and status bar ask for. A window of 700 with bars of 22 and 23
    // gives 700 - 30 - 22 - 23 = 625.
    const int infoPanelHeight = std::max(0, height() - kButtonPanelHeight - menuBar()->sizeHint().height() -
                                                statusBar()->sizeHint().height());
    LoadSettings(Setup(), SettingsFilePath(), {width(), infoPanelHeight}, catalogue.RecentFiles);

    // 6. File association.
    if (Setup().AssociateFiles) RegisterFileType();

    // 7. Language and skin.
    LoadLanguage(Setup().Language);
    // The language and the skin are loaded before ApplyLanguageTexts and ApplySkin read them.
    // ShowNoBaseState follows even when bases are to be opened, since they come later and the
    // window needs a consistent empty look until then.
    LoadSkin(Setup().Skin);

    // 8.
    ApplyLanguageTexts();
    ApplySkin();
    ShowNoBaseState();

    // 9. The bases are opened once the window is on screen and every window exists.
    if (Setup().BasesToOpen.empty() && commandLineFiles.isEmpty()) {
        // With nothing to open, start-up ends here. Otherwise ReopenBases does the same two steps
        // after its bases are open, so an action given to AfterStartUp waits for them.
        CloseSplash();
        startUpDone = true;
    } else {
        QueueEvent(deReopenBases);
    }

    // 10. The first fit always runs.
    infoPanel.InfoBase = -1;
    // A base index of -1 with an empty key matches no record, so the first refresh is not taken
    // for a repeated one.
    infoPanel.InfoKey.clear();
    list.ResetFitWidth();
}

void TMainForm::BuildWindow() {
    setMinimumSize(kMinimumWidth, kMinimumHeight);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("CentralWidget"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ButtonPanel = new QWidget(central);
    ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    ButtonPanel->setFixedHeight(kButtonPanelHeight);
    ButtonPanel->setAutoFillBackground(true);
    for (int i = 0; i < kToolButtonCount; ++i) {
        auto* button = new TToolButtonImage(*this, i, ButtonPanel);
        // The position comes from the button table, while the index i is the number that the
        // toolbar, the skin's pictures and RunToolButton use for the same button; the orders must
        // stay in step.
        button->move(kToolbarMargin + kToolButtons[size_t(i)].left,
                     (kButtonPanelHeight - kToolButtonSize) / 2);
        toolButtons[size_t(i)] = button;
    }
    // Undo and redo beside the skin's buttons, drawn by the style (the skins have no pictures of them).
    auto undoButton = [&](const char* name, QStyle::StandardPixmap icon, int left) {
        auto* button = new QToolButton(ButtonPanel);
        button->setObjectName(QString::fromLatin1(name));
        button->setIcon(style()->standardIcon(icon));
        button->setAutoRaise(true);
        button->setFixedSize(kToolButtonSize, kToolButtonSize);
        button->move(kToolbarMargin + left, (kButtonPanelHeight - kToolButtonSize) / 2);
        return button;
    };
    UndoButton = undoButton("UndoButton", QStyle::SP_ArrowBack, 600);
    RedoButton = undoButton("RedoButton", QStyle::SP_ArrowForward, 630);
    connect(UndoButton, &QToolButton::clicked, this, &TMainForm::MenuUndoClick);
    connect(RedoButton, &QToolButton::clicked, this, &TMainForm::MenuRedoClick);
    layout->addWidget(ButtonPanel);

    MainPanel = new QFrame(central);
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    MainPanel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* mainLayout = new QHBoxLayout(MainPanel);
    mainLayout->setContentsMargins(2, 2, 2, 2);
    mainLayout->setSpacing(0);
    layout->addWidget(MainPanel, 1);

    RxSplit1 = new QSplitter(Qt::Horizontal, MainPanel);
    RxSplit1->setObjectName(QStringLiteral("RxSplit1"));
    RxSplit1->setHandleWidth(kSplitterWidth);
    RxSplit1->setChildrenCollapsible(false);
    mainLayout->addWidget(RxSplit1);

    // The tab control: the header panel and the list above the tab row.
    TabPage = new QWidget(RxSplit1);
    TabPage->setObjectName(QStringLiteral("TabPage"));
    auto* pageLayout = new QVBoxLayout(TabPage);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);

    HeaderPanel = new QWidget(TabPage);
    HeaderPanel->setObjectName(QStringLiteral("HeaderPanel"));
    HeaderPanel->setFixedHeight(kHeaderPanelHeight);
    HeaderPanel->setToolTipDuration(kHintShowMs);
    HeaderPanel->installEventFilter(this);
    auto* headerLayout = new QHBoxLayout(HeaderPanel);
    // The left margin matches the two buttons on the right, so the name sits in the middle.
    headerLayout->setContentsMargins(2 * kSmallButtonSide + 4, 2, 2, 3);
    headerLayout->setSpacing(2);
    ShowBaseNamer = new QLabel(HeaderPanel);
    ShowBaseNamer->setObjectName(QStringLiteral("ShowBaseNamer"));
    ShowBaseNamer->setAlignment(Qt::AlignCenter);
    ShowBaseNamer->setTextFormat(Qt::PlainText);
    QFont nameFont = ShowBaseNamer->font();
    nameFont.setBold(true);
    ShowBaseNamer->setFont(nameFont);
    // A minimum of 0 and an ignored size hint let the name be cut off. Otherwise a long base name
    // would set a minimum width for the header panel and so for the whole window.
    ShowBaseNamer->setMinimumWidth(0);
    ShowBaseNamer->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    headerLayout->addWidget(ShowBaseNamer, 1);
    auto smallButton = [this](const char* name) {
        auto* button = new QToolButton(HeaderPanel);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoRaise(true);
        button->setFixedSize(kSmallButtonSide, kSmallButtonSide);
        button->setIconSize(QSize(kSmallButtonSize, kSmallButtonSize));
        // Without a focus policy a click leaves the keyboard focus in the list, so typing goes on
        // there.
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTipDuration(kHintShowMs);
        return button;
    };
    ColSizing = smallButton("ColSizing");
    CloseCurrentBase = smallButton("CloseCurrentBase");
    // Over the list while a filter or a search narrows it: one click shows every record again.
    FilterActive = new QToolButton(HeaderPanel);
    FilterActive->setObjectName(QStringLiteral("FilterActive"));
    FilterActive->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FilterActive->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
    FilterActive->setAutoRaise(true);
    FilterActive->setFixedHeight(kHeaderPanelHeight - 4);
    FilterActive->setFocusPolicy(Qt::NoFocus);
    FilterActive->hide();
    connect(FilterActive, &QToolButton::clicked, this, [this] { session.ClearFilterAndFind(); });
    headerLayout->addWidget(FilterActive);
    headerLayout->addWidget(ColSizing);
    headerLayout->addWidget(CloseCurrentBase);
    connect(ColSizing, &QToolButton::clicked, this, &TMainForm::ColSizingClick);
    connect(CloseCurrentBase, &QToolButton::clicked, this, &TMainForm::CloseCurrentBaseClick);

    // The quick-search panel lies over the left part of the header panel while a search runs.
    HeaderQSPanel = new QWidget(HeaderPanel);
    HeaderQSPanel->setObjectName(QStringLiteral("HeaderQSPanel"));
    HeaderQSPanel->setAutoFillBackground(true);
    auto* qsLayout = new QHBoxLayout(HeaderQSPanel);
    qsLayout->setContentsMargins(4, 0, 2, 0);
    qsLayout->setSpacing(4);
    QSLabel = new QLabel(HeaderQSPanel);
    QSLabel->setObjectName(QStringLiteral("QSLabel"));
    QSEdit = new QLineEdit(HeaderQSPanel);
    QSEdit->setObjectName(QStringLiteral("QSEdit"));
    // The field just displays. Keys are typed in the list, go through MainTableKeyPress to the
    // quick search, and ApplyQuickSearch writes the resulting text here.
    QSEdit->setReadOnly(true);
    QSEdit->setFocusPolicy(Qt::NoFocus);
    QSEdit->setFixedWidth(150);
    QSEdit->setFixedHeight(kHeaderPanelHeight - 4);
    qsLayout->addWidget(QSLabel);
    qsLayout->addWidget(QSEdit);
    // The panel is a child of the header panel but in no layout, so it can cover the name instead
    // of pushing it aside. Its place is therefore set by hand, and ApplyLanguageTexts adjusts its
    // size when the label changes.
    HeaderQSPanel->setGeometry(0, 1, 240, kHeaderPanelHeight - 2);
    HeaderQSPanel->setFixedHeight(kHeaderPanelHeight - 2);
    HeaderQSPanel->hide();
    pageLayout->addWidget(HeaderPanel);

    findBar = new TFindBar(TabPage);
    findBar->onFind = [this](const std::string& text) {
        session.Find(text);
        // Showing the list again gives it the focus; typing goes on in the bar.
        if (findBar->isVisible()) findBar->Edit().setFocus();
    };
    findBar->onNext = [this](bool forward) { session.FindNext(forward); };
    findBar->onClosed = [this] {
        // ShowNoBaseState hides the list before it closes the bar, and a hidden list is not given
        // the focus.
        if (mainTable->isVisible()) mainTable->setFocus();
    };
    pageLayout->addWidget(findBar);

    mainTable = new TMainTable(list, TabPage);
    // Rows grow with the font, so large text is not clipped: a font 30 pixels high asks for at
    // least 34.
    mainTable->SetRowHeight(std::max(kDefaultRowHeight, mainTable->fontMetrics().height() + 4));
    pageLayout->addWidget(mainTable, 1);

    TabCtrl = new QTabBar(TabPage);
    TabCtrl->setObjectName(QStringLiteral("TabCtrl"));
    TabCtrl->setShape(QTabBar::RoundedSouth);
    TabCtrl->setExpanding(false);
    TabCtrl->setUsesScrollButtons(true);
    TabCtrl->setElideMode(Qt::ElideNone);
    TabCtrl->setFocusPolicy(Qt::NoFocus);
    TabCtrl->setMouseTracking(true); // hot tracking
    pageLayout->addWidget(TabCtrl);
    connect(TabCtrl, &QTabBar::currentChanged, this, &TMainForm::TabCtrlChange);

    InfoPanel = new TInfoPanelView(RxSplit1);
    InfoPanel->hide();
    InfoPanel->onInfoDoubleClick = [this] { InfoDblClick(); };
    InfoPanel->onPictureDoubleClick = [this](int row) { GridImagesDblClick(row); };
    InfoPanel->onSplitterMoved = [this](int height) { Setup().HorizontalSplitter = height; };
    // When the window is resized the list takes the difference, and the info panel keeps the width
    // the user gave it.
    RxSplit1->setStretchFactor(0, 1);
    RxSplit1->setStretchFactor(1, 0);
    connect(RxSplit1, &QSplitter::splitterMoved, this, [this] {
        // A hidden panel has no width worth storing. For a visible one the order matters: Resize
        // computes the row heights for the new width, and Relayout then reads them from Shown.
        if (!InfoPanel->isVisible() || InfoPanel->width() <= 0) return;
        Setup().VerticalSplitter = InfoPanel->width();
        infoPanel.Resize(InfoPanel->width());
        InfoPanel->Relayout(infoPanel.Shown());
    });

    setCentralWidget(central);

    statusBar()->setObjectName(QStringLiteral("Status"));
    StatusPanel1 = new QLabel(statusBar());
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel2 = new QLabel(statusBar());
    StatusPanel2->setObjectName(QStringLiteral("StatusPanel2"));
    // The width of 50 is a placeholder; UpdateStatusLine measures the texts and sets a new width
    // for both panels.
    for (QLabel* panel : {StatusPanel1, StatusPanel2}) {
        panel->setTextFormat(Qt::PlainText); // names from the base are shown as they are
        panel->setFixedWidth(50);
        panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        statusBar()->addWidget(panel);
    }

    // The list's events.
    connect(mainTable, &TMainTable::pressed, this, [this](QPoint at, Qt::MouseButton) { mouseDownPos = at; });
    // A press merely stores its point in mouseDownPos. The release hands the list both points, so
    // the list can tell a click from a drag, for the rows as for the header.
    connect(mainTable, &TMainTable::released, this, &TMainForm::MainTableMouseUp);
    connect(mainTable, &TMainTable::moved, this, &TMainForm::MainTableMouseMove);
    connect(mainTable, &TMainTable::doubleClickedAnywhere, this, &TMainForm::MainTableDblClick);
    connect(mainTable, &TMainTable::keyTyped, this, &TMainForm::MainTableKeyPress);
    TRecordHeader* header = &mainTable->Header();
    connect(header, &TRecordHeader::pressed, this, [this](QPoint at, Qt::MouseButton) { mouseDownPos = at; });
    // The core counts the header as row 0 and the records from 1. The header reports a column
    // below 0 when the pointer is on none, and the row is then -1 as well.
    connect(header, &TRecordHeader::released, this, [this](Qt::MouseButton button, int c, QPoint at) {
        MainTableMouseUp(button, c, c >= 0 ? 0 : -1, at);
    });
    connect(header, &TRecordHeader::moved, this,
            [this](QPoint at, int c) { MainTableMouseMove(at, c, c >= 0 ? 0 : -1); });
    // This signal comes for widths set by the program too. While ApplyColumnWidths copies the
    // list's widths into the header, syncingWidths keeps them from being written back one by one.
    connect(header, &QHeaderView::sectionResized, this, [this](int c, int, int width) {
        if (!syncingWidths) list.SetColumnWidth(c, width);
    });
    connect(mainTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { ViewRowChanged(current.row()); });

    tempMess = new TTempMess(this);
}

// The name is more than a label: SetActionEnabled finds the action by it, and ApplyLanguageTexts
// derives the key of its text from it. It must therefore be unique and match a language text, or
// be one of the exceptions handled there. The action belongs to the window, not to the menu.
QAction* TMainForm::MakeAction(QMenu* menu, const char* name, const QKeySequence& shortcut,
                               void (TMainForm::*handler)()) {
    auto* action = new QAction(this);
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    if (menu) menu->addAction(action);
    actions.insert(action->objectName(), action);
    return action;
}

void TMainForm::SetActionEnabled(const char* name, bool enabled) {
    // A name that is not registered is passed over silently, so a misspelt one shows up as an item
    // that never changes its state.
    if (QAction* action = actions.value(QString::fromLatin1(name))) action->setEnabled(enabled);
}

void TMainForm::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    // Menus are made with empty titles, which ApplyLanguageTexts fills. Top menus stay out of
    // actions and are titled from a list there; sub-menus are entered as well, so their entries
    // can be handled by name.
    auto topMenu = [&](const char* name) {
        QMenu* menu = bar->addMenu(QString());
        menu->setObjectName(QString::fromLatin1(name));
        menu->menuAction()->setObjectName(QString::fromLatin1(name));
        return menu;
    };
    auto subMenu = [&](QMenu* parentMenu, const char* name) {
        QMenu* menu = parentMenu->addMenu(QString());
        menu->setObjectName(QString::fromLatin1(name));
        menu->menuAction()->setObjectName(QString::fromLatin1(name));
        actions.insert(menu->objectName(), menu->menuAction());
        return menu;
    };

    MenuBase = topMenu("MenuBase");
    MakeAction(MenuBase, "MenuBaseNew", QKeySequence(Qt::CTRL | Qt::Key_N), &TMainForm::MenuBaseNewClick);
    MakeAction(MenuBase, "MenuBaseOpen", QKeySequence(Qt::CTRL | Qt::Key_O), &TMainForm::MenuBaseOpenClick);
    MenuBaseRecentList = subMenu(MenuBase, "MenuBaseRecentList");
    // The list is refilled when the sub-menu opens and already when its parent does. The parent's
    // turn is needed because a disabled sub-menu cannot be opened, so its own signal would never
    // come to enable it again.
    connect(MenuBaseRecentList, &QMenu::aboutToShow, this, &TMainForm::UpdateRecentMenu);
    connect(MenuBase, &QMenu::aboutToShow, this, &TMainForm::UpdateRecentMenu);
    MakeAction(MenuBase, "MenuBaseSave", QKeySequence::Save, &TMainForm::MenuBaseSaveClick);
    MakeAction(MenuBase, "MenuBaseSaveAs", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
               &TMainForm::MenuBaseSaveAsClick);
    MenuBase->addSeparator();
    MakeAction(MenuBase, "MenuBasePrint", QKeySequence(Qt::CTRL | Qt::Key_P), &TMainForm::MenuBasePrintClick);
    MakeAction(MenuBase, "MenuBaseCreateHtml", {}, &TMainForm::MenuBaseCreateHtmlClick);
    MakeAction(MenuBase, "MenuBaseExportCalendar", {}, &TMainForm::MenuBaseExportCalendarClick);
    MakeAction(MenuBase, "MenuBaseExportList", {}, &TMainForm::MenuBaseExportListClick);
    MakeAction(MenuBase, "MenuBaseImport", {}, &TMainForm::MenuBaseImportClick);
    MenuBase->addSeparator();
    MakeAction(MenuBase, "MenuBasePassword", {}, &TMainForm::MenuBasePasswordClick);
    MakeAction(MenuBase, "MenuBaseLog", {}, &TMainForm::MenuBaseLogClick);
    MakeAction(MenuBase, "MenuBaseConfig", {}, &TMainForm::MenuBaseConfigClick);
    MakeAction(MenuBase, "MenuBaseColumnConfig", {}, &TMainForm::MenuBaseColumnConfigClick);
    MenuBase->addSeparator();
    MakeAction(MenuBase, "MenuBaseCloseBase", {}, &TMainForm::CloseCurrentBaseClick);
    MenuBase->addSeparator();
    MakeAction(MenuBase, "MenuBaseExit", QKeySequence(Qt::CTRL | Qt::Key_Q), &TMainForm::MenuBaseExitClick);

    MenuRecord = topMenu("MenuRecord");
    MakeAction(MenuRecord, "MenuFilter", QKeySequence(Qt::Key_F6), &TMainForm::MenuFilterClick);
    MakeAction(MenuRecord, "MenuFind", QKeySequence::Find, &TMainForm::MenuFindClick);
    MenuRecord->addSeparator();
    MakeAction(MenuRecord, "MenuAddNewRecord", QKeySequence(Qt::Key_Insert),
               &TMainForm::MenuAddNewRecordClick);
    MakeAction(MenuRecord, "MenuCloneRecord", QKeySequence(Qt::Key_F3), &TMainForm::MenuCloneRecordClick);
    MakeAction(MenuRecord, "MenuEditRecord", QKeySequence(Qt::Key_F2), &TMainForm::MenuEditRecordClick);
    MakeAction(MenuRecord, "MenuDeleteRecord", QKeySequence(Qt::Key_Delete),
               &TMainForm::MenuDeleteRecordClick);
    MenuRecord->addSeparator();
    MakeAction(MenuRecord, "MenuDebtItem", QKeySequence(Qt::Key_F11), &TMainForm::MenuDebtItemClick);
    MakeAction(MenuRecord, "MenuReturnItem", QKeySequence(Qt::Key_F12), &TMainForm::MenuReturnItemClick);
    MenuRecord->addSeparator();
    MakeAction(MenuRecord, "MenuSvodkaItem", {}, &TMainForm::MenuSvodkaItemClick);
    MakeAction(MenuRecord, "MenuNumberingRecs", {}, &TMainForm::MenuNumberingRecsClick);
    MenuCopyRecordsTo = subMenu(MenuRecord, "MenuCopyRecordsTo");
    MakeAction(MenuRecord, "MenuCreateMail", {}, &TMainForm::MenuCreateMailClick);
    MenuRecord->addSeparator();
    MakeAction(MenuRecord, "MenuChangeMarked", {}, &TMainForm::MenuChangeMarkedClick);

    MenuEdit = topMenu("MenuEdit");
    MakeAction(MenuEdit, "MenuUndo", QKeySequence(QKeySequence::Undo), &TMainForm::MenuUndoClick);
    QAction* redo = MakeAction(MenuEdit, "MenuRedo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                               &TMainForm::MenuRedoClick);
    // setShortcuts replaces the single key given to MakeAction, so that key is repeated here
    // beside the second one.
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});

    MenuSetup = topMenu("MenuSetup");
    MenuDicts = subMenu(MenuSetup, "MenuDicts");
    MakeAction(MenuSetup, "MenuContacts", {}, &TMainForm::MenuContactsClick);
    MenuSetup->addSeparator();
    MakeAction(MenuSetup, "MenuProgramSetup", {}, &TMainForm::MenuProgramSetupClick);

    MenuHelp = topMenu("MenuHelp");
    MakeAction(MenuHelp, "MenuHelpContent", {}, &TMainForm::MenuHelpContentClick);
    MakeAction(MenuHelp, "MenuHelpHomeSite", {}, &TMainForm::MenuHelpHomeSiteClick);
    MakeAction(MenuHelp, "MenuHelpMail", {}, &TMainForm::MenuHelpMailClick);
    MenuHelp->addSeparator();
    MakeAction(MenuHelp, "MenuHelpAbout", {}, &TMainForm::MenuHelpAboutClick);

    // The list's pop-up repeats the record commands; its items carry no shortcuts of their own.
    MainPopUp = new QMenu(this);
    MainPopUp->setObjectName(QStringLiteral("MainPopUp"));
    // These call the same handlers as the main menu. Giving them the same keys as well would make
    // the shortcuts ambiguous, and Qt then triggers neither action.
    MakeAction(MainPopUp, "PopAddNewRecord", {}, &TMainForm::MenuAddNewRecordClick);
    MakeAction(MainPopUp, "PopEditRecord", {}, &TMainForm::MenuEditRecordClick);
    MakeAction(MainPopUp, "PopCloneRecord", {}, &TMainForm::MenuCloneRecordClick);
    MakeAction(MainPopUp, "PopDeleteRecord", {}, &TMainForm::MenuDeleteRecordClick);
    MainPopUp->addSeparator();
    MakeAction(MainPopUp, "PopDebtItem", {}, &TMainForm::MenuDebtItemClick);
    MakeAction(MainPopUp, "PopReturnItem", {}, &TMainForm::MenuReturnItemClick);
    MainPopUp->addSeparator();
    MakeAction(MainPopUp, "PopSvodkaItem", {}, &TMainForm::MenuSvodkaItemClick);
    MakeAction(MainPopUp, "PopFilter", {}, &TMainForm::MenuFilterClick);
    MakeAction(MainPopUp, "PopCreateMail", {}, &TMainForm::MenuCreateMailClick);
    MakeAction(MainPopUp, "PopChangeMarked", {}, &TMainForm::MenuChangeMarkedClick);
    PopMenuCopyRecordsTo = subMenu(MainPopUp, "PopMenuCopyRecordsTo");
    // For a scrolling view the requested point is in the viewport's coordinates, so the viewport,
    // not the table, maps it to the screen.
    connect(mainTable, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { MainPopUp->popup(mainTable->viewport()->mapToGlobal(at)); });

    DictPop = new QMenu(this);
    DictPop->setObjectName(QStringLiteral("DictPop"));
    // A fixed set of items is made once and stays hidden; PopUpDictionaries fills as many as it
    // needs. The click reads the dictionary number from the item's data at that moment, so
    // refilling needs no new connection.
    for (int k = 0; k < kDictPopItems; ++k) {
        auto* item = DictPop->addAction(QString());
        item->setObjectName(QStringLiteral("PopDict%1").arg(k + 1));
        item->setVisible(false);
        connect(item, &QAction::triggered, this, [this, item] { DictionaryClick(item->data().toInt()); });
        PopDict[size_t(k)] = item;
    }
}

// ---- Placement and settings -------------------------------------------------------------------------

void TMainForm::RestorePlacement() {
    // With no stored placement (first start) the window takes about 80 % of the screen, centred:
    // the designed size is a cramped window on today's screens, and cuts the list's texts.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The upper bound is raised to the minimum size when the desktop is smaller, because
    // std::clamp needs its lower bound not to exceed the upper. A desktop of 1920x1040 gives
    // 1536x832, provided the minimum is not larger.
    const QSize first(
        std::clamp(desktop.width() * 4 / 5, kMinimumWidth, std::max(kMinimumWidth, desktop.width())),
        std::clamp(desktop.height() * 4 / 5, kMinimumHeight, std::max(kMinimumHeight, desktop.height())));
    resize(first);
    move(desktop.center() - QPoint(first.width() / 2, first.height() / 2));

    TIniFile ini(SettingsFilePath(), true);
    // INT32_MIN stands for "not stored". A plain -1 would not do, since a window on a screen to
    // the left of or above the main one has negative coordinates.
    const int left = ini.ReadInteger(kPlacementSection, "Left", INT32_MIN);
    const int top = ini.ReadInteger(kPlacementSection, "Top", INT32_MIN);
    const int width = ini.ReadInteger(kPlacementSection, "Width", -1);
    const int height = ini.ReadInteger(kPlacementSection, "Height", -1);
    const bool maximized = ini.ReadBool(kPlacementSection, "Maximized", false);
    // A missing size reads as -1 and fails this test, so the first-start size set above stays.
    // Sizes below the minimum or over 20000 are dropped in the same way, together with their
    // position.
    if (width >= kMinimumWidth && height >= kMinimumHeight && width <= 20000 && height <= 20000) {
        QRect wanted(left, top, width, height);
        // A place that no screen shows any more (a monitor was removed) is dropped for the centre.
        bool onScreen = false;
        // Touching one screen is enough to keep the stored place. When either coordinate is
        // missing no screen matches, and the window is centred with its stored size.
        for (const QScreen* s : QGuiApplication::screens())
            if (left != INT32_MIN && top != INT32_MIN && s->availableGeometry().intersects(wanted))
                onScreen = true;
        if (!onScreen) wanted.moveCenter(desktop.center());
        setGeometry(wanted);
    }
    // Set after the geometry, so that leaving the maximized state brings back the size and place
    // restored above.
    if (maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

void TMainForm::SavePlacement() {
    if (Setup().SettingsReadOnly) return;
    TIniFile ini(SettingsFilePath(), false, &ui);
    // A maximized or full-screen window stores the geometry it would return to, not the
    // screen-filling one; the separate flag brings back the maximized state at the next start.
    const QRect normal = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
    ini.WriteInteger(kPlacementSection, "Left", normal.left());
    ini.WriteInteger(kPlacementSection, "Top", normal.top());
    ini.WriteInteger(kPlacementSection, "Width", normal.width());
    ini.WriteInteger(kPlacementSection, "Height", normal.height());
    ini.WriteBool(kPlacementSection, "Maximized", isMaximized());
}

void TMainForm::SaveProgramSettings() {
    SaveSettings(Setup(), SettingsFilePath(), session.SessionState(), &ui);
}

void TMainForm::RegisterFileType() {
    session.RegisterFileType();
}

// ---- Texts and skin -----------------------------------------------------------------------------------

void TMainForm::ApplyLanguageTexts() {
    // Qt's own buttons and dialogs speak the interface language too.
    LoadQtTranslations(LanguageQtName());
    for (QMenu* menu : {MenuBase, MenuRecord, MenuEdit, MenuSetup, MenuHelp, MenuBaseRecentList,
                        MenuCopyRecordsTo, MenuDicts})
        menu->setTitle(MenuText(menu->objectName().toLatin1().constData()));
    for (auto it = actions.cbegin(); it != actions.cend(); ++it) {
        const QString& name = it.key();
        QAction* action = it.value();
        // The summary command's text key is "MenuSvodka", without the "Item" of the action names,
        // so the general rule of name equals key does not fit these two.
        if (name == QLatin1String("MenuSvodkaItem") || name == QLatin1String("PopSvodkaItem")) {
            action->setText(MenuText("MenuSvodka"));
        } else if (name == QLatin1String("PopMenuCopyRecordsTo")) {
            action->setText(MenuText("MenuCopyRecordsTo"));
        } else if (name.startsWith(QLatin1String("Pop"))) {
            // A pop-up item takes its main-menu twin's text ("PopEditRecord" -> "MenuEditRecord").
            action->setText(MenuText(("Menu" + name.mid(3)).toLatin1().constData()));
        } else {
            action->setText(MenuText(name.toLatin1().constData()));
        }
    }
    PopMenuCopyRecordsTo->setTitle(MenuText("MenuCopyRecordsTo"));
    // F1 is the help key of every window (THelpKeyFilter); the menu only names it.
    if (QAction* contents = actions.value(QStringLiteral("MenuHelpContent")))
        contents->setText(contents->text() + QStringLiteral("\tF1"));

    for (int i = 0; i < kToolButtonCount; ++i)
        toolButtons[size_t(i)]->setToolTip(
            WidgetText(LangText(std::string(kToolButtons[size_t(i)].name) + "Hint")));
    ColSizing->setToolTip(WidgetText(LangText("ColSizingHint")));
    CloseCurrentBase->setToolTip(WidgetText(LangText("CloseCurrentBaseHint")));
    InfoPanel->setToolTip(WidgetText(LangText("InfoHint")));
    QSLabel->setText(WidgetText(LangText("DictQuickSearch")));
    findBar->ApplyTexts();
    FilterActive->setText(WidgetText(LangText("FilterActiveButton")));
    FilterActive->setToolTip(WidgetText(LangText("FilterActiveHint")));
    FilterActive->adjustSize();
    // The quick-search panel is in no layout, so nothing else would fit it to a label that became
    // longer or shorter with the language.
    HeaderQSPanel->adjustSize();
    UpdateStatusLine();
    // The loop above gave undo and redo their general texts; this puts back the texts that name
    // the current steps, and enables or disables both.
    UpdateUndoMenu();
}

// A number out of range yields a shared empty pixmap instead of an invalid index; the button's
// paintEvent then fills itself with the window colour.
const QPixmap& TMainForm::ToolbarPixmap(int button, int state) const {
    static const QPixmap none;
    if (button < 0 || button >= kToolButtonCount || state < 0 || state >= kToolbarStateCount) return none;
    return toolbarPixmaps[size_t(button)][size_t(state)];
}

void TMainForm::ApplySkin() {
    // The skin's pictures are turned into pixmaps once per skin, so hovering and pressing need no
    // conversion. They must be in place before the buttons are updated below.
    for (int i = 0; i < kToolButtonCount; ++i)
        for (int s = 0; s < kToolbarStateCount; ++s)
            toolbarPixmaps[size_t(i)][size_t(s)] = QPixmap::fromImage(ToolbarPicture(i, s));

    // The toolbar panel takes the colour of the gap around the skin's cells.
    QPalette panelPalette = palette();
    const QColor toolbarColour = ToolbarBackground();
    // A colour that is not fully opaque is not used, and the panel then keeps the window's
    // ordinary background.
    if (toolbarColour.alpha() == 255) panelPalette.setColor(QPalette::Window, toolbarColour);
    ButtonPanel->setPalette(panelPalette);

    for (const int b : toolbar.ApplySkin()) toolButtons[size_t(b)]->update();

    // The program's own disc, as on the splash; the skin's open-folder picture only without it.
    const QImage disc = ProgramIconImage();
    setWindowIcon(
        QIcon(QPixmap::fromImage(disc.isNull() ? ToolbarPicture(kOpenBaseButton, kStateNormal) : disc)));
    CloseCurrentBase->setIcon(
        QIcon(QPixmap::fromImage(TransparentGlyph(SmallButtonPicture(kSmallCloseBase)))));
    ColSizing->setIcon(QIcon(QPixmap::fromImage(TransparentGlyph(SmallButtonPicture(kSmallColSizing)))));

    QPalette tablePalette = mainTable->palette();
    tablePalette.setColor(QPalette::Base, ResolveColor(Setup().TableBackGround));
    mainTable->setPalette(tablePalette);
    mainTable->viewport()->update();
    mainTable->Header().viewport()->update();
}

void TMainForm::DrawToolbar() {
    for (const int b : toolbar.DrawToolbar()) toolButtons[size_t(b)]->update();
}

// ---- Command states -----------------------------------------------------------------------------------

void TMainForm::FillEntryMenu(QMenu* menu, const std::vector<TMenuEntry>& entries,
                              void (TMainForm::*handler)(int)) {
    // Clicking an entry of this menu can itself lead to a refill, which EmptyMenu allows for. The
    // tag is copied into the connection, because entries may be gone by the time of the click.
    // With no entries the sub-menu is greyed.
    EmptyMenu(menu);
    for (const TMenuEntry& entry : entries) {
        QAction* item = menu->addAction(EntryCaption(entry.caption));
        const int tag = entry.tag;
        connect(item, &QAction::triggered, this, [this, handler, tag] { (this->*handler)(tag); });
    }
    menu->menuAction()->setEnabled(!entries.empty());
}

void TMainForm::ApplyCommandStates(const TCommandStates& s) {
    // Kept because PopUpDictionaries reads the dictionaries from it later, when the toolbar button
    // is pressed.
    commandStates = s;
    SetActionEnabled("MenuBaseSave", s.MenuBaseSave);
    SetActionEnabled("MenuBaseSaveAs", s.MenuBaseSaveAs);
    SetActionEnabled("MenuBasePrint", s.MenuBasePrint);
    SetActionEnabled("MenuBaseCreateHtml", s.MenuBaseCreateHtml);
    // The calendar is written wherever the HTML page can be.
    SetActionEnabled("MenuBaseExportCalendar", s.MenuBaseCreateHtml);
    SetActionEnabled("MenuBaseExportList", s.MenuBaseCreateHtml);
    SetActionEnabled("MenuBasePassword", s.MenuBasePassword);
    SetActionEnabled("MenuBaseConfig", s.MenuBaseConfig);
    SetActionEnabled("MenuBaseColumnConfig", s.MenuBaseColumnConfig);
    SetActionEnabled("MenuBaseCloseBase", s.MenuBaseCloseBase);
    SetActionEnabled("MenuBaseLog", s.MenuBaseLog);
    SetActionEnabled("MenuAddNewRecord", s.MenuAddNewRecord);
    SetActionEnabled("MenuEditRecord", s.MenuEditRecord);
    SetActionEnabled("MenuDeleteRecord", s.MenuDeleteRecord);
    SetActionEnabled("MenuCloneRecord", s.MenuCloneRecord);
    SetActionEnabled("MenuDebtItem", s.MenuDebtItem);
    SetActionEnabled("MenuReturnItem", s.MenuReturnItem);
    SetActionEnabled("MenuFilter", s.MenuFilter);
    SetActionEnabled("MenuFind", s.MenuFilter); // a search needs what the filter needs: a base
    SetActionEnabled("MenuSvodkaItem", s.MenuSvodkaItem);
    SetActionEnabled("MenuCreateMail", s.MenuCreateMail);
    SetActionEnabled("MenuNumberingRecs", s.MenuNumberingRecs);
    SetActionEnabled("MenuContacts", s.MenuContacts);
    SetActionEnabled("PopAddNewRecord", s.PopAddNewRecord);
    SetActionEnabled("PopEditRecord", s.PopEditRecord);
    SetActionEnabled("PopDeleteRecord", s.PopDeleteRecord);
    SetActionEnabled("PopCloneRecord", s.PopCloneRecord);
    SetActionEnabled("PopDebtItem", s.PopDebtItem);
    SetActionEnabled("PopReturnItem", s.PopReturnItem);
    SetActionEnabled("PopCreateMail", s.PopCreateMail);
    SetActionEnabled("PopSvodkaItem", s.PopSvodkaItem);
    // Changing many records needs what editing one needs: a writable base showing records.
    SetActionEnabled("MenuChangeMarked", s.MenuEditRecord);
    SetActionEnabled("PopChangeMarked", s.PopEditRecord);
    UpdateUndoMenu();

    FillEntryMenu(MenuDicts, s.dictios, &TMainForm::DictionaryClick);
    FillEntryMenu(MenuCopyRecordsTo, s.copyTargets, &TMainForm::CopyRecordsToClick);
    FillEntryMenu(PopMenuCopyRecordsTo, s.copyTargets, &TMainForm::CopyRecordsToClick);
    // The toolbar's dictionary items belong to the previous state now; they stay hidden until
    // PopUpDictionaries fills them from the new one.
    for (QAction* item : PopDict) item->setVisible(false);

    // Apply returns the numbers of the buttons to repaint, so the others are left alone.
    for (const int b : toolbar.Apply(s)) toolButtons[size_t(b)]->update();
    MenuBaseRecentList->menuAction()->setEnabled(!catalogue.RecentFiles.empty());
}

void TMainForm::UpdateRecentMenu() {
    EmptyMenu(MenuBaseRecentList);
    for (const std::string& file : catalogue.RecentFiles) {
        QAction* item = MenuBaseRecentList->addAction(EntryCaption(TCatalogue::RecentCaption(file)));
        item->setToolTip(QString::fromStdString(file));
        // The file name is captured by value: opening the base can change RecentFiles and refill
        // this menu while the click is still being handled.
        connect(item, &QAction::triggered, this, [this, file] { RecentListClick(file); });
    }
    MenuBaseRecentList->menuAction()->setEnabled(!catalogue.RecentFiles.empty());
}

void TMainForm::ShowNoBaseState() {
    // Brings the window to the look it has with no base open. FormCreate uses it at start, and
    // ShowBase comes here when the catalogue is empty. The list is hidden before the find bar
    // closes, so the bar's onClosed does not move the focus to it.
    SetInfoPanelWidth(0);
    {
        // Removing the current tab makes the tab bar choose another and signal it, which would run
        // TabCtrlChange and show a base in the middle of the clearing.
        const QSignalBlocker blocker(TabCtrl);
        while (TabCtrl->count() > 0) TabCtrl->removeTab(TabCtrl->count() - 1);
    }
    TabCtrl->hide();
    mainTable->hide();
    HeaderPanel->hide();
    // Resetting the model clears the view's current row. The flag keeps ViewRowChanged from
    // sending that back to the list as a choice of the user.
    syncingRow = true;
    mainTable->Model().BeginReset();
    list.ShowNoBase();
    mainTable->Model().EndReset();
    syncingRow = false;
    ApplyQuickSearch(quickSearch.QuickSearchKey(U' ', true));

    ApplyCommandStates(NoBaseCommandStates());
    ShowBaseNamer->clear();
    HeaderPanel->setToolTip(QString());
    findBar->Close();
    FilterActive->hide();
    // With -1 the next tab change counts as the first one: TabCtrlChange then passes first = true
    // and ShowBase has no previous base to deal with.
    prevTab = -1;
    UpdateStatusLine();
}

// ---- The editor port -----------------------------------------------------------------------------------

TDictioForm& TMainForm::DictioForm() {
    // One editor serves both editing a dictionary and choosing entries for a record or a loan. It
    // is made at first use and deleted explicitly by the destructor, while the port it talks to
    // still exists.
    if (!ownDictioForm) ownDictioForm = new TDictioForm(ui, this);
    return *ownDictioForm;
}

bool TMainForm::EditEntries(TBase& base, int dictionary) {
    return DictioForm().EditEntries(base, dictionary);
}

TRecordEdit& TMainForm::RecordEdit() {
    if (!recordEdit) recordEdit = new TRecordEdit(this);
    return *recordEdit;
}

bool TMainForm::EditRecord(TRecordEditor& editor) {
    return RecordEdit().Run(editor);
}

// ---- The main-window port -----------------------------------------------------------------------------

void TMainForm::AddTab(const std::string& caption) {
    // The first tab added to an empty bar becomes current and signals it. The blocker keeps that
    // from showing the base here; showing it is left to a call of ShowBase.
    const QSignalBlocker blocker(TabCtrl);
    TabCtrl->addTab(EntryCaption(caption));
    TabCtrl->show();
}

void TMainForm::UpdateTabCaptions() {
    // The captions are computed for all bases together and set anew for each tab. The loop stops
    // at the shorter of the two, so it copes with tabs and bases that differ in number for a
    // moment.
    const std::vector<std::string> captions = TabCaptions(catalogue.Bases);
    for (int i = 0; i < TabCtrl->count() && size_t(i) < captions.size(); ++i)
        TabCtrl->setTabText(i, EntryCaption(captions[size_t(i)]));
}

void TMainForm::RemoveTab(int index) {
    // Blocked like AddTab: the bar may move to a neighbouring tab by itself, and that must not
    // count as the user's choice.
    const QSignalBlocker blocker(TabCtrl);
    TabCtrl->removeTab(index);
    if (TabCtrl->count() == 0) TabCtrl->hide();
}

int TMainForm::CurrentTab() const {
    return TabCtrl->currentIndex();
}

void TMainForm::SetCurrentTab(int index) {
    // ShowBase calls this for the base it is showing; unblocked, the signal would lead back into
    // ShowBase through TabCtrlChange.
    const QSignalBlocker blocker(TabCtrl);
    TabCtrl->setCurrentIndex(index);
}

void TMainForm::SortBase(int b) {
    if (b < 0 || size_t(b) >= catalogue.Bases.size()) return;
    // The qualified name is needed, since the member function of the same name hides the free one.
    orvisto::SortBase(*catalogue.Bases[size_t(b)], Setup(), ui);
}

void TMainForm::SaveColumnWidths(int b) {
    list.SaveColumnWidths(b);
}

void TMainForm::QueueEvent(int event) {
    eventQueue.QueueEvent(uint8_t(event));
}

void TMainForm::SetClosing(bool closing) {
    catalogue.Closing = closing;
    mainTable->viewport()->update();
}

void TMainForm::ShowBase(int b, int previous, bool first) {
    // An index out of range is ignored while bases are open; with none left it leads to the empty
    // state.
    if (b < 0 || size_t(b) >= catalogue.Bases.size()) {
        if (catalogue.Bases.empty()) ShowNoBaseState();
        return;
    }
    // The list is refilled out of sight; the message window lets other events run meanwhile.
    mainTable->setUpdatesEnabled(false);
    // The model is reset around the change of base, so the view reads no rows in between. During
    // this the view's current row is meaningless, and syncingRow keeps it from overwriting the row
    // the list has chosen for the new base.
    syncingRow = true;
    mainTable->Model().BeginReset();
    list.ShowBase(b, previous, first);
    mainTable->Model().EndReset();
    syncingRow = false;
    // Comes after EndReset, when the header has the new base's columns; before that the widths
    // would go to the old sections.
    ApplyColumnWidths();

    TBase& base = *catalogue.Bases[size_t(b)];
    // Must come before FitColumns, which does nothing for a hidden list.
    mainTable->show();
    SetCurrentTab(b);
    TabCtrl->show();
    HeaderPanel->show();
    ShowBaseNamer->setText(WidgetText(BaseCaption(base)));
    UpdateTabCaptions();

    ApplyCommandStates(ShowBaseCommandStates(CommandInputsOf(catalogue.Bases, b)));
    // The panel is opened, closed or filled first, because its width decides how much room
    // FitColumns has to share out. The current row is selected last, when rows and columns have
    // their final places.
    RefreshInfoPanel();
    FitColumns(false);
    SelectCurrentRowInView();
    mainTable->setUpdatesEnabled(true);

    // The find bar shows this base's own search.
    if (findBar->Edit().text().toStdString() != base.filter.findText) {
        // Setting the text would signal a change and start a search; the base already holds the
        // result of this one, so the signal is blocked.
        const QSignalBlocker blocker(findBar->Edit());
        findBar->Edit().setText(QString::fromStdString(base.filter.findText));
    }
    if (!base.filter.findText.empty()) findBar->show();
    FilterActive->setVisible(session.FilterOrFindActive());
    FilterActive->adjustSize();

    UpdateStatusLine();
    mainTable->setFocus();
    HeaderPanel->setToolTip(QString::fromStdString(base.ini ? base.ini->FileName : std::string()));
    // The next tab change passes this index on as the base being left.
    prevTab = b;
}

// ---- The record list ----------------------------------------------------------------------------------

void TMainForm::ApplyColumnWidths() {
    QHeaderView& header = mainTable->Header();
    syncingWidths = true;
    const int columns = std::min(header.count(), list.ColumnCount());
    for (int c = 0; c < columns; ++c) {
        // Columns before the first data column keep a fixed width; the user can drag the others.
        header.setSectionResizeMode(c, c < kFirstDataCol ? QHeaderView::Fixed : QHeaderView::Interactive);
        header.resizeSection(c, list.ColumnWidth(c));
    }
    syncingWidths = false;
    // The header may refuse a width below its minimum; the list keeps what is shown.
    for (int c = 0; c < columns; ++c)
        if (header.sectionSize(c) != list.ColumnWidth(c)) list.SetColumnWidth(c, header.sectionSize(c));
}

// A table 806x400 with a frame of 1, a header of 20 and rows of 20 has room for 804 by 378. A list
// of 21 rows, its header included, needs 20 * 20 = 400, so a scroll bar of 17 is taken off: 804 -
// 17 + 6 = 793. The need for the bar is computed from the rows, so it does not depend on whether
// the view has already shown it.
int TMainForm::ListFitWidth() const {
    // The columns share the viewport; the core's formula takes 6 pixels off for the grid's border.
    const int frame = 2 * mainTable->frameWidth();
    int width = mainTable->width() - frame;
    const int rowsHeight = std::max(0, list.RowCount() - 1) * mainTable->RowHeight();
    const int room = mainTable->height() - frame - mainTable->Header().height();
    if (rowsHeight > room) width -= mainTable->verticalScrollBar()->sizeHint().width();
    return width + 6;
}

void TMainForm::FitColumns(bool force) {
    // Before the window is laid out its width means nothing; the first resize fits the columns.
    if (!mainTable->isVisible() || !list.Visible()) return;
    // A base that stores no widths yet gets them from what its columns hold.
    if (!force && list.NoStoredWidths()) {
        FitColumnsToContent();
        return;
    }
    // The list computes the widths and says whether there is anything to apply; just then are they
    // copied to the header. With force the caller gets this fit even for a base without stored
    // widths, which otherwise is fitted to its content above.
    if (list.FitColumns(force, ListFitWidth())) ApplyColumnWidths();
}

void TMainForm::FitColumnsToContent() {
    if (!mainTable->isVisible() || !list.Visible()) return;
    // Measured bold, as the header and the current row are painted.
    QFont bold = mainTable->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    list.FitColumnsToContent(ListFitWidth(), [&](std::string_view t) {
        return metrics.horizontalAdvance(QString::fromUtf8(t.data(), qsizetype(t.size())));
    });
    ApplyColumnWidths();
}

void TMainForm::ColSizingClick() {
    FitColumnsToContent();
}

void TMainForm::SelectCurrentRowInView() {
    // The list counts its header as row 0 and the model does not, so list row 5 is model row 4. A
    // list without records gives a row the next test rejects, and that test also makes sure that
    // the clamp below has at least one column.
    const int row = list.CurrentRow() - 1;
    TRecordListModel& model = mainTable->Model();
    if (row < 0 || row >= model.rowCount() || model.columnCount() == 0) return;
    // A row the user has just chosen in the view is current there already.
    if (mainTable->currentIndex().row() == row && mainTable->selectionModel()->isRowSelected(row)) return;
    syncingRow = true;
    QScrollBar* horizontal = mainTable->horizontalScrollBar();
    const int scrolled = horizontal->value();
    // The current cell is put in the search column, limited to the columns there are, because a
    // negative or too large column would give an invalid index and select nothing.
    const int column = std::clamp(list.SearchCol(), 0, model.columnCount() - 1);
    const QModelIndex index = model.index(row, column);
    mainTable->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
    mainTable->scrollTo(index);
    horizontal->setValue(scrolled); // only the rows scroll to the current record
    syncingRow = false;
}

void TMainForm::ListRowChanged(int) {
    // Runs when the list's current row changes, whatever caused it. If the view was the cause, the
    // row is already selected there and the first call returns without touching it; the status
    // line and the info panel follow in both cases.
    SelectCurrentRowInView();
    MainTableClick();
}

void TMainForm::ViewRowChanged(int modelRow) {
    // The row changes made by ShowBase and SelectCurrentRowInView are the list's own and are not
    // sent back. A negative row means that the view has no current row. The + 1 accounts for the
    // list's header row.
    if (syncingRow || modelRow < 0) return;
    list.SetCurrentRow(modelRow + 1);
}

void TMainForm::MainTableClick() {
    UpdateStatusLine();
    // The panel is not rebuilt here but by microTimer, so moving quickly through the records need
    // not read the pictures of each one passed.
    ScheduleInfoRefresh();
    ApplyQuickSearch(quickSearch.ListClicked());
}

void TMainForm::MainTableMouseUp(Qt::MouseButton button, int gridCol, int gridRow, QPoint at) {
    const TListMouseUp result = list.MouseUp(CoreButton(button), gridCol, gridRow, mouseDownPos.x(),
                                             mouseDownPos.y(), at.x(), at.y());
    if (!result.handled) return;
    // The list answers with what has to be repainted: 0 is the header, a positive number one
    // record row, and a negative one neither. Changed marks can touch many rows, so they repaint
    // the whole viewport.
    if (result.repaintRow == 0)
        mainTable->Header().viewport()->update();
    else if (result.repaintRow > 0)
        mainTable->Model().RowChanged(result.repaintRow);
    if (result.marksChanged) mainTable->viewport()->update();
    if (result.rowChosen) {
        UpdateStatusLine();
        ScheduleInfoRefresh();
    }
    // A click in the list ends a quick search.
    ApplyQuickSearch(quickSearch.ListClicked());
}

int TMainForm::TextWidth(std::string_view text) const {
    return mainTable->fontMetrics().horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

void TMainForm::MainTableMouseMove(QPoint at, int gridCol, int gridRow) {
    // The hint logic needs the text's width in the list's own font to judge what fits its cell, so
    // it is given a measuring function. A result that is neither Show nor Hide leaves the present
    // tool tip as it is.
    const TRowHints::TAction action =
        rowHints.MouseMove(list, at.x(), at.y(), gridCol, gridRow, Setup().ShowHints,
                           [this](std::string_view t) { return TextWidth(t); });
    if (action.kind == TRowHints::TKind::Show)
        // Record values are shown as written, never taken for markup.
        QToolTip::showText(mainTable->mapToGlobal(at), Qt::convertFromPlainText(WidgetText(action.text)),
                           mainTable, QRect(), kHintShowMs);
    else if (action.kind == TRowHints::TKind::Hide)
        QToolTip::hideText();
}

void TMainForm::MainTableDblClick() {
    // What a double click does is read from the list at each click. The branches use the menu's
    // handlers, so a command behaves alike however it is started.
    switch (list.DoubleClickCommand()) {
    case TDoubleClickCommand::EditRecord:
        MenuEditRecordClick();
        break;
    case TDoubleClickCommand::Summary:
        MenuSvodkaItemClick();
        break;
    case TDoubleClickCommand::AddRecord:
        MenuAddNewRecordClick();
        break;
    case TDoubleClickCommand::CloneRecord:
        MenuCloneRecordClick();
        break;
    case TDoubleClickCommand::Filter:
        MenuFilterClick();
        break;
    case TDoubleClickCommand::Lend:
        MenuDebtItemClick();
        break;
    case TDoubleClickCommand::Return:
        MenuReturnItemClick();
        break;
    case TDoubleClickCommand::None:
        break;
    }
}

void TMainForm::MainTableKeyPress(char32_t key) {
    // The key goes to the search first, so by the time Enter starts a command the search has been
    // ended and its panel updated.
    ApplyQuickSearch(quickSearch.QuickSearchKey(key, false));
    // Enter ends a search like any key that cannot be part of one, and acts as the double click.
    if (key == U'\r' || key == U'\n') MainTableDblClick();
}

// Carries out what the quick search decided, in an order that matters: a restart wins over a stop
// and showing wins over hiding when both are asked for. The text is copied each time, so the field
// matches the search after every key, click and timer run.
void TMainForm::ApplyQuickSearch(const TQuickSearchResult& result) {
    if (result.stopTimer) qsTimer.stop();
    if (result.restartTimer) {
        qsTimer.stop();
        qsTimer.start();
    }
    if (result.hidePanel) HeaderQSPanel->hide();
    if (result.showPanel) {
        HeaderQSPanel->show();
        HeaderQSPanel->raise();
    }
    QSEdit->setText(QString::fromStdString(quickSearch.Text()));
}

void TMainForm::UpdateStatusLine() {
    const QFontMetrics metrics(StatusPanel1->font());
    const TTextWidth width = [&](std::string_view t) {
        return metrics.horizontalAdvance(QString::fromUtf8(t.data(), qsizetype(t.size())));
    };
    // The texts and their widths come from the list; FitStatusLine then fits them into the bar. A
    // bar 800 wide with a size grip leaves 800 - 20 - 12 = 768 for both panels. The same measuring
    // function serves both steps, so they agree on the font.
    TStatusLine line = orvisto::UpdateStatusLine(list, width);
    // The bar's own margins, the gap between the panels and the size grip take the rest.
    const int grip = statusBar()->isSizeGripEnabled() ? 20 : 0;
    FitStatusLine(line, statusBar()->contentsRect().width() - grip - 12, width);
    for (const auto& [panel, shown] :
         {std::pair{StatusPanel1, &line.state}, std::pair{StatusPanel2, &line.counts}}) {
        panel->setText(WidgetText(shown->text));
        panel->setFixedWidth(shown->width);
        panel->setToolTip(WidgetText(shown->hint));
    }
}

// ---- Info panel ---------------------------------------------------------------------------------------

void TMainForm::SetInfoPanelWidth(int width) {
    // A width of 0 or less closes the panel. Otherwise the list gets the rest less the handle: of
    // 1000 pixels a panel of 250 leaves it 746. Sizes set this way do not signal splitterMoved, so
    // the stored width is not overwritten.
    if (width <= 0) {
        InfoPanel->hide();
        return;
    }
    InfoPanel->show();
    const int total = RxSplit1->width();
    RxSplit1->setSizes({std::max(0, total - width - kSplitterWidth), width});
}

void TMainForm::RefreshInfoPanel() {
    // The height is taken from the splitter, because the info panel may be hidden and its own
    // height out of date.
    const int height = RxSplit1->height();
    const auto layout = infoPanel.Refresh(catalogue, list, Setup(), height, InfoPanel->SplitterHeight());
    // No layout means that nothing changed and the panel stays as it is. That differs from a
    // layout with width 0, which closes it.
    if (!layout) return;
    // The width is set before the content, since Show divides the panel's actual height between
    // the pictures and the lines.
    SetInfoPanelWidth(layout->panelWidth);
    if (layout->panelWidth > 0) InfoPanel->Show(*layout);
}

TSetupForm& TMainForm::SetupForm() {
    if (!setupForm) setupForm = new TSetupForm(Setup(), this);
    return *setupForm;
}

TPictureViewForm& TMainForm::PictureView() {
    if (!pictureView) pictureView = new TPictureViewForm(this);
    return *pictureView;
}

void TMainForm::GridImagesDblClick(int row) {
    // The row counts the pictures actually shown; names whose file could not be read have no row,
    // so it cannot be used as the number of the record's picture field. The window is captioned
    // from the record's first two data columns.
    const auto& pictures = infoPanel.Shown().pictures;
    if (row < 0 || size_t(row) >= pictures.size()) return;
    const TBase* base = list.Base();
    const int record = list.RecordOfRow(list.CurrentRow());
    if (!base || record < 0) return;
    const TRow& r = base->base[size_t(record)];
    PictureView().ShowPicture(pictures[size_t(row)].path, MergeNames(r[rfFirstColumn], r[rfFirstColumn + 1]));
}

void TMainForm::ScheduleInfoRefresh() {
    // Starting a timer that already runs begins its 50 ms again, so while calls keep coming faster
    // than that the refresh waits for the last of them.
    countdowns.ScheduleInfoRefresh();
    microTimer.start();
}

// ---- Timers and the deferred events --------------------------------------------------------------------

void TMainForm::EventTimerTimer() {
    eventQueue.EventTimerTimer();
}

void TMainForm::MicroTimerTimer() {
    const TMicroCountdowns::TTick tick = countdowns.Tick();
    // The timer is stopped before the work, not after it. Refreshing the panel can resize the
    // header panel, whose event filter schedules a fit and starts the timer again; a later stop
    // would cancel that fit.
    if (tick.stopTimer) microTimer.stop();
    if (tick.fitColumns) FitColumns(false);
    if (tick.refreshInfo) RefreshInfoPanel();
}

void TMainForm::ShowOverdueReminder() {
    session.ShowOverdueReminder();
}

void TMainForm::ReopenBases() {
    std::vector<std::string> files;
    for (const QString& file : commandLineFiles) files.push_back(file.toStdString());
    session.ReopenBases(files);
    CloseSplash();
    startUpDone = true;
    // The stored action is taken out before it runs, so it runs once and may itself store another.
    if (afterStartUp) std::exchange(afterStartUp, nullptr)();
}

void TMainForm::AfterStartUp(std::function<void()> action) {
    // After start-up the action still waits for the event loop and does not run inside this call.
    // Before that a single action is kept: a second call replaces the first.
    if (startUpDone)
        QTimer::singleShot(0, this, std::move(action));
    else
        afterStartUp = std::move(action);
}

void TMainForm::CloseSplash() {
    // Several paths lead here, among them the password window, the end of start-up and closing the
    // program; the flag lets the first one act and makes the rest do nothing.
    if (splashClosed) return;
    splashClosed = true;
    if (splash) splash->CloseStartup();
}

// ---- Window events -------------------------------------------------------------------------------------

void TMainForm::TabCtrlChange(int index) {
    if (index < 0 || size_t(index) >= catalogue.Bases.size()) return;
    // prevTab can be -1 with no base shown before, or too large after bases were closed. In either
    // case there is no previous base, and ShowBase is told that this is the first.
    const bool first = prevTab < 0 || size_t(prevTab) >= catalogue.Bases.size();
    ShowBase(index, prevTab, first);
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    ScheduleInfoRefresh();
    UpdateStatusLine(); // the panels share the bar's new width
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == HeaderPanel && event->type() == QEvent::Resize) {
        // HeaderPanelResize: the fit runs once the resizing has calmed down.
        countdowns.ScheduleFit();
        // Each further resize restarts the 50 ms interval. The header panel is as wide as the
        // list, so this also catches moves of the splitter, not just a resized window. The event
        // itself is passed on.
        microTimer.start();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // A second close event after a granted one is accepted at once, so the leaving steps and the
    // saving do not run twice.
    if (exited) {
        event->accept();
        return;
    }
    // The catalogue decides whether the program may end and is handed the saving as a function. If
    // it refuses, the event is ignored and the window stays open with its timers still running.
    const bool leave = catalogue.ExitProgram([this] {
        SavePlacement();
        SaveProgramSettings();
    });
    if (!leave) {
        event->ignore();
        return;
    }
    exited = true;
    eventTimer.stop();
    microTimer.stop();
    qsTimer.stop();
    asTimer.stop();
    tempMess->HideTempMessage();
    CloseSplash();
    event->accept();
}

// ---- Commands ---------------------------------------------------------------------------------------------

void TMainForm::RunToolButton(int button) {
    // Buttons share the menu's handlers, so a command has one path. The dictionary button is the
    // exception: it opens a pop-up, and the command follows from the chosen item. A number without
    // a case does nothing.
    switch (button) {
    case tbNewBase:
        MenuBaseNewClick();
        break;
    case tbOpenBase:
        MenuBaseOpenClick();
        break;
    case tbSaveAs:
        MenuBaseSaveAsClick();
        break;
    case tbPassword:
        MenuBasePasswordClick();
        break;
    case tbPrint:
        MenuBasePrintClick();
        break;
    case tbAddRec:
        MenuAddNewRecordClick();
        break;
    case tbEditRec:
        MenuEditRecordClick();
        break;
    case tbDelRec:
        MenuDeleteRecordClick();
        break;
    case tbCloneRec:
        MenuCloneRecordClick();
        break;
    case tbDebt:
        MenuDebtItemClick();
        break;
    case tbReturn:
        MenuReturnItemClick();
        break;
    case tbFilter:
        MenuFilterClick();
        break;
    case tbMag:
        MenuBaseLogClick();
        break;
    case tbDict:
        PopUpDictionaries();
        break;
    case tbContact:
        MenuContactsClick();
        break;
    case tbSetup:
        MenuProgramSetupClick();
        break;
    case tbExit:
        MenuBaseExitClick();
        break;
    case tbColSetup:
        MenuBaseColumnConfigClick();
        break;
    case tbSvodka:
        MenuSvodkaItemClick();
        break;
    default:
        break;
    }
}

void TMainForm::PopUpDictionaries() {
    for (QAction* item : PopDict) item->setVisible(false);
    // There are kDictPopItems prepared items, so dictionaries beyond that number do not appear in
    // this pop-up; the MenuDicts sub-menu holds them all. Items that are not needed stay hidden
    // from the loop above.
    const size_t n = std::min(commandStates.dictios.size(), size_t(kDictPopItems));
    for (size_t k = 0; k < n; ++k) {
        PopDict[k]->setText(EntryCaption(commandStates.dictios[k].caption));
        PopDict[k]->setData(commandStates.dictios[k].tag);
        PopDict[k]->setVisible(true);
    }
    const QWidget* button = toolButtons[tbDict];
    DictPop->popup(button->mapToGlobal(QPoint(8, button->height())));
}

void TMainForm::MenuBaseOpenClick() {
    session.OpenBase();
}

void TMainForm::RecentListClick(const std::string& fileName) {
    session.OpenRecentBase(fileName);
}

void TMainForm::MenuBaseSaveClick() {
    session.SaveBase();
}
void TMainForm::MenuBaseSaveAsClick() {
    session.SaveBaseAs();
}

void TMainForm::MenuBasePasswordClick() {
    session.ChangeBasePassword();
}

void TMainForm::CloseCurrentBaseClick() {
    session.CloseCurrentBase();
}

void TMainForm::MenuBaseExitClick() {
    close();
}

void TMainForm::MenuHelpAboutClick() {
    // The start-up splash doubles as the about window. When the form was created without one, its
    // own is made at the first use and kept.
    TSplashScreen* about = splash;
    if (!about) {
        if (!ownSplash) ownSplash = std::make_unique<TSplashScreen>();
        about = ownSplash.get();
    }
    about->ShowAbout();
}

void TMainForm::SettingsAccepted() {
    TSetup& setup = Setup();
    // Skin and texts are applied again just when they changed. The panel's remembered record is
    // dropped in any case, since settings such as ShowPicture and ShowInfo alter the panel for the
    // same record, and the session carries on after that.
    if (setup.SkinChanged) ApplySkin();
    if (setup.LanguageChanged) ApplyLanguageTexts();
    infoPanel.Forget();
    session.SettingsAccepted();
}

// The commands of the other subsystems: the session runs them on the current base.
void TMainForm::MenuBaseNewClick() {
    session.NewBase();
}
void TMainForm::MenuBasePrintClick() {
    session.PrintBase();
}
void TMainForm::MenuBaseCreateHtmlClick() {
    session.CreateHtml();
}
void TMainForm::MenuBaseExportCalendarClick() {
    session.ExportLoanCalendar();
}
void TMainForm::MenuBaseImportClick() {
    session.ImportFile();
}
bool TMainForm::ImportProgressStep(int64_t done, int64_t total) {
    // The return value tells the importer whether to go on: false after Cancel, true otherwise. A
    // call with done at or above total marks the end, so an empty import arrives here first and
    // creates no dialog.
    if (done >= total) {
        if (importProgress) importProgress->reset();
        return true;
    }
    if (!importProgress) {
        importProgress = new QProgressDialog(this);
        importProgress->setObjectName(QStringLiteral("ImportProgress"));
        importProgress->setWindowModality(Qt::WindowModal);
        importProgress->setAutoReset(false);
        importProgress->setAutoClose(false);
        importProgress->setMinimumDuration(300);
    }
    importProgress->setCancelButtonText(WidgetText(LangText("ImportCancel")));
    importProgress->setLabelText(WidgetText(LangText("ImportProgress", {}, {}, {}, std::to_string(done))));
    // The dialog counts in int and the import in 64 bits, so both numbers are capped at
    // 2147483647. With a total of 3000000000 the bar is full from that point on, while the label
    // goes on showing the true count.
    importProgress->setMaximum(int(std::min<int64_t>(total, INT32_MAX)));
    importProgress->setValue(int(std::min<int64_t>(done, INT32_MAX)));
    // The import runs inside this thread's call, so without this the dialog would not repaint and
    // a click on Cancel would not be noticed by the test below.
    QCoreApplication::processEvents();
    return !importProgress->wasCanceled();
}
void TMainForm::MenuBaseExportListClick() {
    session.ExportList();
}
void TMainForm::MenuBaseLogClick() {
    session.ShowBaseLog();
}
void TMainForm::MenuBaseConfigClick() {
    session.ConfigureBase();
}
void TMainForm::MenuBaseColumnConfigClick() {
    session.ConfigureColumns();
}
void TMainForm::MenuFilterClick() {
    session.Filter();
}
void TMainForm::MenuFindClick() {
    // A search needs a base to search in; without one the bar stays closed.
    if (session.CurrentBase() >= 0) findBar->Open();
}
void TMainForm::MenuAddNewRecordClick() {
    session.AddNewRecord();
}
void TMainForm::MenuCloneRecordClick() {
    session.CloneRecord();
}
void TMainForm::MenuEditRecordClick() {
    session.EditRecord();
}
void TMainForm::MenuDeleteRecordClick() {
    session.DeleteRecords();
}
void TMainForm::MenuDebtItemClick() {
    session.LendRecord();
}
void TMainForm::MenuReturnItemClick() {
    session.ReturnRecord();
}
void TMainForm::MenuSvodkaItemClick() {
    session.ShowSummary();
}
void TMainForm::InfoDblClick() {
    session.ShowInfo();
}
void TMainForm::MenuCreateMailClick() {
    session.CreateMail();
}
void TMainForm::MenuChangeMarkedClick() {
    session.ChangeMarkedRecords();
}
void TMainForm::MenuUndoClick() {
    session.Undo();
}
void TMainForm::MenuRedoClick() {
    session.Redo();
}
void TMainForm::UpdateUndoMenu() {
    // Both texts and both flags come from the session in one piece, so the menu and the buttons
    // show the same state. The session's UndoChanged hook leads here, as do new command states and
    // a change of language.
    const TCatalogueSession::TUndoMenu menu = session.UndoMenu();
    if (QAction* undo = actions.value(QStringLiteral("MenuUndo"))) {
        undo->setText(WidgetText(menu.undoText));
        undo->setEnabled(menu.canUndo);
    }
    if (QAction* redo = actions.value(QStringLiteral("MenuRedo"))) {
        redo->setText(WidgetText(menu.redoText));
        redo->setEnabled(menu.canRedo);
    }
    // The two buttons are made together in BuildWindow, so one test covers both. With a step to
    // take, the tool tip names it; without one it falls back to the general hint.
    if (UndoButton) {
        UndoButton->setEnabled(menu.canUndo);
        UndoButton->setToolTip(WidgetText(menu.canUndo ? menu.undoText : LangText("UndoHint")));
        RedoButton->setEnabled(menu.canRedo);
        RedoButton->setToolTip(WidgetText(menu.canRedo ? menu.redoText : LangText("RedoHint")));
    }
}

void TMainForm::MenuNumberingRecsClick() {
    session.NumberRecords();
}
void TMainForm::CopyRecordsToClick(int targetBase) {
    // targetBase is the tag that the command states gave the menu entry, not the entry's position
    // in the menu.
    session.CopyRecordsTo(targetBase);
}
void TMainForm::DictionaryClick(int dictionary) {
    // Reached from the MenuDicts sub-menu with the entry's tag and from the toolbar's pop-up with
    // the number stored in the item; both come from the same dictios list, so they name the same
    // dictionary.
    session.EditDictionary(dictionary);
}
void TMainForm::MenuContactsClick() {
    session.EditContacts();
}
void TMainForm::MenuProgramSetupClick() {
    session.ProgramSetup();
}
void TMainForm::MenuHelpContentClick() {
    session.HelpContent();
}
void TMainForm::MenuHelpHomeSiteClick() {
    session.HelpHomeSite();
}
void TMainForm::MenuHelpMailClick() {
    session.HelpMail();
}

} // namespace orvisto
