#pragma once
// TMainForm: the catalogue window. A picture toolbar on top, one tab per open base at the bottom,
// the record list of the current base with its header panel, the info panel on the right and the
// status bar. The window owns one catalogue session (CatalogueSession.h: the open bases, the record
// list, the quick search, the toolbar's state machine, the deferred event queue and the commands),
// turns its controls' events into the session's operations and shows their state. It is the core's
// main-window port.

#include "platform/EditorPort.h"
#include "platform/MainWindowPort.h"
#include "window/CatalogueSession.h"
#include "window/InfoPanel.h"

#include <QHash>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressDialog;
class QSplitter;
class QTabBar;
class QToolButton;

namespace orvisto {

class TClock;
class TMainForm;
class TQtLendingWindows;
class TCopyToForm;
class TImportForm;
class TQtOutputWindows;
class TQtDesignWindows;
class TMainTable;
class TDictioForm;
class TFindBar;
class TInfoPanelView;
class TPictureViewForm;
class TRecordEdit;
class THelpKeyFilter;
class TSetupForm;
class TQtUserInterface;
class TSplashScreen;
class TTempMess;
class TUserInterface;

// One picture button of the toolbar: the image of its current state with the label that takes the
// mouse on top of it. Its objectName is the label's name ("NewBaseButton"); every mouse event goes
// to the form's toolbar state machine.
class TToolButtonImage : public QWidget {
    Q_OBJECT

public:
    TToolButtonImage(TMainForm& form, int number, QWidget* parent);
    int Number() const { return number; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TMainForm& form;
    int number;
};

class TMainForm : public QMainWindow, public TMainWindowPort, public TEditorPort {
    Q_OBJECT

public:
    static constexpr int kHelpContext = 1;
    static constexpr int kDesignedWidth = 705;
    static constexpr int kDesignedHeight = 492;
    static constexpr int kMinimumWidth = 620;
    static constexpr int kMinimumHeight = 400;
    static constexpr int kDictPopItems = 8;

    // Creating the window is the program's start-up (FormCreate): settings, language, skin, the
    // no-base state, and either closing the splash or queueing the reopening of the last run's
    // bases and the files named on the command line. splash may be null (the about box then makes
    // its own). userInterface is the port the session talks to the user through; null: the window's
    // own Qt port (tests pass the scripted user).
    TMainForm(const QStringList& commandLineFiles, TSplashScreen* splash, const TClock& clock,
              TUserInterface* userInterface = nullptr, QWidget* parent = nullptr);
    ~TMainForm() override;

    // ---- The main-window port -------------------------------------------------------------------
    void AddTab(const std::string& caption) override;
    void RemoveTab(int index) override;
    int CurrentTab() const override;
    void SetCurrentTab(int index) override;
    void ShowBase(int b, int previous, bool first) override;
    void SortBase(int b) override;
    void SaveColumnWidths(int b) override;
    void ShowNoBaseState() override;
    void QueueEvent(int event) override;
    void SetClosing(bool closing) override;

    // ---- The editor port ----------------------------------------------------------------------------
    bool EditEntries(TBase& base, int dictionary) override;
    bool EditRecord(TRecordEditor& editor) override;
    // The one dictionary editor: plain editing, and the choice of entries for the window's own Qt port.
    TDictioForm& DictioForm();
    TRecordEdit& RecordEdit();
    TInfoPanel& InfoPanelState() { return infoPanel; }
    TInfoPanelView& InfoPanelView() { return *InfoPanel; }
    TPictureViewForm& PictureView();
    // The settings dialog, made at its first use.
    TSetupForm& SetupForm();

    // ---- The window's own operations --------------------------------------------------------------
    void ApplyLanguageTexts();
    void ApplySkin();
    void DrawToolbar();
    void ReopenBases();
    void CloseSplash();
    // Runs action once the start-up is over: after the deferred opening of the bases when that is
    // queued, else as soon as the message loop runs (a command asked for on the command line).
    void AfterStartUp(std::function<void()> action);
    void UpdateStatusLine();
    // Every tab's caption anew: read-only marks, and file names where two bases share a name.
    void UpdateTabCaptions();
    void FitColumns(bool force);
    // The fit command: every column as wide as what it holds, as far as the list's width allows.
    void FitColumnsToContent();
    void RefreshInfoPanel();
    void ScheduleInfoRefresh();
    // What the window does when the settings dialog returns with OK.
    void SettingsAccepted();

