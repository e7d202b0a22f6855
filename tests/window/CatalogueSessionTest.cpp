// The main window's commands without the window: the session over the scripted user and a window
// that records what it is asked to do.
#include "window/CatalogueSession.h"

#include "platform/EditorPort.h"
#include "records/RecordEditor.h"

#include "platform/Clock.h"
#include "platform/MainWindowPort.h"
#include "platform/Paths.h"
#include "platform/ScriptedUserInterface.h"
#include "settings/Settings.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "storage/MyIniFiles.h"
#include "storage/Sorting.h"
#include "texts/LanguageTexts.h"

#include "SessionWindow.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>

#include <sys/stat.h>
#include <unistd.h>

using namespace orvisto;
using namespace orvisto::test;

namespace {

// The fixed clock and the day numbers written into the bases both come from this date, so the ages
// in the test data stay the same whatever day the tests run.
const QDate kToday(2025, 3, 14);

// A base of one text column holding the given names, sorted by that column.
void WriteBase(const std::string& path, const std::string& name, const std::vector<std::string>& names) {
    ::unlink(path.c_str());
    // The unlink above removes what an earlier call left at this path, so no old keys mix with the
    // new ones. The object is local and gone before the caller opens the path.
    TIniFile ini(path, false);
    const int createDay = DayNumber(kToday) - 100;
    ini.WriteString("Common", "BaseName", name);
    // Records count from 1: three names give the keys RecordKey(1) to RecordKey(3), and LastID
    // names the last of them. The loop below has to end on the same key.
    ini.WriteString("Common", "LastID", RecordKey(int(names.size())));
    ini.WriteInteger("Common", "MinorVersion", 201);
    ini.WriteInteger("Common", "CreateDate", createDay);
    ini.WriteBool("Common", "Password", false);
    ini.WriteBool("Common", "ReadOnly", false);
    // Made from the same createDay as CreateDate above, so the two values must be changed
    // together.
    ini.WriteString("Common", "Signature", MakeSignature(createDay, ""));
    ini.WriteInteger("Format", "Cols", 1);
    ini.WriteInteger("Format", "Col0", 0);
    ini.WriteInteger("Format", "Dicts", 0);
    // The caption of the column counts from 1 (Name1), while its format entry and its values in
    // the records count from 0 (Col0).
    ini.WriteString("Columns", "Name1", "Artist");
    for (size_t r = 0; r < names.size(); ++r) {
        const std::string key = RecordKey(int(r) + 1);
        ini.WriteInteger(key, "Ent", DayNumber(kToday) - 50);
        ini.WriteString(key, "Col0", names[r]);
    }
}

// The recording window, with the list shown and the base sorted as the main window does.
struct CatalogueSession : ::testing::Test {
    TTempFolder program;
    TTempFolder data;
    TFixedClock clock{kToday};
    TSetup setup;
    TScriptedUserInterface user;
    TSessionWindow window;
    std::vector<bool> timer;
    // Declared last on purpose: it is built from setup, user, window and clock, and its timer
    // callback writes into the fixture. Members are constructed from top to bottom and destroyed
    // in reverse, so these exist for the session's whole life.
    TCatalogueSession session{setup,         user, window, clock, [this](bool on) { timer.push_back(on); },
                              [](uint8_t) {}};

