// Faults of opening found by an independent check of the opening code: entries that vanished
// with deleted neighbours, password messages without the file's name, and the order in which a
// record's keys are read. Each case failed before its mend.

#include "platform/Clock.h"
#include "platform/MainWindowPort.h"
#include "platform/ScriptedUserInterface.h"
#include "settings/Settings.h"
#include "storage/BaseFormat.h"
#include "storage/Catalogue.h"
#include "storage/MyIniFiles.h"
#include "texts/LanguageTexts.h"

#include "TestSupport.h"

#include <QFile>

using namespace orvisto;
using namespace orvisto::test;

namespace {

const QDate kToday(2026, 12, 22);

// Every message of the opening with its placeholder, so a test sees which file each one names.
const char kNamingLanguage[] = "MessageBaseNotFound=NotFound <%BaseFile%>\n"
                               "MessageOldBaseFormat=OldFormat <%BaseFile%>\n"
                               "MessageOldProgramVersion=NewerVersion <%BaseFile%>\n"
                               "MessageBaseCorrupt=Corrupt <%BaseFile%>\n"
                               "MessageIncorrect_RO_Password=WrongReadOnlyPassword <%BaseFile%>\n"
                               "MessageIncorrectPassword=WrongPassword <%BaseFile%>\n"
                               "MessageLoadingBase=Loading\n";

struct OpeningFaultsTest : ::testing::Test {
    TTempFolder dir;
    TSetup setup;
    TScriptedUserInterface ui;
    TRecordingMainWindow window;
    TFixedClock clock{kToday};
    TCatalogue catalogue{setup, ui, window, clock};

    static void SetUpTestSuite() { LoadLanguageFromBytes(kNamingLanguage); }
    static void TearDownTestSuite() { LoadLanguageFromBytes(""); }

    // A copy of the fixture base, signed as the program signs a base without a password.
    std::string SignedCopy(const std::string& fixture) {
        const std::string path = dir.File(fixture);
        WriteFileBytes(path, ReadFileBytes(Fixture("bases/" + fixture)));
        TIniFile ini(path, false);
        ini.WriteString("Common", "Signature", MakeSignature(ini.ReadInteger("Common", "CreateDate", 0), ""));
        return path;
    }
    const TBase& Opened(const std::string& path) {
        const int b = catalogue.OpenBaseFile(path, false, false);
        EXPECT_EQ(b, 0);
        return *catalogue.Bases.at(0);
    }
};

} // namespace

// ---- Counts of entries -----------------------------------------------------------------------------

TEST_F(OpeningFaultsTest, DictionaryEntriesAboveTheSectionsLineCountAreKept) {
    const TBase& base = Opened(SignedCopy("deleted-entries.ovb"));
    ASSERT_EQ(base.dictionaries.size(), 3u);
    // "Last" 10 with three entries left: entries 1 to 10, the deleted ones empty.
    const auto& genres = base.dictionaries[0];
    ASSERT_EQ(genres.size(), 11u);
    EXPECT_EQ(genres[0], "Genres");
    EXPECT_EQ(genres[7], "");
    EXPECT_EQ(genres[9], "Jazz");
    EXPECT_EQ(genres[10], "Pop");
    EXPECT_EQ(DictValueText(base, 1, "9", false), "Jazz");
    EXPECT_EQ(DictValueText(base, 1, base.base[1].Text(rfFirstColumn + 3), false), "Pop");
    // A "Last" below an entry present reads up to that entry.
    ASSERT_EQ(base.dictionaries[1].size(), 4u);
    EXPECT_EQ(base.dictionaries[1][3], "Three");
    // An absurd "Last" allocates nothing for it, and still keeps what the section holds.
    ASSERT_EQ(base.dictionaries[2].size(), 3u);
    EXPECT_EQ(base.dictionaries[2][2], "Two");
}