    // ---- Commands: menus, toolbar, pop-ups ---------------------------------------------------------
    void MenuBaseNewClick();
    void MenuBaseOpenClick();
    void RecentListClick(const std::string& fileName);
    void MenuBaseSaveClick();
    void MenuBaseSaveAsClick();
    void MenuBasePrintClick();
    void MenuBaseCreateHtmlClick();
    void MenuBaseExportCalendarClick();
    void MenuBaseImportClick();
    // The import's progress window with its Cancel button; false once the user cancelled.
    bool ImportProgressStep(int64_t done, int64_t total);
    void MenuBaseExportListClick();
    void MenuBasePasswordClick();
    void MenuBaseLogClick();
    void MenuBaseConfigClick();
    void MenuBaseColumnConfigClick();
    void CloseCurrentBaseClick();
    void MenuBaseExitClick();
    void MenuFilterClick();
    // Ctrl+F: the find bar over the list.
    void MenuFindClick();
    TFindBar& FindBar() { return *findBar; }
    void MenuAddNewRecordClick();
    void MenuCloneRecordClick();
    void MenuEditRecordClick();
    void MenuDeleteRecordClick();
    void MenuDebtItemClick();
    void MenuReturnItemClick();
    void MenuSvodkaItemClick();
    // The info panel's double click on the description: the record's info view.
    void InfoDblClick();
    void MenuCreateMailClick();
    void MenuChangeMarkedClick();
    void MenuUndoClick();
    void MenuRedoClick();
    // The Edit menu's and the toolbar's undo and redo: usable, and named by the step.
    void UpdateUndoMenu();
    void MenuNumberingRecsClick();
    void CopyRecordsToClick(int targetBase);
    void DictionaryClick(int dictionary);
    void MenuContactsClick();
    void MenuProgramSetupClick();
    void MenuHelpContentClick();
    void MenuHelpHomeSiteClick();
    void MenuHelpMailClick();
    void MenuHelpAboutClick();
    void ColSizingClick();
    // The command of toolbar button `button` (the dictionary button pops its list up).
    void RunToolButton(int button);

