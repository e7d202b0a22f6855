/*
 * Checks the rules behind the main window's menus, toolbar, tab captions and delayed events
 * without creating a window. The open bases are reduced to a few inputs, the inputs to enabled
 * flags, and the toolbar joins those flags with the mouse events into a state for each button. The
 * toolbar tests therefore depend on the order of calls: a new state may reset what the mouse did
 * before. The event queue stands apart; it gets its timer switch and its handler as callbacks, and
 * the tests play the timer by calling the tick themselves.
 */
#include "window/CommandStates.h"

#include "storage/BaseModel.h"
#include "texts/LanguageTexts.h"

#include "TestSupport.h"

#include <set>

using namespace orvisto;

namespace {

// ---- Command states ---------------------------------------------------------------------------------

// The menu items by name, so a case lists the disabled ones.
std::set<std::string> DisabledItems(const TCommandStates& s) {
    // An item missing from this table is not noticed by the cases below, so a new command has to
    // be added here as well. MenuDicts and MenuCopyRecordsTo are calls where the others are
    // fields; in the cases below they are false when their list of entries is empty.
    const std::pair<const char*, bool> items[] = {
        {"MenuBaseSaveAs", s.MenuBaseSaveAs},
        {"MenuBasePrint", s.MenuBasePrint},
        {"MenuBaseCreateHtml", s.MenuBaseCreateHtml},
        {"MenuBasePassword", s.MenuBasePassword},
        {"MenuBaseConfig", s.MenuBaseConfig},
        {"MenuBaseColumnConfig", s.MenuBaseColumnConfig},
        {"MenuBaseCloseBase", s.MenuBaseCloseBase},
        {"MenuBaseLog", s.MenuBaseLog},
        {"MenuAddNewRecord", s.MenuAddNewRecord},
        {"MenuEditRecord", s.MenuEditRecord},
        {"MenuDeleteRecord", s.MenuDeleteRecord},
        {"MenuCloneRecord", s.MenuCloneRecord},
        {"MenuDebtItem", s.MenuDebtItem},
        {"MenuReturnItem", s.MenuReturnItem},
        {"MenuFilter", s.MenuFilter},
        {"MenuSvodkaItem", s.MenuSvodkaItem},
        {"MenuCreateMail", s.MenuCreateMail},
        {"MenuNumberingRecs", s.MenuNumberingRecs},
        {"MenuContacts", s.MenuContacts},
        {"MenuDicts", s.MenuDicts()},
        {"MenuCopyRecordsTo", s.MenuCopyRecordsTo()},
        {"PopAddNewRecord", s.PopAddNewRecord},
        {"PopEditRecord", s.PopEditRecord},
        {"PopDeleteRecord", s.PopDeleteRecord},
        {"PopCloneRecord", s.PopCloneRecord},
        {"PopDebtItem", s.PopDebtItem},
        {"PopReturnItem", s.PopReturnItem},
        {"PopCreateMail", s.PopCreateMail},
        {"PopSvodkaItem", s.PopSvodkaItem},
    };
    std::set<std::string> out;
    for (const auto& [name, enabled] : items)
        if (!enabled) out.insert(name);
    return out;
}

// Gives button indexes, so the result compares directly with sets of the tb constants.
std::set<int> DisabledButtons(const TCommandStates& s) {
    std::set<int> out;
    for (int i = 0; i < kToolButtonCount; ++i)
        if (!s.buttonEnabled[size_t(i)]) out.insert(i);
    return out;
}

// The number beside a dictionary is its position in the base plus 1, as 0 stands for the contacts.
// The number beside a copy target is the position of that base among the open ones, counted from
// 0.
const std::vector<TMenuEntry> kDictionaries = {{"Genres", 1}, {"Labels", 2}};
const std::vector<TMenuEntry> kTargets = {{"Films", 1}};

TEST(CommandStates, NormalBaseEnablesEverything) {
    // The inputs are, in order: read-only, nothing shown, dictionaries, copy targets. This case is
    // the baseline from which each case of the next test takes something away.
    const TCommandStates s = ShowBaseCommandStates({false, false, kDictionaries, kTargets});
    EXPECT_EQ(DisabledItems(s), std::set<std::string>{});
    EXPECT_EQ(DisabledButtons(s), std::set<int>{});
    EXPECT_EQ(s.dictios, kDictionaries);
    EXPECT_EQ(s.copyTargets, kTargets);
    // Showing a base puts the usable buttons back to normal; the no-base state leaves this flag
    // false, so a button under the mouse stays lit.
    EXPECT_TRUE(s.resetButtons);
}

TEST(CommandStates, ByBase) {
    struct TCase {
        const char* what;
        TCommandInputs inputs;
        std::set<std::string> items;
        std::set<int> buttons;
    };
    // These commands need a shown record or print the list. Adding a record is not among them: it
    // works on a base whose filter hides everything.
    const std::set<std::string> nothingShown = {
        "MenuSvodkaItem",  "MenuBasePrint", "MenuEditRecord",  "MenuDeleteRecord",
        "MenuCloneRecord", "MenuDebtItem",  "MenuReturnItem",  "MenuNumberingRecs",
        "MenuCreateMail",  "PopEditRecord", "PopDeleteRecord", "PopCloneRecord",
        "PopDebtItem",     "PopReturnItem", "PopCreateMail",   "PopSvodkaItem"};
    // What would change the base goes; printing, filtering and copying records out stay.
    const std::set<std::string> readOnly = {"MenuContacts",         "MenuEditRecord",    "MenuDeleteRecord",
                                            "MenuCloneRecord",      "MenuDebtItem",      "MenuReturnItem",
                                            "MenuAddNewRecord",     "MenuBasePassword",  "MenuBaseConfig",
                                            "MenuBaseColumnConfig", "MenuNumberingRecs", "PopEditRecord",
                                            "PopDeleteRecord",      "PopCloneRecord",    "PopDebtItem",
                                            "PopReturnItem",        "PopAddNewRecord",   "MenuDicts"};
    // The two restrictions add up: 16 and 18 items share 11, which leaves 23. The buttons behave
    // the same way, 7 and 10 sharing 5, which leaves 12.
    std::set<std::string> both = nothingShown;
    both.insert(readOnly.begin(), readOnly.end());

    // Items and buttons are listed apart because they do not pair up one to one: having no other
    // base disables a menu item but no button.
    const TCase cases[] = {
        {"no dictionaries", {false, false, {}, kTargets}, {"MenuDicts"}, {tbDict}},
        {"no other base", {false, false, kDictionaries, {}}, {"MenuCopyRecordsTo"}, {}},
        {"filter shows nothing",
         {false, true, kDictionaries, kTargets},
         nothingShown,
         {tbPrint, tbEditRec, tbDelRec, tbCloneRec, tbDebt, tbReturn, tbSvodka}},
        // The dictionaries stay out of reach even though the base has some.
        {"read-only",
         {true, false, kDictionaries, kTargets},
         readOnly,
         {tbPassword, tbAddRec, tbEditRec, tbDelRec, tbCloneRec, tbDebt, tbReturn, tbDict, tbContact,
          tbColSetup}},
        {"read-only and nothing shown",
         {true, true, kDictionaries, kTargets},
         both,
         {tbPassword, tbPrint, tbAddRec, tbEditRec, tbDelRec, tbCloneRec, tbDebt, tbReturn, tbDict, tbContact,
          tbColSetup, tbSvodka}},
    };
    for (const TCase& c : cases) {
        // Adds the name of the case to a failure message, as both checks below look alike for
        // every row.
        SCOPED_TRACE(c.what);
        const TCommandStates s = ShowBaseCommandStates(c.inputs);
        EXPECT_EQ(DisabledItems(s), c.items);
        EXPECT_EQ(DisabledButtons(s), c.buttons);
    }
}

TEST(CommandStates, ReadOnlyBaseHasNoDictionaryMenu) {
    const TCommandStates s = ShowBaseCommandStates({true, false, kDictionaries, kTargets});
    // Two dictionaries went in, yet the list comes out empty: read-only drops them, and the menu
    // item is disabled as a result.
    EXPECT_TRUE(s.dictios.empty());
    EXPECT_FALSE(s.MenuDicts());
    // Filter, add-free base commands and copying out stay usable.
    EXPECT_TRUE(s.MenuFilter);
    EXPECT_TRUE(s.MenuBasePrint);
    EXPECT_TRUE(s.MenuCopyRecordsTo());
}

TEST(CommandStates, NoBase) {
    const TCommandStates s = NoBaseCommandStates();
    // Collects the enabled buttons instead of the disabled ones, since only four remain: making or
    // opening a base, the setup and the exit.
    std::set<int> usable;
    for (int i = 0; i < kToolButtonCount; ++i)
        if (s.buttonEnabled[size_t(i)]) usable.insert(i);
    EXPECT_EQ(usable, (std::set<int>{tbNewBase, tbOpenBase, tbSetup, tbExit}));
    EXPECT_FALSE(s.resetButtons);
    EXPECT_FALSE(s.MenuBaseSaveAs || s.MenuBasePrint || s.MenuBaseCreateHtml || s.MenuBasePassword ||
                 s.MenuBaseConfig || s.MenuBaseColumnConfig || s.MenuBaseLog || s.MenuBaseCloseBase ||
                 s.MenuAddNewRecord || s.MenuEditRecord || s.MenuDeleteRecord || s.MenuCloneRecord ||
                 s.MenuDebtItem || s.MenuReturnItem || s.MenuSvodkaItem || s.MenuCreateMail ||
                 s.MenuNumberingRecs || s.MenuFilter || s.MenuContacts || s.MenuDicts() ||
                 s.MenuCopyRecordsTo());
}

TEST(CommandStates, InputsFromTheOpenBases) {
    std::vector<std::unique_ptr<TBase>> bases;
    // withIni set to false leaves the ini pointer null, so the function under test has to check it
    // before it asks for ReadOnly.
    const auto add = [&](const std::string& name, bool readOnly, bool withIni = true) {
        auto b = std::make_unique<TBase>();
        b->name = name;
        if (withIni) {
            b->ini = std::make_unique<TIniFile>();
            b->ini->ReadOnly = readOnly;
        }
        bases.push_back(std::move(b));
    };
    add("Music", false);
    add("Archive", true);
    add("Films", false);
    add("Loose", false, false);
    bases[2]->dictionaries = {{"Genres", "Rock"}, {"Labels"}};
    // One shown record is enough for showsNothing to be false. The other bases keep an empty list,
    // which is why Archive reports that it shows nothing.
    bases[2]->shown = {0};

    const TCommandInputs films = CommandInputsOf(bases, 2);
    EXPECT_FALSE(films.readOnly);
    EXPECT_FALSE(films.showsNothing);
    EXPECT_EQ(films.dictionaries, (std::vector<TMenuEntry>{{"Genres", 1}, {"Labels", 2}}));
    // The base itself and the read-only Archive are left out, while Loose counts as writable
    // without an ini. The numbers stay positions in the list of bases, here 0 and 3, and do not
    // close up to 0 and 1.
    EXPECT_EQ(films.copyTargets, (std::vector<TMenuEntry>{{"Music", 0}, {"Loose", 3}}));

    const TCommandInputs archive = CommandInputsOf(bases, 1);
    EXPECT_TRUE(archive.readOnly);
    EXPECT_TRUE(archive.showsNothing);
    // A read-only base can still be copied from, so it gets targets too.
    EXPECT_EQ(archive.copyTargets, (std::vector<TMenuEntry>{{"Music", 0}, {"Films", 2}, {"Loose", 3}}));

    // Position 7 is past the four bases; the result is empty inputs rather than a read outside the
    // list.
    EXPECT_TRUE(CommandInputsOf(bases, 7).copyTargets.empty());
}

// A read-only base says so in its caption; two bases of one name tell their files apart.
TEST(CommandStates, CaptionsOfTheOpenBases) {
    // The test brings its own text for the mark, so the expected captions do not depend on the
    // wording of a language file.
    LoadLanguageFromBytes("BaseReadOnlyMark = (read-only)\n");
    std::vector<std::unique_ptr<TBase>> bases;
    const auto add = [&](const std::string& name, const std::string& file, bool readOnly) {
        auto b = std::make_unique<TBase>();
        b->name = name;
        b->ini = std::make_unique<TIniFile>();
        b->ini->FileName = file;
        b->ini->ReadOnly = readOnly;
        bases.push_back(std::move(b));
    };
    add("Music", "/home/a/music.ovb", false);
    add("Archive", "/home/a/archive.ovb", true);
    // Differs from the first base in case only and still counts as its twin, so names are compared
    // without regard to case. The caption then gains the file name without its folder, placed
    // after the read-only mark.
    add("music", "/mnt/old/music-2019.ovb", true);
    EXPECT_EQ(BaseCaption(*bases[0]), "Music");
    EXPECT_EQ(BaseCaption(*bases[1]), "Archive (read-only)");
    EXPECT_EQ(TabCaptions(bases), (std::vector<std::string>{"Music (music.ovb)", "Archive (read-only)",
                                                            "music (read-only) (music-2019.ovb)"}));
    // The menu of bases to copy into tells the twins apart the same way.
    bases[2]->ini->ReadOnly = false;
    // Seen from Archive. The third base had to become writable first, as a read-only one would not
    // be offered as a target.
    EXPECT_EQ(CommandInputsOf(bases, 1).copyTargets,
              (std::vector<TMenuEntry>{{"Music (music.ovb)", 0}, {"music (music-2019.ovb)", 2}}));
    // With the twin gone the file name disappears from Music again: it depends on the other open
    // bases, so captions must be worked out anew when a base closes.
    bases.pop_back();
    EXPECT_EQ(TabCaptions(bases), (std::vector<std::string>{"Music", "Archive (read-only)"}));
    LoadLanguageFromBytes("");
}

// ---- Toolbar ------------------------------------------------------------------------------------------

TEST(Toolbar, SkinCells) {
    // Cells are 27 by 27 and lie 28 apart, starting at 1. The button gives the column and the
    // state the row: button 13 in state 1 is at 1 + 13 * 28 = 365 and 1 + 1 * 28 = 29.
    EXPECT_EQ(ToolButtonSkinCell(0, 0), (TSkinCell{1, 1, 27, 27}));
    EXPECT_EQ(ToolButtonSkinCell(13, 1), (TSkinCell{365, 29, 27, 27}));
    EXPECT_EQ(ToolButtonSkinCell(18, 3), (TSkinCell{505, 85, 27, 27}));
    EXPECT_STREQ(kToolButtons[tbDict].name, "DictButton");
    EXPECT_EQ(kToolButtons[tbColSetup].left, 88);
}

TEST(Toolbar, HoverPressAndRelease) {
    TToolbar bar;
    // Done before Draw is set, so this full drawing is not recorded. Without it the first change
    // would draw the whole toolbar and not just tbPrint.
    bar.ApplySkin(); // as at creation: every button drawn once
    std::vector<std::vector<int>> drawn;
    bar.Draw = [&](const std::vector<int>& b) { drawn.push_back(b); };
    std::vector<int> ran;
    const auto run = [&](int b) { ran.push_back(b); };

    bar.MouseEnter(tbPrint);
    EXPECT_EQ(bar.State(tbPrint), tsHover);
    EXPECT_EQ(bar.MouseInside(tbPrint), TToolbar::kInside);
    bar.MouseDown(tbPrint, true);
    EXPECT_EQ(bar.State(tbPrint), tsPressed);
    EXPECT_TRUE(bar.MouseUp(tbPrint, true, run));
    EXPECT_EQ(bar.State(tbPrint), tsHover);
    bar.MouseLeave(tbPrint);
    EXPECT_EQ(bar.State(tbPrint), tsNormal);
    EXPECT_EQ(ran, std::vector<int>{tbPrint});
    // Only the button that changed is drawn, once per change.
    EXPECT_EQ(drawn, (std::vector<std::vector<int>>{{tbPrint}, {tbPrint}, {tbPrint}, {tbPrint}}));
}

// A press survives leaving and entering again, and the release runs the command wherever the mouse
// is. The mouse position decides only the state afterwards: normal when outside, hover when still
// inside.
TEST(Toolbar, ReleaseOutsideStillRunsAndEndsNormal) {
    TToolbar bar;
    int ran = 0;
    bar.MouseEnter(tbFilter);
    bar.MouseDown(tbFilter, true);
    bar.MouseLeave(tbFilter);
    EXPECT_EQ(bar.State(tbFilter), tsPressed); // leaving does not undo the press
    bar.MouseEnter(tbFilter);
    EXPECT_EQ(bar.State(tbFilter), tsPressed);
    bar.MouseLeave(tbFilter);
    EXPECT_TRUE(bar.MouseUp(tbFilter, true, [&](int) { ++ran; }));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(bar.State(tbFilter), tsNormal);
}

// The no-base state disables tbPrint. From then on no mouse event may change its state, and
// MouseUp returns false to tell that no command ran.
TEST(Toolbar, DisabledButtonIgnoresEverything) {
    TToolbar bar;
    bar.Apply(NoBaseCommandStates());
    int ran = 0;
    bar.MouseEnter(tbPrint);
    bar.MouseDown(tbPrint, true);
    bar.MouseLeave(tbPrint);
    EXPECT_FALSE(bar.MouseUp(tbPrint, true, [&](int) { ++ran; }));
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(bar.State(tbPrint), tsDisabled);
    EXPECT_EQ(bar.MouseInside(tbPrint), TToolbar::kOutside);
}

// The second argument tells whether it was the left button. With false neither the press nor the
// release has an effect, and the hover from entering stays.
TEST(Toolbar, OnlyTheLeftButtonCounts) {
    TToolbar bar;
    int ran = 0;
    bar.MouseEnter(tbSetup);
    bar.MouseDown(tbSetup, false);
    EXPECT_EQ(bar.State(tbSetup), tsHover);
    EXPECT_FALSE(bar.MouseUp(tbSetup, false, [&](int) { ++ran; }));
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(bar.State(tbSetup), tsHover);
}

// The command runs inside MouseUp and replaces the button states under it. Going back to hover or
// normal afterwards must not overwrite the disabled state that the command has just set.
TEST(Toolbar, CommandThatDisablesItsOwnButtonKeepsItDisabled) {
    TToolbar bar;
    bar.Apply(ShowBaseCommandStates({false, false, {}, {}}));
    bar.MouseEnter(tbAddRec);
    bar.MouseDown(tbAddRec, true);
    // The command closes the last base: the no-base state disables the button.
    bar.MouseUp(tbAddRec, true, [&](int) { bar.Apply(NoBaseCommandStates()); });
    EXPECT_EQ(bar.State(tbAddRec), tsDisabled);
}

TEST(Toolbar, CommandStatesSetTheButtons) {
    TToolbar bar;
    // A new toolbar remembers no drawn state, so each button counts as changed and is returned for
    // drawing.
    EXPECT_EQ(bar.DrawToolbar().size(), size_t(kToolButtonCount)); // nothing drawn at first
    bar.MouseEnter(tbOpenBase);
    bar.MouseEnter(tbFilter);
    std::vector<int> changed = bar.Apply(NoBaseCommandStates());
    // The no-base state keeps the usable buttons as they are.
    EXPECT_EQ(bar.State(tbOpenBase), tsHover);
    EXPECT_EQ(bar.State(tbFilter), tsDisabled);
    // Four buttons stay usable and unchanged; the others went from normal or hover to disabled and
    // are reported once each.
    EXPECT_EQ(changed.size(), size_t(kToolButtonCount - 4));
    // ShowBase resets every usable button to normal and disables the others.
    changed = bar.Apply(ShowBaseCommandStates({true, false, kDictionaries, {}}));
    EXPECT_EQ(bar.State(tbOpenBase), tsNormal);
    EXPECT_EQ(bar.State(tbFilter), tsNormal);
    EXPECT_EQ(bar.State(tbDict), tsDisabled);
    EXPECT_EQ(bar.State(tbPassword), tsDisabled);
    // Apply has drawn its changes already, so a further call finds no difference between the
    // wanted and the drawn states.
    EXPECT_TRUE(bar.DrawToolbar().empty());
    // A new skin draws every button again.
    EXPECT_EQ(bar.ApplySkin().size(), size_t(kToolButtonCount));
    // The mouse entered this button earlier and never left it, yet it counts as outside after the
    // reset and the new skin.
    EXPECT_EQ(bar.MouseInside(tbOpenBase), TToolbar::kOutside);
    EXPECT_EQ(bar.DrawnState(tbDict), tsDisabled);
}

// ---- Event queue --------------------------------------------------------------------------------------

struct EventQueueTest : ::testing::Test {
    bool timer = false;
    int timerStarts = 0;
    std::vector<int> ran;
    std::function<void(uint8_t)> onRun;
    // Declared after the members its callbacks write to, so they exist before the queue does. The
    // first callback switches the timer and counts only the starts; the second notes the code and
    // lets a test act through onRun while the event is still running.
    TEventQueue queue{[this](bool on) {
                          timer = on;
                          if (on) ++timerStarts;
                      },
                      [this](uint8_t code) {
                          ran.push_back(code);
                          if (onRun) onRun(code);
                      }};
    std::vector<int> Queued() const { return {queue.Queue().begin(), queue.Queue().end()}; }
};

// A code is dropped only if it equals the last one waiting: 2, 2 leaves one entry, but 2, 0, 2
// keeps all three, because the order of the events matters.
TEST_F(EventQueueTest, NoDuplicateAtTheEnd) {
    struct TCase {
        std::vector<uint8_t> codes;
        std::vector<int> queued;
    };
    const TCase cases[] = {
        {{2, 2}, {2}},
        {{0, 2, 2}, {0, 2}},
        {{2, 0, 2}, {2, 0, 2}},
        {{0, 0, 0}, {0}},
    };
    for (const TCase& c : cases) {
        TEventQueue q([](bool) {}, [](uint8_t) {});
        for (const uint8_t code : c.codes) q.QueueEvent(code);
        EXPECT_EQ(std::vector<int>(q.Queue().begin(), q.Queue().end()), c.queued);
    }
}

// First in, first out, one code for each tick. The timer keeps running while something waits and
// is stopped by the tick that empties the queue.
TEST_F(EventQueueTest, EachTickWorksOffOneEvent) {
    queue.QueueEvent(deReopenBases);
    queue.QueueEvent(deOverdueReminder);
    EXPECT_TRUE(timer);
    queue.EventTimerTimer();
    EXPECT_EQ(ran, std::vector<int>{0});
    EXPECT_TRUE(timer); // one left
    queue.EventTimerTimer();
    EXPECT_EQ(ran, (std::vector<int>{0, 2}));
    EXPECT_FALSE(timer);
    EXPECT_TRUE(Queued().empty());
    // An empty queue only stops the timer.
    queue.EventTimerTimer();
    EXPECT_EQ(ran.size(), 2u);
    EXPECT_FALSE(timer);
}

TEST_F(EventQueueTest, CodesQueuedWhileBusyAreWorkedOffOnTheNextTick) {
    queue.QueueEvent(deReopenBases);
    ASSERT_EQ(timerStarts, 1);
    // Reopening opens bases with overdue loans: each queues a reminder while the event runs.
    onRun = [&](uint8_t code) {
        // Without this return the reminder would queue further reminders on its own tick and the
        // queue would never become empty.
        if (code != deReopenBases) return;
        EXPECT_TRUE(queue.EventBusy());
        queue.QueueEvent(deOverdueReminder);
        queue.QueueEvent(deOverdueReminder);
        EXPECT_FALSE(timer); // not restarted while busy
    };
    queue.EventTimerTimer();
    EXPECT_FALSE(queue.EventBusy());
    // One start came from the first QueueEvent and one from the end of the busy tick. The two
    // codes queued in between started nothing, and the second was dropped as a duplicate, so a
    // single 2 waits.
    EXPECT_EQ(timerStarts, 2); // restarted once, after the event
    EXPECT_TRUE(timer);
    EXPECT_EQ(Queued(), std::vector<int>{2});
    queue.EventTimerTimer();
    EXPECT_EQ(ran, (std::vector<int>{0, 2}));
    EXPECT_FALSE(timer);
}

} // namespace
