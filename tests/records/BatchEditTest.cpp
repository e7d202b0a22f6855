// Changing one column of many records: what each action gives each kind of column, the refusals,
// and the change written into rows, document and log.
#include "records/BatchEdit.h"

#include "storage/BaseFile.h"
#include "storage/LogFile.h"
#include "texts/LanguageTexts.h"

#include "SmallBase.h"

using namespace orvisto;
using namespace orvisto::test;

namespace {

// The language texts are shared by the whole test program, so they are loaded after the base is
// set up and replaced again before it is torn down, leaving nothing behind for the next test.
struct BatchEditTest : TSmallBaseTest {
    void SetUp() override {
        TSmallBaseTest::SetUp();
        LoadLanguageFromBytes(ReadFileBytes(ORVISTO_SOURCE_DIR "/data/languages/english.lng"));
    }
    void TearDown() override {
        LoadLanguageFromBytes("");
        TSmallBaseTest::TearDown();
    }
    // Gives positions in Base().base, not record keys, so they hold good only while no row is
    // added, removed or sorted.
    std::vector<int> All() {
        std::vector<int> records;
        for (size_t i = 0; i < Base().base.size(); ++i) records.push_back(int(i));
        return records;
    }
};

} // namespace

// Hands BatchNewValue the old value directly, so no record is written. An action that cannot be
// carried out gives back the old value, which is how a wrong entry, date or sum turns into "no
// change".
TEST_F(BatchEditTest, EachActionGivesTheStoredValueOfItsColumnType) {
    Open();
    // Columns of the small base: 0 artist, 2 carrier, 3 genre (single), 4 labels (multiple), 5 note,
    // 6 year (digits), 7 length (time), 8 bought (date), 9 original (yes/no).
    struct Case {
        int column;
        TBatchAction action;
        std::string value, old, expected;
        // The defaults let a row leave out its tail: no replacement expected, a match inside the
        // value allowed, case ignored.
        int replacements = 0;
        std::string replaceWith = {};
        bool wholeValue = false;
        bool ignoreCase = true;
    };
    using A = TBatchAction;
    // In "Live at Leeds, live" both spellings match because case is ignored, hence 2 replacements;
    // with wholeValue the cell must be the search text alone, so "Live at Leeds" stays. 1995 -
    // 3000 would be -1005, so 1995 is kept. Clearing column 2 stores 0, while clearing column 3
    // leaves the value empty.
    const Case cases[] = {
        {3, A::Set, "4", "2", "4"},
        {3, A::Set, "9", "2", "2"},   // no such entry: unchanged
        {3, A::Set, "1;2", "2", "2"}, // one entry only in a single choice
        {3, A::Clear, "", "2", ""},
        {4, A::Set, "2;3", "1", "2;3"},
        {4, A::AddEntry, "3", "1", "1;3"},
        {4, A::AddEntry, "1", "1;3", "1;3"}, // already there
        {4, A::RemoveEntry, "1", "1;3", "3"},
        {4, A::RemoveEntry, "2", "1;3", "1;3"},
        {5, A::Set, "  boxed set  ", "x", "boxed set"},
        {5, A::Replace, "live", "Live at Leeds, live", "LIVE at Leeds, LIVE", 2, "LIVE"},
        {5, A::Replace, "live", "Live at Leeds", "Live at Leeds", 0, "X", false, false},
        {5, A::Replace, "live", "Live", "studio", 1, "studio", true},
        {5, A::Replace, "live", "Live at Leeds", "Live at Leeds", 0, "studio", true},
        {0, A::Replace, "Wren", "Wren", "Finch", 1, "Finch"},
        {6, A::Set, "19a84", "2001", "1984"},
        {6, A::AddNumber, "10", "1995", "2005"},
        {6, A::AddNumber, "-10", "1995", "1985"},
        {6, A::AddNumber, "5", "", ""},             // an empty value stays empty
        {6, A::AddNumber, "-3000", "1995", "1995"}, // no value below zero
        {7, A::Set, "01:30", "", "01:30"},
        {7, A::Set, "25:00", "00:58", "00:58"},
        {8, A::Set, "01-02-2020", "", "01-02-2020"},
        {8, A::Set, "31-02-2020", "", ""},
        {9, A::Set, "1", "0", "1"},
        {2, A::Set, "129", "65", "129"},
        {2, A::Clear, "", "65", "0"},
    };
    for (const Case& c : cases) {
        TBatchChange change;
        change.column = c.column;
        change.action = c.action;
        change.value = c.value;
        change.replaceWith = c.replaceWith;
        change.wholeValue = c.wholeValue;
        change.ignoreCase = c.ignoreCase;
        // Starts at 0 for each case, so actions other than Replace are also checked to report no
        // replacements.
        int replacements = 0;
        EXPECT_EQ(BatchNewValue(Base(), change, c.old, &replacements), c.expected)
            << "column " << c.column << " action " << int(c.action) << " value " << c.value << " old "
            << c.old;
        EXPECT_EQ(replacements, c.replacements) << c.old;
    }
    // The argument is a column type, not a column number. Comparing whole vectors below also fixes
    // the order of the actions.
    for (const int32_t type : {0, 5}) EXPECT_EQ(BatchActionsFor(type).size(), 3u);
    EXPECT_EQ(BatchActionsFor(42),
              (std::vector<TBatchAction>{A::Set, A::AddEntry, A::RemoveEntry, A::Clear}));
    EXPECT_EQ(BatchActionsFor(9), (std::vector<TBatchAction>{A::Set}));
}