    void SetUp() override {
        // The session received the window in its constructor, so the pointer back can be set only
        // now that both exist.
        window.session = &session;
        SetProgramFolder(program.Path());
        LoadLanguageFromBytes(ReadFileBytes(ORVISTO_SOURCE_DIR "/data/languages/english.lng"));
    }
    // The program folder and the loaded language are set through free functions and would outlive
    // the fixture, so they are cleared here and the next test does not inherit them.
    void TearDown() override {
        SetProgramFolder("");
        LoadLanguageFromBytes("");
    }
    // The default names are out of order on purpose. Once the base is open they stand as ABBA,
    // Blur, Queen in rows 1 to 3, which the sorting test relies on.
    std::string Base(const std::string& file, const std::string& name,
                     const std::vector<std::string>& names = {"Queen", "ABBA", "Blur"}) {
        const std::string path = data.File(file);
        WriteBase(path, name, names);
        return path;
    }
    std::string CurrentName() const {
        return session.list.CellText(kFirstDataCol, session.list.CurrentRow());
    }
};

// With nothing open the current base is -1 and its pointer null. The commands must cope with that
// and return before they put a question, hence the empty transcript.
TEST_F(CatalogueSession, CommandsWithoutABaseAskNothing) {
    EXPECT_EQ(session.CurrentBase(), -1);
    EXPECT_EQ(session.Current(), nullptr);
    session.SaveBaseAs();
    session.ChangeBasePassword();
    session.SettingsAccepted();
    EXPECT_TRUE(user.Transcript().empty());
    EXPECT_EQ(session.SessionState().currentTab, -1);
}

TEST_F(CatalogueSession, OpenSaveAsAndPasswordGoThroughThePorts) {
    const std::string path = Base("one.ovb", "One");
    // An answer without a path plays the user cancelling the file dialog. Answers are queued ahead
    // of the command that uses them, and the check at the end of the test proves that none was
    // left over.
    user.AnswerFile(std::nullopt);
    session.OpenBase();
    EXPECT_TRUE(session.catalogue.Bases.empty()) << "cancelled";

    user.AnswerFile(path);
    session.OpenBase();
    ASSERT_EQ(session.CurrentBase(), 0);
    EXPECT_EQ(window.tabs, (std::vector<std::string>{"One"}));
    EXPECT_EQ(session.Current()->name, "One");

    // Save As starts in the base's folder; a file that exists is replaced only when the user says so.
    const std::string taken = Base("taken.ovb", "Taken");
    const std::string copy = data.File("copy.ovb");
    // Three answers serve one command: the first path exists, the No refuses to replace it, and
    // Save As then asks for a file again and gets the free path. Without the third answer the
    // second question would have nothing to take.
    user.AnswerFile(taken);
    user.AnswerYesNo(false);
    user.AnswerFile(copy);
    session.SaveBaseAs();
    EXPECT_EQ(user.TextsOf(TInteraction::Kind::SaveFile).back(),
              LangText("SaveDialogTitle") + " | " + data.Path());
    EXPECT_EQ(user.TextsOf(TInteraction::Kind::Question), (std::vector<std::string>{"replace " + taken}));
    // Save As moves the open base to the new file instead of opening a second one: the list still
    // has one entry, and its ini now points to the copy.
    ASSERT_EQ(session.catalogue.Bases.size(), 1u);
    EXPECT_EQ(session.Current()->ini->FileName, copy);
    EXPECT_EQ(ReadFileBytes(taken).find("Taken") != std::string::npos, true) << "the declined file is kept";

    // The password window's answer gives the base its protection.
    user.AnswerNewPassword({true, "s3cret", true});
    session.ChangeBasePassword();
    EXPECT_EQ(user.TextsOf(TInteraction::Kind::NewPassword),
              (std::vector<std::string>{"One [no password yet]"}));
    EXPECT_TRUE(session.Current()->ini->ReadBool("Common", "ReadOnly", false));
    // The default answer plays a cancelled window. The call still shows whether the caption lost
    // its mark, as a password was set just before.
    user.AnswerNewPassword({});
    session.ChangeBasePassword();
    EXPECT_EQ(user.TextsOf(TInteraction::Kind::NewPassword).back(), "One") << "a password exists now";
    EXPECT_TRUE(session.Current()->ini->ReadBool("Common", "ReadOnly", false)) << "cancelled: unchanged";

    session.CloseCurrentBase();
    EXPECT_TRUE(session.catalogue.Bases.empty());
    EXPECT_TRUE(window.tabs.empty());
    EXPECT_TRUE(user.AllAnswersUsed());
}

TEST_F(CatalogueSession, ReopensTheSavedBasesWithTheirFiltersThenTheCommandLineFiles) {
    const std::string a = Base("a.ovb", "First");
    const std::string b = Base("b.ovb", "Second");
    Base("cmd.ovb", "From the shell");
    // Both bases have one column. The first stored filter has one value and fits; the second
    // claims three and must be replaced by a single empty value.
    WriteFileBytes(SettingsFilePath(), "[Filters]\nFiltersCount=2\nFilter_0_count=1\nFilter_0_0=B*\n"
                                       "Filter_1_count=3\nFilter_1_0=columns changed\n");
    setup.SaveFilters = true;
    setup.BasesToOpen = {{a, 0}, {b, 1}};
    setup.OpenedTab = 0;
    const QString previous = QDir::currentPath();
    // The folder is changed so that the bare name cmd.ovb resolves into the data folder. It is put
    // back right after the call, before an ASSERT can leave the test early.
    QDir::setCurrent(QString::fromStdString(data.Path()));
    session.ReopenBases({"cmd.ovb"});
    QDir::setCurrent(previous);

    ASSERT_EQ(session.catalogue.Bases.size(), 3u);
    EXPECT_EQ(window.tabs, (std::vector<std::string>{"First", "Second", "From the shell"}));
    EXPECT_EQ(session.catalogue.Bases[0]->filter.values, (std::vector<std::string>{"B*"}));
    EXPECT_EQ(session.catalogue.Bases[1]->filter.values, (std::vector<std::string>{""}))
        << "a stored filter of another column count is dropped";
    EXPECT_EQ(session.catalogue.Bases[2]->ini->FileName, data.File("cmd.ovb")) << "a full path";
    EXPECT_TRUE(setup.BasesToOpen.empty());
    // The call is searched for in the whole record because it is not the last one: the command
    // line file is opened afterwards and takes over as the current tab, 2 rather than the saved 0.
    EXPECT_NE(std::find(window.calls.begin(), window.calls.end(), "ShowBase 0 1"), window.calls.end())
        << "the saved tab is shown";

    const TSessionState state = session.SessionState();
    EXPECT_EQ(state.openBases, (std::vector<std::string>{a, b, data.File("cmd.ovb")}));
    EXPECT_EQ(state.filters[0], (std::vector<std::string>{"B*"}));
    EXPECT_EQ(state.currentTab, 2);
}

// Ascending order puts Queen in row 3; after sortBack is set and the settings are accepted it
// stands in row 1. The cursor must follow the record, so a session that kept the row number would
// end on ABBA.
TEST_F(CatalogueSession, SettingsAcceptedSortsAgainAndKeepsTheCurrentRecord) {
    user.AnswerFile(Base("sort.ovb", "Sort"));
    session.OpenBase();
    ASSERT_EQ(session.CurrentBase(), 0);
    session.list.SetCurrentRow(3);
    ASSERT_EQ(CurrentName(), "Queen");
    TBase& base = *session.Current();
    base.filter.sortBack = true;
    session.SettingsAccepted();
    EXPECT_EQ(session.list.CellText(kFirstDataCol, 1), "Queen") << "sorted descending";
    EXPECT_EQ(CurrentName(), "Queen");
    EXPECT_EQ(session.list.CurrentRow(), 1);
}

} // namespace

