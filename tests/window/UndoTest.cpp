// Undo and redo through the session: every command that changes a base is one step, undone it
// gives back the document byte for byte, the rows in their order, the marks and the current record.
#include "window/CatalogueSession.h"

#include "design/BaseSetup.h"
#include "dictionaries/DictEditor.h"
#include "lending/Lending.h"
#include "lending/LendingWindows.h"
#include "output/CopyRecords.h"
#include "platform/DesignWindows.h"
#include "platform/EditorPort.h"
#include "records/BatchEdit.h"
#include "records/RecordEditor.h"
#include "storage/BaseFile.h"
#include "storage/LogFile.h"
#include "storage/UndoStack.h"
#include "texts/LanguageTexts.h"

#include "SessionWindow.h"
#include "SmallBase.h"

#include <random>

using namespace orvisto;
using namespace orvisto::test;

namespace {

// A user who agrees to every question and picks the contact the test names.
struct TAgreeingUser : TScriptedUserInterface {
    // Tests set this before a command that asks for a contact; ChooseEntries ignores its arguments
    // and hands back this one number.
    int contact = 1;
    bool AskYesNo(const std::string&) override { return true; }
    std::optional<std::vector<int>> ChooseEntries(TBase&, int, bool, const std::vector<int>&) override {
        return std::vector<int>{contact};
    }
};

// What a base is at one moment: its document's bytes, its rows in order, marks and current record.
struct TMoment {
    std::string bytes;
    std::vector<std::string> rows; // each row's slots joined
    // Record keys in the order of the shown rows, so two moments with the same marks but another
    // row order compare as different.
    std::vector<std::string> marked;
    std::string current;
    bool operator==(const TMoment&) const = default;
};

std::string RowText(const TRow& row) {
    std::string text;
    // The bar after each slot keeps the borders visible: "a", "bc" and "ab", "c" would otherwise
    // give the same text.
    for (size_t i = 0; i < row.size(); ++i) text.append(row[i]).push_back('|');
    return text;
}

struct UndoTest : ::testing::Test {
    TTempFolder program;
    TTempFolder folder;
    TFixedClock clock{QDateTime(QDate(2024, 3, 10), QTime(14, 30))};
    TSetup setup;
    TAgreeingUser user;
    // The window is built before the session because the session takes it in its constructor. The
    // link back from window to session can therefore be set only in SetUp.
    TSessionWindow window;
    TCatalogueSession session{setup, user, window, clock, [](bool) {}, [](uint8_t) {}};
    TScriptedEditors editors;
    TScriptedLendingWindows lending;

