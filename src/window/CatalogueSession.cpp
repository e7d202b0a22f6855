#include "window/CatalogueSession.h"

#include "design/BasePassword.h"
#include "design/BaseSetup.h"
#include "design/ColumnSetup.h"
#include "dictionaries/DictionaryCommands.h"
#include "filter/FilterDialog.h"
#include "lending/Lending.h"
#include "lending/LendingWindows.h"
#include "list/FindAll.h"
#include "output/CopyRecords.h"
#include "output/OutputWindows.h"
#include "platform/EditorPort.h"
#include "platform/MainWindowPort.h"
#include "platform/Paths.h"
#include "records/RecordCommands.h"
#include "settings/FileAssociation.h"
#include "settings/Help.h"
#include "settings/Settings.h"
#include "storage/BaseCommands.h"
#include "storage/BaseModel.h"
#include "storage/MyIniFiles.h"

#include <QFileInfo>
#include <QString>

namespace orvisto {

TCatalogueSession::TCatalogueSession(TSetup& setup, TUserInterface& ui, TMainWindowPort& window,
                                     const TClock& clock, std::function<void(bool)> setEventTimer,
                                     std::function<void(uint8_t)> runEvent)
    : catalogue(setup, ui, window, clock), list(catalogue, setup, ui, clock), quickSearch(list),
      eventQueue(std::move(setEventTimer), std::move(runEvent)), setup(setup), ui(ui), window(window),
      clock(clock) {}

int TCatalogueSession::CurrentBase() const {
    const int b = window.CurrentTab();
    return b >= 0 && size_t(b) < catalogue.Bases.size() ? b : -1;
}

TBase* TCatalogueSession::Current() {
    const int b = CurrentBase();
    return b < 0 ? nullptr : catalogue.Bases[size_t(b)].get();
}

// ---- Start-up and exit ----------------------------------------------------------------------------------

void TCatalogueSession::ReopenBases(const std::vector<std::string>& commandLineFiles) {
    if (!setup.BasesToOpen.empty()) {
        const std::vector<std::vector<std::string>> filters = LoadBaseFilters(SettingsFilePath(), setup);
        for (size_t i = 0; i < setup.BasesToOpen.size(); ++i) {
            const int b = catalogue.OpenBaseFile(setup.BasesToOpen[i].fileName, false, true);
            if (b < 0 || !setup.SaveFilters) continue;
            TBase& base = *catalogue.Bases[size_t(b)];
            // A filter is restored only onto a base whose columns still match it.
            if (i < filters.size() && filters[i].size() == base.filter.values.size())
                base.filter.values = filters[i];
            base.viewValid = false;
        }
    }
    setup.BasesToOpen.clear();

    if (setup.OpenedTab >= 0 && size_t(setup.OpenedTab) < catalogue.Bases.size())
        window.ShowBase(setup.OpenedTab, window.CurrentTab(), false);

    for (const std::string& file : commandLineFiles)
        catalogue.OpenBaseFile(QFileInfo(QString::fromStdString(file)).absoluteFilePath().toStdString(),
                               false, false);
}

TSessionState TCatalogueSession::SessionState() const {
    TSessionState state;
    state.recentFiles = catalogue.RecentFiles;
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
    const std::string key = list.ShownRecordKey(b, list.CurrentRow());
    window.SortBase(b);
    window.ShowBase(b, b, false);
    list.SetCurrentRow(list.ShownRowOfKey(b, key));
}

// ---- Commands -------------------------------------------------------------------------------------------

void TCatalogueSession::OpenBase() {
    OpenBaseCommand(catalogue, ui, CurrentBase());
}

void TCatalogueSession::OpenRecentBase(const std::string& fileName) {
    catalogue.OpenBaseFile(fileName, false, false);
}

void TCatalogueSession::SaveBaseAs() {
    if (const int b = CurrentBase(); b >= 0) SaveBaseAsCommand(catalogue, ui, b);
}

void TCatalogueSession::ChangeBasePassword() {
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
void TCatalogueSession::ShowBaseLog() {
    RecordViewCommand(outputWindows, list, TViewMode::Log);
}
void TCatalogueSession::ConfigureBase() {
    if (designWindows) ConfigureBaseCommand(catalogue, CurrentBase(), *designWindows, ui);
}
void TCatalogueSession::ConfigureColumns() {
    if (designWindows) ColumnSetupCommand(catalogue, CurrentBase(), *designWindows, window, setup);
}
void TCatalogueSession::Filter() {
    const int b = CurrentBase();
    if (b >= 0 && designWindows) FilterCommand(*catalogue.Bases[size_t(b)], b, *designWindows, window);
}
template <class Command> void TCatalogueSession::OnRecords(Command command) {
    const int b = CurrentBase();
    if (b < 0 || !Editors) return;
    TRecordCommandContext context{catalogue, list, window, ui, *Editors, setup, clock, RefreshInfo};
    command(context, b);
}

void TCatalogueSession::AddNewRecord() {
    OnRecords(orvisto::AddRecord);
}
void TCatalogueSession::CloneRecord() {
    OnRecords(orvisto::CloneRecord);
}
void TCatalogueSession::EditRecord() {
    OnRecords(orvisto::EditRecord);
}
void TCatalogueSession::DeleteRecords() {
    OnRecords(orvisto::DeleteRecords);
}
template <class Command> void TCatalogueSession::OnLending(Command command) {
    const int b = CurrentBase();
    if (b < 0 || !lendingWindows) return;
    TLendingContext context{catalogue, list, window, ui, *lendingWindows, setup, clock, RefreshInfo};
    command(context, b);
}

void TCatalogueSession::LendRecord() {
    OnLending(orvisto::LendRecords);
}
void TCatalogueSession::ReturnRecord() {
    OnLending(orvisto::ReturnRecords);
}
void TCatalogueSession::ShowSummary() {
    RecordViewCommand(outputWindows, list, TViewMode::Summary);
}
void TCatalogueSession::ShowInfo() {
    RecordViewCommand(outputWindows, list, TViewMode::Info);
}
void TCatalogueSession::CreateMail() {
    OnLending([this](TLendingContext& c, int b) { orvisto::CreateMail(c, overdueReminder, b); });
}
void TCatalogueSession::NumberRecords() {
    OnRecords(orvisto::NumberRecords);
}
void TCatalogueSession::CopyRecordsTo(int targetBase) {
    const int b = CurrentBase();
    if (b < 0 || !AskCopyMapping) return;
    TCopyContext context{catalogue, list, window, ui, clock, AskCopyMapping};
    orvisto::CopyRecordsTo(context, b, targetBase);
}
void TCatalogueSession::EditDictionary(int dictionary) {
    const int b = CurrentBase();
    if (b < 0 || !Editors) return;
    // The autosave waits while the editor is open.
    catalogue.EditorOpen = true;
    const bool confirmed = Editors->EditEntries(*catalogue.Bases[size_t(b)], dictionary);
    catalogue.EditorOpen = false;
    if (confirmed) ShowAfterDictionaryEdit(list, window, b);
}

void TCatalogueSession::EditContacts() {
    EditDictionary(0);
}
void TCatalogueSession::ProgramSetup() {
    setup.SkinChanged = false;
    setup.LanguageChanged = false;
    if (!RunSetupDialog || !RunSetupDialog()) return;
    if (AfterSettings)
        AfterSettings();
    else
        SettingsAccepted();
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
    if (lendingWindows && !catalogue.OverdueList.empty()) lendingWindows->ShowReminder(overdueReminder);
}
void TCatalogueSession::RegisterFileType() {
    orvisto::RegisterFileType();
}

void TCatalogueSession::Find(const std::string& text) {
    if (const int b = CurrentBase(); b >= 0) FindCommand(list, window, b, text);
}

void TCatalogueSession::FindNext(bool forward) {
    if (CurrentBase() >= 0) FindNextCommand(list, forward);
}

bool TCatalogueSession::FilterOrFindActive() {
    const TBase* base = Current();
    return base && orvisto::FilterOrFindActive(*base, setup);
}

void TCatalogueSession::ClearFilterAndFind() {
    if (const int b = CurrentBase(); b >= 0) orvisto::ClearFilterAndFind(list, window, b);
}

} // namespace orvisto
