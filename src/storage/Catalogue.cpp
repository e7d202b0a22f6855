#include "storage/Catalogue.h"

#include "platform/Clock.h"
#include "platform/MainWindowPort.h"
#include "platform/TextUtils.h"
#include "platform/UserInterface.h"
#include "storage/BaseFormat.h"
#include "storage/BaseLock.h"
#include "storage/SafeFile.h"
#include "texts/LanguageTexts.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <unistd.h>

namespace orvisto {

std::vector<std::string> FilterToRemember(TBase& base) {
    if (base.ini && (HasFullPassword(*base.ini) || HasStrongProtection(*base.ini))) return {};
    return base.filter.values;
}

TCatalogue::TCatalogue(const TCatalogueSetup& setup, TUserInterface& ui, TMainWindowPort& window,
                       const TClock& clock)
    : setup(setup), ui(ui), window(window), clock(clock) {}

TCatalogue::~TCatalogue() = default;

void TCatalogue::Message(const char* key, const std::string& baseFile, TMessageKind kind) {
    ui.ShowMessage(LangText(key, baseFile), kind);
}

// Moves the name to the front: an equal entry is erased before the insertion, so no duplicate
// arises, and the oldest entries beyond kRecentCapacity fall off the end. Names are compared
// exactly here, unlike in IndexOfOpenBase.
void TCatalogue::AddRecentFile(const std::string& fileName) {
    RecentFiles.erase(std::remove(RecentFiles.begin(), RecentFiles.end(), fileName), RecentFiles.end());
    RecentFiles.insert(RecentFiles.begin(), fileName);
    if (RecentFiles.size() > kRecentCapacity) RecentFiles.resize(kRecentCapacity);
}

// Shortens a long path from the left so that the file name stays visible. Counting is in code
// points, so no character is split: 64 or fewer are returned whole, while a path of 100 becomes
// three dots and its last 61, again 64.
std::string TCatalogue::RecentCaption(const std::string& fileName) {
    const QString name = QString::fromStdString(fileName);
    const QList<uint> chars = name.toUcs4();
    if (chars.size() <= 64) return fileName;
    return "..." +
           QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()) + (chars.size() - 61), 61)
               .toStdString();
}

int TCatalogue::IndexOfOpenBase(const std::string& fileName) const {
    const std::string_view wanted = TrimView(fileName);
    for (size_t i = 0; i < Bases.size(); ++i)
        if (SameText(TrimView(Bases[i]->ini->FileName), wanted)) return int(i);
    return -1;
}

int TCatalogue::OpenBaseFile(const std::string& fileName, bool reload, bool quiet) {
    AddRecentFile(fileName);

    if (const int open = IndexOfOpenBase(fileName); open >= 0) {
        const int previous = window.CurrentTab();
        window.SetCurrentTab(open);
        window.ShowBase(open, previous, Bases.size() == 1);
        if (!reload) return open;
        // Its unsaved changes are dropped: nothing of it is written while it closes.
        Bases[size_t(open)]->ini->ReadOnly = true;
        Bases[size_t(open)]->log->LogReadOnly = true;
        CloseCurrentBase();
    }

    TOpenOptions options;
    options.quiet = quiet;
    options.reopening = Reopening;
    options.logEnabled = setup.LogEnabled;
    options.logLimitKB = setup.LogEnabled && setup.LogLimited ? setup.LogMaxSizeLimit : -1;
    options.load = LoadOptions(int(Bases.size()));
    bool damaged = false;
    std::unique_ptr<TBase> base = OpenBase(fileName, options, ui, clock, OverdueList, &damaged);
    if (!base) return -1;
    if (!base->ini->ReadOnly) {
        TLockResult locking = LockBase(base->ini->FileName, ui, clock);
        if (locking.outcome == TLockOutcome::ReadOnly) {
            base->ini->ReadOnly = true;
            if (base->log) base->log->LogReadOnly = true;
        }
        base->lock = std::move(locking.lock);
    }
    Bases.push_back(std::move(base));
    const int b = int(Bases.size()) - 1;
    TBase& opened = *Bases[size_t(b)];

    // A damaged file must not replace the good copy made at an earlier opening.
    if (setup.MakeBackUp && !damaged) MakeBackUp(opened.ini->FileName);

    ui.HideProgress();
    window.SortBase(b);

    const int previous = window.CurrentTab();
    window.AddTab(opened.name);
    window.SetCurrentTab(b);
    window.ShowBase(b, previous, Bases.size() == 1);

    if (!OverdueList.empty()) window.QueueEvent(2);
    return b;
}

