/*
 * Carries out the main window's commands on the base of the current tab. A command typically asks
 * CurrentBase for an index, does nothing when there is no base or the dialog it needs has not been
 * supplied, and passes the work to a function of another subsystem, often with a context built for
 * that call. Record edits such as adding, lending and copying run inside AsStep, which records
 * them on the undo stack owned by the base; UndoOrRedo takes them back or repeats them, and
 * ShowStepView brings the list in line. Rows change with sorting and filtering, so records are
 * remembered by key across such steps.
 */
#include "window/CatalogueSession.h"

#include "design/BasePassword.h"
#include "design/BaseSetup.h"
#include "design/ColumnSetup.h"
#include "dictionaries/DictionaryCommands.h"
#include "filter/FilterDialog.h"
#include "import/ImportCommand.h"
#include "lending/Lending.h"
#include "lending/LendingWindows.h"
#include "lending/LoanCalendar.h"
#include "list/FindAll.h"
#include "output/CopyRecords.h"
#include "output/OutputWindows.h"
#include "platform/Clock.h"
#include "platform/EditorPort.h"
#include "platform/MainWindowPort.h"
#include "platform/Paths.h"
#include "records/BatchEdit.h"
#include "records/RecordCommands.h"
#include "settings/FileAssociation.h"
#include "settings/Help.h"
#include "settings/Settings.h"
#include "storage/BaseCommands.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "storage/MyIniFiles.h"
#include "storage/UndoStack.h"
#include "texts/LanguageTexts.h"

#include <unordered_set>

#include <QFileInfo>
#include <QString>

