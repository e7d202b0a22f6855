// A base under the strong protection, as the catalogue opens, saves, converts and closes it: what
// lies on disk, what a wrong password or a changed file shows, and which files could betray it.
#include "design/BasePassword.h"
#include "design/BaseSetup.h"
#include "platform/Clock.h"
#include "platform/MainWindowPort.h"
#include "platform/ScriptedUserInterface.h"
#include "settings/Settings.h"
#include "storage/BaseFile.h"
#include "storage/BaseFormat.h"
#include "storage/Catalogue.h"
#include "storage/LogFile.h"
#include "storage/MyIniFiles.h"
#include "storage/SafeFile.h"
#include "storage/StrongBox.h"
#include "texts/LanguageTexts.h"

#include "TestSupport.h"

#include <QDirIterator>

#include <random>
#include <unistd.h>

using namespace orvisto;
using namespace orvisto::test;

namespace {

const QDate kToday(2026, 12, 22);
// Searched for as one unbroken run of bytes, in files and in shown texts alike, so it must not be
// split or re-encoded anywhere it is planted.
const std::string kMarker = "ZQX-MARKER";

// Short made-up texts let the tests compare whole messages. %BaseFile% is filled with the path, so
// a wrong password shows "WrongOrDamaged " followed by the base's path.
const char kTestLanguage[] = "MessageBaseCorrupt=Corrupt %BaseFile%\n"
                             "MessageStrongWrongPassword=WrongOrDamaged %BaseFile%\n"
                             "MessageStrongDone=SealedNow\n"
                             "MessageStrongToWeak=Weak?\n"
                             "MessageStrongToPlain=Plain?\n"
                             "MessageBaseProtected=Protected %BaseFile%\n"
                             "MessageLoadingBase=Loading\n"
                             "MessageStrongDeriving=Deriving\n";

// A base of four columns whose records carry random texts (every byte a value may hold), the
// marker among them.
void WriteRandomBase(const std::string& path, std::mt19937& random, int records) {
    ::unlink(path.c_str());
    // The old file has to be gone by now. RandomBasesComeBackWhole writes to the same path on each
    // round, and a container left there would open sealed and read-only, so these writes would
    // never reach the disk. Nothing here calls UpdateFile: the text is expected on disk once ini
    // is destroyed.
    TIniFile ini(path, false);
    ini.WriteString("Common", "BaseName", "Secret " + kMarker);
    // Records are numbered from 1 without gaps, so the count is also the last key in use; with 5
    // records the next one added is 00006.
    ini.WriteString("Common", "LastID", RecordKey(records));
    ini.WriteInteger("Common", "MinorVersion", 201);
    ini.WriteInteger("Common", "CreateDate", 45000);
    ini.WriteBool("Common", "Password", false);
    ini.WriteBool("Common", "ReadOnly", false);
    // Takes the same day number as CreateDate above; change the two together.
    ini.WriteString("Common", "Signature", MakeSignature(45000, ""));
    ini.WriteInteger("Format", "Cols", 4);
    for (int i = 0; i < 4; ++i) ini.WriteInteger("Format", ColumnKey(i), i < 3 ? i : 5);
    ini.WriteInteger("Format", "Dicts", 0);
    ini.WriteInteger("Dict0", "Last", 1);
    // Comes back as contacts[1].name when the base is opened as an import source.
    ini.WriteString("Dict0", "1", "Contact " + kMarker);
    // Gives 0 to 39 random bytes and then the ten of the marker. The bytes run from 33 to 232,
    // which leaves out line breaks and blanks but brings in high bytes that need not form valid
    // UTF-8.
    auto text = [&] {
        std::string t(size_t(random() % 40), '\0');
        for (char& c : t) c = char(33 + random() % 200); // no line breaks, no blanks at the ends
        return t + kMarker;
    };
    for (int r = 1; r <= records; ++r) {
        const std::string key = RecordKey(r);
        ini.WriteInteger(key, "Ent", 45000 + r);
        ini.WriteString(key, "Col0", text());
        ini.WriteString(key, "Col1", text());
        ini.WriteInteger(key, "Col2", 65);
        ini.WriteString(key, "Col3", text());
        ini.WriteInteger(key, "Lines", 1);
        ini.WriteString(key, "Line1", text());
    }
}

// GoogleTest builds a new fixture for each test, so folder, catalogue, scripted answers and random
// sequence start afresh. Within a test the catalogue is expected to be empty before an open, which
// is why a successful OpenBaseFile is compared with index 0; a refused one gives -1.
struct StrongBaseTest : ::testing::Test {
    TTempFolder dir;
    TSetup setup;
    TScriptedUserInterface ui;
    TRecordingMainWindow window;
    TFixedClock clock{kToday};
    // Must stay below setup, ui, window and clock: members are built in the order they are
    // declared, and the catalogue is handed these four. Tests alter setup and queue answers
    // afterwards, and the catalogue works with those changes.
    TCatalogue catalogue{setup, ui, window, clock};
    // A fixed seed gives the same base texts on each run, so a failure in them can be repeated.
    // Salts and nonces do not come from here.
    std::mt19937 random{3232};