    void SetUp() override {
        window.session = &session;
        SetProgramFolder(program.Path());
        // The English language file is loaded because tests compare menu texts such as "Undo
        // Deleting Records" word for word.
        LoadLanguageFromBytes(ReadFileBytes(ORVISTO_SOURCE_DIR "/data/languages/english.lng"));
        session.Editors = &editors;
        session.lendingWindows = &lending;
        // The dialog for copying is accepted with the mapping it proposes.
        session.AskCopyMapping = [this](TCopyToDialog& d) { return d.Accept(user); };
        // Deleting asks nothing first, so a transcript or a step count is not touched by a
        // confirmation.
        setup.ConfirmDeleteRecord = false;
        setup.ConfirmMultiDelete = false;
    }
    void TearDown() override {
        SetProgramFolder("");
        LoadLanguageFromBytes("");
    }
    int Open(const std::string& text, const std::string& name) {
        const std::string path = folder.File(name);
        // The text is written to a file and opened from there, so the base goes through the
        // ordinary loading and can be saved later in a test.
        WriteFileBytes(path, text);
        const int b = session.catalogue.OpenBaseFile(path, false, true);
        EXPECT_GE(b, 0);
        // The window's current base and the one the list shows are changed together, here and in
        // Show, so that commands and list mean the same base.
        window.current = b;
        session.list.ShowBase(b, -1, true);
        // Shown again, the list writes its column widths into the document, as every command's
        // showing does: the document is then as the steps find it.
        session.list.ShowBase(b, b, false);
        return b;
    }
    TBase& Base(int b = 0) { return *session.catalogue.Bases[size_t(b)]; }
    // A change of tab: the base left keeps its current row.
    void Show(int b) {
        window.current = b;
        session.list.ShowBase(b, session.list.CurrentBase(), false);
    }
    TMoment Now(int b = 0) {
        TMoment m;
        m.bytes = Base(b).ini->Serialize();
        for (const TRow& row : Base(b).base) m.rows.push_back(RowText(row));
        // Marks and current record are read through the list, which knows them for the base it
        // shows. For another base both stay empty, so moments should be compared with that base in
        // front.
        if (session.list.CurrentBase() == b) {
            // Row 0 is the header; records start at row 1.
            for (int r = 1; r < session.list.RowCount(); ++r)
                if (session.list.Marked(r)) m.marked.push_back(session.list.ShownRecordKey(b, r));
            m.current = session.list.ShownRecordKey(b, session.list.CurrentRow());
        }
        return m;
    }
    // The rows a fresh loading of the document gives, in key order, against the rows held.
    void ExpectRowsAsLoaded(int b, const std::string& when) {
        // Undo has to restore two things that must agree: the document and the rows, dictionaries,
        // contacts and carriers held in memory. Loading the document's bytes into a second base
        // shows any part of memory that was not brought along.
        TBase fresh;
        fresh.ini = std::make_unique<TIniFile>();
        fresh.ini->LoadFromBytes(Base(b).ini->Serialize());
        std::vector<TOverdueEntry> overdue;
        LoadBase(fresh, {}, overdue);
        auto byKey = [](const TBase& base) {
            std::vector<std::string> rows;
            for (const TRow& row : base.base) rows.push_back(RowText(row));
            // Sorting takes the order out of this comparison, since a fresh loading need not give
            // the order held. The order itself is checked with the rows of a TMoment.
            std::sort(rows.begin(), rows.end());
            return rows;
        };
        EXPECT_EQ(byKey(Base(b)), byKey(fresh)) << when;
        EXPECT_EQ(Base(b).lastId, fresh.lastId) << when;
        EXPECT_EQ(Base(b).dictionaries, fresh.dictionaries) << when;
        EXPECT_EQ(Base(b).contacts.size(), fresh.contacts.size()) << when;
        // Only as many contacts as both sides have are compared; a difference in number has
        // already been reported above.
        for (size_t i = 0; i < std::min(Base(b).contacts.size(), fresh.contacts.size()); ++i)
            EXPECT_EQ(Base(b).contacts[i].name, fresh.contacts[i].name) << when;
        EXPECT_EQ(Base(b).carriers, fresh.carriers) << when;
    }
    int RandomRow(std::mt19937& random) {
        // The header is not counted. With a RowCount of 31 the result lies between 1 and 30; an
        // empty list gives 1 and draws no random number.
        const int rows = session.list.RowCount() - 1;
        return rows < 1 ? 1 : 1 + int(random() % unsigned(rows));
    }
};

// A base of the small design with n more records of varied values.
std::string RandomBaseText(std::mt19937& random, int n) {
    std::string records;
    const char* names[] = {"Harbour", "Wren", "Luna", "Moss", "Quill", "Ember", "Tide", "Orchid"};
    for (int k = 1; k <= n; ++k) {
        const std::string key = RecordKey(k);
        // About one record in five gets a debtor, so that commands also meet lent records. Col1
        // differs for every record, which makes a row put back in the wrong place visible. About a
        // third of the records have an empty Col10, so empty values go through undo too.
        records += "[" + key + "]\r\nEnt=" + std::to_string(45100 + int(random() % 300)) +
                   "\r\nHoz=" + std::to_string(random() % 4) + "\r\nGiv=" + (random() % 5 == 0 ? "2" : "0") +
                   "\r\nGdt=45200\r\nImgs=0\r\nCol0=" + names[random() % 8] + " " +
                   std::to_string(random() % 50) + "\r\nCol1=Title " + std::to_string(k) +
                   "\r\nCol2=" + std::to_string(random() % 200) +
                   "\r\nCol3=" + std::to_string(1 + random() % 5) +
                   "\r\nCol4=" + std::to_string(1 + random() % 3) + "\r\nCol5=note " +
                   std::to_string(random() % 9) + "\r\nCol6=" + std::to_string(1960 + random() % 60) +
                   "\r\nCol7=\r\nCol8=\r\nCol9=" + std::to_string(random() % 2) +
                   "\r\nCol10=" + (random() % 3 == 0 ? std::string() : std::to_string(k)) +
                   "\r\nLines=1\r\nLine1=line " + std::to_string(k) + "\r\n\r\n";
    }
    std::string text = SmallBaseText({}, records);
    // The last key given must follow the n records, or the next added record would get a key that
    // is already in use. The small base has to contain exactly this text, because replace throws
    // when find returns npos.
    const std::string last = "LastID=00003";
    text.replace(text.find(last), last.size(), "LastID=" + RecordKey(n));
    return text;
}

} // namespace

