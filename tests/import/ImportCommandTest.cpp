// The import and the list export through the session, as the menu runs them: the file chosen, the
// dialog answered, the records in the base as one undo step; a list exported and imported into a
// new base gives the same list.
#include "window/CatalogueSession.h"

#include "import/ImportCommand.h"
#include "storage/BaseFile.h"
#include "storage/LogFile.h"
#include "storage/MyIniFiles.h"
#include "texts/LanguageTexts.h"

#include "SessionWindow.h"
#include "SmallBase.h"

using namespace orvisto;
using namespace orvisto::test;

namespace {

// The session's constructor is handed setup, user, window and clock, and members are built in the
// order they are declared, so these must stay above it.
struct ImportCommandTest : ::testing::Test {
    TTempFolder program;
    TTempFolder folder;
    TFixedClock clock{QDateTime(QDate(2024, 3, 10), QTime(14, 30))};
    TSetup setup;
    TScriptedUserInterface user;
    TSessionWindow window;
    TCatalogueSession session{setup, user, window, clock, [](bool) {}, [](uint8_t) {}};
    // What a test does to the dialog before it is accepted; by default the proposals stand as they
    // are.
    std::function<void(TImportDialog&)> answer = [](TImportDialog&) {};
    int dialogs = 0;

    void SetUp() override {
        // The window is built before the session, so it can be pointed at it only now.
        window.session = &session;
        SetProgramFolder(program.Path());
        LoadLanguageFromBytes(ReadFileBytes(ORVISTO_SOURCE_DIR "/data/languages/english.lng"));
        // Stands in for showing the form: it counts the call, lets the test change the dialog and
        // then accepts it once. A refused Accept therefore ends the import instead of waiting for
        // another answer.
        session.AskImport = [this](TImportDialog& d) {
            ++dialogs;
            answer(d);
            return d.Accept(user);
        };
    }
    // The program folder and the language are set through free functions and would outlast the
    // fixture, so they are not left to the next test.
    void TearDown() override {
        SetProgramFolder("");
        LoadLanguageFromBytes("");
    }
    int Open(const std::string& text = SmallBaseText()) {
        const std::string path = folder.File("small.ovb");
        WriteFileBytes(path, text);
        const int b = session.catalogue.OpenBaseFile(path, false, true);
        // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function that
        // returns void.
        EXPECT_GE(b, 0);
        window.current = b;
        session.list.ShowBase(b, -1, true);
        // Shown again, the list writes its column widths into the document, as every command's
        // showing does.
        session.list.ShowBase(b, b, false);
        return b;
    }
    TBase& Base(int b) { return *session.catalogue.Bases[size_t(b)]; }
    // The file answer must be queued before the export asks for it. The name's ending picks the
    // format: list.csv gives CSV, list.json a JSON array.
    std::string Export(const std::string& name) {
        const std::string path = folder.File(name);
        user.AnswerFile(path);
        session.ExportList();
        return ReadFileBytes(path);
    }
    std::string LastMessage() const { return user.Transcript().empty() ? "" : user.Transcript().back().text; }
};

} // namespace

TEST_F(ImportCommandTest, ExportedListImportedIntoANewBaseGivesTheSameList) {
    Open();
    const std::string csv = Export("list.csv");
    ASSERT_FALSE(csv.empty());
    EXPECT_EQ(LastMessage(), "Records exported: 3");

    answer = [](TImportDialog& d) { d.intoNewBase = true; };
    // The answers are used up in the order they are queued: first the source, then the file of the
    // new base.
    user.AnswerFile(folder.File("list.csv"));
    user.AnswerFile(folder.File("again.ovb"));
    session.ImportFile();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(LastMessage(), "Records imported: 3");
    // The function after << runs only when the check fails, and then prints every message so far
    // to show where the import stopped.
    ASSERT_EQ(session.catalogue.Bases.size(), 2u) << [&] {
        std::string all;
        for (const auto& m : user.Transcript()) all += m.text + "\n";
        return all;
    }();
    // The new base must be the current one, or the export below would write the first base again
    // and compare equal for the wrong reason.
    EXPECT_EQ(session.CurrentBase(), 1);
    const TBase& imported = Base(1);
    EXPECT_EQ(imported.base.size(), 3u);
    EXPECT_EQ(Export("again.csv"), csv);
    // One log entry per record.
    ASSERT_TRUE(imported.log);
    EXPECT_EQ(imported.log->EntryCount(), 3);

    // The JSON export of the same list: an array of three objects.
    const std::string json = Export("list.json");
    EXPECT_EQ(json.front(), '[');
    EXPECT_NE(json.find("\"Artist\""), std::string::npos);
}

