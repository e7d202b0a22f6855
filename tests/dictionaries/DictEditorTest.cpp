#include "dictionaries/DictEditor.h"

#include "storage/Sorting.h"
#include "texts/LanguageTexts.h"

#include "SmallBase.h"

using namespace orvisto;
using namespace orvisto::test;

namespace {

// The templates hold no quotation marks, yet the expected messages do: "Delete %RecName%?" turns
// into Delete "Blues"?, so the quotes arrive with the substituted name.
const char kLanguage[] = "MessageEmptyDictCell=Empty cell\n"
                         "MessageDictRecordIsUsed=%RecName% of %BaseFile% uses it\n"
                         "MessageDeleteDictRecord=Delete %RecName%?\n"
                         "ContactDictName=Contacts\n";

// GoogleTest builds a new fixture for each test, so no editor state passes between tests. The
// inherited ui and setup exist before the editor that is constructed from them.
struct DictEditorTest : TSmallBaseTest {
    TDictEditor editor{ui, setup};
    // Loaded once for the whole suite, not per test, because the texts live outside the fixture
    // object.
    static void SetUpTestSuite() { LoadLanguageFromBytes(kLanguage); }
    static void TearDownTestSuite() { LoadLanguageFromBytes(""); }

    // Sets all four inputs on every call, so a second activation in the same test cannot inherit
    // choose mode or a choice from the first. SpecialCaption is left alone, which lets its own
    // test see what the editor does with it.
    void Activate(int dictionary, bool choose = false, bool multi = false, std::string value = {}) {
        editor.DictNumber = dictionary;
        editor.ChooseMode = choose;
        editor.MultiChoice = multi;
        editor.ChoiceValue = std::move(value);
        editor.Activate(Base());
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const TDictRow& r : editor.Rows()) out.push_back(r.cells[1]);
        return out;
    }
    // Gives the first row whose column 1 matches exactly, or -1. Call it again after a successful
    // commit, since sorting may have moved the row.
    int RowOf(const std::string& text) const {
        for (size_t r = 0; r < editor.Rows().size(); ++r)
            if (editor.Rows()[r].cells[1] == text) return int(r);
        return -1;
    }
};

} // namespace

TEST_F(DictEditorTest, ActivationSortsByBytesAndKeepsNumbers) {
    Open();
    // Slot 0 is the dictionary's name and every later index is an entry number. The empty text at
    // 3 is an unused number: it gets no row, yet Blues still keeps number 4.
    Base().dictionaries[0] = {"Genres", "rock", "Jazz", "", "Blues", "jazz"};
    Activate(1);
    EXPECT_EQ(editor.Caption(), "Genres");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Blues", "Jazz", "jazz", "rock"}))
        << "upper case before lower case";
    EXPECT_EQ(editor.Rows()[0].entry, 4);
    EXPECT_EQ(editor.LastEntry(), 5);
    EXPECT_EQ(editor.HelpContext(), 19);
}

TEST_F(DictEditorTest, EntriesAreListedInTheOrderADictionaryColumnSortsThem) {
    // Bytes of 0x80 and above count as unsigned (after every ASCII letter), a prefix before the
    // longer text, a leading blank before letters: the order CompareValues gives a dictionary
    // column, which the record list sorts by.
    Open();
    // In UTF-8 Á starts with C3, Ё with D0 and ё with D1, so they follow z (7A) in that order. A
    // signed char comparison would put them before the blank (20).
    Base().dictionaries[0] = {"Words", "ёж", "zebra", "Ёж", "apple", " lead", "Ápple", "app", "Zebra"};
    Activate(1);
    const std::vector<std::string> expected{" lead", "Zebra", "app", "apple", "zebra", "Ápple", "Ёж", "ёж"};
    EXPECT_EQ(Texts(), expected);
    for (size_t r = 1; r < expected.size(); ++r) {
        const std::string a = std::to_string(editor.Rows()[r - 1].entry);
        const std::string b = std::to_string(editor.Rows()[r].entry);
        // Entry numbers are passed as text, not the words, because that is what a record's
        // dictionary column holds. Strictly less than zero also rules out ties.
        EXPECT_LT(CompareValues(a, b, 31, Base()), 0) << expected[r - 1] << " / " << expected[r];
    }
}