    // The loaded texts are shared by the whole process, so they are loaded once for the suite and
    // replaced after its last test.
    static void SetUpTestSuite() { LoadLanguageFromBytes(kTestLanguage); }
    static void TearDownTestSuite() { LoadLanguageFromBytes(""); }

    std::string Path() const { return dir.File("secret.ovb"); }

    // The base made strong with password, closed, and its file returned.
    std::string StrongBase(const std::string& password, int records = 3) {
        // Goes the way a user's base does: written plain, opened, converted under a new key, then
        // closed so that the file can be opened again as index 0. The caller has to queue a
        // password for that.
        WriteRandomBase(Path(), random, records);
        // EXPECT and not ASSERT, because a GoogleTest ASSERT returns without a value and does not
        // compile in a function that returns a string.
        EXPECT_EQ(catalogue.OpenBaseFile(Path(), false, false), 0);
        TBase& base = *catalogue.Bases[0];
        // DeriveNew empties the string it is given, so it gets a copy and the caller's password
        // stays usable.
        std::string typed = password;
        EXPECT_TRUE(MakeBaseStrong(base, TStrongKey::DeriveNew(typed), clock));
        EXPECT_TRUE(catalogue.CloseCurrentBase());
        return Path();
    }

    // Copies the texts out of the rows, so the result can still be compared after the base is
    // closed and opened again.
    std::vector<std::vector<std::string>> Rows(int b) const {
        std::vector<std::vector<std::string>> rows;
        for (const TRow& row : catalogue.Bases[size_t(b)]->base) {
            std::vector<std::string> texts;
            for (size_t i = 0; i < row.size(); ++i) texts.push_back(row.Text(i));
            rows.push_back(texts);
        }
        return rows;
    }

    // Every file under the folder that holds the marker in its bytes.
    std::vector<std::string> FilesWithMarker() const {
        std::vector<std::string> found;
        // Hidden and system entries are included so that a temporary or dot file left beside the
        // base is searched as well.
        QDirIterator it(QString::fromStdString(dir.Path()), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const std::string path = it.next().toStdString();
            if (ReadFileBytes(path).find(kMarker) != std::string::npos) found.push_back(path);
        }
        return found;
    }

    // The transcript reaches back to the last ClearTranscript, so a test that wants to judge one
    // attempt clears it first.
    bool TranscriptMentionsMarker() const {
        for (const TInteraction& i : ui.Transcript())
            if (i.text.find(kMarker) != std::string::npos) return true;
        return false;
    }
};

} // namespace