TEST_F(CatalogueSession, DictionaryAndRecordCommandsGoThroughTheEditorPort) {
    TScriptedEditors editors;
    session.Editors = &editors;
    int refreshed = 0;
    session.RefreshInfo = [&] { ++refreshed; };
    // Opened through the catalogue directly, so no file dialog comes up and no answer has to be
    // scripted.
    session.catalogue.OpenBaseFile(Base("one.ovb", "One"), false, false);
    ASSERT_EQ(session.CurrentBase(), 0);

    // Plain editing of the contacts: the autosave waits while the window is open; OK shows the base
    // again on the same record.
    session.list.SetCurrentRow(2);
    const std::string current = CurrentName();
    bool editorOpen = false;
    // Runs while the editor counts as shown, which is the one moment to see EditorOpen set; after
    // the command it must be false again. Returning true plays OK, and dictionary 0 is the
    // contacts.
    editors.onEntries = [&](TBase&, int dictionary) {
        editorOpen = session.catalogue.EditorOpen;
        EXPECT_EQ(dictionary, 0);
        return true;
    };
    session.EditContacts();
    EXPECT_TRUE(editorOpen);
    EXPECT_FALSE(session.catalogue.EditorOpen);
    EXPECT_EQ(CurrentName(), current);
    EXPECT_EQ(editors.entriesShown, 1);

    // Adding a record: the cursor goes to it and the info panel is asked afresh.
    editors.onRecord = [](TRecordEditor& editor) {
        editor.firstName = "Abc";
        return editor.Save();
    };
    session.AddNewRecord();
    EXPECT_EQ(editors.recordsShown, 1);
    EXPECT_EQ(CurrentName(), "Abc");
    // The counter covers the whole test, so 1 also proves that editing the contacts did not ask
    // for a refresh.
    EXPECT_EQ(refreshed, 1);
}