namespace orvisto {

// In the initialisers setup, ui, window and clock are the parameters, not the members of the same
// names. C++ initialises members in the order the class declares them, so catalogue has to be
// declared before list, and list before quickSearch, for each to receive a finished object.
TCatalogueSession::TCatalogueSession(TSetup& setup, TUserInterface& ui, TMainWindowPort& window,
                                     const TClock& clock, std::function<void(bool)> setEventTimer,
                                     std::function<void(uint8_t)> runEvent)
    : catalogue(setup, ui, window, clock), list(catalogue, setup, ui, clock), quickSearch(list),
      eventQueue(std::move(setEventTimer), std::move(runEvent)), setup(setup), ui(ui), window(window),
      clock(clock) {}

// Tab numbers serve directly as indexes into catalogue.Bases. A tab without a base behind it gives
// -1, which callers test before they index.
int TCatalogueSession::CurrentBase() const {
    const int b = window.CurrentTab();
    return b >= 0 && size_t(b) < catalogue.Bases.size() ? b : -1;
}

// Null when no base is current. The pointer is borrowed from the catalogue and must not be used
// after that base is closed.
TBase* TCatalogueSession::Current() {
    const int b = CurrentBase();
    return b < 0 ? nullptr : catalogue.Bases[size_t(b)].get();
}

// ---- Start-up and exit ----------------------------------------------------------------------------------

void TCatalogueSession::ReopenBases(const std::vector<std::string>& commandLineFiles) {
    if (!setup.BasesToOpen.empty()) {
        // The filters run parallel to BasesToOpen, not to the open bases. If the second of three
        // files fails to open, the third may become base 1, yet its filter is still filters[2];
        // hence i for the filter and b for the base.
        const std::vector<std::vector<std::string>> filters = LoadBaseFilters(SettingsFilePath(), setup);
        for (size_t i = 0; i < setup.BasesToOpen.size(); ++i) {
            const int b = catalogue.OpenBaseFile(setup.BasesToOpen[i].fileName, false, true);
            if (b < 0 || !setup.SaveFilters) continue;
            TBase& base = *catalogue.Bases[size_t(b)];
            // A filter is restored only onto a base whose columns still match it.
            if (i < filters.size() && filters[i].size() == base.filter.values.size())
                base.filter.values = filters[i];
            // The filter values were set directly, so a view worked out before no longer counts.
            base.viewValid = false;
        }
    }
    // The list is used up here; a second call would not open these files again.
    setup.BasesToOpen.clear();

    // The remembered tab may be out of range when some bases did not open; the window then stays
    // as it is.
    if (setup.OpenedTab >= 0 && size_t(setup.OpenedTab) < catalogue.Bases.size())
        window.ShowBase(setup.OpenedTab, window.CurrentTab(), false);

    // Names from the command line may be relative to the working directory, so they are made
    // absolute before the catalogue sees them.
    for (const std::string& file : commandLineFiles)
        catalogue.OpenBaseFile(QFileInfo(QString::fromStdString(file)).absoluteFilePath().toStdString(),
                               false, false);
}

TSessionState TCatalogueSession::SessionState() const {
    TSessionState state;
    state.recentFiles = catalogue.RecentFiles;
    // One name and one filter are added per base in the same pass, so both lists share their
    // indexes, the pairing ReopenBases relies on.
    for (const auto& base : catalogue.Bases) {
        state.openBases.push_back(base->ini->FileName);
        state.filters.push_back(FilterToRemember(*base));
    }
    state.currentTab = window.CurrentTab();
    return state;
}

void TCatalogueSession::SettingsAccepted() {
    const int b = CurrentBase();
    if (b < 0) return;
    // Taken before the sort, because the row number may belong to another record afterwards. The
    // key leads back to the same record in its new row.
    const std::string key = list.ShownRecordKey(b, list.CurrentRow());
    window.SortBase(b);
    window.ShowBase(b, b, false);
    list.SetCurrentRow(list.ShownRowOfKey(b, key));
}

// ---- Commands -------------------------------------------------------------------------------------------

void TCatalogueSession::OpenBase() {
    // Runs without a current base too, so the index passed on may be -1.
    OpenBaseCommand(catalogue, ui, CurrentBase());
}

void TCatalogueSession::OpenRecentBase(const std::string& fileName) {
    catalogue.OpenBaseFile(fileName, false, false);
}

void TCatalogueSession::SaveBase() {
    if (const int b = CurrentBase(); b >= 0) SaveBaseCommand(catalogue, ui, b);
}

void TCatalogueSession::SaveBaseAs() {
    if (const int b = CurrentBase(); b >= 0) SaveBaseAsCommand(catalogue, ui, b);
}

void TCatalogueSession::ChangeBasePassword() {
    // The qualifier is needed: inside this class the bare name would find the member function
    // instead of the free one.
    if (TBase* base = Current()) orvisto::ChangeBasePassword(*base, ui, clock);
}

void TCatalogueSession::CloseCurrentBase() {
    catalogue.CloseCurrentBase();
}

// Dispatch points: each subsystem fills its own.
void TCatalogueSession::NewBase() {
    if (designWindows) NewBaseCommand(catalogue, *designWindows, ui, clock);
}
void TCatalogueSession::PrintBase() {
    PrintCommand(outputWindows, list);
}
void TCatalogueSession::CreateHtml() {
    HtmlCommand(outputWindows, list);
}
void TCatalogueSession::ExportLoanCalendar() {
    if (const int b = CurrentBase(); b >= 0) ExportLoanCalendarCommand(catalogue, ui, setup, clock, b);
}
void TCatalogueSession::ImportFile() {
    if (!AskImport) return;
    // The import is not wrapped in AsStep here. It receives a callback instead, and names the base
    // to be recorded when it calls it. The callback holds this, and the context lives just for
    // this call.
    TImportContext context{catalogue,
                           list,
                           window,
                           ui,
                           clock,
                           AskImport,
                           ImportProgress,
                           [this](int b, const std::function<void()>& run) { AsStep(b, "UndoStepImport", run); }};
    ImportCommand(context, CurrentBase());
}
void TCatalogueSession::ExportList() {
    ExportListCommand(list, ui, CurrentBase());
}
void TCatalogueSession::ShowBaseLog() {
    RecordViewCommand(outputWindows, list, TViewMode::Log);
}
void TCatalogueSession::ConfigureBase() {
    if (!designWindows) return;
    const int b = CurrentBase();
    // A change of the structure rewrites every record: it cannot be taken back, and the steps
    // before it would no longer fit the base.
    if (b >= 0) {
        // The warning comes before the setup starts, and just when there are steps to lose.
        TBase& base = *catalogue.Bases[size_t(b)];
        if (base.undo && (base.undo->CanUndo() || base.undo->CanRedo()))
            ui.ShowMessage(LangText("MessageUndoDroppedBySetup"), TMessageKind::Warning);
    }
    TBase* before = Current();
    // A shared owner, so that the stack outlives the base if the command closes it.
    std::shared_ptr<TUndoStack> stack = before ? before->undo : nullptr;
    // Opened without a name, as this step is not meant to be kept: recording serves to learn from
    // End whether the steps must go.
    if (stack && b >= 0) stack->Begin(*before, "", ViewOf(b));
    ConfigureBaseCommand(catalogue, b, *designWindows, ui);
    if (stack) {
        // The base may have been closed and opened again: then its steps went with it.
        const bool same = std::any_of(catalogue.Bases.begin(), catalogue.Bases.end(),
                                      [&](const auto& base) { return base->undo == stack; });
        if (!same) stack->Abandon();
        // The order of the test matters: when no open base holds the stack any more, before may
        // point to a base that is gone, and the short circuit keeps End from touching it. If End
        // returns false, the earlier steps stay.
        if (!same || stack->End(*before, {})) stack->Clear();
    }
    if (UndoChanged) UndoChanged();
}
void TCatalogueSession::ConfigureColumns() {
    if (designWindows) ColumnSetupCommand(catalogue, CurrentBase(), *designWindows, window, setup);
}
void TCatalogueSession::Filter() {
    const int b = CurrentBase();
    if (b >= 0 && designWindows) FilterCommand(*catalogue.Bases[size_t(b)], b, *designWindows, window);
}
// Runs a record command, called with a context and the base index, on the current base. Without a
// base or the editors nothing happens; inside AsStep the step is then still closed in the usual
// way.
template <class Command> void TCatalogueSession::OnRecords(Command command) {
    const int b = CurrentBase();
    if (b < 0 || !Editors) return;
    TRecordCommandContext context{catalogue, list, window, ui, *Editors, setup, clock, RefreshInfo};
    command(context, b);
}

void TCatalogueSession::AddNewRecord() {
    // The name is a language key, not a text. UndoMenu looks it up whenever it builds the menu, so
    // the names of steps already recorded follow a change of language.
    AsStep(CurrentBase(), "UndoStepAddRecord", [this] { OnRecords(orvisto::AddRecord); });
}
void TCatalogueSession::CloneRecord() {
    AsStep(CurrentBase(), "UndoStepCloneRecord", [this] { OnRecords(orvisto::CloneRecord); });
}
void TCatalogueSession::EditRecord() {
    AsStep(CurrentBase(), "UndoStepEditRecord", [this] { OnRecords(orvisto::EditRecord); });
}
void TCatalogueSession::DeleteRecords() {
    AsStep(CurrentBase(), "UndoStepDeleteRecords", [this] { OnRecords(orvisto::DeleteRecords); });
}
// The counterpart of OnRecords for lending: it needs lendingWindows instead of the editors.
template <class Command> void TCatalogueSession::OnLending(Command command) {
    const int b = CurrentBase();
    if (b < 0 || !lendingWindows) return;
    TLendingContext context{catalogue, list, window, ui, *lendingWindows, setup, clock, RefreshInfo};
    command(context, b);
}

void TCatalogueSession::LendRecord() {
    AsStep(CurrentBase(), "UndoStepLendRecords", [this] { OnLending(orvisto::LendRecords); });
}
void TCatalogueSession::ReturnRecord() {
    AsStep(CurrentBase(), "UndoStepReturnRecords", [this] { OnLending(orvisto::ReturnRecords); });
}
void TCatalogueSession::ShowSummary() {
    RecordViewCommand(outputWindows, list, TViewMode::Summary);
}
void TCatalogueSession::ShowInfo() {
    RecordViewCommand(outputWindows, list, TViewMode::Info);
}
void TCatalogueSession::CreateMail() {
    // Runs outside AsStep, so no undo step is recorded. The lambda adds the reminder, which
    // OnLending does not pass.
    OnLending([this](TLendingContext& c, int b) { orvisto::CreateMail(c, overdueReminder, b); });
}
void TCatalogueSession::NumberRecords() {
    AsStep(CurrentBase(), "UndoStepNumberRecords", [this] { OnRecords(orvisto::NumberRecords); });
}
void TCatalogueSession::CopyRecordsTo(int targetBase) {
    const int b = CurrentBase();
    if (b < 0 || !AskCopyMapping) return;
    // The records land in the target: the step is the target's.
    AsStep(targetBase, "UndoStepCopyRecords", [&] {
        TCopyContext context{catalogue, list, window, ui, clock, AskCopyMapping};
        orvisto::CopyRecordsTo(context, b, targetBase);
    });
}
void TCatalogueSession::EditDictionary(int dictionary) {
    // Dictionary 0 is the contacts, as EditContacts shows; it gets a step name of its own.
    const int b = CurrentBase();
    if (b < 0 || !Editors) return;
    AsStep(b, dictionary == 0 ? "UndoStepEditContacts" : "UndoStepEditDictionary", [&] {
        // The autosave waits while the editor is open.
        catalogue.EditorOpen = true;
        const bool confirmed = Editors->EditEntries(*catalogue.Bases[size_t(b)], dictionary);
        catalogue.EditorOpen = false;
        // The list is brought up to date after a confirmed edit; a cancelled one leaves it alone.
        if (confirmed) ShowAfterDictionaryEdit(list, window, b);
    });
}

void TCatalogueSession::ChangeMarkedRecords() {
    const int b = CurrentBase();
    // Marks and rows belong to the base the list shows, so it must be the same as that of the
    // current tab before they are read.
    if (b < 0 || !AskBatchEdit || list.CurrentBase() != b) return;
    TBase& base = *catalogue.Bases[size_t(b)];
    if (!base.ini || base.ini->ReadOnly) {
        ui.ShowMessage(LangText("MessageBatchReadOnly"), TMessageKind::Warning);
        return;
    }
    if (!list.ShowsRecords()) return;
    std::vector<int> records;
    if (list.MarkedCount() > 0) {
        // Record rows start at 1. A marked row for which RecordOfRow gives a negative number is
        // left out.
        for (int r = 1; r < list.RowCount(); ++r)
            if (list.Marked(r))
                if (const int record = list.RecordOfRow(r); record >= 0) records.push_back(record);
    } else {
        // Without marks the change is meant for all shown records, hence the question first. The
        // count is passed in the place of the date, so the message shows it at %Date%.
        const std::string count = std::to_string(base.shown.size());
        if (!ui.AskYesNo(LangText("MessageBatchNoMarks", {}, {}, {}, count))) return;
        records = base.shown;
    }
    TBatchEditDialog dialog(base, records);
    // Asked before AsStep begins, so a cancelled dialog leaves no trace on the undo stack.
    if (!AskBatchEdit(dialog)) return;
    AsStep(b, "UndoStepChangeMarked", [&] {
        const std::string key = list.ShownRecordKey(b, list.CurrentRow());
        const QDateTime now = clock.Now();
        // The time as a day number plus the fraction of the day that has passed, a day having
        // 86,400,000 milliseconds: 18:00 is 64,800,000 of them and adds 0.75.
        const double when = DayNumber(now.date()) + now.time().msecsSinceStartOfDay() / 86400000.0;
        // Leaves just the lambda: AsStep still closes the step, while the sort and redraw are
        // skipped.
        if (ApplyBatchChange(base, dialog.Records(), dialog.change, when) == 0) return;
        // A column the rows are not ordered by leaves them where they are: no sort of the base.
        if (BatchChangesOrder(base, dialog.change)) window.SortBase(b);
        window.ShowBase(b, b, false);
        list.SetCurrentRow(list.ShownRowOfKey(b, key));
        if (RefreshInfo) RefreshInfo();
    });
}

void TCatalogueSession::EditContacts() {
    EditDictionary(0);
}
void TCatalogueSession::ProgramSetup() {
    // Cleared before the dialog, so that what is set afterwards comes from this run and not from
    // an earlier one.
    setup.SkinChanged = false;
    setup.LanguageChanged = false;
    if (!RunSetupDialog || !RunSetupDialog()) return;
    // When AfterSettings is set it takes the place of SettingsAccepted, which is then not called
    // from here.
    if (AfterSettings)
        AfterSettings();
    else
        SettingsAccepted();
}

// ---- Undo ------------------------------------------------------------------------------------------------

TUndoStack& TCatalogueSession::UndoStackOf(TBase& base) {
    // The stack is made when a base first needs one. The limit is set on each call, so a changed
    // number of steps takes effect with the next recorded command.
    if (!base.undo) base.undo = std::make_shared<TUndoStack>();
    base.undo->SetLimit(setup.UndoSteps);
    return *base.undo;
}

// Notes the marks and the current row as record keys, since row numbers would not survive a sort
// or a changed set of rows. A base index out of range gives an empty view.
TUndoView TCatalogueSession::ViewOf(int b) const {
    TUndoView view;
    if (b < 0 || size_t(b) >= catalogue.Bases.size()) return view;
    if (list.CurrentBase() != b) {
        // Another base is shown (records copied into this one): its row is kept in the filter.
        view.current = list.ShownRecordKey(b, catalogue.Bases[size_t(b)]->filter.listRow);
        return view;
    }
    if (list.MarkedCount() > 0)
        for (int r = 1; r < list.RowCount(); ++r)
            if (list.Marked(r)) view.marked.push_back(list.ShownRecordKey(b, r));
    view.current = list.ShownRecordKey(b, list.CurrentRow());
    return view;
}

template <class Command> void TCatalogueSession::AsStep(int b, const char* name, Command command) {
    // Without a valid base the command still runs, unrecorded; the commands test for a base
    // themselves.
    if (b < 0 || size_t(b) >= catalogue.Bases.size()) return command();
    TBase& base = *catalogue.Bases[size_t(b)];
    // A read-only base is changed by no command: nothing to record.
    if (!base.ini || base.ini->ReadOnly) return command();
    // Called for its effect: it makes sure that base.undo is set before it is copied and used.
    UndoStackOf(base);
    // Owned here as well, so the stack stays usable even if its base goes away while the command
    // runs.
    const std::shared_ptr<TUndoStack> stack = base.undo;
    stack->Begin(base, name, ViewOf(b));
    command();
    // The base is still open (no command closes one, but a stack gone with its base is not used).
    for (size_t i = 0; i < catalogue.Bases.size(); ++i)
        if (catalogue.Bases[i]->undo == stack) {
            stack->End(*catalogue.Bases[i], ViewOf(int(i)));
            break;
        }
    // Still recording means that no open base holds the stack, so End was not reached and the step
    // is dropped.
    if (stack->Recording()) stack->Abandon();
    if (UndoChanged) UndoChanged();
}

void TCatalogueSession::ShowStepView(int b, const TUndoView& view) {
    // Sorting and showing come first, because the keys and row numbers used below refer to the
    // rows as shown then.
    if (view.sortAgain) window.SortBase(b);
    window.ShowBase(b, b, false);
    if (!view.marked.empty()) {
        // A set, so that each row costs one lookup instead of a search through all marked keys.
        // Keys whose records are not shown simply match no row.
        const std::unordered_set<std::string> marked(view.marked.begin(), view.marked.end());
        for (int r = 1; r < list.RowCount(); ++r)
            if (marked.count(list.ShownRecordKey(b, r))) list.SetMark(r, true);
    }
    // An empty key means that no row was remembered; the current row is then left where ShowBase
    // put it.
    if (!view.current.empty()) list.SetCurrentRow(list.ShownRowOfKey(b, view.current));
    if (RefreshInfo) RefreshInfo();
}

void TCatalogueSession::UndoOrRedo(bool undo) {
    const int b = CurrentBase();
    if (b < 0) return;
    TBase& base = *catalogue.Bases[size_t(b)];
    // A base without a stack has had no recorded step. A read-only base is refused here as well as
    // in AsStep.
    if (!base.undo || !base.ini || base.ini->ReadOnly) return;
    const QDateTime now = clock.Now();
    const double when = DayNumber(now.date()) + now.time().msecsSinceStartOfDay() / 86400000.0;
    TUndoView view;
    // The stack fills view with what is to be shown. When it reports false the list is left
    // untouched, but the menu is still told to refresh.
    const bool done = undo ? base.undo->Undo(base, when, view) : base.undo->Redo(base, when, view);
    if (done) ShowStepView(b, view);
    if (UndoChanged) UndoChanged();
}

void TCatalogueSession::Undo() {
    UndoOrRedo(true);
}

void TCatalogueSession::Redo() {
    UndoOrRedo(false);
}

TCatalogueSession::TUndoMenu TCatalogueSession::UndoMenu() {
    TUndoMenu menu;
    TBase* base = Current();
    // Tested in this order so that a missing base or stack is never dereferenced; canUndo and
    // canRedo rely on it in the same way, and so do the names below.
    const bool usable = base && base->undo && base->ini && !base->ini->ReadOnly;
    menu.canUndo = usable && base->undo->CanUndo();
    menu.canRedo = usable && base->undo->CanRedo();
    menu.undoText = LangText("MenuUndo");
    menu.redoText = LangText("MenuRedo");
    // UndoName gives the language key passed to AsStep, so the menu reads as the "MenuUndo" text,
    // a blank and the step's own text.
    if (menu.canUndo) menu.undoText += " " + LangText(base->undo->UndoName());
    if (menu.canRedo) menu.redoText += " " + LangText(base->undo->RedoName());
    return menu;
}

void TCatalogueSession::HelpContent() {
    HelpContentCommand(ui);
}
void TCatalogueSession::HelpHomeSite() {
    HelpHomeSiteCommand(ui, setup);
}
void TCatalogueSession::HelpMail() {
    HelpMailCommand(ui, setup);
}
void TCatalogueSession::ShowOverdueReminder() {
    // With an empty overdue list no window opens.
    if (lendingWindows && !catalogue.OverdueList.empty()) lendingWindows->ShowReminder(overdueReminder);
}
void TCatalogueSession::RegisterFileType() {
    orvisto::RegisterFileType();
}

void TCatalogueSession::Find(const std::string& text) {
    // Find needs the base index and the window, while FindNext works on the list alone and checks
    // just that a base is current.
    if (const int b = CurrentBase(); b >= 0) FindCommand(list, window, b, text);
}

void TCatalogueSession::FindNext(bool forward) {
    if (CurrentBase() >= 0) FindNextCommand(list, forward);
}

bool TCatalogueSession::FilterOrFindActive() {
    const TBase* base = Current();
    // Without a current base the answer is false, and the base is not dereferenced.
    return base && orvisto::FilterOrFindActive(*base, setup);
}

void TCatalogueSession::ClearFilterAndFind() {
    if (const int b = CurrentBase(); b >= 0) orvisto::ClearFilterAndFind(list, window, b);
}

} // namespace orvisto
