#pragma once
// The exporter's window state and its two presses of Export, without widgets: the window shows
// what this holds and forwards its controls' events here.
//
// States: choosing (after start, the sort panel hidden) and checked (after a successful first
// press: the panel shown, the base open). The second press asks where the workbook goes, writes
// it to a temporary file in that folder and renames it over the chosen name, so a failed export
// leaves nothing half-written there; the window then stays checked for another try.

#include "tabulor/SpreadsheetExport.h"
#include "tabulor/TabulorPort.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvisto::tabulor {

// A temporary workbook's name as the export makes it: ".~" + a name ending in ".xlsx" + "." + six
// letters and digits.
bool IsTemporaryWorkbookName(std::string_view name);
// Removes the temporary workbooks in folder that exports killed on their way left behind: regular
// files of this user under such a name that no running export holds locked. How many went.
int RemoveStaleWorkbooks(const std::string& folder);

class TTabulorSession {
public:
    explicit TTabulorSession(TTabulorPort& port);
    ~TTabulorSession();

    // ---- Control events
    void FilNamChange(const std::string& text);
    void BrowseClick();
    void btExportClick();

    // ---- Options (the radio group, the two check boxes, the sort column chooser)
    TExportOptions options;
    void SetSortItem(int32_t item) { options.sortColumn = item; }

    // ---- What the window shows
    const std::string& FileNameText() const { return fileNameText; }
    bool ExportEnabled() const { return !fileNameText.empty(); }
    bool Checked() const { return base != nullptr; } // the sort panel is shown
    bool ButtonsShown() const { return buttonsShown; }
    bool SortEnabled() const { return sortEnabled; }
    bool Finished() const { return finished; } // the export is done: the window closes
    bool Busy() const { return busy; }         // the wait cursor
    const std::vector<std::string>& SortItems() const;
    // Called whenever the state changed, so the window can show it.
    std::function<void()> onChanged;

    // The workbook for a path (tests put a recording or failing one here).
    std::function<std::unique_ptr<TWorkbook>(const std::string& path)> makeWorkbook;
    // The result of the last export attempt.
    const TExportResult& LastResult() const { return lastResult; }

    // The save dialog's first proposal: the base's name with ".xlsx", beside it.
    static std::string SuggestedWorkbookPath(const std::string& basePath);
    // Writes the export into a temporary file beside target and renames it over target. An empty
    // text on success, else why it failed (nothing is left under either name then).
    std::string WriteWorkbookFile(const std::string& target);

private:
    void Check();
    void Export();
    void Changed() {
        if (onChanged) onChanged();
    }

    TTabulorPort& port;
    std::string fileNameText;
    std::unique_ptr<TExportBase> base;
    bool buttonsShown = true;
    bool sortEnabled = true;
    bool finished = false;
    bool busy = false;
    TExportResult lastResult;
};

} // namespace orvisto::tabulor
