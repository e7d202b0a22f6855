#pragma once
// One catalogue session without widgets: the open bases, the record list, the quick search, the
// toolbar's state machine, the deferred event queue and the command states of one main window,
// with the commands of its menus. It reaches the user through the user-interface port and the main
// window through the main-window port, both passed in, so the main window's commands run in tests
// with the scripted user and a recording window.
//
// The main window owns one session, turns its controls' events into the calls below and shows the
// state. Each command gathers the current base and list and calls the command of its subsystem
// (src/storage/, src/design/, src/records/, ...); no command rule lives in the window. A command
// that needs a window of its own reaches it through a port passed in here, as the user-interface
// port reaches the message boxes.

#include "lending/Overdue.h"
#include "list/RecordList.h"
#include "storage/Catalogue.h"
#include "window/CommandStates.h"
#include "window/QuickSearch.h"
#include "window/StatusLine.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvisto {

class TBase;
class TClock;
class TDesignWindows;
class TEditorPort;
class TLendingWindows;
class TBatchEditDialog;
class TCopyToDialog;
class TImportDialog;
class TMainWindowPort;
class TOutputWindows;
class TUndoStack;
class TUserInterface;
struct TSessionState;
struct TUndoView;
struct TSetup;

class TCatalogueSession {
public:
    // setEventTimer starts or stops the window's event timer; runEvent works off one deferred event
    // (deReopenBases, deOverdueReminder).
    TCatalogueSession(TSetup& setup, TUserInterface& ui, TMainWindowPort& window, const TClock& clock,
                      std::function<void(bool enabled)> setEventTimer,
                      std::function<void(uint8_t code)> runEvent);
    TCatalogueSession(const TCatalogueSession&) = delete;
    TCatalogueSession& operator=(const TCatalogueSession&) = delete;

    TSetup& Setup() { return setup; }
    TUserInterface& UserInterface() { return ui; }
    TMainWindowPort& Window() { return window; }
    const TClock& Clock() const { return clock; }

    // The base of the current tab: its index in the catalogue's Bases (-1 when none) or the base.
    int CurrentBase() const;
    TBase* Current();

    // ---- Start-up and exit --------------------------------------------------------------------------

    // The deferred reopening: the previous run's bases with their saved filters, the tab that was
    // current, then the files named on the command line (full paths).
    void ReopenBases(const std::vector<std::string>& commandLineFiles);
    // What the settings file keeps of this session at exit.
    TSessionState SessionState() const;
    // After the settings dialog's OK: the current base sorted and shown again on the record that was
    // current (the window re-applies its skin and texts first).
    void SettingsAccepted();

    // ---- Commands -----------------------------------------------------------------------------------

    void OpenBase();
    void OpenRecentBase(const std::string& fileName);
    void SaveBase();
    void SaveBaseAs();
    void ChangeBasePassword();
    void CloseCurrentBase();

    // Dispatch points of the commands whose subsystems are still to come; each runs on the current
    // base (or none) and calls its subsystem's command. Until then they do nothing.
    void NewBase();                      // src/design: base setup for a new base, then opening
    void PrintBase();                    // src/output
    void CreateHtml();                   // src/output
    void ExportLoanCalendar();           // src/lending
    void ImportFile();                   // src/import: into the current base or a new one
    void ExportList();                   // src/import: the shown list as CSV or JSON
    void ShowBaseLog();                  // src/output
    void ConfigureBase();                // src/design
    void ConfigureColumns();             // src/design
    void Filter();                       // src/filter
    void AddNewRecord();                 // src/records
    void CloneRecord();                  // src/records
    void EditRecord();                   // src/records
    void DeleteRecords();                // src/records
    void LendRecord();                   // src/lending
    void ReturnRecord();                 // src/lending
    void ShowSummary();                  // src/output
    void ShowInfo();                     // src/output: the info panel's double click
    void CreateMail();                   // src/lending
    void NumberRecords();                // src/records
    void CopyRecordsTo(int targetBase);  // src/output
    void EditDictionary(int dictionary); // src/dictionaries
    // "Change marked records…": one column of the marked records (with none marked, of the shown
    // ones, after a question) changed in one step.
    void ChangeMarkedRecords(); // src/records
    void EditContacts();        // src/dictionaries
    void ProgramSetup();        // src/settings: the settings dialog, then SettingsAccepted
    void HelpContent();         // src/settings
    void HelpHomeSite();        // src/settings
    void HelpMail();            // src/settings
    void ShowOverdueReminder(); // src/lending, from the deferred event queue
    void RegisterFileType();    // src/settings: file association at start-up
    // The find bar (src/list/FindAll.h) and the toolbar's mark of a narrowed list.
    void Find(const std::string& text);
    void FindNext(bool forward);
    bool FilterOrFindActive();
    void ClearFilterAndFind();