TEST_F(DictEditorTest, EmptyDictionaryHasOnePlaceholderAndOkWritesNothing) {
    Open();
    Base().dictionaries[1] = {"Labels"};
    Base().ini->EraseSection("Dict2");
    Activate(2);
    ASSERT_EQ(editor.Rows().size(), 1u);
    // The placeholder row carries -1 instead of a number, so it stands for no entry and cannot be
    // deleted.
    EXPECT_EQ(editor.Rows()[0].entry, -1);
    EXPECT_FALSE(editor.DeleteEnabled());
    // Cleared after the setup above, so that the later check reflects Ok alone.
    Base().ini->Modified = false;
    EXPECT_TRUE(editor.Ok());
    EXPECT_TRUE(editor.Confirmed);
    EXPECT_EQ(editor.ChoiceValue, "");
    EXPECT_FALSE(Base().ini->Modified);
    EXPECT_EQ(Value("Dict2", "Last"), "<none>");
}

TEST_F(DictEditorTest, DeletingAnUnusedEntryKeepsEveryOtherNumber) {
    Open();
    setup.ConfirmDeleteFromDict = true;
    Activate(1);
    editor.SetCurrent(RowOf("Blues")); // entry 3, used by no record
    // The answer has to be prepared before Delete, which asks its question during the call.
    ui.AnswerYesNo(true);
    ASSERT_TRUE(editor.Delete());
    EXPECT_EQ(ui.Transcript().back().text, "Delete \"Blues\"?");
    ASSERT_TRUE(editor.Ok());
    EXPECT_EQ(Value("Dict1", "Last"), "5");
    EXPECT_EQ(Value("Dict1", "3"), "<none>");
    EXPECT_EQ(Value("Dict1", "4"), "Folk");
    EXPECT_EQ(Value("Dict1", "5"), "Pop");
    EXPECT_EQ(Value("Dict1", "Name"), "Genres");
    // Number 3 remains as an empty slot. Closing the gap would turn Folk into 3 and Pop into 4,
    // and records holding 4 or 5 would then show the wrong genre.
    EXPECT_EQ(Base().dictionaries[0],
              (std::vector<std::string>{"Genres", "Rock", "Jazz", "", "Folk", "Pop"}));

    // A later entry gets number 6: numbers are never handed out twice.
    Activate(1);
    const int row = editor.Add();
    // The new number is one past Last (5 + 1), even though 3 is free.
    EXPECT_EQ(editor.Rows()[size_t(row)].entry, 6);
    ASSERT_TRUE(editor.CommitText(row, 1, "  Ska  "));
    ASSERT_TRUE(editor.Ok());
    EXPECT_EQ(Value("Dict1", "6"), "Ska");
    EXPECT_EQ(Value("Dict1", "Last"), "6");
}

TEST_F(DictEditorTest, AnEntryInUseIsNotDeleted) {
    Open();
    // Each case names the dictionary, the entry to delete and the message expected for the record
    // that uses it.
    struct TCase {
        int dictionary;
        std::string entry;
        std::string message;
    } cases[] = {
        {1, "Jazz", "\"Harbour Lights - Blue Lantern\" of \"Small\" uses it"}, // single choice
        {2, "rare", "\"Harbour Lights - Blue Lantern\" of \"Small\" uses it"}, // second piece of "1;3"
        {0, "Boris", "\"Wren - Two Chairs\" of \"Small\" uses it"},            // a borrower
        {0, "Anna", "\"Luna - Afterglow\" of \"Small\" uses it"},              // an owner
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.entry);
        Activate(c.dictionary);
        editor.SetCurrent(RowOf(c.entry));
        const size_t rows = editor.Rows().size();
        EXPECT_FALSE(editor.Delete());
        EXPECT_EQ(editor.Rows().size(), rows);
        ASSERT_FALSE(ui.Messages().empty());
        EXPECT_EQ(ui.Messages().back(), c.message);
        // A refusal must leave no trace: the row count is the same and the editor does not count
        // as changed.
        EXPECT_FALSE(editor.Changed());
    }
}