TEST_F(ImportCommandTest, IntoTheOpenBaseAsOneUndoStep) {
    const int b = Open();
    WriteFileBytes(folder.File("more.tsv"), "Artist\tTitle\tGenre\tYear\r\nMira\tDawn\tska\t1999\r\n"
                                            "Mira\tDusk\trock\tnineteen\r\n");
    answer = [](TImportDialog& d) {
        EXPECT_TRUE(d.CanImportIntoTarget());
        EXPECT_FALSE(d.intoNewBase) << "an open base that may be written is the first choice";
        // Source columns 0 to 3 go to base columns 0, 1, 3 and 6; column 2, the carrier, gets
        // nothing from this file.
        EXPECT_EQ(d.targetOfSource, (std::vector<int>{0, 1, 3, 6}));
        const auto lines = d.CountLines();
        // A failed ASSERT here leaves only the lambda; the dialog is still accepted and the test
        // goes on.
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0], "Records to add: 2");
        EXPECT_EQ(lines[1], "Dictionary entries to add: 1");
        EXPECT_EQ(lines[2], "Values refused: 1");
    };
    // The whole document is kept as text, so the comparison after Undo also covers the new
    // dictionary entry, not just the number of records.
    const std::string before = Base(b).ini->Serialize();
    user.AnswerFile(folder.File("more.tsv"));
    session.ImportFile();
    EXPECT_EQ(LastMessage(), "Records imported: 2");
    EXPECT_EQ(Base(b).base.size(), 5u);
    // The base had three records, so Dusk is 00005. Its "rock" is found as entry 1, while "ska"
    // becomes entry 6 after the five already there.
    EXPECT_EQ(Base(b).ini->ReadString("00005", "Col3", ""), "1");
    EXPECT_EQ(Base(b).ini->ReadString("Dict1", "6", ""), "ska");
    ASSERT_TRUE(session.UndoMenu().canUndo);
    session.Undo();
    EXPECT_EQ(Base(b).base.size(), 3u);
    EXPECT_EQ(Base(b).ini->Serialize(), before);
}

TEST_F(ImportCommandTest, SourcesRefusedWithTheirMessageAndNothingWritten) {
    const int b = Open();
    const std::string before = Base(b).ini->Serialize();
    WriteFileBytes(folder.File("blank.csv"), "\r\n");
    struct Case {
        std::string file;
        std::string message;
    } cases[] = {{folder.File("missing.csv"), "cannot be read"}, {folder.File("blank.csv"), "holds no row"}};
    for (const Case& c : cases) {
        user.AnswerFile(c.file);
        session.ImportFile();
        EXPECT_NE(LastMessage().find(c.message), std::string::npos) << LastMessage();
        EXPECT_NE(LastMessage().find(c.file), std::string::npos) << "names the file";
    }
    // Both sources fail before the dialog would be shown, so it was never asked for.
    EXPECT_EQ(dialogs, 0);
    // Every column left out: the dialog says so and stays.
    WriteFileBytes(folder.File("one.csv"), "A,B\n1,2\n");
    answer = [](TImportDialog& d) {
        // Choice 0 is the one that leaves a column out.
        for (size_t c = 0; c < d.table.titles.size(); ++c) d.Choose(c, 0);
    };
    user.AnswerFile(folder.File("one.csv"));
    session.ImportFile();
    EXPECT_EQ(LastMessage(), LangText("MessageImportNoColumns"));
    EXPECT_EQ(Base(b).ini->Serialize(), before);
    EXPECT_EQ(session.catalogue.Bases.size(), 1u);
}

TEST_F(ImportCommandTest, ANewBaseNeverOverwritesAnOpenOne) {
    Open();
    WriteFileBytes(folder.File("one.csv"), "Artist,Title\nA,B\n");
    answer = [](TImportDialog& d) { d.intoNewBase = true; };
    user.AnswerFile(folder.File("one.csv"));
    // Names the file of the base opened above as the place for the new one. No second base may
    // appear, and the open one must keep its three records.
    user.AnswerFile(folder.File("small.ovb"));
    session.ImportFile();
    EXPECT_EQ(session.catalogue.Bases.size(), 1u);
    EXPECT_EQ(Base(0).base.size(), 3u);
}