    // ---- Undo ---------------------------------------------------------------------------------------

    // Takes back the current base's last step, or repeats the last one taken back; the list shows
    // the records, marks and current record as they were then.
    void Undo();
    void Redo();
    // The Edit menu's two items for the current base: usable, and their texts ("Undo <step>").
    struct TUndoMenu {
        bool canUndo = false;
        bool canRedo = false;
        std::string undoText;
        std::string redoText;
    };
    TUndoMenu UndoMenu();
    // The undo stack of a base, made when first asked for.
    TUndoStack& UndoStackOf(TBase& base);
    // Called after every undo, redo and recorded step, so the window updates its Edit menu.
    std::function<void()> UndoChanged;

    // ---- State --------------------------------------------------------------------------------------

    // The dictionary and record editors' windows; set by the main window (tests set scripted ones).
    TEditorPort* Editors = nullptr;
    // Forgets the record the info panel showed and shows the current one afresh; set by the window.
    std::function<void()> RefreshInfo;
    // The settings dialog over Setup(): true when closed with OK; set by the window.
    std::function<bool()> RunSetupDialog;
    // After the dialog's OK: the window re-applies what changed, then calls SettingsAccepted; unset,
    // SettingsAccepted alone runs.
    std::function<void()> AfterSettings;

    TCatalogue catalogue;
    TRecordList list;
    TQuickSearch quickSearch;
    TToolbar toolbar;
    TEventQueue eventQueue;
    TRowHints rowHints;
    TMicroCountdowns countdowns;
    TCommandStates commandStates;
    // The print and HTML dialogs and the record views; the output commands do nothing without them.
    TOutputWindows* outputWindows = nullptr;
    // The base setup, column layout and filter windows; those commands do nothing without them.
    TDesignWindows* designWindows = nullptr;
    // The date dialog and the overdue window; the lending commands do nothing without them.
    TLendingWindows* lendingWindows = nullptr;
    // The overdue window's lines, kept for the whole run.
    TOverdueReminder overdueReminder{catalogue};
    // The column mapping dialog of copying records; true when closed with OK. Unset, copying does nothing.
    std::function<bool(TCopyToDialog&)> AskCopyMapping;
    // The import dialog; true when closed with OK. Unset, importing does nothing.
    std::function<bool(TImportDialog&)> AskImport;
    // The import's progress: rows done of all; false when the user cancels. May be unset.
    std::function<bool(int64_t done, int64_t total)> ImportProgress;
    // The dialog of changing many records; true when closed with OK. Unset, the command does nothing.
    std::function<bool(TBatchEditDialog&)> AskBatchEdit;

private:
    // Runs a record command on the current base when the editors are there.
    template <class Command> void OnRecords(Command command);
    // Runs a lending command on the current base when the lending windows are there.
    template <class Command> void OnLending(Command command);
    // Runs a command that changes base b as one undo step named by the language key name.
    template <class Command> void AsStep(int b, const char* name, Command command);
    // The marks and current record of the list while it shows base b.
    TUndoView ViewOf(int b) const;
    void ShowStepView(int b, const TUndoView& view);
    void UndoOrRedo(bool undo);

    TSetup& setup;
    TUserInterface& ui;
    TMainWindowPort& window;
    const TClock& clock;
};

} // namespace orvisto