TEST_F(OpeningFaultsTest, ContactsAndCarriersWithGapsKeepTheirHighestNumbers) {
    const TBase& base = Opened(SignedCopy("deleted-entries.ovb"));
    ASSERT_EQ(base.contacts.size(), 7u);
    EXPECT_EQ(base.contacts[6].name, "Zoe");
    EXPECT_EQ(base.contacts[6].mail, "zoe@example.org");
    EXPECT_EQ(base.contacts[6].debtFont, 255);
    EXPECT_EQ(base.contacts[3].name, "");
    // The record lent to contact 6 shows its borrower.
    EXPECT_EQ(DictValueText(base, 0, base.base[0].Text(rfDebtor), false), "Zoe");
    // Own carriers 1 to "Count", the missing ones empty, after the six built-in ones.
    ASSERT_EQ(base.carriers.size(), 10u);
    EXPECT_EQ(base.carriers[6], "Blu-ray");
    EXPECT_EQ(base.carriers[8], "");
    EXPECT_EQ(base.carriers[9], "Cassette");
}

// ---- Messages name the file ------------------------------------------------------------------------

TEST_F(OpeningFaultsTest, EveryMessageOfTheOpeningNamesTheFile) {
    const std::string good = SignedCopy("deleted-entries.ovb");
    const std::string bytes = ReadFileBytes(good);
    struct Case {
        const char* name;
        std::function<void(TIniFile&)> change; // null: no file at all
        std::vector<std::pair<TPasswordOutcome, std::string>> answers;
        std::string expected; // the message, %BaseFile% filled with the path
    };
    const auto protect = [](bool readOnly) {
        return [readOnly](TIniFile& ini) {
            ini.WriteBool("Common", readOnly ? "ReadOnly" : "Password", true);
            ini.WriteString("Common", "Signature", MakeSignature(45000, readOnly ? "ro" : ""));
            if (!readOnly) ini.WriteString("CheckSum", "Summ", PlainCheckValue(45000));
            ini.ExemptSection = "Common";
            ini.SetKey(readOnly ? "ro" : "full");
        };
    };
    const std::vector<Case> cases = {
        {"missing.ovb", nullptr, {}, "NotFound <%>"},
        {"old.ovb",
         [](TIniFile& ini) {
             ini.DeleteKey("Common", "MinorVersion");
             ini.Modified = true; // a deleted key alone leaves the document unmodified
         },
         {},
         "OldFormat <%>"},
        {"newer.ovb",
         [](TIniFile& ini) { ini.WriteInteger("Common", "MinorVersion", 202); },
         {},
         "NewerVersion <%>"},
        {"corrupt.ovb",
         [](TIniFile& ini) { ini.WriteString("Common", "Signature", "x"); },
         {},
         "Corrupt <%>"},
        {"readonly.ovb", protect(true), {{TPasswordOutcome::Ok, "wrong"}}, "WrongReadOnlyPassword <%>"},
        {"full.ovb", protect(false), {{TPasswordOutcome::Ok, "wrong"}}, "WrongPassword <%>"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.File(c.name);
        if (c.change) {
            WriteFileBytes(path, bytes);
            TIniFile ini(path, false);
            c.change(ini);
        }
        TScriptedUserInterface user;
        TRecordingMainWindow shown;
        TCatalogue cat{setup, user, shown, clock};
        for (const auto& [outcome, password] : c.answers) user.AnswerPassword(outcome, password);
        cat.OpenBaseFile(path, false, false);
        std::string expected = c.expected;
        expected.replace(expected.find('%'), 1, path);
        const std::vector<std::string> messages = user.Messages();
        ASSERT_FALSE(messages.empty()) << c.name;
        EXPECT_EQ(messages.front(), expected) << c.name;
    }
}

// ---- The order of a record's keys ------------------------------------------------------------------

// Each key is read starting at the store's key cursor, in the order Ent, Hoz, Giv, GDt, Lines,
// Imgs, then the columns: a hand-edited section with "Lines" twice gives the one after "GDt".
TEST_F(OpeningFaultsTest, RecordKeysAreReadInTheirOrder) {
    const TBase& base = Opened(SignedCopy("duplicated-key.ovb"));
    ASSERT_EQ(base.base.size(), 1u);
    EXPECT_EQ(base.base[0].Text(rfLines), "2");
    EXPECT_EQ(base.base[0].Text(rfImages), "0");
    EXPECT_EQ(base.base[0].Text(rfFirstColumn), "Artist");
}