// The strong protection through the session's commands: after the conversion, the settings and the
// closing, no file in the base's folder or the program's folder (settings included) holds a byte of
// the marker put into the base's name, its records and its filter.
TEST_F(CatalogueSession, AnEncryptedBaseLeavesNoPlainTextInAnyFileWritten) {
    const std::string marker = "QZX-SESSION-MARKER";
    const std::string path = Base("secret.ovb", "Name " + marker, {"Artist " + marker, "Other " + marker});
    // Backup, base list and filters are all switched on, so that the places where plain text could
    // end up really get written.
    setup.MakeBackUp = true;
    setup.SaveBaseList = true;
    setup.SaveFilters = true;
    user.AnswerFile(path);
    session.OpenBase();
    ASSERT_EQ(session.CurrentBase(), 0);
    // Returns the file names rather than a yes or no, so a failed comparison prints which file
    // holds the marker. Hidden files and subfolders are searched too.
    auto filesWithMarker = [&] {
        std::vector<std::string> found;
        for (const std::string& folder : {data.Path(), program.Path()}) {
            QDirIterator it(QString::fromStdString(folder), QDir::Files | QDir::Hidden | QDir::System,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const std::string file = it.next().toStdString();
                if (ReadFileBytes(file).find(marker) != std::string::npos) found.push_back(file);
            }
        }
        return found;
    };
    // Proves that the search can find the marker at all; otherwise the empty results below would
    // mean nothing.
    ASSERT_FALSE(filesWithMarker().empty()) << "the plain base and its backup hold it";

    user.AnswerNewPassword({true, "Sealed", false, true});
    session.ChangeBasePassword();
    EXPECT_EQ(filesWithMarker(), std::vector<std::string>{});
    // The filter holds the marker in memory just before the settings are saved with SaveFilters
    // on, so a session state that passed it on would leave it in the settings file.
    session.Current()->filter.values = {marker};
    SaveSettings(setup, SettingsFilePath(), session.SessionState());
    session.CloseCurrentBase();
    EXPECT_TRUE(session.catalogue.Bases.empty());
    EXPECT_EQ(filesWithMarker(), std::vector<std::string>{});

    setup.BasesToOpen = {{path, 0}};
    user.AnswerPassword(TPasswordOutcome::Ok, "Sealed");
    session.ReopenBases({});
    ASSERT_EQ(session.catalogue.Bases.size(), 1u);
    EXPECT_EQ(session.Current()->name, "Name " + marker);
    // The name came back from the encrypted file, but the filter is one empty value, as the
    // settings held nothing to restore.
    EXPECT_EQ(session.Current()->filter.values, (std::vector<std::string>{""})) << "no filter was kept";
    EXPECT_TRUE(user.AllAnswersUsed());
}