TEST_F(DictEditorTest, BlankEntriesAreRefused) {
    Open();
    Activate(1);
    const int pop = RowOf("Pop");
    editor.BeginEdit(pop, 1);
    // The commit is refused, but the row does stay blank, which is why RowOf("") can find it
    // below.
    EXPECT_FALSE(editor.CommitText(pop, 1, "   "));
    EXPECT_EQ(ui.Messages().back(), "Empty cell");
    // OK insists on the blank row and goes there.
    editor.SetCurrent(0);
    EXPECT_FALSE(editor.Ok());
    EXPECT_EQ(editor.Current(), RowOf(""));
    EXPECT_FALSE(editor.Confirmed);
    // With the cancel button focused the message is not shown again.
    const size_t messages = ui.Messages().size();
    // The text is still refused here; only the message is held back.
    EXPECT_FALSE(editor.CommitText(editor.Current(), 1, "", true));
    EXPECT_EQ(ui.Messages().size(), messages);
    // Add goes to the blank row rather than appending another.
    const size_t rows = editor.Rows().size();
    EXPECT_EQ(editor.Add(), RowOf(""));
    EXPECT_EQ(editor.Rows().size(), rows);
}

TEST_F(DictEditorTest, RenamingAnEntryChangesEveryRecordAndResorts) {
    Open();
    Activate(1);
    const int jazz = RowOf("Jazz");
    editor.BeginEdit(jazz, 1);
    ASSERT_TRUE(editor.CommitText(jazz, 1, "Acid jazz"));
    EXPECT_EQ(Texts().front(), "Acid jazz");
    // Jazz was row 2, after Blues and Folk, and its new name sorts to row 0. The index in jazz is
    // therefore stale from here on.
    EXPECT_EQ(editor.Current(), 0) << "the cursor follows the entry";
    ASSERT_TRUE(editor.Ok());
    EXPECT_EQ(Value("Dict1", "2"), "Acid jazz");
    // The record's field still holds "2"; the new name appears because the number is looked up in
    // the dictionary when the text is needed.
    EXPECT_EQ(DictValueText(Base(), 1, Base().base[0][rfFirstColumn + 3], false), "Acid jazz");
    EXPECT_EQ(Value("00001", "Col3"), "2") << "records keep the number";
}

TEST_F(DictEditorTest, ChoosingSingleAndMultiple) {
    Open();
    Activate(1, true, false, "2");
    EXPECT_TRUE(editor.Rows()[size_t(RowOf("Jazz"))].marked);
    EXPECT_EQ(editor.Current(), RowOf("Jazz"));
    editor.ClickMark(RowOf("Rock"));
    ASSERT_TRUE(editor.Ok());
    EXPECT_EQ(editor.ChoiceValue, "1") << "a single choice moves the mark";

    // Pieces are trimmed and the unreadable "x" is skipped, leaving 3 (rare) and 1 (gift) marked.
    // Marking live (2) and unmarking rare gives "1;2".
    Activate(2, true, true, "3; x;1");
    editor.ClickMark(RowOf("live"));
    editor.ClickMark(RowOf("rare")); // unmarks
    ASSERT_TRUE(editor.Ok());
    EXPECT_EQ(editor.ChoiceValue, "1;2") << "gift, live in screen order";
    EXPECT_FALSE(editor.Changed());

    // The contacts' title mark: all with MultiChoice when none is marked, then none.
    Activate(0, true, true, "");
    editor.ClickTitleMark();
    ASSERT_TRUE(editor.Ok());
    EXPECT_EQ(editor.ChoiceValue, "1;2;3");
}

TEST_F(DictEditorTest, SpecialCaptionIsUsedOnce) {
    Open();
    editor.SpecialCaption = "Lend to";
    Activate(0, true);
    EXPECT_EQ(editor.Caption(), "Lend to");
    EXPECT_EQ(editor.HelpContext(), 20);
    // No caption is set again, so the title falls back to the language text for contacts.
    Activate(0);
    EXPECT_EQ(editor.Caption(), "Contacts");
}

