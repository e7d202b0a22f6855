#include "dictionaries/DictImport.h"

#include "design/BasePassword.h"
#include "dictionaries/DictEditor.h"
#include "storage/MyIniFiles.h"
#include "texts/LanguageTexts.h"

#include "SmallBase.h"

#include <gmock/gmock.h>

using namespace orvisto;
using namespace orvisto::test;
using ::testing::ElementsAre;

namespace {

// Short texts let a test compare whole messages. The number of imported entries arrives through
// %Date% in spite of that name, so a result of 2 reads "Imported 2"; %BaseFile% becomes the path,
// kept between angle brackets.
const char kLanguage[] = "MessageBaseNotFound=NotFound <%BaseFile%>\n"
                         "MessageBaseCorrupt=Corrupt <%BaseFile%>\n"
                         "MessageOldBaseFormat=OldFormat <%BaseFile%>\n"
                         "MessageBaseProtected=Protected <%BaseFile%>\n"
                         "MessageDictsNotFound=NoDictionaries\n"
                         "MessageImportedRecords=Imported %Date%\n"
                         "MessageEmptyDictCell=Empty cell\n"
                         "OpenDialogTitle=Open\n"
                         "ContactDictName=Contacts\n";

struct DictImportTest : TSmallBaseTest {
    TDictEditor editor{ui, setup};
    TScriptedDictChoice choice;
    static void SetUpTestSuite() { LoadLanguageFromBytes(kLanguage); }
    static void TearDownTestSuite() { LoadLanguageFromBytes(""); }

    // A copy of a fixture base in the test's folder, signed as the program signs a base without a
    // password; then given a password when one is named.
    std::string Source(const std::string& fixture, const std::string& password = {},
                       TProtection mode = TProtection::DeniedWithoutPassword) {
        const std::string path = folder.File(fixture);
        WriteFileBytes(path, ReadFileBytes(Fixture("bases/" + fixture)));
        TBase base;
        base.ini = std::make_unique<TIniFile>(path, false);
        TIniFile& ini = *base.ini;
        // The signature is computed from CreateDate and the empty password, then SetBasePassword
        // puts the base under a named one. It must be right in the copy, because a base whose
        // signature does not match is refused as Corrupt and the test would not reach its own
        // subject.
        ini.WriteString("Common", "Signature", MakeSignature(ini.ReadInteger("Common", "CreateDate", 0), ""));
        if (!password.empty()) SetBasePassword(base, password, mode, clock);
        EXPECT_TRUE(ini.UpdateFile());
        return path;
    }
    // A file of these bytes in the test's folder.
    std::string File(const std::string& name, const std::string& bytes) {
        const std::string path = folder.File(name);
        WriteFileBytes(path, bytes);
        return path;
    }

    void Activate(int dictionary) {
        editor.DictNumber = dictionary;
        editor.Activate(Base());
    }
    // Imports from path, choosing position chosen when asked; the bytes of path are unchanged after.
    int Import(const std::string& path, std::optional<int> chosen = 0) {
        const std::string before = FileExists(path) ? ReadFileBytes(path) : std::string();
        ui.AnswerFile(path);
        // Captured by value because choice outlives this call; a reference would point to a dead
        // parameter. The default 0 picks the first dictionary offered, nullopt cancels the choice.
        choice.onChoose = [chosen](const std::vector<std::string>&) { return chosen; };
        // The result is -1 when the import was refused or cancelled and otherwise the number of
        // entries added, so 0 means a source that was read but had nothing new.
        const int count = ImportEntries(editor, ui, choice, clock);
        if (FileExists(path)) {
            EXPECT_EQ(ReadFileBytes(path), before) << "the source is only read";
        }
        EXPECT_TRUE(ui.AllAnswersUsed());
        return count;
    }
    // Texts come in the order of the editor's rows, where capitals stand before small letters and
    // Latin before Cyrillic. That is why "pop" follows "Rock" in the expected lists.
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const TDictRow& r : editor.Rows()) out.push_back(r.cells[kDictTextCol]);
        return out;
    }
    const TDictRow& RowOf(const std::string& text) const {
        for (const TDictRow& r : editor.Rows())
            if (r.cells[kDictTextCol] == text) return r;
        // Static because a reference is returned and must stay valid after the call. ADD_FAILURE
        // does not stop the test, so the caller goes on with this empty row.
        static const TDictRow none;
        ADD_FAILURE() << "no row " << text;
        return none;
    }
};

} // namespace