TEST_F(BatchEditTest, PreviewCountsAndTheChangeIsWrittenAndLoggedPerRecord) {
    Open();
    TBatchEditDialog dialog(Base(), All());
    dialog.change.column = 3;
    dialog.change.value = "5"; // Pop
    const TBatchPreview preview = dialog.Preview("yes", "no");
    EXPECT_EQ(preview.count, 3);
    ASSERT_EQ(preview.firstTen.size(), 3u);
    EXPECT_NE(preview.firstTen[0].find("→ Pop"), std::string::npos) << preview.firstTen[0];
    // Accept approves the change without writing it: the rows still hold their old genre
    // afterwards, so ApplyBatchChange finds 3 to change.
    ASSERT_TRUE(dialog.Accept(ui));

    // The log is measured by its growth, one entry per changed record, whatever it held before.
    const int logged = Base().log->EntryCount();
    EXPECT_EQ(ApplyBatchChange(Base(), dialog.Records(), dialog.change, 45300.5), 3);
    EXPECT_EQ(Base().log->EntryCount(), logged + 3);
    for (const char* key : {"00001", "00002", "00003"}) {
        EXPECT_EQ(Value(key, "Col3"), "5");
        // Column 0 of a row sits at rfFirstColumn, so column 3 lies three places further on. Row
        // and stored record must agree, or the list would differ from the file.
        EXPECT_EQ(Base().base[size_t(RowOfKey(key))][rfFirstColumn + 3], "5");
    }
    // A second run changes nothing and is refused as such.
    EXPECT_FALSE(dialog.Accept(ui));
    EXPECT_EQ(ui.Transcript().back().text, LangText("MessageBatchNothing"));
}

TEST_F(BatchEditTest, RefusalsSayWhy) {
    Open();
    struct Case {
        int column;
        TBatchAction action;
        std::string value;
        const char* message;
    };
    // 99-99-2020 is no calendar date. An empty value is refused for Set; emptying a column has its
    // own action, Clear.
    const Case cases[] = {
        {10, TBatchAction::Set, "7", "MessageBatchAutoNumber"}, // column 11 numbered automatically
        {10, TBatchAction::AddNumber, "1", "MessageBatchAutoNumber"},
        {8, TBatchAction::Set, "99-99-2020", "MessageBatchBadValue"},
        {3, TBatchAction::Set, "", "MessageBatchBadValue"},
    };
    for (const Case& c : cases) {
        TBatchEditDialog dialog(Base(), All());
        dialog.change.column = c.column;
        dialog.change.action = c.action;
        dialog.change.value = c.value;
        EXPECT_FALSE(dialog.Accept(ui)) << c.message;
        EXPECT_EQ(ui.Transcript().back().text, LangText(c.message));
    }
    // Clearing the automatic number is allowed: numbering fills it again.
    TBatchEditDialog clear(Base(), All());
    clear.change.column = 10;
    clear.change.action = TBatchAction::Clear;
    EXPECT_TRUE(clear.Accept(ui));
}