TEST_F(DictEditorTest, QuickSearch) {
    Open();
    Activate(1);
    EXPECT_TRUE(editor.QuickSearchKey(U'p'));
    EXPECT_EQ(editor.Current(), RowOf("Pop"));
    // True means the key was handled, even when it changes nothing.
    EXPECT_TRUE(editor.QuickSearchKey(U'x')); // no row begins "px": the text stays
    EXPECT_EQ(editor.SearchText(), "p");
    // Code 8 is backspace, which takes the "p" away again.
    EXPECT_TRUE(editor.QuickSearchKey(8));
    EXPECT_EQ(editor.SearchText(), "");
    EXPECT_FALSE(editor.QuickSearchKey(U'#'));
    EXPECT_EQ(editor.SearchText(), "");
    // Letters of any script are accepted and compared without case.
    Base().dictionaries[0].push_back("Ёлки");
    // The rows are built on activation, so an entry pushed straight into the base shows up only
    // after another one.
    Activate(1);
    EXPECT_TRUE(editor.QuickSearchKey(U'ё'));
    EXPECT_EQ(editor.Current(), RowOf("Ёлки"));
}

TEST_F(DictEditorTest, CancelKeepsTheBaseAsItWas) {
    Open();
    Activate(1);
    editor.BeginEdit(0, 1);
    editor.CommitText(0, 1, "Changed");
    editor.Cancel();
    EXPECT_FALSE(editor.Confirmed);
    // Row 0 was Blues, entry 3. The commit changed the editor's row only; the base and the ini
    // wait for Ok.
    EXPECT_EQ(Base().dictionaries[0][3], "Blues");
    EXPECT_EQ(Value("Dict1", "3"), "Blues");
}

// ---- Contacts -----------------------------------------------------------------------------------

TEST(ColourPairs, TextAndParse) {
    EXPECT_EQ(ColourPairText({}), "-1;-1");
    EXPECT_EQ(ColourPairText({255, 16777215}), "255;16777215");
    struct {
        const char* text;
        TColourPair pair;
    } cases[] = {{"", {-1, -1}},   {" 12;34 ", {12, 34}}, {"12", {-1, -1}},
                 {"x;5", {-1, 5}}, {"7;", {7, -1}},       {"1;2;3", {1, -1}}};
    // Each half is parsed alone and becomes -1 when it is no number, so "x;5" keeps its 5. Without
    // a semicolon neither half counts, and a third piece spoils the second half.
    for (const auto& c : cases) EXPECT_EQ(ParseColourPair(c.text), c.pair) << c.text;
    EXPECT_EQ(ColourChoice(5, 6, 5, 6), TColourPair{}) << "the defaults store nothing";
    // Each half is compared with its own default: 5 equals 5 and becomes -1, while 7 differs from
    // 6 and is kept.
    EXPECT_EQ(ColourChoice(5, 7, 5, 6), (TColourPair{-1, 7}));
}

TEST_F(DictEditorTest, ContactsAreWrittenBackWithOnlyWhatTheyHold) {
    Open();
    Activate(0);
    ASSERT_EQ(Texts(), (std::vector<std::string>{"Anna", "Boris", "Vera"}));
    EXPECT_EQ(editor.Rows()[1].cells[kContactDebtColourCol], "255;-1");
    const int row = editor.Add();
    EXPECT_EQ(editor.Rows()[size_t(row)].entry, 4);
    ASSERT_TRUE(editor.CommitText(row, 1, "Dmitri"));
    // Looked up again because naming the contact moves it from its added position to between Boris
    // and Vera.
    const int dmitri = RowOf("Dmitri");
    editor.CommitText(dmitri, kContactPhoneCol, " 555 ");
    // The first half is the font colour and the second the background; -1 means not set, so no
    // "4.bc" key is written.
    editor.SetColourPair(dmitri, kContactOwnerColourCol, {128, -1});
    ASSERT_TRUE(editor.Ok());
    EXPECT_EQ(Value("Dict0", "Last"), "4");
    EXPECT_EQ(Value("Dict0", "4"), "Dmitri");
    EXPECT_EQ(Value("Dict0", "4.p"), "555");
    EXPECT_EQ(Value("Dict0", "4.cc"), "128");
    EXPECT_EQ(Value("Dict0", "4.bc"), "<none>");
    EXPECT_EQ(Value("Dict0", "3.e"), "<none>") << "a contact with only a name writes just its name";
    EXPECT_EQ(Value("Dict0", "1.e"), "anna@example.org");
    EXPECT_EQ(Value("Dict0", "2.cd"), "255");
    // Contacts are indexed by their number, so four of them need five slots and slot 0 is not one
    // of them.
    ASSERT_EQ(Base().contacts.size(), 5u);
    EXPECT_EQ(Base().contacts[4].ownerFont, 128);
    EXPECT_EQ(Base().contacts[4].ownerBack, -1);
}