TEST_F(StrongBaseTest, RandomBasesComeBackWhole) {
    for (const int records : {0, 1, 40, 300}) {
        SCOPED_TRACE(records);
        WriteRandomBase(Path(), random, records);
        ASSERT_EQ(catalogue.OpenBaseFile(Path(), false, false), 0);
        // Taken while the base is still plain; the rows read back from the container must equal
        // these.
        const auto plainRows = Rows(0);
        std::string password = "pass " + std::to_string(records);
        ASSERT_TRUE(MakeBaseStrong(*catalogue.Bases[0], TStrongKey::DeriveNew(password), clock));
        ASSERT_TRUE(catalogue.CloseCurrentBase());
        EXPECT_TRUE(LooksStrong(ReadFileBytes(Path())));

        // Built a second time because DeriveNew has emptied the first string. For 40 records both
        // are "pass 40".
        ui.AnswerPassword(TPasswordOutcome::Ok, "pass " + std::to_string(records));
        ASSERT_EQ(catalogue.OpenBaseFile(Path(), false, false), 0);
        EXPECT_EQ(Rows(0), plainRows);
        EXPECT_EQ(catalogue.Bases[0]->name, "Secret " + kMarker);
        // A container is read-only until its key opens it, so a writable document shows that
        // unsealing lifted that state.
        EXPECT_FALSE(catalogue.Bases[0]->ini->ReadOnly);
        EXPECT_TRUE(HasStrongProtection(*catalogue.Bases[0]->ini));
        ASSERT_TRUE(catalogue.CloseCurrentBase());
    }
}

TEST_F(StrongBaseTest, AWrongPasswordOpensNothingAndAskingAgainWorks) {
    const std::string path = StrongBase("Right one");
    const std::string before = ReadFileBytes(path);
    // Drops what was recorded while the base was made, as Messages is compared below with a list
    // of exactly one text.
    ui.ClearTranscript();
    // Differs from the real password in the case of one letter.
    ui.AnswerPassword(TPasswordOutcome::Ok, "right one");
    EXPECT_EQ(catalogue.OpenBaseFile(path, false, false), -1);
    EXPECT_TRUE(catalogue.Bases.empty());
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"WrongOrDamaged " + path});
    // A refused open must also take down the progress display it may have put up.
    EXPECT_FALSE(ui.ProgressVisible());
    EXPECT_EQ(ReadFileBytes(path), before);

    ui.AnswerPassword(TPasswordOutcome::Cancel);
    EXPECT_EQ(catalogue.OpenBaseFile(path, false, false), -1);
    ui.AnswerPassword(TPasswordOutcome::Ok, "Right one");
    ASSERT_EQ(catalogue.OpenBaseFile(path, false, false), 0);
    // Covers all three attempts: wrong, cancelled and successful. The base's name contains the
    // marker, so a prompt that showed the name in place of the path would be caught here.
    EXPECT_FALSE(TranscriptMentionsMarker()) << "the prompt names the file, not the base";
    EXPECT_EQ(ui.TextsOf(TInteraction::Kind::Password).back(), path);
}

TEST_F(StrongBaseTest, EverySingleByteChangeOfTheFileIsRefusedShowingNothing) {
    // One record keeps the file short, since each of its bytes costs a complete attempt to open
    // it.
    const std::string path = StrongBase("pw", 1);
    const std::string sealed = ReadFileBytes(path);
    ::unlink(ChangeFileExt(path, ".log").c_str());
    // The log was deleted just before, so the check at the end of the round shows that a refused
    // open does not create one.
    for (size_t i = 0; i < sealed.size(); ++i) {
        std::string changed = sealed;
        // Odd offsets get their lowest bit flipped, even ones their highest. Byte 0, 'O' (0x4F),
        // becomes 0xCF, and byte 1, 'r' (0x72), becomes 0x73.
        changed[i] = char(uint8_t(changed[i]) ^ (i % 2 ? 0x01 : 0x80));
        WriteFileBytes(path, changed);
        ui.ClearTranscript();
        ui.AnswerPassword(TPasswordOutcome::Ok, "pw");
        ASSERT_EQ(catalogue.OpenBaseFile(path, false, false), -1) << "byte " << i;
        ASSERT_FALSE(TranscriptMentionsMarker()) << "byte " << i;
        ASSERT_EQ(ReadFileBytes(path), changed) << "nothing is written over it";
        ASSERT_FALSE(PathExists(ChangeFileExt(path, ".log"))) << "byte " << i;
    }
}

