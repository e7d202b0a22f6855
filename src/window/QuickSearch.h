#pragma once
// Quick search in the record list: typing jumps to the first listed record whose display text in the
// focus column starts with what was typed, compared without regard to case. The window owns the
// panel that shows the typed text and the 3-second timer; every call says what to do with them.

#include <functional>
#include <string>

namespace orvisto {

class TRecordList;

// What the window does after a key: each flag is one action on its panel or its timer.
struct TQuickSearchResult {
    bool restartTimer = false; // stop and start the timer, so it runs a full 3 seconds
    bool stopTimer = false;
    bool showPanel = false;
    bool hidePanel = false;
    bool rowFound = false; // the search moved the current row
    bool operator==(const TQuickSearchResult&) const = default;
};

class TQuickSearch {
public:
    static constexpr char32_t kBackspace = 8;
    static constexpr int kTimerMs = 3000;

    explicit TQuickSearch(TRecordList& list) : list(list) {}

    // QuickSearchKey: handles one typed key (one code point), or ends the search when reset is set.
    TQuickSearchResult QuickSearchKey(char32_t key, bool reset);
    // The timer ran out.
    TQuickSearchResult TimerFired() { return QuickSearchKey(U' ', true); }
    // Any change of the list's current cell by mouse or keys ends the search, unless the search
    // itself moved the row.
    TQuickSearchResult ListClicked();

    // Backspace, the blank, the digits 0 to 9 and every letter of any script.
    static bool AcceptedKey(char32_t key);

    // The typed text (the panel's edit); empty while no search runs.
    const std::string& Text() const { return text; }
    bool PanelVisible() const { return panelVisible; }
    // Set while the search moves the current row.
    bool SearchBusy() const { return busy; }

    // Called once the panel is to be shown and before the rows are searched, so the window can show
    // it and let pending events run.
    std::function<void()> PanelShown;

private:
    TQuickSearchResult Reset();

    TRecordList& list;
    std::string text;
    bool panelVisible = false;
    bool busy = false;
};

} // namespace orvisto
