/*
 * Turns the open bases into the enabled state of the main window's commands, and keeps the
 * toolbar's button states and a queue of deferred events. CommandInputsOf reduces the bases to
 * plain inputs, ShowBaseCommandStates or NoBaseCommandStates makes flags of them, and
 * TToolbar::Apply turns the button flags into states. The toolbar remembers what was last drawn,
 * so its drawing methods return just the buttons that differ and the caller must draw those. The
 * event queue works off one event per timer tick.
 */
#include "window/CommandStates.h"

#include "platform/TextUtils.h"
#include "storage/BaseModel.h"
#include "texts/LanguageTexts.h"

#include <QFileInfo>

namespace orvisto {

// Indexed by TToolButton, so the rows follow the enum and not the places on the panel: tbCloneRec
// (8) lies at 217, between tbAddRec at 190 and tbEditRec at 244.
const std::array<TToolButtonInfo, kToolButtonCount> kToolButtons = {{
    {"NewBaseButton", 0},    {"OpenBaseButton", 27}, {"SaveAsButton", 54},   {"PasswordButton", 122},
    {"PrintButton", 156},    {"AddRecButton", 190},  {"EditRecButton", 244}, {"DelRecButton", 271},
    {"CloneRecButton", 217}, {"DebtButton", 339},    {"ReturnButton", 366},  {"FilterButton", 400},
    {"MagButton", 434},      {"DictButton", 468},    {"ContactButton", 495}, {"SetupButton", 529},
    {"ExitButton", 563},     {"ColSetupButton", 88}, {"SvodkaButton", 305},
}};

// Buttons are columns and states are rows: button 2 disabled (state 3) gives left 57, top 85. A
// state outside 0 to 3 falls back to the normal row.
TSkinCell ToolButtonSkinCell(int button, int state) {
    static constexpr int kTops[4] = {1, 29, 57, 85};
    TSkinCell cell;
    cell.left = 28 * button + 1;
    cell.top = kTops[state >= 0 && state < 4 ? state : 0];
    return cell;
}

// ---- Command states ---------------------------------------------------------------------------------

std::string BaseCaption(const TBase& base) {
    if (base.ini && base.ini->ReadOnly) return base.name + " " + LangText("BaseReadOnlyMark");
    return base.name;
}

namespace {

// " (file name)" when another open base has the same name, so the two can be told apart.
std::string TwinFileSuffix(const std::vector<std::unique_ptr<TBase>>& bases, size_t i) {
    bool twin = false;
    for (size_t k = 0; k < bases.size() && !twin; ++k)
        twin = k != i && bases[k] && SameText(TrimView(bases[k]->name), TrimView(bases[i]->name));
    // Without ini there is no file name to add, so such a base keeps its bare name even beside a
    // twin.
    if (!twin || !bases[i]->ini) return {};
    return " (" + QFileInfo(QString::fromStdString(bases[i]->ini->FileName)).fileName().toStdString() + ")";
}

} // namespace

// Every entry must be non-null here, as BaseCaption takes the base by reference; CommandInputsOf
// does accept empty entries.
std::vector<std::string> TabCaptions(const std::vector<std::unique_ptr<TBase>>& bases) {
    std::vector<std::string> captions;
    captions.reserve(bases.size());
    for (size_t i = 0; i < bases.size(); ++i)
        captions.push_back(BaseCaption(*bases[i]) + TwinFileSuffix(bases, i));
    return captions;
}

TCommandInputs CommandInputsOf(const std::vector<std::unique_ptr<TBase>>& bases, int b) {
    TCommandInputs in;
    // An index of -1 (no base), one past the end or an empty entry yields the default inputs:
    // writable, not empty, both lists empty.
    if (b < 0 || size_t(b) >= bases.size() || !bases[size_t(b)]) return in;
    const TBase& base = *bases[size_t(b)];
    in.readOnly = base.ini && base.ini->ReadOnly;
    in.showsNothing = base.shown.empty();
    for (size_t d = 0; d < base.dictionaries.size(); ++d) {
        const auto& dict = base.dictionaries[d];
        // The first entry of a dictionary serves as its caption. An empty dictionary still gets an
        // entry, with a blank caption, so the tags stay in step with the dictionary numbers.
        in.dictionaries.push_back({dict.empty() ? std::string() : dict[0], int(d) + 1});
    }
    for (size_t i = 0; i < bases.size(); ++i) {
        if (int(i) == b || !bases[i]) continue;
        if (bases[i]->ini && bases[i]->ini->ReadOnly) continue;
        // The tag is the index in bases, not the place in the menu: with b = 0 and base 1
        // read-only, base 2 comes first in the list but has tag 2.
        in.copyTargets.push_back({bases[i]->name + TwinFileSuffix(bases, i), int(i)});
    }
    return in;
}

// Starts with everything enabled; the blocks below only switch off. Their order therefore doesn't
// matter and both can apply: an empty read-only base loses printing through the first and adding
// records through the second.
TCommandStates ShowBaseCommandStates(const TCommandInputs& in) {
    TCommandStates s;
    // A read-only base offers no dictionary to edit.
    if (!in.readOnly) s.dictios = in.dictionaries;

    s.MenuBaseSave = s.MenuBaseSaveAs = s.MenuBasePrint = s.MenuBaseCreateHtml = s.MenuBasePassword = true;
    s.MenuBaseConfig = s.MenuBaseColumnConfig = s.MenuBaseCloseBase = s.MenuBaseLog = true;
    s.MenuAddNewRecord = s.MenuEditRecord = s.MenuDeleteRecord = s.MenuCloneRecord = true;
    s.MenuDebtItem = s.MenuReturnItem = true;
    s.MenuFilter = s.MenuSvodkaItem = s.MenuCreateMail = s.MenuNumberingRecs = s.MenuContacts = true;
    s.PopAddNewRecord = s.PopEditRecord = s.PopDeleteRecord = s.PopCloneRecord = true;
    s.PopDebtItem = s.PopReturnItem = s.PopCreateMail = s.PopSvodkaItem = true;
    s.buttonEnabled.fill(true);
    s.resetButtons = true;

    // Also covers a read-only base, whose dictionary list was left empty above.
    if (s.dictios.empty()) s.buttonEnabled[tbDict] = false;

    // Adding a record and filtering stay enabled, since an empty list may need either of them to
    // show something again.
    if (in.showsNothing) {
        for (const int b : {tbPrint, tbEditRec, tbDelRec, tbCloneRec, tbDebt, tbReturn, tbSvodka})
            s.buttonEnabled[size_t(b)] = false;
        s.MenuSvodkaItem = s.MenuBasePrint = s.MenuEditRecord = s.MenuDeleteRecord = s.MenuCloneRecord =
            false;
        s.MenuDebtItem = s.MenuReturnItem = s.MenuNumberingRecs = s.MenuCreateMail = false;
        s.PopEditRecord = s.PopDeleteRecord = s.PopCloneRecord = s.PopDebtItem = s.PopReturnItem = false;
        s.PopCreateMail = s.PopSvodkaItem = false;
    }

    // Saving under another name, printing and the copy targets stay, because copying writes to the
    // other base.
    if (in.readOnly) {
        for (const int b : {tbPassword, tbAddRec, tbEditRec, tbDelRec, tbCloneRec, tbDebt, tbReturn, tbDict,
                            tbContact, tbColSetup})
            s.buttonEnabled[size_t(b)] = false;
        s.MenuContacts = s.MenuEditRecord = s.MenuDeleteRecord = s.MenuCloneRecord = false;
        s.MenuDebtItem = s.MenuReturnItem = s.MenuAddNewRecord = s.MenuBasePassword = false;
        s.MenuBaseConfig = s.MenuBaseColumnConfig = s.MenuNumberingRecs = s.MenuBaseSave = false;
        s.PopEditRecord = s.PopDeleteRecord = s.PopCloneRecord = s.PopDebtItem = s.PopReturnItem = false;
        s.PopAddNewRecord = false;
    }

    s.copyTargets = in.copyTargets;
    return s;
}

// The four buttons enabled here are never disabled by ShowBaseCommandStates either, so keeping
// their state cannot leave them stuck as disabled.
TCommandStates NoBaseCommandStates() {
    TCommandStates s; // every changing item disabled, both lists empty
    s.buttonEnabled.fill(false);
    for (const int b : {tbNewBase, tbOpenBase, tbSetup, tbExit}) s.buttonEnabled[size_t(b)] = true;
    s.resetButtons = false;
    return s;
}

// ---- Toolbar ----------------------------------------------------------------------------------------

TToolbar::TToolbar() = default;

void TToolbar::Redraw() {
    std::vector<int> changed = DrawToolbar();
    if (Draw) Draw(changed);
}

void TToolbar::MouseEnter(int button) {
    if (!Valid(button)) return;
    TButton& b = buttons[size_t(button)];
    if (b.state == tsDisabled) return;
    b.mouseInside = kInside;
    // A pressed button keeps its pressed picture while the pointer leaves and returns; only
    // mouseInside follows the pointer.
    if (b.state != tsPressed) b.state = tsHover;
    Redraw();
}

void TToolbar::MouseLeave(int button) {
    if (!Valid(button)) return;
    TButton& b = buttons[size_t(button)];
    if (b.state == tsDisabled) return;
    b.mouseInside = kOutside;
    if (b.state != tsPressed) b.state = tsNormal;
    Redraw();
}

void TToolbar::MouseDown(int button, bool leftButton) {
    if (!Valid(button) || !leftButton) return;
    TButton& b = buttons[size_t(button)];
    if (b.state == tsDisabled) return;
    b.state = tsPressed;
    Redraw();
}

bool TToolbar::MouseUp(int button, bool leftButton, const std::function<void(int)>& run) {
    if (!Valid(button) || !leftButton) return false;
    if (buttons[size_t(button)].state == tsDisabled) return false;
    if (run) run(button);
    // The command may have disabled the button (closing the last base) or re-enabled every button.
    TButton& b = buttons[size_t(button)];
    if (b.state != tsDisabled) {
        // Pressed, then left, then released: mouseInside is kOutside, so the command has run but
        // the button ends as normal, not hover.
        b.state = b.mouseInside == kInside ? tsHover : tsNormal;
        Redraw();
    }
    return true;
}

// Marks the changed buttons as drawn while collecting them, so a second call returns nothing and a
// dropped result would leave old pictures. drawnState starts at -1, which makes the first call
// return all buttons.
std::vector<int> TToolbar::DrawToolbar() {
    std::vector<int> changed;
    for (int i = 0; i < kToolButtonCount; ++i) {
        TButton& b = buttons[size_t(i)];
        if (b.state == b.drawnState) continue;
        b.drawnState = b.state;
        changed.push_back(i);
    }
    return changed;
}

std::vector<int> TToolbar::ApplySkin() {
    for (TButton& b : buttons) {
        b.drawnState = -1;
        b.mouseInside = kOutside;
    }
    return DrawToolbar();
}

// Leaves mouseInside alone, so when a command run from MouseUp resets the buttons, the release can
// still restore hover.
std::vector<int> TToolbar::Apply(const TCommandStates& states) {
    for (int i = 0; i < kToolButtonCount; ++i) {
        TButton& b = buttons[size_t(i)];
        if (!states.buttonEnabled[size_t(i)])
            b.state = tsDisabled;
        else if (states.resetButtons)
            b.state = tsNormal;
    }
    return DrawToolbar();
}

// ---- Event queue ------------------------------------------------------------------------------------

void TEventQueue::QueueEvent(uint8_t code) {
    // Only the last entry is compared: 0, 0 is stored once, but 0, 2, 0 keeps all three. An event
    // being run is still in the queue and counts too.
    if (queue.empty() || queue.back() != code) queue.push_back(code);
    if (!busy && setTimer) setTimer(true);
}

void TEventQueue::EventTimerTimer() {
    // Stopped before the event runs: its code stays at the front until run returns, so another
    // tick meanwhile would run it a second time.
    if (setTimer) setTimer(false);
    if (queue.empty()) return;
    busy = true;
    const uint8_t code = queue.front();
    if (run) run(code);
    queue.pop_front();
    // Events queued during run did not start the timer, because busy was set; this restarts it for
    // them.
    if (!queue.empty() && setTimer) setTimer(true);
    busy = false;
}

} // namespace orvisto