TEST_F(StrongBaseTest, AFileCutAtAnyLengthIsRefused) {
    const std::string path = StrongBase("pw", 1);
    const std::string sealed = ReadFileBytes(path);
    for (size_t length = 1; length < sealed.size(); ++length) {
        WriteFileBytes(path, sealed.substr(0, length));
        ui.ClearTranscript();
        // A file too short to hold header and tag is refused before a password is asked for, so an
        // answer queued for it would be left over and fail the AllAnswersUsed check. From
        // kStrongOverhead on, the prompt must appear and the refusal comes after it.
        if (length >= kStrongOverhead) ui.AnswerPassword(TPasswordOutcome::Ok, "pw");
        ASSERT_EQ(catalogue.OpenBaseFile(path, false, false), -1) << length;
        ASSERT_FALSE(TranscriptMentionsMarker()) << length;
        ASSERT_TRUE(ui.AllAnswersUsed()) << length;
    }
}

// Convert, work, autosave, close, remember the session: no file the program wrote beside the base
// holds a byte of the marker in the records, names, log and filter.
TEST_F(StrongBaseTest, NoPlainTextReachesAnyFileTheProgramWrites) {
    // These settings widen what the program may write: a backup on opening, autosaves and
    // remembered filters.
    setup.MakeBackUp = true;
    setup.AutoSave = true;
    setup.AutoSaveMinutes = 1;
    setup.SaveFilters = true;
    WriteRandomBase(Path(), random, 5);
    ASSERT_EQ(catalogue.OpenBaseFile(Path(), false, false), 0); // the backup: the plain file
    TBase& base = *catalogue.Bases[0];
    base.log->AddEntry(laNewRecord, wpDate, base, "Entry " + kMarker, "00001", "1", 45000.5);
    // Proves the search itself works: with the files still plain it must find the marker, or the
    // empty results below would mean nothing.
    ASSERT_FALSE(FilesWithMarker().empty());

    // The third field is the read-only mode and the fourth asks for the strong protection; the
    // tests that leave the protection pass false there.
    ui.AnswerNewPassword({true, "Sealed", false, true});
    ASSERT_TRUE(ChangeBasePassword(base, ui, clock));
    EXPECT_EQ(ui.Messages().back(), "SealedNow");
    EXPECT_EQ(FilesWithMarker(), std::vector<std::string>{}) << "base, backup and log were rewritten";

    TRecordData record;
    record.entered = "46000";
    record.columns = {"Added " + kMarker, "x", "0", "y"};
    record.lines = {"Line " + kMarker};
    AppendRecord(base, record);
    base.log->AddEntry(laNewRecord, wpDate, base, "Added " + kMarker, "00006", "", 46000.5);
    base.filter.values = {kMarker, "", "", ""};
    // At this moment the new record, the log entry and the filter all hold the marker in memory,
    // so whatever the tick writes is searched while the base is still open.
    catalogue.AutoSaveTick();
    EXPECT_EQ(FilesWithMarker(), std::vector<std::string>{});

    TSessionState state;
    state.openBases.push_back(base.ini->FileName);
    // The filter's value is the marker and SaveFilters is on, yet the settings file written next,
    // inside the searched folder, must not contain it.
    state.filters.push_back(FilterToRemember(base));
    setup.SaveBaseList = true;
    SaveSettings(setup, dir.File("Orvisto2.ini"), state);
    ASSERT_TRUE(catalogue.CloseCurrentBase());
    EXPECT_EQ(FilesWithMarker(), std::vector<std::string>{});
    EXPECT_TRUE(LooksStrong(ReadFileBytes(ChangeFileExt(Path(), ".log"))));
    EXPECT_TRUE(LooksStrong(ReadFileBytes(ChangeFileExt(Path(), ".bak"))));

    // Opened again, the log reads back from its container and the backup is the container.
    ui.AnswerPassword(TPasswordOutcome::Ok, "Sealed");
    ASSERT_EQ(catalogue.OpenBaseFile(Path(), false, false), 0);
    const TLog& log = *catalogue.Bases[0]->log;
    // One entry was made before the conversion and one after it, so the count shows that
    // converting carried the older entry into the sealed log.
    ASSERT_EQ(log.EntryCount(), 2);
    EXPECT_EQ(log.LogEntries[1].RecordName, "Added " + kMarker);
    EXPECT_FALSE(log.LogDamaged);
    EXPECT_EQ(catalogue.Bases[0]->base.size(), 6u);
}