void TCatalogue::MakeBackUp(const std::string& path) {
    // The copy is byte for byte as the file lies on disk; a failure is skipped silently and never
    // spoils the backup made at an earlier opening.
    QFile source(QString::fromStdString(path));
    if (!source.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = source.readAll();
    // A short read gives fewer bytes than the file holds; such a partial copy must not replace the
    // earlier backup.
    if (bytes.size() != source.size()) return;
    WriteFileAtomically(
        ChangeFileExt(path, ".bak"), [&](QIODevice& device) { return device.write(bytes) == bytes.size(); },
        path);
}

TLoadOptions TCatalogue::LoadOptions(int b) const {
    TLoadOptions options;
    options.scanOverdue = setup.DebtWarnings;
    options.debtWarningDays = setup.DebtWarningDays;
    options.today = DayNumber(clock.Today());
    options.baseIndex = b;
    options.speed = Speed;
    return options;
}

void TCatalogue::LoadBase(int b) {
    const std::string loadingText = LangText("MessageLoadingBase");
    // The qualifier is needed: inside the class the plain name would find this method instead of
    // the free function.
    orvisto::LoadBase(*Bases[size_t(b)], LoadOptions(b), OverdueList, [&](int percent) {
        ui.ShowProgress(loadingText + " " + std::to_string(percent) + "%");
    });
    ui.HideProgress();
}

// Rebuilds a base from its document in memory, without reading the file again, and returns its new
// index. The base moves to the end of the list, so indexes held from before the call may be out of
// date.
int TCatalogue::ReloadBase(int b) {
    // Taken out of the list first, so that DropBase erases an empty pointer and the base with its
    // document survives.
    std::unique_ptr<TBase> base = std::move(Bases[size_t(b)]);
    DropBase(b);
    Reopening = true;
    const std::string storedName(TrimView(base->ini->ReadView(BaseKey::Common, BaseKey::BaseName, "")));
    base->name = storedName.empty() ? base->ini->FileName
                                    : base->ini->ReadString(BaseKey::Common, BaseKey::BaseName, "");
    base->loaded = true;
    Bases.push_back(std::move(base));
    const int nb = int(Bases.size()) - 1;
    LoadBase(nb);
    Reopening = false;
    TBase& opened = *Bases[size_t(nb)];
    opened.filter.values.assign(size_t(opened.cols), std::string());
    opened.filter.sortCol = opened.ini->ReadInteger(BaseKey::Format, BaseKey::SortCol, 0);
    opened.filter.sortBack = opened.ini->ReadBool(BaseKey::Format, BaseKey::SortBack, false);
    // A sort column that a deletion took away sorts by the first one.
    if (opened.filter.sortCol < 0 || opened.filter.sortCol >= opened.cols) opened.filter.sortCol = 0;
    opened.filter.listRow = 0;
    opened.viewValid = false;
    opened.shown.clear();
    window.SortBase(nb);
    const int previous = window.CurrentTab();
    window.AddTab(opened.name);
    window.SetCurrentTab(nb);
    window.ShowBase(nb, previous, Bases.size() == 1);
    return nb;
}

// Destroys the base at b without saving it; a caller that wants its changes kept writes them
// beforehand, or moves the base out as ReloadBase does.
void TCatalogue::DropBase(int b) {
    Bases.erase(Bases.begin() + b);
    window.RemoveTab(b);
    // The overdue list refers to bases by index: the closed base's entries go, later ones move down.
    std::erase_if(OverdueList, [b](const TOverdueEntry& e) { return e.base == b; });
    // With bases 0, 1 and 2 open, dropping 1 turns the entries of base 2 into entries of base 1,
    // matching its new place in Bases.
    for (auto& e : OverdueList)
        if (e.base > b) --e.base;
}

bool TCatalogue::CloseCurrentBase() {
    const int b = window.CurrentTab();
    if (b < 0 || b >= int(Bases.size())) return true;
    Closing = true;
    window.SetClosing(true);
    window.SaveColumnWidths(b);
    TBase& base = *Bases[size_t(b)];
    base.ini->WriteInteger(BaseKey::Format, BaseKey::SortCol, base.filter.sortCol);
    base.ini->WriteBool(BaseKey::Format, BaseKey::SortBack, base.filter.sortBack);

    if (!base.ini->UpdateFile()) {
        // The store has said why; the base stays open with everything typed into it.
        Message("MessageBaseNotSaved", base.ini->FileName, TMessageKind::Error);
        Closing = false;
        window.SetClosing(false);
        window.ShowBase(b, -1, true);
        return false;
    }
    if (base.log) {
        // The names in the log of a base with a full password are as secret as the base (the
        // password may have changed since the opening).
        base.log->Key = HasFullPassword(*base.ini) ? base.ini->Key : std::string();
        base.log->StrongKey = base.ini->StrongKey;
        if (!base.log->WriteOut()) {
            // The log has said why; the base stays open and keeps the entries for the next try.
            Message("MessageLogNotSaved", base.log->LogFileName, TMessageKind::Error);
            Closing = false;
            window.SetClosing(false);
            window.ShowBase(b, -1, true);
            return false;
        }
    }
    base.ini->ReadOnly = true; // written just now: destroying it must not write it again

    DropBase(b);
    Closing = false;
    window.SetClosing(false);
    if (Bases.empty()) {
        window.ShowNoBaseState();
    } else {
        const int current = b > 0 ? b - 1 : 0;
        window.SetCurrentTab(current);
        window.ShowBase(current, -1, true);
    }
    return true;
}

// Counts calls and saves every open base when the count reaches AutoSaveMinutes: with 5, on the
// fifth call. While an editor is open the count stands still; switching autosave off resets it.
void TCatalogue::AutoSaveTick() {
    if (EditorOpen) return;
    if (!setup.AutoSave) {
        AutoSaveTicks = 0;
        return;
    }
    if (++AutoSaveTicks < setup.AutoSaveMinutes) return;
    AutoSaveTicks = 0;
    if (Bases.empty()) return;
    ui.ShowProgress(LangText("MessageAutoSaveProcess"));
    for (auto& base : Bases) base->ini->UpdateFile();
    ui.HideProgress();
}

bool TCatalogue::SaveAs(const std::string& newName) {
    const int b = window.CurrentTab();
    if (b < 0 || b >= int(Bases.size())) return false;
    if (IndexOfOpenBase(newName) >= 0) {
        Message("MessageNoSavetoOpenedBase", {}, TMessageKind::Warning);
        return false;
    }
    const std::string oldName = Bases[size_t(b)]->ini->FileName;
    if (!CloseCurrentBase()) return false; // its changes stay in memory, nothing is copied

    auto reopenOld = [&] {
        Message("MessageNoCreate", newName, TMessageKind::Error);
        Reopening = true;
        OpenBaseFile(oldName, false, false);
        Reopening = false;
        return false;
    };
    QFile source(QString::fromStdString(oldName));
    if (!source.open(QIODevice::ReadOnly)) return reopenOld();
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError) return reopenOld();
    // Written beside the chosen name and renamed over it, as every save is: a file that was there
    // stays whole until the copy is complete, whatever happens meanwhile.
    const bool copied =
        WriteFileAtomically(newName, [&bytes](QIODevice& out) { return out.write(bytes) == bytes.size(); });
    if (!copied) return reopenOld();

    Reopening = true;
    const int opened = OpenBaseFile(newName, false, false);
    Reopening = false;
    return opened >= 0;
}

