#pragma once
// The open bases of one main window and what happens to them: opening with every check, loading
// into rows, the autosave tick, closing, Save As and the program's exit. The core reaches the user
// through the user-interface port and the main window through its port.

#include "platform/UserInterface.h"
#include "storage/BaseFile.h"
#include "storage/CatalogueSetup.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvisto {

class TClock;
class TMainWindowPort;
class TUserInterface;

class TCatalogue {
public:
    static constexpr size_t kRecentCapacity = 9;

    // setup is the program's settings record (or a test's), read at each use.
    TCatalogue(const TCatalogueSetup& setup, TUserInterface& ui, TMainWindowPort& window,
               const TClock& clock);
    ~TCatalogue();

    // Opens a base into a new tab, or shows it when it is open already; the index in Bases or -1.
    int OpenBaseFile(const std::string& fileName, bool reload, bool quiet);
    // (Re)reads base b's settings, columns, contacts, dictionaries, records and carriers.
    void LoadBase(int b);
    // Base b read afresh from its document after its structure changed, as a reopening would
    // (its tab moves to the end, its filter is dropped) but with its cipher key kept, so nothing
    // is asked and nothing reaches the disk unciphered. Its new index in Bases.
    int ReloadBase(int b);

    // Closes the base of the current tab. False when its file could not be written: the message has
    // been shown and the base stays open with its changes.
    bool CloseCurrentBase();
    // The minute tick of the autosave timer.
    void AutoSaveTick();
    // Save As onto newName (the dialog has been answered). True when the copy is open.
    bool SaveAs(const std::string& newName);
    // The program's exit after the window's close request: false keeps the program running.
    // saveSettings runs while every base is still open.
    bool ExitProgram(const std::function<void()>& saveSettings);

    // The recent-files list, newest first.
    void AddRecentFile(const std::string& fileName);
    static std::string RecentCaption(const std::string& fileName);

    int IndexOfOpenBase(const std::string& fileName) const;

    std::vector<std::unique_ptr<TBase>> Bases;
    std::vector<TOverdueEntry> OverdueList;
    std::vector<std::string> RecentFiles;
    bool Reopening = false;
    bool EditorOpen = false;
    bool Closing = false;
    bool NoInfoRefresh = false;
    int AutoSaveTicks = 0;
    // Where parsing, deciphering and loading of the bases opened take two threads.
    TSpeedOptions Speed;

private:
    // The loading of base b as the settings and the clock have it now.
    TLoadOptions LoadOptions(int b) const;
    void Message(const char* key, const std::string& baseFile = {}, TMessageKind kind = TMessageKind::Info);
    void DropBase(int b);
    void MakeBackUp(const std::string& path);

    const TCatalogueSetup& setup;
    TUserInterface& ui;
    TMainWindowPort& window;
    const TClock& clock;
};

// The filter texts to remember for the next run: none for a base protected by a full password,
// whose filter texts would otherwise lie in plain in the settings file.
std::vector<std::string> FilterToRemember(TBase& base);

} // namespace orvisto