TEST_F(StrongBaseTest, LeavingTheStrongProtectionIsAskedFirst) {
    const std::string path = StrongBase("pw");
    struct TCase {
        const char* what;
        std::string newPassword;
        bool readOnlyMode;
        bool yes;
        std::string question;
        bool strongAfter;
        bool fullPasswordAfter;
    };
    // A new password makes the question "Weak?" and an empty one makes it "Plain?". Declining must
    // leave the file strong and make ChangeBasePassword return false.
    const TCase cases[] = {
        {"to the specified password, declined", "old", false, false, "Weak?", true, false},
        {"to the specified password", "old", false, true, "Weak?", false, true},
        {"to no password", "", false, true, "Plain?", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Read from the disk, not assumed, so that a prompt is answered only when the file will
        // really ask.
        const std::string current = LooksStrong(ReadFileBytes(path)) ? "pw" : "";
        if (!current.empty()) ui.AnswerPassword(TPasswordOutcome::Ok, current);
        ASSERT_EQ(catalogue.OpenBaseFile(path, false, false), 0);
        TBase& base = *catalogue.Bases[0];
        ui.AnswerNewPassword({true, c.newPassword, c.readOnlyMode, false});
        ui.AnswerYesNo(c.yes);
        EXPECT_EQ(ChangeBasePassword(base, ui, clock), c.yes);
        EXPECT_EQ(ui.TextsOf(TInteraction::Kind::Question).back(), c.question);
        ASSERT_TRUE(catalogue.CloseCurrentBase());
        const std::string bytes = ReadFileBytes(path);
        EXPECT_EQ(LooksStrong(bytes), c.strongAfter);
        if (!c.strongAfter) {
            // Once the protection is gone the file is ordinary text again, so the Password line
            // can be found in its bytes: 1 with a password, 0 without.
            EXPECT_NE(bytes.find("Password=" + std::string(c.fullPasswordAfter ? "1" : "0")),
                      std::string::npos);
            EXPECT_FALSE(LooksStrong(ReadFileBytes(ChangeFileExt(path, ".log"))));
        }
        // The declined case is still strong and skips this. The others must be sealed under "pw"
        // again, since the next round expects to start from there; the base left with "old" asks
        // for it on opening, the one without a password does not.
        if (!c.strongAfter) {
            // Back to strong for the next case.
            if (c.fullPasswordAfter) ui.AnswerPassword(TPasswordOutcome::Ok, "old");
            ASSERT_EQ(catalogue.OpenBaseFile(path, false, false), 0);
            ui.AnswerNewPassword({true, "pw", false, true});
            ASSERT_TRUE(ChangeBasePassword(*catalogue.Bases[0], ui, clock));
            ASSERT_TRUE(catalogue.CloseCurrentBase());
        }
    }
}

TEST_F(StrongBaseTest, AStrongBaseChangesItsPasswordAndSaltTogether) {
    const std::string path = StrongBase("first");
    const auto before = ReadStrongHeader(ReadFileBytes(path));
    ui.AnswerPassword(TPasswordOutcome::Ok, "first");
    ASSERT_EQ(catalogue.OpenBaseFile(path, false, false), 0);
    ui.AnswerNewPassword({true, "second", false, true});
    ASSERT_TRUE(ChangeBasePassword(*catalogue.Bases[0], ui, clock));
    EXPECT_EQ(ui.TextsOf(TInteraction::Kind::NewPassword).back(), "Secret " + kMarker + " [strong]");
    // Read while the base is still open, so the password change itself must have written the new
    // header, without waiting for the close.
    const auto after = ReadStrongHeader(ReadFileBytes(path));
    ASSERT_TRUE(before && after);
    // A new password brings a new salt, so the new key shares nothing with the one derived from
    // the old header.
    EXPECT_NE(before->salt, after->salt);
    ASSERT_TRUE(catalogue.CloseCurrentBase());
    ui.AnswerPassword(TPasswordOutcome::Ok, "first");
    EXPECT_EQ(catalogue.OpenBaseFile(path, false, false), -1);
    ui.AnswerPassword(TPasswordOutcome::Ok, "second");
    EXPECT_EQ(catalogue.OpenBaseFile(path, false, false), 0);
}

TEST_F(StrongBaseTest, ABaseToImportFromAsksForItsPassword) {
    const std::string path = StrongBase("pw");
    ui.ClearTranscript();
    ui.AnswerPassword(TPasswordOutcome::Ok, "wrong");
    EXPECT_FALSE(OpenSourceBase(path, ui, clock));
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"WrongOrDamaged " + path});
    ui.AnswerPassword(TPasswordOutcome::Cancel);
    EXPECT_FALSE(OpenSourceBase(path, ui, clock));
    ui.AnswerPassword(TPasswordOutcome::Ok, "pw");
    const auto source = OpenSourceBase(path, ui, clock);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->contacts[1].name, "Contact " + kMarker);
    // Unsealing does not make an import source writable; it was opened for reading and stays so.
    EXPECT_TRUE(source->ini->ReadOnly);
}