TEST_F(DictEditorTest, EditingABlankContactStartsWithItsName) {
    Open();
    Activate(0);
    const int row = editor.Add();
    const auto start = editor.BeginEdit(row, kContactMailCol);
    // An unnamed contact is sent to column 1 whichever cell was asked for, so callers must use the
    // returned column.
    EXPECT_EQ(start.column, 1);
    EXPECT_FALSE(start.colourWindow);
    editor.CommitText(row, 1, "Zoe");
    const auto colour = editor.BeginEdit(RowOf("Zoe"), kContactDebtColourCol);
    EXPECT_TRUE(colour.colourWindow);
}

TEST_F(DictEditorTest, ContactColumnWidthsFromPercentages) {
    Open();
    TIniFile& ini = *Base().ini;
    // Nothing stored: even shares of what is left.
    auto widths = ContactColumnWidths(623, ini); // W = 600
    EXPECT_EQ(widths[1], 599 / 6);
    int sum = 0;
    // Neighbouring columns are one pixel apart: the six widths plus five gaps must fill W exactly,
    // with no pixels lost to rounding.
    for (int i = 1; i <= 6; ++i) sum += widths[size_t(i)] + (i < 6 ? 1 : 0);
    EXPECT_EQ(sum, 600);
    ini.WriteInteger("Columns", "Perc1", 50);
    widths = ContactColumnWidths(623, ini);
    EXPECT_EQ(widths[1], 300);
    // Saving: each of columns 1 to 5 as a share of all six.
    SaveContactColumnWidths({18, 100, 100, 100, 100, 50, 50}, ini);
    EXPECT_EQ(Value("Columns", "Perc1"), "20");
    EXPECT_EQ(Value("Columns", "Perc5"), "10");
}

// Entries and contacts typed with line breaks and control characters are kept in memory as the file
// gives them back, and no other entry, contact or record changes.
TEST_F(DictEditorTest, TextsWithLineBreaksAreKeptAsTheFileGivesThemBack) {
    Open();
    Activate(1);
    const int rock = RowOf("Rock");
    editor.BeginEdit(rock, 1);
    // Each control character becomes one blank and the ends are trimmed, so "\r\n" leaves two
    // blanks. Kept as line breaks, the text would be read back as a key for entry 2 and a new
    // section.
    ASSERT_TRUE(editor.CommitText(rock, 1, "Hard\r\n2=INJECTED\r\n[00001]\x01\t\r\n"));
    ASSERT_TRUE(editor.Ok());
    Activate(0);
    editor.BeginEdit(0, 1);
    ASSERT_TRUE(editor.CommitText(0, 1, "Anna\nLast=99 \x1f"));
    editor.BeginEdit(0, 3);
    // Row 0 is still the same contact, because "Anna Last=99" also sorts before Boris.
    ASSERT_TRUE(editor.CommitText(0, 3, "\ranna@example.org\r\n"));
    ASSERT_TRUE(editor.Ok());
    // Copied by value, as is the path below, because closing the base ends the life of the
    // originals.
    const std::vector<std::string> genres = Base().dictionaries[0];
    std::vector<std::string> contacts;
    for (const TContacts& c : Base().contacts) contacts.push_back(c.name + "|" + c.mail);
    EXPECT_EQ(genres[1], "Hard  2=INJECTED  [00001]");
    EXPECT_EQ(contacts[1], "Anna Last=99|anna@example.org");

    const std::string path = Base().ini->FileName;
    ASSERT_TRUE(catalogue.CloseCurrentBase());
    // Reopening makes the next comparisons use what the file holds, not what memory kept.
    ASSERT_EQ(catalogue.OpenBaseFile(path, false, true), 0);
    EXPECT_EQ(Base().dictionaries[0], genres);
    std::vector<std::string> reread;
    for (const TContacts& c : Base().contacts) reread.push_back(c.name + "|" + c.mail);
    EXPECT_EQ(reread, contacts);
    ASSERT_EQ(Base().base.size(), 3u);
    EXPECT_EQ(Base().base[0][rfFirstColumn], "Harbour Lights");
}