// Returns true when the program may end. Settings are saved before any base is closed, and stay
// saved even if the user then decides to remain.
bool TCatalogue::ExitProgram(const std::function<void()>& saveSettings) {
    if (setup.ConfirmExiting && !ui.AskYesNo(LangText("MessageExit"))) return false;
    NoInfoRefresh = true;
    saveSettings();

    // Each base is closed once; one that cannot be written stays open and the next one is tried.
    std::vector<const TBase*> unsaved;
    // Bases are remembered by address, not index: closing one shifts the indexes of others, while
    // the objects themselves do not move.
    auto wasTried = [&](const TBase* base) {
        return std::find(unsaved.begin(), unsaved.end(), base) != unsaved.end();
    };
    // Each pass either removes a base or adds one to unsaved, so the loop ends. With three bases
    // of which one fails, it stops when one is open and one is listed.
    while (Bases.size() > unsaved.size()) {
        int current = window.CurrentTab();
        if (current < 0 || current >= int(Bases.size()) || wasTried(Bases[size_t(current)].get())) {
            current = 0;
            while (wasTried(Bases[size_t(current)].get())) ++current;
            window.SetCurrentTab(current);
        }
        Closing = true;
        if (!CloseCurrentBase()) unsaved.push_back(Bases[size_t(current)].get());
    }
    if (unsaved.empty()) return true;

    if (!ui.AskYesNo(LangText("MessageExitUnsaved"))) {
        NoInfoRefresh = false;
        return false;
    }
    // The user has agreed to lose the changes, so the bases are marked read-only and dropped
    // unwritten. Going from the end leaves the remaining indexes unchanged.
    while (!Bases.empty()) {
        Bases.back()->ini->ReadOnly = true;
        if (Bases.back()->log) Bases.back()->log->LogReadOnly = true;
        DropBase(int(Bases.size()) - 1);
    }
    return true;
}

} // namespace orvisto