// Save As copies the container as it lies (the copy asks for the password again); a structure
// change writes the base sealed and reads it afresh without asking.
TEST_F(StrongBaseTest, SaveAsAndAStructureChangeKeepTheBaseSealed) {
    const std::string path = StrongBase("pw");
    ui.AnswerPassword(TPasswordOutcome::Ok, "pw");
    ASSERT_EQ(catalogue.OpenBaseFile(path, false, false), 0);
    // SaveAs is given no index, so the current tab has to point at the base before the call.
    window.SetCurrentTab(0);
    const std::string copy = dir.File("copy.ovb");
    // The second answer is for the copy, which is opened as a container of its own.
    ui.AnswerPassword(TPasswordOutcome::Ok, "pw");
    ASSERT_TRUE(catalogue.SaveAs(copy));
    EXPECT_TRUE(LooksStrong(ReadFileBytes(copy)));
    EXPECT_TRUE(HasStrongProtection(*catalogue.Bases[0]->ini));

    // Hides the fixture's member of the same name, which is of another type; from here on setup
    // means the structure change.
    TBaseSetup setup;
    setup.PrepareChange(*catalogue.Bases[0], 0);
    setup.BaseNameText = "Renamed " + kMarker;
    ASSERT_TRUE(setup.ApplyChange(*catalogue.Bases[0]));
    // The index is taken from the result, not assumed to be 0 after the reload.
    const int reloaded = catalogue.ReloadBase(0);
    EXPECT_EQ(catalogue.Bases[size_t(reloaded)]->name, "Renamed " + kMarker);
    EXPECT_TRUE(LooksStrong(ReadFileBytes(copy)));
    EXPECT_EQ(FilesWithMarker(), std::vector<std::string>{});
    // Two passwords were queued, for the open and for the copy. Both must have been asked for, and
    // none was provided for the reload.
    EXPECT_TRUE(ui.AllAnswersUsed());
}