    // ---- State, for the program's other windows and for tests ------------------------------------
    TCatalogueSession& Session() { return session; }
    TCatalogue& Catalogue() { return catalogue; }
    TRecordList& RecordList() { return list; }
    TQuickSearch& QuickSearch() { return quickSearch; }
    TToolbar& Toolbar() { return toolbar; }
    TEventQueue& EventQueue() { return eventQueue; }
    TUserInterface& UserInterface() { return ui; }
    TTempMess& TempMess() { return *tempMess; }
    TMainTable& MainTable() { return *mainTable; }
    TSplashScreen* Splash() const { return splash; }
    const std::string& HelpFile() const { return helpFile; }
    bool SplashClosed() const { return splashClosed; }
    bool Exited() const { return exited; }
    const QPixmap& ToolbarPixmap(int button, int state) const;
    const std::vector<TMenuEntry>& Dictios() const { return commandStates.dictios; }
    const TCommandStates& CommandStates() const { return commandStates; }
    // The menu item or pop-up item of that name ("MenuBaseOpen", "PopEditRecord"), or null.
    QAction* Action(const QString& name) const { return actions.value(name); }
    QTimer& EventTimer() { return eventTimer; }
    QTimer& MicroTimer() { return microTimer; }
    QTimer& QSTimer() { return qsTimer; }
    QTimer& ASTimer() { return asTimer; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TToolButtonImage;

    void FormCreate();
    void BuildWindow();
    void BuildMenus();
    QAction* MakeAction(QMenu* menu, const char* name, const QKeySequence& shortcut,
                        void (TMainForm::*handler)());
    void SetActionEnabled(const char* name, bool enabled);
    void RestorePlacement();
    void SavePlacement();
    void SaveProgramSettings();
    void RegisterFileType();

    void ApplyCommandStates(const TCommandStates& states);
    void FillEntryMenu(QMenu* menu, const std::vector<TMenuEntry>& entries, void (TMainForm::*handler)(int));
    void UpdateRecentMenu();
    void PopUpDictionaries();
    void ApplyColumnWidths();
    int ListFitWidth() const;
    void SelectCurrentRowInView();
    void SetInfoPanelWidth(int width);
    void GridImagesDblClick(int row);

    void TabCtrlChange(int index);
    void MainTableMouseUp(Qt::MouseButton button, int gridCol, int gridRow, QPoint at);
    void MainTableMouseMove(QPoint at, int gridCol, int gridRow);
    void MainTableClick();
    void MainTableDblClick();
    void MainTableKeyPress(char32_t key);
    void ApplyQuickSearch(const TQuickSearchResult& result);
    void ListRowChanged(int row);
    void ViewRowChanged(int modelRow);
    void EventTimerTimer();
    void MicroTimerTimer();
    void ShowOverdueReminder();
    int TextWidth(std::string_view text) const;

    const TClock& clock;
    QStringList commandLineFiles;
    bool startUpDone = false;
    std::function<void()> afterStartUp;
    TSplashScreen* splash;
    std::unique_ptr<TSplashScreen> ownSplash;

    std::unique_ptr<TQtUserInterface> qtUserInterface; // the window's own port, unless one was passed in
    TUserInterface& ui;
    QPointer<TDictioForm> ownDictioForm;
    QPointer<TRecordEdit> recordEdit;
    TCatalogueSession session;
    // The session's objects under short names.
    TCatalogue& catalogue;
    TRecordList& list;
    TQuickSearch& quickSearch;
    TToolbar& toolbar;
    TEventQueue& eventQueue;
    TRowHints& rowHints;
    TMicroCountdowns& countdowns;
    TCommandStates& commandStates;

    std::string helpFile;
    bool splashClosed = false;
    bool exited = false;
    int prevTab = -1;
    QPoint mouseDownPos;
    bool syncingRow = false;
    bool syncingWidths = false;
    TInfoPanel infoPanel;
    QPointer<TPictureViewForm> pictureView;
    QPointer<TSetupForm> setupForm;
    // F1 in every window of the program.
    THelpKeyFilter* helpKeys = nullptr;

    QTimer eventTimer;
    QTimer microTimer;
    QTimer qsTimer;
    QTimer asTimer;

    // Controls.
    QWidget* ButtonPanel = nullptr;
    std::array<TToolButtonImage*, kToolButtonCount> toolButtons{};
    std::array<std::array<QPixmap, 4>, kToolButtonCount> toolbarPixmaps;
    QFrame* MainPanel = nullptr;
    QSplitter* RxSplit1 = nullptr;
    QWidget* TabPage = nullptr;
    QTabBar* TabCtrl = nullptr;
    QWidget* HeaderPanel = nullptr;
    QLabel* ShowBaseNamer = nullptr;
    QToolButton* ColSizing = nullptr;
    QToolButton* CloseCurrentBase = nullptr;
    QWidget* HeaderQSPanel = nullptr;
    QLabel* QSLabel = nullptr;
    TFindBar* findBar = nullptr;
    QToolButton* FilterActive = nullptr;
    QLineEdit* QSEdit = nullptr;
    TMainTable* mainTable = nullptr;
    TInfoPanelView* InfoPanel = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QLabel* StatusPanel2 = nullptr;
    TTempMess* tempMess = nullptr;

    // Menus.
    QMenu* MenuBase = nullptr;
    QMenu* MenuRecord = nullptr;
    QMenu* MenuSetup = nullptr;
    QMenu* MenuEdit = nullptr;
    QToolButton* UndoButton = nullptr;
    QToolButton* RedoButton = nullptr;
    QMenu* MenuHelp = nullptr;
    QMenu* MenuBaseRecentList = nullptr;
    QMenu* MenuCopyRecordsTo = nullptr;
    QMenu* MenuDicts = nullptr;
    QMenu* MainPopUp = nullptr;
    QMenu* PopMenuCopyRecordsTo = nullptr;
    QMenu* DictPop = nullptr;
    std::array<QAction*, kDictPopItems> PopDict{};
    QHash<QString, QAction*> actions;

    // The print dialog, the HTML dialog and the views that the session's output commands show.
    std::unique_ptr<TQtOutputWindows> outputWindows;
    std::unique_ptr<TQtDesignWindows> designWindows;
    std::unique_ptr<TQtLendingWindows> lendingWindows;
    TCopyToForm* copyToForm = nullptr; // a child of the window, made on first use
    TImportForm* importForm = nullptr; // the same
    QProgressDialog* importProgress = nullptr;
};

} // namespace orvisto
