#pragma once
// Which commands of the main window can be used, the toolbar's button state machine and the
// deferred event queue: the rules of the main window that need no widget. The window copies the
// states into its actions and buttons, feeds the mouse events in and runs the timer.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvisto {

class TBase;

// ---- Toolbar buttons --------------------------------------------------------------------------------

enum TToolButton : int {
    tbNewBase = 0,
    tbOpenBase = 1,
    tbSaveAs = 2,
    tbPassword = 3,
    tbPrint = 4,
    tbAddRec = 5,
    tbEditRec = 6,
    tbDelRec = 7,
    tbCloneRec = 8,
    tbDebt = 9,
    tbReturn = 10,
    tbFilter = 11,
    tbMag = 12,
    tbDict = 13,
    tbContact = 14,
    tbSetup = 15,
    tbExit = 16,
    tbColSetup = 17,
    tbSvodka = 18,
};
constexpr int kToolButtonCount = 19;
constexpr int kToolButtonSize = 27;

struct TToolButtonInfo {
    const char* name; // the label's name; the image is name + "Img", the hint key name + "Hint"
    int left;         // place on the button panel
};
extern const std::array<TToolButtonInfo, kToolButtonCount> kToolButtons;

// Button states.
enum TToolState : int { tsNormal = 0, tsHover = 1, tsPressed = 2, tsDisabled = 3 };

// The skin cell of button i in state s: left 28 * i + 1, top 1, 29, 57 or 85, 27 x 27.
struct TSkinCell {
    int left = 0, top = 0, width = kToolButtonSize, height = kToolButtonSize;
    bool operator==(const TSkinCell&) const = default;
};
TSkinCell ToolButtonSkinCell(int button, int state);

// ---- Command states ---------------------------------------------------------------------------------

// A dictionary or a copy target as a menu entry: its caption and its tag (dictionary number from 1,
// or the index of the target base in Bases).
struct TMenuEntry {
    std::string caption;
    int tag = 0;
    bool operator==(const TMenuEntry&) const = default;
};

// The enabled state of every menu item that changes, the toolbar buttons that may be used, and the
// lists behind the dictionary and copy-to menus. Items not listed (new, open, recent, exit, settings,
// help, the pop-up filter) are always enabled.
struct TCommandStates {
    bool MenuBaseSave = false; // a read-only base is never written
    bool MenuBaseSaveAs = false, MenuBasePrint = false, MenuBaseCreateHtml = false, MenuBasePassword = false,
         MenuBaseConfig = false, MenuBaseColumnConfig = false, MenuBaseCloseBase = false, MenuBaseLog = false;
    bool MenuAddNewRecord = false, MenuEditRecord = false, MenuDeleteRecord = false, MenuCloneRecord = false,
         MenuDebtItem = false, MenuReturnItem = false;
    bool MenuFilter = false, MenuSvodkaItem = false, MenuCreateMail = false, MenuNumberingRecs = false,
         MenuContacts = false;
    // The pop-up menu of the list (its filter item is always enabled).
    bool PopAddNewRecord = false, PopEditRecord = false, PopDeleteRecord = false, PopCloneRecord = false,
         PopDebtItem = false, PopReturnItem = false, PopCreateMail = false, PopSvodkaItem = false;

    std::array<bool, kToolButtonCount> buttonEnabled{};
    // After ShowBase every usable button is reset to state 0; in the no-base state the usable ones
    // keep their state.
    bool resetButtons = true;

    std::vector<TMenuEntry> dictios;     // MenuDicts and the dictionary button's pop-up
    std::vector<TMenuEntry> copyTargets; // MenuCopyRecordsTo and its pop-up twin

    // A sub-menu with no entries cannot be opened.
    bool MenuDicts() const { return !dictios.empty(); }
    bool MenuCopyRecordsTo() const { return !copyTargets.empty(); }
};

// What the states after ShowBase depend on.
struct TCommandInputs {
    bool readOnly = false;                // the base's document is read-only
    bool showsNothing = false;            // no record passes the filter
    std::vector<TMenuEntry> dictionaries; // the base's dictionary names, dictionary 1 first
    std::vector<TMenuEntry> copyTargets;  // every other open base that is not read-only, in tab order
};
// The inputs for base b of bases.
TCommandInputs CommandInputsOf(const std::vector<std::unique_ptr<TBase>>& bases, int b);

// ---- Captions of the open bases -------------------------------------------------------------------

// The header panel's caption of a base: its name, followed by the language's read-only mark when it
// is open read-only.
std::string BaseCaption(const TBase& base);
// The tab captions of the open bases, in tab order: each base's caption, and where two open bases
// have the same name, the file name in brackets after it, so the tabs tell them apart.
std::vector<std::string> TabCaptions(const std::vector<std::unique_ptr<TBase>>& bases);

TCommandStates ShowBaseCommandStates(const TCommandInputs& inputs);
TCommandStates NoBaseCommandStates();

// ---- The toolbar's state machine --------------------------------------------------------------------

class TToolbar {
public:
    static constexpr int kInside = 1;
    static constexpr int kOutside = 3;

    TToolbar();

    int State(int button) const { return buttons[size_t(button)].state; }
    int DrawnState(int button) const { return buttons[size_t(button)].drawnState; }
    int MouseInside(int button) const { return buttons[size_t(button)].mouseInside; }
    // Sets a state directly (the window's own use, tests).
    void SetState(int button, int state) { buttons[size_t(button)].state = state; }

    void MouseEnter(int button);
    void MouseLeave(int button);
    void MouseDown(int button, bool leftButton);
    // The release runs the button's command through run (even when the pointer left the button: the
    // release goes to the pressed one), then shows hover or normal by where the pointer is. True when
    // the command ran.
    bool MouseUp(int button, bool leftButton, const std::function<void(int button)>& run);

    // The buttons whose picture must change, with their drawn state brought up to date.
    std::vector<int> DrawToolbar();
    // The skin changed: every button is drawn again and counts as outside.
    std::vector<int> ApplySkin();

    // Applies the command states: usable buttons to 0 after ShowBase (or kept in the no-base
    // state), the others to 3. Returns the buttons to draw.
    std::vector<int> Apply(const TCommandStates& states);

    // Called with the buttons to draw after every mouse event; may be empty.
    std::function<void(const std::vector<int>&)> Draw;

private:
    struct TButton {
        int state = tsNormal;
        int drawnState = -1;
        int mouseInside = kOutside;
    };
    void Redraw();
    static bool Valid(int button) { return button >= 0 && button < kToolButtonCount; }

    std::array<TButton, kToolButtonCount> buttons;
};

// ---- The deferred event queue -----------------------------------------------------------------------

enum TDeferredEvent : uint8_t { deReopenBases = 0, deOverdueReminder = 2 };

class TEventQueue {
public:
    static constexpr int kTimerMs = 500;

    // setTimer enables or disables the window's event timer; run works off one event.
    TEventQueue(std::function<void(bool enabled)> setTimer, std::function<void(uint8_t code)> run)
        : setTimer(std::move(setTimer)), run(std::move(run)) {}

    // QueueEvent: appends code unless it equals the last queued one; starts the timer unless an
    // event is being worked off.
    void QueueEvent(uint8_t code);
    // EventTimerTimer: works off the first event; the timer runs again while events remain.
    void EventTimerTimer();

    bool EventBusy() const { return busy; }
    const std::deque<uint8_t>& Queue() const { return queue; }

private:
    std::function<void(bool)> setTimer;
    std::function<void(uint8_t)> run;
    std::deque<uint8_t> queue;
    bool busy = false;
};

} // namespace orvisto