// Every source the import refuses: the message names the file, the choice window never shows and
// the editor's rows stay as they were.
TEST_F(DictImportTest, RefusedSourcesChangeNothing) {
    struct Case {
        const char* what;
        std::function<std::string(DictImportTest&)> source;
        const char* message; // followed by " <path>" unless it is NoDictionaries
    };
    const std::vector<Case> cases = {
        {"a file that is gone", [](DictImportTest& t) { return t.folder.File("gone.ovb"); }, "NotFound"},
        {"an empty file", [](DictImportTest& t) { return t.File("empty.ovb", ""); }, "Corrupt"},
        {"a foreign binary file",
         [](DictImportTest& t) { return t.File("zeros.ovb", std::string(4096, '\0')); }, "Corrupt"},
        {"an INI file of another program",
         [](DictImportTest& t) { return t.File("other.ovb", "[Settings]\r\nLanguage=english\r\n"); },
         "Corrupt"},
        {"a version that is no number",
         [](DictImportTest& t) {
             // Both texts have 16 characters, so only the number is damaged and the line end
             // stays. If the key were missing, find would give npos and replace would throw
             // instead of testing an undamaged base.
             std::string text = SmallBaseText();
             text.replace(text.find("MinorVersion=201"), 16, "MinorVersion=two");
             return t.File("bad-version.ovb", text);
         },
         "Corrupt"},
        {"a base without a version (format 1.00)",
         [](DictImportTest& t) {
             std::string text = SmallBaseText();
             text.erase(text.find("MinorVersion=201\r\n"), 18);
             return t.File("no-version.ovb", text);
         },
         "OldFormat"},
        {"a base of format 1.50", [](DictImportTest& t) { return t.Source("import-old.ovb"); }, "OldFormat"},
        {"a signature that does not match",
         [](DictImportTest& t) {
             // File copies the bytes as they are. Source would write a matching signature into the
             // copy and so remove the very damage under test.
             return t.File("import-damaged.ovb", ReadFileBytes(Fixture("bases/import-damaged.ovb")));
         },
         "Corrupt"},
        {"a base with a full password",
         [](DictImportTest& t) { return t.Source("import-source.ovb", "secret"); }, "Protected"},
        {"a base without dictionaries", [](DictImportTest& t) { return t.Source("import-empty.ovb"); },
         "NoDictionaries"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One open base serves all the cases. Messages and shown lists pile up, so both are
        // cleared before each case.
        if (catalogue.Bases.empty()) Open();
        ui.ClearTranscript();
        choice.shown.clear();
        Activate(1);
        const std::vector<std::string> before = Texts();
        const std::string path = c.source(*this);
        EXPECT_EQ(Import(path), -1);
        const std::string expected =
            std::string(c.message) + (std::string(c.message) == "NoDictionaries" ? "" : " <" + path + ">");
        EXPECT_THAT(ui.Messages(), ElementsAre(expected));
        EXPECT_TRUE(choice.shown.empty());
        EXPECT_EQ(Texts(), before);
        EXPECT_FALSE(editor.Changed());
    }
}

TEST_F(DictImportTest, CancellingTheFileOrTheChoiceEndsSilently) {
    Open();
    Activate(1);
    // Import needs a path, so the first cancel calls ImportEntries directly, with nullopt for a
    // file dialog that was closed. The second cancel gets further: the list of dictionaries has
    // been shown by then.
    ui.AnswerFile(std::nullopt);
    EXPECT_EQ(ImportEntries(editor, ui, choice, clock), -1);
    EXPECT_THAT(ui.TextsOf(TInteraction::Kind::OpenFile), ElementsAre("Open | " + folder.Path()))
        << "the dialog starts in the open base's folder";

    ui.ClearTranscript();
    EXPECT_EQ(Import(Source("import-source.ovb"), std::nullopt), -1);
    EXPECT_THAT(choice.shown, ElementsAre(ElementsAre("Styles", "Moods")));
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_EQ(editor.Rows().size(), 5u);
    EXPECT_FALSE(editor.Changed());
}

// Rock, Pop and Jazz into pop and Blues: Rock and Jazz only.
TEST_F(DictImportTest, OnlyEntriesTheListLacksAreAppended) {
    Open();
    // Element 0 is the dictionary's name, so an entry's number is its index: pop is 1 and Blues is
    // 2. Activate must follow, as it loads the list into the editor.
    Base().dictionaries[0] = {"Genres", "pop", "Blues"};
    Activate(1);
    std::string text = SmallBaseText();
    const size_t from = text.find("[Dict1]");
    text.replace(from, text.find("[Dict2]") - from,
                 "[Dict1]\r\nName=Three\r\nLast=3\r\n1=Rock\r\n2=Pop\r\n3=Jazz\r\n\r\n");
    EXPECT_EQ(Import(File("three.ovb", text)), 2);
    EXPECT_THAT(ui.Messages(), ElementsAre("Imported 2"));
    EXPECT_THAT(Texts(), ElementsAre("Blues", "Jazz", "Rock", "pop"));
    // Numbers follow the source's order, rows follow the text. Rock stands first in the source and
    // gets 2 + 1 = 3, Jazz gets 4, although Jazz is shown above Rock.
    EXPECT_EQ(RowOf("Rock").entry, 3) << "new numbers after the highest one";
    EXPECT_EQ(RowOf("Jazz").entry, 4);
    EXPECT_TRUE(editor.Changed());
}

// Blanks and case do not make an entry new; Cyrillic compares upper-cased too. An entry that stands
// twice in the source comes twice; source numbers are not kept. Only OK writes the document.
TEST_F(DictImportTest, SameEntryIgnoresBlanksAndCaseAndOkWritesTheNewOnes) {
    Open();
    Base().dictionaries[0] = {"Genres", "Rock", "Jazz", "Blues", "Folk", "Pop", "Рок - Н - Ролл"};
    Activate(1);
    Base().ini->Modified = false;
    // The source list has seven entries. "rock", "Jazz", "P o p" and "рок-н-ролл" match entries of
    // the open list, which leaves Ambient twice and Ska. The second Ambient counts as new as well,
    // so entries are not compared with the rows just added.
    EXPECT_EQ(Import(Source("import-source.ovb")), 3);
    EXPECT_THAT(ui.Messages(), ElementsAre("Imported 3"));
    EXPECT_THAT(Texts(), ElementsAre("Ambient", "Ambient", "Blues", "Folk", "Jazz", "Pop", "Rock", "Ska",
                                     "Рок - Н - Ролл"));
    EXPECT_FALSE(Base().ini->Modified) << "the import fills the grid only";
    EXPECT_EQ(Base().dictionaries[0].size(), 7u);

    ASSERT_TRUE(editor.Ok());
    EXPECT_EQ(Value("Dict1", "Last"), "9");
    EXPECT_EQ(Value("Dict1", "7"), "Ambient");
    EXPECT_EQ(Value("Dict1", "8"), "Ambient");
    EXPECT_EQ(Value("Dict1", "9"), "Ska");
    EXPECT_EQ(Value("Dict1", "6"), "Рок - Н - Ролл");
}

TEST_F(DictImportTest, TheChosenDictionaryIsTaken) {
    Open();
    Activate(2);
    EXPECT_EQ(Import(Source("import-source.ovb"), 1), 1);
    EXPECT_THAT(Texts(), ElementsAre("Calm", "gift", "live", "rare"));
    EXPECT_EQ(RowOf("Calm").entry, 4);
}

TEST_F(DictImportTest, AnEmptyDictionaryFillsItsPlaceholderFirst) {
    Open();
    Base().dictionaries[1] = {"Labels"};
    Activate(2);
    // A dictionary with a name and no entries still gives one row. The first imported entry must
    // use it up: seven entries end as seven rows, not eight, and "rock", first in the source,
    // becomes number 1.
    ASSERT_EQ(editor.Rows().size(), 1u);
    EXPECT_EQ(Import(Source("import-source.ovb")), 7);
    EXPECT_THAT(Texts(), ElementsAre("Ambient", "Ambient", "Jazz", "P o p", "Ska", "rock", "рок-н-ролл"));
    for (const TDictRow& r : editor.Rows()) {
        EXPECT_GE(r.entry, 1) << r.cells[1];
        EXPECT_FALSE(r.marked);
    }
    EXPECT_TRUE(editor.DeleteEnabled());
    ASSERT_TRUE(editor.Ok());
    EXPECT_EQ(Value("Dict2", "Last"), "7");
    EXPECT_EQ(Value("Dict2", "1"), "rock");
}

TEST_F(DictImportTest, ImportedRowsGoWithCancel) {
    Open();
    Activate(1);
    Base().ini->Modified = false;
    EXPECT_GT(Import(Source("import-source.ovb")), 0);
    editor.Cancel();
    EXPECT_FALSE(editor.Confirmed);
    EXPECT_EQ(Base().dictionaries[0].size(), 6u);
    EXPECT_EQ(Value("Dict1", "Last"), "5");
    EXPECT_FALSE(Base().ini->Modified);
    ASSERT_TRUE(catalogue.CloseCurrentBase());
    const std::string file = ReadFileBytes(folder.File("small.ovb"));
    EXPECT_NE(
        file.find(
            "[Dict1]\r\nName=Genres\r\nLast=5\r\n1=Rock\r\n2=Jazz\r\n3=Blues\r\n4=Folk\r\n5=Pop\r\n\r\n"),
        std::string::npos);
    EXPECT_EQ(file.find("Ambient"), std::string::npos);
}

TEST_F(DictImportTest, ContactsKeepTheirDetailsAndColours) {
    Open();
    Activate(0);
    EXPECT_EQ(Import(Source("import-source.ovb")), 2);
    EXPECT_TRUE(choice.shown.empty()) << "nothing to pick for the contacts";
    EXPECT_THAT(Texts(), ElementsAre("Anna", "Boris", "Dmitri", "Elena", "Vera")) << "ANNA is Anna";
    const TDictRow& dmitri = RowOf("Dmitri");
    EXPECT_EQ(dmitri.entry, 4);
    EXPECT_EQ(dmitri.cells[kContactPhoneCol], "+7 495 000");
    EXPECT_EQ(dmitri.cells[kContactMailCol], "dmitri@example.org");
    EXPECT_EQ(dmitri.cells[kContactCommentCol], "neighbour");
    EXPECT_EQ(dmitri.cells[kContactDebtColourCol], "16711680;0");
    EXPECT_EQ(dmitri.cells[kContactOwnerColourCol], "255;65280");
    EXPECT_EQ(RowOf("Elena").cells[kContactDebtColourCol], "-1;-1");

    ASSERT_TRUE(editor.Ok());
    EXPECT_EQ(Value("Dict0", "Last"), "5");
    EXPECT_EQ(Value("Dict0", "4.e"), "dmitri@example.org");
    EXPECT_EQ(Value("Dict0", "4.bd"), "0");
    EXPECT_EQ(Value("Dict0", "5"), "Elena");
    EXPECT_EQ(Value("Dict0", "5.cd"), "<none>");
    EXPECT_EQ(Base().contacts[4].ownerBack, 65280);
}

TEST_F(DictImportTest, AReadOnlyPasswordDoesNotKeepTheEntriesOut) {
    Open();
    const std::string path = Source("import-source.ovb", "reader", TProtection::ReadOnlyWithoutPassword);
    // A precondition: with the entries in plain text the import would prove nothing about reading
    // an enciphered base.
    ASSERT_EQ(ReadFileBytes(path).find("Ambient"), std::string::npos) << "the entries are enciphered";
    Activate(1);
    EXPECT_EQ(Import(path), 4) << "Ambient twice, рок-н-ролл and Ska";
    EXPECT_THAT(choice.shown, ElementsAre(ElementsAre("Styles", "Moods")));
    EXPECT_EQ(RowOf("Ska").cells[kDictTextCol], "Ska");
    EXPECT_TRUE(ui.TextsOf(TInteraction::Kind::Password).empty()) << "no password is asked for";
}

// The open base's own file is only read like any other: its own list brings nothing new, and neither
// the document in memory nor the file changes.
TEST_F(DictImportTest, TheBaseItselfBringsNothingNew) {
    Open();
    const std::string own = Base().ini->FileName;
    Activate(1);
    Base().ini->Modified = false;
    // Finding nothing new is still a finished import: the result is 0 and not -1, and the message
    // is shown, yet the editor does not count as changed.
    EXPECT_EQ(Import(own), 0);
    EXPECT_THAT(ui.Messages(), ElementsAre("Imported 0"));
    EXPECT_FALSE(editor.Changed());
    EXPECT_FALSE(Base().ini->Modified);

    // Another list of the same base is a source like any other.
    ui.ClearTranscript();
    EXPECT_EQ(Import(own, 1), 3);
    EXPECT_THAT(Texts(), ElementsAre("Blues", "Folk", "Jazz", "Pop", "Rock", "gift", "live", "rare"));
}

// A count that disagrees with the entries the section holds drops none of them and makes no
// rows for numbers that were never written.
TEST_F(DictImportTest, DamagedCountsDropNoEntry) {
    Open();
    const std::string path = Source("deleted-entries.ovb");
    Base().dictionaries[1] = {"Labels"};
    Activate(2);
    // Entry 3 lies beyond the stated count and is taken all the same, while the gap at 2 gives no
    // row. The two rows are numbered without the gap.
    EXPECT_EQ(Import(path, 1), 2) << "\"Last\" is 1, entries 1 and 3 stand there";
    EXPECT_THAT(Texts(), ElementsAre("One", "Three"));
    EXPECT_THAT(choice.shown, ElementsAre(ElementsAre("Genres", "Count too low", "Absurd count")));

    ui.ClearTranscript();
    // Activate is not called in between, so One and Three stay and Two becomes number 3. A stated
    // count of two billion must not turn into that many rows.
    EXPECT_EQ(Import(path, 2), 1) << "\"Last\" is 2000000000, entry 2 stands there";
    EXPECT_THAT(Texts(), ElementsAre("One", "Three", "Two"));
    EXPECT_EQ(editor.LastEntry(), 3);
}