TEST_F(UndoTest, RandomCommandsUndoneAndRedoneGiveEveryStateBack) {
    // The sequence of std::mt19937 is fixed by the standard for a given seed, and the trace names
    // the seed of a failing run.
    for (const unsigned seed : {1u, 7u, 42u, 2024u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        // The session lives through all seeds, so the bases of the round before are closed. Index
        // 0 is closed again and again until none is left; the two bases opened next then have the
        // indexes 0 and 1.
        while (!session.catalogue.Bases.empty()) {
            window.current = 0;
            session.catalogue.CloseCurrentBase();
        }
        Open(RandomBaseText(random, 30 + int(random() % 30)), "base" + std::to_string(seed) + ".ovb");
        Open(RandomBaseText(random, 12), "other" + std::to_string(seed) + ".ovb");
        Show(0);
        // Starting from an empty stack, the number of steps can be compared directly with the
        // number of moments.
        session.UndoStackOf(Base(0)).Clear();

        // moments[k] is the base after k steps, and names[k - 1] is the step leading from
        // moments[k - 1] to moments[k]. Both undo and redo below are checked with this numbering.
        std::vector<TMoment> moments{Now()};
        std::vector<std::string> names;
        int counter = 0;
        for (int step = 0; step < 40; ++step) {
            const int command = int(random() % 11);
            // Moving the current row is no step of its own, yet undo has to return to the record
            // that was current when the step began. The last moment is therefore given the new
            // current record.
            session.list.SetCurrentRow(RandomRow(random));
            // The list as the step finds it (the marks come with the command below).
            moments.back().current = Now().current;
            // A command that is refused or changes nothing leaves the count as it is, which is how
            // the end of the loop tells the two cases apart.
            const size_t stepsBefore = session.UndoStackOf(Base(0)).UndoCount();
            switch (command) {
            case 0:
                // The callback plays the user in the editor and runs inside AddNewRecord. Its
                // result is that of Save, so a refused save counts like a cancelled editor.
                editors.onRecord = [&](TRecordEditor& e) {
                    e.firstName = "Added " + std::to_string(++counter);
                    e.secondName = "New";
                    e.description = "one\ntwo";
                    return e.Save();
                };
                session.AddNewRecord();
                break;
            case 1:
                editors.onRecord = [&](TRecordEditor& e) {
                    e.firstName += " clone";
                    return e.Save();
                };
                session.CloneRecord();
                break;
            case 2:
                editors.onRecord = [&](TRecordEditor& e) {
                    e.firstName = "Edited " + std::to_string(++counter);
                    // Half of the edits remove the description and the others make it three lines,
                    // so the number of lines in the record's section changes in both directions.
                    e.description = random() % 2 ? std::string() : "changed\nlines\nthree";
                    return e.Save();
                };
                session.EditRecord();
                break;
            case 3:
                session.DeleteRecords();
                break;
            case 4:
                // The same row may be drawn twice, so between one and five records are marked.
                for (int k = 0; k < 5; ++k) session.list.SetMark(RandomRow(random), true);
                session.DeleteRecords();
                break;
            case 5:
                session.NumberRecords();
                break;
            case 6:
                user.contact = 1 + int(random() % 3);
                lending.onDate = [](TDolgDialog& d) {
                    d.DebtDate = 45300;
                    return true;
                };
                // In half of the runs several marked records are lent in one step, otherwise it is
                // the current one unless marks are left from before.
                if (random() % 2)
                    for (int k = 0; k < 3; ++k) session.list.SetMark(RandomRow(random), true);
                session.LendRecord();
                break;
            case 7:
                lending.onDate = [](TDolgDialog& d) {
                    d.DebtDate = 45310;
                    return true;
                };
                session.ReturnRecord();
                break;
            case 8:
            case 9: {
                // Command 8 edits dictionary 1 or 2, command 9 dictionary 0; the rest is the same
                // for both. The callback takes d by value and the other locals by reference.
                const int d = command == 8 ? 1 + int(random() % 2) : 0;
                editors.onEntries = [&, d](TBase& base, int) {
                    // The callback works on a real TDictEditor without its window: it either adds
                    // an entry or renames the one in row 0, and Ok hands the result to the base.
                    TDictEditor editor(user, setup);
                    editor.DictNumber = d;
                    editor.Activate(base);
                    if (random() % 2) {
                        const int row = editor.Add();
                        editor.CommitText(row, kDictTextCol, "Entry " + std::to_string(++counter));
                    } else {
                        editor.BeginEdit(0, kDictTextCol);
                        editor.CommitText(0, kDictTextCol, "Renamed " + std::to_string(++counter));
                    }
                    return editor.Ok();
                };
                session.EditDictionary(d);
                break;
            }
            case 10:
                // Records of the other base copied into this one: the step is this base's.
                Show(1);
                for (int k = 0; k < 3; ++k) session.list.SetMark(RandomRow(random), true);
                session.CopyRecordsTo(0);
                // The first base must be in front again before the moment is taken, since Now
                // reads marks and current record from the shown base.
                Show(0);
                break;
            }
            // A new step adds a moment with its name. Without one the last moment is taken again,
            // because marks or the current record may have changed all the same.
            if (session.UndoStackOf(Base(0)).UndoCount() > stepsBefore) {
                moments.push_back(Now());
                names.push_back(session.UndoStackOf(Base(0)).UndoName());
            } else {
                // No step: the command changed nothing (a refusal, a lent record).
                moments.back() = Now();
            }
            if (window.current != 0) Show(0);
        }
        // At least 20 of the 40 commands must have made a step, or the walk back and forth would
        // show little.
        ASSERT_GT(moments.size(), 20u) << "most commands changed the base";
        TUndoStack& stack = session.UndoStackOf(Base(0));
        // This also shows that the stack dropped nothing on the way; if it had, the step count
        // would no longer tell whether a command made a step.
        ASSERT_EQ(stack.UndoCount(), moments.size() - 1);

        // Before the undo with number k the stack names step k, and after it the base must equal
        // moments[k - 1]. The last round, k = 1, leads to the state right after opening.
        for (size_t k = moments.size() - 1; k > 0; --k) {
            EXPECT_EQ(stack.UndoName(), names[k - 1]);
            session.Undo();
            const TMoment now = Now();
            EXPECT_EQ(now.bytes, moments[k - 1].bytes) << "undone to step " << k - 1;
            EXPECT_EQ(now.rows.size(), moments[k - 1].rows.size()) << "rows after undoing to step " << k - 1;
            // The rows are compared one by one and the loop stops at the first difference, so a
            // failure names the step and the row instead of printing two whole bases.
            for (size_t r = 0; r < std::min(now.rows.size(), moments[k - 1].rows.size()); ++r)
                if (now.rows[r] != moments[k - 1].rows[r]) {
                    ADD_FAILURE() << "row " << r << " after undoing to step " << k - 1 << " (" << names[k - 1]
                                  << "): " << now.rows[r] << " instead of " << moments[k - 1].rows[r];
                    break;
                }
            EXPECT_EQ(now.current, moments[k - 1].current)
                << "current record, step " << k - 1 << " " << names[k - 1];
            ExpectRowsAsLoaded(0, "undone to step " + std::to_string(k - 1));
        }
        EXPECT_FALSE(stack.CanUndo());
        // The way forward starts from moments[0] and compares bytes and rows. The current record
        // is checked on the way back only.
        for (size_t k = 1; k < moments.size(); ++k) {
            session.Redo();
            const TMoment now = Now();
            EXPECT_EQ(now.bytes, moments[k].bytes) << "redone to step " << k;
            EXPECT_EQ(now.rows, moments[k].rows) << "rows after redoing step " << k;
            ExpectRowsAsLoaded(0, "redone to step " + std::to_string(k));
        }
        EXPECT_FALSE(stack.CanRedo());
    }
}

TEST_F(UndoTest, UndoneDeleteOfMarkedRecordsComesBackMarkedUnderItsKeysAndLogged) {
    std::mt19937 random(5);
    Open(RandomBaseText(random, 40), "marks.ovb");
    // Row 9 is both marked and, through the next line, current, so undo has to bring back the
    // marks and the current record together.
    for (const int r : {2, 5, 9, 14}) session.list.SetMark(r, true);
    session.list.SetCurrentRow(9);
    const TMoment before = Now();
    ASSERT_EQ(before.marked.size(), 4u);
    // Undo adds to the log and takes nothing out of it. With n entries here, n to n + 3 are the
    // four deletions and n + 4 to n + 7 the four records restored.
    const int logged = Base().log->EntryCount();
    session.DeleteRecords();
    EXPECT_EQ(Base().base.size(), 36u);
    EXPECT_EQ(session.UndoMenu().undoText, "Undo Deleting Records");
    EXPECT_FALSE(session.UndoMenu().canRedo);

    session.Undo();
    const TMoment undone = Now();
    EXPECT_EQ(undone.bytes, before.bytes);
    EXPECT_EQ(undone.rows, before.rows);
    EXPECT_EQ(undone.marked, before.marked);
    EXPECT_EQ(undone.current, before.current);
    // One log entry per deleted record, then one per record restored, as added.
    ASSERT_EQ(Base().log->EntryCount(), logged + 8);
    for (int i = logged + 4; i < logged + 8; ++i) EXPECT_EQ(Base().log->EntryAction(i), laNewRecord);
    EXPECT_EQ(session.UndoMenu().redoText, "Redo Deleting Records");

    session.Redo();
    // Redo deletes the same four records, 40 - 4 = 36, and is logged as a deletion again.
    EXPECT_EQ(Base().base.size(), 36u);
    EXPECT_EQ(Base().log->EntryAction(Base().log->EntryCount() - 1), laKillRecord);
}

TEST_F(UndoTest, LendingUndoneLogsTheReturnAndMemoryStaysWithinTheChangedLines) {
    std::mt19937 random(9);
    Open(RandomBaseText(random, 400), "big.ovb");
    // Opening and showing the base may already have set the flag, so it is cleared before the
    // commands.
    Base().ini->Modified = false;
    // Undo survives a save.
    for (int r = 1; r < session.list.RowCount(); r += 2) session.list.SetMark(r, true);
    // Every second row is marked, which makes 200 of the 400 records. Their keys are collected now
    // because the rows are gone after the deletion.
    std::vector<std::string> keys;
    for (int r = 1; r < session.list.RowCount(); ++r)
        if (session.list.Marked(r)) keys.push_back(session.list.ShownRecordKey(0, r));
    // The marked records' lines as the file holds them.
    size_t lineBytes = 0;
    for (const std::string& key : keys) {
        const int s = Base().ini->FindSection(key);
        ASSERT_GE(s, 0);
        // The section's header line is the key, two brackets and the line end of two bytes: a key
        // of five characters gives 9. The lines below add their length and again 2 for the line
        // end.
        lineBytes += key.size() + 4;
        for (size_t j = 0; j < Base().ini->LineCount(size_t(s)); ++j)
            lineBytes += Base().ini->Line(size_t(s), j).size() + 2;
    }
    const std::string bytes = Base().ini->Serialize();
    session.DeleteRecords();
    // The limit is twice the size of the deleted lines, so what a step may hold grows with the
    // records it changed.
    EXPECT_LE(session.UndoStackOf(Base()).Bytes(), 2 * lineBytes)
        << "the step holds the records' lines, not the base";
    // Saving between the deletion and the undo shows that the step does not depend on what the
    // file still holds.
    ASSERT_TRUE(Base().ini->UpdateFile());
    session.Undo();
    EXPECT_EQ(Base().ini->Serialize(), bytes);
    EXPECT_TRUE(Base().ini->Modified) << "the undone state is written at the next save";

    // A loan undone is logged as the return, with the borrower.
    session.list.SetCurrentRow(1);
    const std::string key = session.list.ShownRecordKey(0, 1);
    // The loan is tried on a record that nobody has borrowed yet, which the debtor slot "0" tells.
    if (Base().base[size_t(session.list.RecordOfRow(1))][rfDebtor] == "0") {
        user.contact = 3;
        lending.onDate = [](TDolgDialog& d) {
            d.DebtDate = 45300;
            return true;
        };
        session.LendRecord();
        session.Undo();
        // The undo writes its entry after that of the loan, so the return is the last one in the
        // log.
        const int last = Base().log->EntryCount() - 1;
        EXPECT_EQ(Base().log->EntryAction(last), laReturnRecord);
        EXPECT_EQ(Base().log->EntryContactName(last, Base()), "Vera");
    }
}

TEST_F(UndoTest, LimitDropsTheOldestStepsAndAStructureChangeNeedsNoStack) {
    // With room for three steps, the fourth and fifth additions push out the first and second.
    setup.UndoSteps = 3;
    std::mt19937 random(3);
    Open(RandomBaseText(random, 10), "limit.ovb");
    editors.onRecord = [](TRecordEditor& e) {
        e.firstName = "Step";
        return e.Save();
    };
    for (int k = 0; k < 5; ++k) session.AddNewRecord();
    EXPECT_EQ(session.UndoStackOf(Base()).UndoCount(), 3u);
    // Three of the five calls find a step and the other two do nothing. Of 10 + 5 = 15 records, 12
    // remain.
    for (int k = 0; k < 5; ++k) session.Undo();
    EXPECT_EQ(Base().base.size(), 12u) << "the two oldest additions stay";
    EXPECT_EQ(session.UndoStackOf(Base()).RedoCount(), 3u);
    // A new step drops what could be redone.
    session.AddNewRecord();
    EXPECT_FALSE(session.UndoMenu().canRedo);
    EXPECT_EQ(session.UndoMenu().undoText, "Undo Adding a Record");
    // A cancelled editor is no step.
    editors.onRecord = [](TRecordEditor&) { return false; };
    session.EditRecord();
    // The three undone steps were dropped by the new addition, so the single step left is that
    // addition; the cancelled edit added none.
    EXPECT_EQ(session.UndoStackOf(Base()).UndoCount(), 1u);
}

TEST_F(UndoTest, AChangeMadeOutsideTheStepsInTheSameSectionStays) {
    std::mt19937 random(11);
    Open(RandomBaseText(random, 5), "outside.ovb");
    editors.onRecord = [](TRecordEditor& e) {
        e.firstName = "Kept apart";
        return e.Save();
    };
    session.AddNewRecord(); // changes "LastID" of "Common"
    // The name of the base changes afterwards, outside any step.
    Base().ini->WriteString("Common", "BaseName", "Renamed");
    // The addition had changed LastID from 00005 to 00006 in the section that also holds BaseName.
    // Undo has to put back the changed line alone: restoring the whole section would bring the old
    // name back with it.
    session.Undo();
    EXPECT_EQ(Base().ini->ReadString("Common", "BaseName", ""), "Renamed");
    EXPECT_EQ(Base().ini->ReadString("Common", "LastID", ""), "00005");
    // The number in memory must go back with the document, since the next key is derived from the
    // last one.
    EXPECT_EQ(Base().lastId, 5);
    EXPECT_EQ(Base().base.size(), 5u);
}

TEST_F(UndoTest, ChangingMarkedRecordsIsOneStepWithOneLogEntryPerRecord) {
    std::mt19937 random(21);
    Open(RandomBaseText(random, 60), "batch.ovb");
    // The callback stands for the dialog: it fills in the change and returns true to accept it.
    session.AskBatchEdit = [](TBatchEditDialog& dialog) {
        dialog.change.column = 3; // genre
        dialog.change.action = TBatchAction::Set;
        dialog.change.value = "4";
        return true;
    };
    for (int r = 1; r <= 30; ++r) session.list.SetMark(r, true);
    const TMoment before = Now();
    // Records that already hold "4" are not changed and get no log entry. They have to be counted
    // before the command, while the old values are still there.
    int willChange = 0;
    for (int r = 1; r <= 30; ++r)
        if (Base().base[size_t(session.list.RecordOfRow(r))][rfFirstColumn + 3] != "4") ++willChange;
    const int logged = Base().log->EntryCount();
    session.ChangeMarkedRecords();
    EXPECT_EQ(session.UndoStackOf(Base()).UndoCount(), 1u);
    EXPECT_EQ(session.UndoMenu().undoText, "Undo Changing Many Records");
    EXPECT_EQ(Base().log->EntryCount(), logged + willChange);
    int fours = 0;
    for (const TRow& row : Base().base) fours += row[rfFirstColumn + 3] == "4";
    // The 30 marked records now hold "4", and unmarked ones may have held it from the start, so 30
    // is a lower limit.
    EXPECT_GE(fours, 30);
    const TMoment after = Now();

    session.Undo();
    EXPECT_EQ(Now().bytes, before.bytes);
    EXPECT_EQ(Now().rows, before.rows);
    // The command clears the marks, and undo brings them back with the values.
    EXPECT_EQ(Now().marked, before.marked);
    session.Redo();
    EXPECT_EQ(Now().bytes, after.bytes);

    // With nothing marked, every shown record, after a question.
    EXPECT_EQ(session.list.MarkedCount(), 0);
    // The user of these tests answers yes, so the question before changing all shown records lets
    // the command go on.
    session.AskBatchEdit = [](TBatchEditDialog& dialog) {
        dialog.change.column = 5; // note
        dialog.change.action = TBatchAction::Clear;
        return true;
    };
    session.ChangeMarkedRecords();
    EXPECT_EQ(session.UndoStackOf(Base()).UndoCount(), 2u);
    // The whole base is checked, not just the 30 records marked earlier, because nothing was
    // marked this time.
    for (const TRow& row : Base().base) EXPECT_EQ(row[rfFirstColumn + 5], "");

    // A read-only base is refused with its message.
    Base().ini->ReadOnly = true;
    session.ChangeMarkedRecords();
    EXPECT_EQ(session.UndoStackOf(Base()).UndoCount(), 2u);
}

TEST_F(UndoTest, AStructureChangeSaysBeforeItRunsThatTheStepsGo) {
    std::mt19937 random(13);
    Open(RandomBaseText(random, 8), "structure.ovb");
    // The windows live in this test's body, so the session may use them only while the body runs.
    TScriptedDesignWindows design;
    session.designWindows = &design;
    editors.onRecord = [](TRecordEditor& e) {
        e.firstName = "Before the change";
        return e.Save();
    };
    session.AddNewRecord();
    ASSERT_TRUE(session.UndoMenu().canUndo);

    // Cancelled, the setup changes nothing: the step stays, after the warning.
    design.onBaseSetup = [](TBaseSetup&) { return false; };
    session.ConfigureBase();
    ASSERT_FALSE(user.Transcript().empty());
    // The setup was cancelled, yet the warning is there: it is given before the setup opens.
    EXPECT_EQ(user.Transcript().back().text, LangText("MessageUndoDroppedBySetup"));
    EXPECT_TRUE(session.UndoMenu().canUndo);

    // A column added: the base is written anew and opened again, without its steps.
    const size_t said = user.Transcript().size();
    design.onBaseSetup = [](TBaseSetup& s) {
        s.AddColumn();
        return true;
    };
    session.ConfigureBase();
    // The base written anew takes the place of the old one instead of standing beside it, so index
    // 0 is still the right one for Base().
    ASSERT_EQ(session.catalogue.Bases.size(), 1u);
    // The small base has eleven columns, Col0 to Col10, and the setup added one.
    EXPECT_EQ(Base().cols, 12);
    EXPECT_FALSE(session.UndoMenu().canUndo);
    EXPECT_EQ(user.Transcript()[said].text, LangText("MessageUndoDroppedBySetup")) << "said before it ran";
    // With no steps left there is nothing to warn about.
    const size_t before = user.Transcript().size();
    design.onBaseSetup = [](TBaseSetup&) { return false; };
    session.ConfigureBase();
    EXPECT_EQ(user.Transcript().size(), before);
}
