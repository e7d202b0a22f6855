// The command-line program run as a user's script runs it: the built `orvisto` binary on bases
// written here, with its exit code, its output and its messages compared.
#include "TestSupport.h"

#include "design/BasePassword.h"
#include "platform/Clock.h"
#include "platform/ScriptedUserInterface.h"
#include "storage/BaseFile.h"
#include "storage/BaseFormat.h"
#include "storage/StrongBox.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvisto {
namespace {

using test::Fixture;
using test::ReadFileBytes;
using test::TTempFolder;
using test::WriteFileBytes;

// The fixed day the tests count loans from: 3 January 2027, day 46390.
constexpr char kToday[] = "2027-01-03";
// The same day as kToday, written as a count of days in which day 0 is 30 December 1899. The two
// constants must change together: the program is given the date as text, while the loans in the
// test base are dated by subtracting from this number.
constexpr int kTodayNumber = 46390;

// What one run of the program left behind. The code stays -1 unless the process ended normally, so
// a crash or a run that never started cannot be mistaken for the exit codes 0, 1 and 2 that the
// tests expect.
struct TResult {
    int code = -1;
    std::string out;
    std::string err;
};

// Ten columns of every kind, two dictionaries, two contacts (the second without a mail address)
// and four records, two of them lent: 00001 for 20 days, 00002 for 5.
std::string TestBaseText(const std::string& extraRecord = {}) {
    // The signature is computed from this number while CreateDate is spelled out in the text
    // below, so both must stay 45000. A base whose signature does not match is reported as "not a
    // catalogue", as the check test shows.
    const int createDay = 45000;
    std::string text =
        "[Common]\r\nBaseName=Test discs\r\nLastID=5\r\nMinorVersion=201\r\nCreateDate=45000\r\n"
        "Password=0\r\nReadOnly=0\r\nAutoNum=0\r\nAutoGroup=0\r\nFirstNum=1\r\nAutoNumField=-1\r\n"
        "Signature=" +
        MakeSignature(createDay, "") +
        "\r\nCopyPicture=0\r\nPictureDir=\\\r\n\r\n"
        "[Format]\r\nCols=10\r\nCol0=0\r\nCol1=1\r\nCol2=2\r\nCol3=31\r\nCol4=42\r\nCol5=6\r\nCol6=7\r\n"
        "Col7=8\r\nCol8=9\r\nCol9=5\r\nDicts=2\r\nSortCol=0\r\nSortBack=0\r\n\r\n"
        "[Dict1]\r\nName=Genre\r\nLast=3\r\n1=Rock\r\n2=Jazz\r\n3=Folk\r\n\r\n"
        "[Dict2]\r\nName=Tags\r\nLast=2\r\n1=live\r\n2=gift\r\n\r\n[Columns]\r\n";
    // In column order, so names[3], Genre, becomes Name4 and belongs to Col3 of the [Format]
    // section and of each record. The column kinds there show in the info test: Col3=31 comes out
    // as a choice from dictionary 1 and Col4=42 as several choices from dictionary 2.
    const char* names[] = {"Artist", "Title",  "Medium", "Genre",    "Tags",
                           "Year",   "Length", "Bought", "Original", "Notes"};
    // The [Columns] keys count from 1 while the Col keys count from 0, hence names[n - 1]. Each
    // column is shown and stands at its own position, which gives the column order that the list
    // test expects.
    for (int n = 1; n <= 10; ++n)
        text += "Name" + std::to_string(n) + "=" + names[n - 1] + "\r\nShow" + std::to_string(n) +
                "=1\r\nOrder" + std::to_string(n) + "=" + std::to_string(n) + "\r\n";
    // Dict0 holds the contacts that a record's Giv refers to by number. Contact 2 has no "2.e" key
    // on purpose: the mail test needs a borrower for whom no link can be made.
    text +=
        "\r\n[Dict0]\r\nLast=2\r\n1=Ann Lee\r\n1.e=ann@example.org\r\n1.p=+1 555 0100\r\n2=Bob Stone\r\n\r\n";
    // Appends one record section to text. The loan keys come before the description keys and the
    // columns last; the check test searches for runs of neighbouring lines such as "Lines=0,
    // Imgs=0", so changing this order breaks its replacements.
    auto record = [&](const std::string& key, const std::string& loan, const std::string& extra,
                      const std::vector<std::string>& cols) {
        text += "[" + key + "]\r\nEnt=45000\r\nHoz=0\r\n" + loan + extra;
        for (size_t i = 0; i < cols.size(); ++i) text += "Col" + std::to_string(i) + "=" + cols[i] + "\r\n";
        text += "\r\n";
    };
    // Lent on day 46390 - 20 = 46370, which is 14 December 2026, and so past the 15 days of the
    // settings file. The Medium value 65 is listed as "1 CD", which fits kind * 64 + count: 1 * 64
    // + 1. Tags "1;2" names two entries of the second dictionary.
    record("00001", "Giv=1\r\nGdt=" + std::to_string(kTodayNumber - 20) + "\r\n",
           "Lines=2\r\nLine1=First line\r\nLine2=Second; \"quoted\"\r\nImgs=0\r\n",
           {"Miles Davis", "Kind of Blue", "65", "2", "1;2", "1959", "09:30", "17-08-1959", "1",
            "Notes, with comma"});
    // Five days away is within the limit of 15 but beyond the 3 and 4 days some tests ask for, so
    // this loan appears only when the limit is lowered. Medium 260 is 4 * 64 + 4 and is listed as
    // "4 DVD".
    record("00002", "Giv=2\r\nGdt=" + std::to_string(kTodayNumber - 5) + "\r\n", "Lines=0\r\nImgs=0\r\n",
           {"Joni Mitchell", "Blue", "260", "3", "", "1971", "", "22-06-1971", "0", ""});
    // Giv=0 marks a record that is not lent. The quotation marks in Notes are part of the value
    // and must come through the table and the JSON output unchanged.
    record("00003", "Giv=0\r\nGdt=0\r\n", "Lines=0\r\nImgs=0\r\n",
           {"Nick Drake", "Pink Moon", "", "3", "2", "1972", "23:10", "25-02-1972", "1", "\"quoted\""});
    // The number 4 is left out, so the highest key, 5, agrees with LastID=5 while the base holds
    // four records. The empty Medium, Length and Bought test how missing values are listed and
    // filtered.
    record("00005", "Giv=0\r\nGdt=0\r\n", "Lines=0\r\nImgs=0\r\n",
           {"Bill Evans", "Sunday at the Village Vanguard", "", "2", "", "1961", "", "", "1", ""});
    return text + extraRecord;
}

// Gives each test its own folder with a settings file and a freshly written base, and runs the
// real program on them. GoogleTest builds a new fixture object for each test, so a test may
// protect, overwrite or extend the base without affecting another.
class CommandLineTest : public ::testing::Test {
protected:
    // GTEST_SKIP returns from here before any file is written, and GoogleTest then leaves out the
    // test body, so no test runs with empty paths.
    void SetUp() override {
        if (test::kUnderThreadSanitizer)
            GTEST_SKIP() << "no other program is started under the thread sanitizer";
        settings = folder.File("Orvisto2.ini");
        // English makes the compared messages predictable, and the 15 days are the overdue limit
        // that applies whenever a run gives no --days.
        WriteFileBytes(settings, "[Interface]\r\nLanguage=english.lng\r\n[Base]\r\nDebtWarningDays=15\r\n");
        base = folder.File("discs.ovb");
        // Written without protection; tests that need a password call Protect or MakeBaseStrong on
        // this file first.
        WriteFileBytes(base, TestBaseText());
    }

    // Runs the program with the test's settings file and the fixed day, input written to its
    // standard input, with these environment variables added.
    TResult Run(const std::vector<std::string>& args, const std::string& input = {},
                const std::vector<std::pair<QString, QString>>& environment = {}) const {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Variables of the developer's own environment must not influence the result: a stray
        // ORVISTO_PASSWORD alone would make a run end with 2. keys() returns a separate list, so
        // removing entries during the loop is allowed.
        for (const QString& name : env.keys())
            if (name.startsWith(QStringLiteral("ORVISTO"), Qt::CaseInsensitive)) env.remove(name);
        // Added after the sweep, since the loop above would otherwise remove the ORVISTO variables
        // a test sets deliberately.
        for (const auto& [name, value] : environment) env.insert(name, value);
        process.setProcessEnvironment(env);
        // These two options stand before the test's own arguments, so even a run with an empty
        // args has them and must still answer with the usage text. The fixed day keeps loan ages
        // the same whenever the tests are run.
        QStringList list{QStringLiteral("--settings"), QString::fromStdString(settings),
                         QStringLiteral("--today"), QString::fromLatin1(kToday)};
        for (const std::string& a : args) list << QString::fromStdString(a);
        process.start(QStringLiteral(ORVISTO_CLI_PROGRAM), list);
        // EXPECT rather than ASSERT, because a fatal GoogleTest assertion can only be used in a
        // function that returns void. The run goes on and ends with a result that the caller's own
        // checks reject.
        EXPECT_TRUE(process.waitForStarted());
        process.write(input.data(), qint64(input.size()));
        // Ends the program's standard input. Without this a run with --password-stdin and no input
        // would wait for more instead of reporting that no password could be read.
        process.closeWriteChannel();
        // At most 60 seconds, so a program that hangs fails the test instead of blocking the whole
        // run.
        EXPECT_TRUE(process.waitForFinished(60000));
        TResult r;
        // exitCode() means something only after a normal exit; a crash is turned into -1 here.
        r.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        // The bytes are taken as the program wrote them, with no line end conversion, so tests can
        // tell the CR LF of CSV from the plain LF of the text output.
        r.out = process.readAllStandardOutput().toStdString();
        r.err = process.readAllStandardError().toStdString();
        return r;
    }

    // base protected by a full password, or by a password for changes.
    void Protect(const std::string& path, const std::string& password, TProtection mode) const {
        // The base is changed in this process through the storage code, not by the program under
        // test. An ASSERT that fails here leaves only this method; the test that called it
        // continues and then fails on its own checks.
        TScriptedUserInterface user;
        std::vector<TOverdueEntry> overdue;
        const TFixedClock clock{QDate(2027, 1, 3)};
        auto opened = OpenBase(path, TOpenOptions{}, user, clock, overdue);
        ASSERT_TRUE(opened);
        // Changes the opened base in memory terms first; the file on disk takes the new protection
        // with the UpdateFile call that follows, which has to succeed before the program is run on
        // it.
        SetBasePassword(*opened, password, mode, clock);
        ASSERT_TRUE(opened->ini->UpdateFile());
        // Releases the base before its log is removed, so that nothing done on closing can come
        // after the removal and leave a log for the later checks to find.
        opened.reset();
        // The opening here made the log; the program under test must make none.
        QFile::remove(QString::fromStdString(ChangeFileExt(path, ".log")));
    }

    // Paths come from folder.File(), so files a test makes lie beside its base and are kept apart
    // from those of other tests.
    TTempFolder folder;
    std::string settings;
    std::string base;
};

// A plain, case-sensitive search for part anywhere in text. An empty part is found in any text, so
// a case with an empty message would check nothing.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// ---- Usage and exit codes ------------------------------------------------------------------------------

TEST_F(CommandLineTest, UsageErrorsEndWithTwoAndSayWhy) {
    // Each case pairs a faulty command line with the message it must cause. The catalogue names
    // are not files made by the test: a missing catalogue ends with 1, so the 2 expected here
    // shows that the arguments are judged before a file is opened.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "Usage: orvisto"},
        {{"frobnicate", "x.ovb"}, "Unknown command: frobnicate"},
        {{"list", "x.ovb", "--colour", "red"}, "Unknown option: --colour"},
        {{"list"}, "No catalogue file is named."},
        {{"list", "a.ovb", "b.ovb"}, "Too many arguments: b.ovb"},
        {{"list", "x.ovb", "--format", "xml"}, "Unknown format: xml"},
        {{"list", "x.ovb", "--sort"}, "The option --sort needs a value."},
        {{"info", "x.ovb", "--mail"}, "This option does not apply here: --mail"},
        {{"overdue", "x.ovb", "--days", "soon"}, "Not a number of days: --days soon"},
        {{"export", "x.ovb"}, "No output file is named."},
        {{"export", "x.ovb", "--to", "pdf", "x.pdf"}, "Unknown format: pdf"},
        {{"export", "x.ovb", "--to", "xlsx", "-"}, "The format xlsx is written to a file"},
        {{"--lang", "klingon", "info", "x.ovb"}, "No such language file in the program folder: klingon"},
    };
    for (const Case& c : cases) {
        const TResult r = Run(c.args);
        // The code 2 stands for a command line that cannot be carried out as written, in contrast
        // to 1 for a proper command that failed or found something wrong. The empty output matters
        // to scripts that pass it on to another program.
        EXPECT_EQ(r.code, 2) << c.message;
        EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

TEST_F(CommandLineTest, HelpGoesToTheOutputForEveryCommand) {
    // Each entry holds the arguments and a piece of the help text that identifies the right page,
    // so a command that answered with another command's help would be noticed. Both "help list"
    // and "list --help" must lead to the same page.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--help"}, "overdue CATALOGUE"},
        {{"help", "list"}, "--filter COLUMN=PATTERN"},
        {{"list", "--help"}, "--filter COLUMN=PATTERN"},
        {{"export", "-h"}, "--to csv|json|html|xlsx|ics"},
        {{"overdue", "--help"}, "--mail"},
        {{"check", "--help"}, "one line per finding"},
        {{"info", "--help"}, "--days N"},
    };
    for (const auto& [args, part] : cases) {
        const TResult r = Run(args);
        EXPECT_EQ(r.code, 0);
        EXPECT_TRUE(Contains(r.out, part)) << r.out;
    }
    // In the interface language asked for.
    EXPECT_TRUE(Contains(Run({"--lang", "russian", "--help"}).out, "Использование: orvisto"));
}

TEST_F(CommandLineTest, MessagesFollowTheSettingsOrTheLanguageAsked) {
    // Only a path; the file is never written, so the command is correct and fails on opening, with
    // 1 and not 2.
    const std::string missing = folder.File("missing.ovb");
    const TResult english = Run({"info", missing});
    EXPECT_EQ(english.code, 1);
    EXPECT_TRUE(Contains(english.err, "Catalogue file not found:\n" + missing)) << english.err;
    // The settings file still says English, so a Russian message shows that --lang takes
    // precedence over it.
    const TResult russian = Run({"--lang", "russian", "info", missing});
    EXPECT_EQ(russian.code, 1);
    EXPECT_TRUE(Contains(russian.err, "Файл базы не найден:\n" + missing)) << russian.err;
    // Two more spellings at once: the value joined with an equals sign, and the language given
    // with its .lng extension. The error provoked is the missing catalogue name, so no file is
    // needed.
    EXPECT_TRUE(Contains(Run({"--lang=russian.lng", "list"}).err, "Не указан файл базы."))
        << "file name form";
}

// Keeps the command-line program usable without the graphical libraries. ldd prints the shared
// libraries a binary loads, including those needed indirectly, so a dependency that creeps in
// through another library is caught as well.
TEST_F(CommandLineTest, TheProgramLinksNoWidgets) {
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(ORVISTO_CLI_PROGRAM)});
    ASSERT_TRUE(ldd.waitForFinished());
    const std::string libraries = ldd.readAllStandardOutput().toStdString();
    // Guards the two checks after it: if ldd printed nothing useful, the absence of Widgets and
    // PrintSupport would prove nothing.
    EXPECT_TRUE(Contains(libraries, "libQt6Core")) << libraries;
    EXPECT_FALSE(Contains(libraries, "Widgets")) << libraries;
    EXPECT_FALSE(Contains(libraries, "PrintSupport")) << libraries;
}

// ---- Passwords
// ---------------------------------------------------------------------------------------------

TEST_F(CommandLineTest, APasswordOnTheCommandLineOrInTheEnvironmentIsRefused) {
    // The password is the right one, so the refusals below are about the way it is given and not
    // about its value.
    Protect(base, "s3cret", TProtection::DeniedWithoutPassword);
    // Covers a separate value, a joined value, a short option placed before the command and
    // another option name. Each must end as a usage error with 2, not as an unknown option.
    const std::vector<std::vector<std::string>> argumentCases = {
        {"info", base, "--password", "s3cret"},
        {"info", base, "--password=s3cret"},
        {"-p", "s3cret", "info", base},
        {"info", base, "--passphrase=s3cret"},
    };
    for (const auto& args : argumentCases) {
        const TResult r = Run(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(Contains(r.err, "A password is never taken from the command line")) << r.err;
        // Error output often ends up in logs, so the message may name the rule but must not echo
        // the value.
        EXPECT_FALSE(Contains(r.err, "s3cret")) << "the refusal repeats no password";
        EXPECT_TRUE(r.out.empty());
    }
    // The arguments are correct here, and without the variable the run would end with 1 for lack
    // of a password. The code 2 therefore shows that the mere presence of the variable is refused;
    // the message must name which one it was.
    for (const char* variable : {"ORVISTO_PASSWORD", "ORVISTO_PASS"}) {
        const TResult r =
            Run({"info", base}, {}, {{QString::fromLatin1(variable), QStringLiteral("s3cret")}});
        EXPECT_EQ(r.code, 2) << variable;
        EXPECT_TRUE(Contains(r.err, "A password is never taken from an environment variable (" +
                                        std::string(variable)))
            << r.err;
        EXPECT_FALSE(Contains(r.err, "s3cret"));
    }
}

TEST_F(CommandLineTest, AProtectedBaseOpensWithThePasswordFromTheInput) {
    Protect(base, "s3cret", TProtection::DeniedWithoutPassword);
    // Read after Protect, which rewrites the file; the comparison at the end then covers only what
    // the program does.
    const std::string before = ReadFileBytes(base);

    // The option stands before the command and the password is the first line of the input,
    // without its line end.
    const TResult opened = Run({"--password-stdin", "info", base}, "s3cret\n");
    EXPECT_EQ(opened.code, 0) << opened.err;
    EXPECT_TRUE(Contains(opened.out, "Protection: password\n"));
    EXPECT_TRUE(Contains(opened.out, "Records: 4\n"));
    EXPECT_TRUE(Contains(opened.out, "  4. Genre — Choice from a dictionary (Genre)\n")) << opened.out;

    // The password's line end may be CR LF; the records list deciphered.
    const TResult listed =
        Run({"--password-stdin", "list", base, "--columns", "Title", "--format", "csv"}, "s3cret\r\n");
    EXPECT_EQ(listed.code, 0) << listed.err;
    // Title is the only column asked for, so the CR LF follows the value directly. Finding
    // readable text also shows that the records were deciphered and not merely counted.
    EXPECT_TRUE(Contains(listed.out, "Kind of Blue\r\n"));

    // These command lines are well formed, so the refusals end with 1: no password offered, a
    // wrong one, and an input that ends before a password is read.
    const struct {
        std::vector<std::string> args;
        std::string input;
        std::string message;
    } refusals[] = {
        {{"info", base}, "", "The catalogue is protected by a password; give --password-stdin"},
        {{"--password-stdin", "info", base}, "wrong\n", "Wrong password."},
        {{"--password-stdin", "info", base}, "", "No password could be read from the standard input"},
    };
    for (const auto& c : refusals) {
        const TResult r = Run(c.args, c.input);
        EXPECT_EQ(r.code, 1) << c.message;
        EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    // Nothing of the base is ever written, and no log is made beside it.
    EXPECT_EQ(ReadFileBytes(base), before);
    // Protect removed the log its own opening had made, so a log found here would come from the
    // program.
    EXPECT_FALSE(test::FileExists(ChangeFileExt(base, ".log")));
}

TEST_F(CommandLineTest, AStronglyProtectedBaseOpensWithThePasswordFromTheInput) {
    {
        // The inner block ends the life of the opened base before its log is removed and the file
        // is read for comparison.
        TScriptedUserInterface user;
        std::vector<TOverdueEntry> overdue;
        const TFixedClock clock{QDate(2027, 1, 3)};
        auto opened = OpenBase(base, TOpenOptions{}, user, clock, overdue);
        ASSERT_TRUE(opened);
        std::string password = "long and strong";
        // Seals the base under a key derived from the password. Unlike Protect there is no
        // UpdateFile call here; the run below shows that the file is already a sealed container
        // once the block has ended.
        ASSERT_TRUE(MakeBaseStrong(*opened, TStrongKey::DeriveNew(password), clock));
    }
    QFile::remove(QString::fromStdString(ChangeFileExt(base, ".log")));
    const std::string before = ReadFileBytes(base);
    const TResult opened = Run({"--password-stdin", "info", base}, "long and strong\n");
    EXPECT_EQ(opened.code, 0) << opened.err;
    EXPECT_TRUE(Contains(opened.out, "Protection: strong password (a sealed container)\n")) << opened.out;
    EXPECT_TRUE(Contains(opened.out, "Records: 4\n"));
    // Without the option the program must point to --password-stdin for this kind of protection
    // too, and end with 1.
    const TResult refused = Run({"info", base});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(Contains(refused.err, "give --password-stdin")) << refused.err;
    const TResult workbook =
        Run({"--password-stdin", "export", base, folder.File("s.xlsx")}, "long and strong\n");
    // The right password is given and info accepted it, so the failure concerns the xlsx format,
    // which was chosen here by the file's extension.
    EXPECT_EQ(workbook.code, 1) << "the exporter never reads a protected base";
    EXPECT_EQ(ReadFileBytes(base), before);
}

TEST_F(CommandLineTest, ABaseWithAPasswordForChangesOpensWithoutIt) {
    // With this mode the password guards changes only. The run passes neither the option nor any
    // input, and must still read all four records.
    Protect(base, "edit", TProtection::ReadOnlyWithoutPassword);
    const TResult r = Run({"info", base});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "Protection: password for changes (read-only without it)\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Records: 4\n"));
}

// ---- info and list ---------------------------------------------------------------------------------------

TEST_F(CommandLineTest, InfoCountsWhatTheBaseHolds) {
    const TResult r = Run({"info", base});
    ASSERT_EQ(r.code, 0) << r.err;
    // The whole output is compared, so a line added to info has to be added here. One of the two
    // loans is overdue, as 20 days exceed 15 and 5 do not.
    const std::string expected = "Name: Test discs\n"
                                 "File: " +
                                 base +
                                 "\n"
                                 "Format version: 201\n"
                                 "Protection: none\n"
                                 "Records: 4\n"
                                 "Columns: 10\n"
                                 "  1. Artist — First title\n"
                                 "  2. Title — Second title\n"
                                 "  3. Medium — Medium\n"
                                 "  4. Genre — Choice from a dictionary (Genre)\n"
                                 "  5. Tags — Several choices from a dictionary (Tags)\n"
                                 "  6. Year — Number\n"
                                 "  7. Length — Time\n"
                                 "  8. Bought — Date\n"
                                 "  9. Original — Yes/No\n"
                                 "  10. Notes — Text\n"
                                 "Dictionaries: 2\n"
                                 "  1. Genre — 3\n"
                                 "  2. Tags — 2\n"
                                 "Contacts: 2\n"
                                 "Lent: 2\n"
                                 "Overdue: 1 (more than 15 days)\n";
    EXPECT_EQ(r.out, expected);
    // --days replaces the limit from the settings: with 3 days both loans, 20 and 5 days old, are
    // over it.
    EXPECT_TRUE(Contains(Run({"info", base, "--days", "3"}).out, "Overdue: 2 (more than 3 days)\n"));

    // The version the file has, not the one the catalogue program would write back.
    std::string older = TestBaseText();
    // 16 is the length of "MinorVersion=201". The replacement is equally long, so nothing else in
    // the file moves.
    older.replace(older.find("MinorVersion=201"), 16, "MinorVersion=200");
    WriteFileBytes(base, older);
    EXPECT_TRUE(Contains(Run({"info", base}).out, "Format version: 200\n"));
    // Reading an older base must not convert it, so the bytes stay as written.
    EXPECT_EQ(ReadFileBytes(base), older);
}

TEST_F(CommandLineTest, ListShowsTheListsTextsInItsOrder) {
    const TResult r = Run({"list", base});
    ASSERT_EQ(r.code, 0) << r.err;
    // Sorted by Artist, as SortCol=0 says, and not in file order. Each column is as wide as its
    // longest cell plus two blanks: "Joni Mitchell" has 13 characters, so Title starts after 15.
    // Empty cells keep their width, but blanks at the end of a line are dropped. The stored time
    // 09:30 is shown as 9:30.
    const std::string expected =
        "Artist         Title                           Medium  Genre  Tags        Year  Length  Bought      "
        "Original  Notes\n"
        "Bill Evans     Sunday at the Village Vanguard          Jazz               1961                      "
        "Yes\n"
        "Joni Mitchell  Blue                            4 DVD   Folk               1971          22-06-1971  "
        "No\n"
        "Miles Davis    Kind of Blue                    1 CD    Jazz   live, gift  1959  9:30    17-08-1959  "
        "Yes  "
        "     Notes, with comma\n"
        "Nick Drake     Pink Moon                               Folk   gift        1972  23:10   25-02-1972  "
        "Yes  "
        "     \"quoted\"\n";
    EXPECT_EQ(r.out, expected);
}

TEST_F(CommandLineTest, FiltersFollowTheFilterRules) {
    // The expected titles are joined with "|" in list order, that is by artist. An empty string
    // means that no record passes, which is still a successful run.
    const struct {
        std::vector<std::string> filters;
        std::string titles; // the Title column of what passes, in list order
    } cases[] = {
        {{"Artist=*is*"}, "Kind of Blue|"},        // wildcards over the whole value
        {{"Artist=mIlEs DaViS"}, "Kind of Blue|"}, // case ignored
        {{"Artist=Miles"}, ""},                    // no implicit star
        {{"Genre=Jazz"}, "Sunday at the Village Vanguard|Kind of Blue|"},
        {{"Genre=f*"}, "Blue|Pink Moon|"},
        {{"Tags=gift"}, "Kind of Blue|Pink Moon|"}, // a multiple choice holds when any entry was chosen
        {{"Tags=nothing"}, ""},
        {{"Original=no"}, "Blue|"},
        {{"Original=Yes", "Genre=Folk"}, "Pink Moon|"}, // every condition must hold
        {{"Year=19?1"}, "Sunday at the Village Vanguard|Blue|"},
        {{"Bought=01.01.1960..31.12.1971"}, "Blue|"},
        {{"Bought=..1960-01-01"},
         "Sunday at the Village Vanguard|Kind of Blue|"}, // no date passes an upper bound
        {{"Length=09:00.."}, "Kind of Blue|Pink Moon|"},
        {{"6=1972"}, "Pink Moon|"}, // a column by its number
    };
    for (const auto& c : cases) {
        // One column in CSV form gives one title per line, which the loop below can take apart
        // without a CSV parser.
        std::vector<std::string> args = {"list", base, "--columns", "Title", "--format", "csv"};
        for (const std::string& f : c.filters) {
            args.push_back("--filter");
            args.push_back(f);
        }
        const TResult r = Run(args);
        // Fatal, because the parsing that follows relies on the header line of a successful
        // listing.
        ASSERT_EQ(r.code, 0) << r.err;
        std::string titles;
        // Skips the header line together with the byte order mark in front of it.
        const std::string body = r.out.substr(r.out.find("\r\n") + 2);
        for (size_t at = 0; at < body.size();) {
            const size_t end = body.find("\r\n", at);
            // Each line becomes "title|". This works because none of the titles in the test base
            // has a comma, a quotation mark or a line break that CSV would have to quote.
            titles += body.substr(at, end - at) + "|";
            at = end + 2;
        }
        EXPECT_EQ(titles, c.titles) << c.filters.front();
    }
    // Filters that cannot be applied to this base. Some are wrong in form, such as "Artist"
    // without an equals sign, others only in relation to the columns, such as 25:00 for a time.
    // Both kinds count as usage errors and end with 2, although the base itself opens.
    const struct {
        std::string filter;
        std::string message;
    } refused[] = {
        {"Medium=*", "The carrier column cannot be filtered: Medium"},
        {"Bought=yesterday", "This condition does not suit the column's type: Bought=yesterday"},
        {"Original=perhaps", "This condition does not suit the column's type"},
        {"Length=25:00..", "This condition does not suit the column's type"},
        {"Colour=red", "The catalogue has no column Colour"},
        {"Artist", "A filter is written COLUMN=PATTERN: Artist"},
    };
    for (const auto& c : refused) {
        const TResult r = Run({"list", base, "--filter", c.filter});
        EXPECT_EQ(r.code, 2) << c.filter;
        EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
    }
}

TEST_F(CommandLineTest, SortAndColumnsChooseTheOrder) {
    const TResult r =
        Run({"list", base, "--sort", "Year", "--reverse", "--columns", "Year,Artist", "--format", "csv"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Years fall because of --reverse, and Year stands before Artist because --columns sets the
    // order as well as the choice. CSV output starts with the UTF-8 byte order mark EF BB BF.
    EXPECT_EQ(r.out, "\xEF\xBB\xBFYear,Artist\r\n1972,Nick Drake\r\n1971,Joni Mitchell\r\n1961,Bill Evans\r\n"
                     "1959,Miles Davis\r\n");
}

TEST_F(CommandLineTest, CsvAndJsonHoldTheListsValues) {
    const TResult csv =
        Run({"list", base, "--columns", "Title,Tags,Notes", "--filter", "Artist=Miles*", "--format", "csv"});
    ASSERT_EQ(csv.code, 0) << csv.err;
    // Two tags are joined with a comma and a blank, so that cell needs quotation marks just as the
    // note with a comma does; the plain title gets none.
    EXPECT_EQ(csv.out,
              "\xEF\xBB\xBFTitle,Tags,Notes\r\nKind of Blue,\"live, gift\",\"Notes, with comma\"\r\n");

    const TResult json = Run({"list", base, "--columns", "Title,Original,Notes", "--format", "json"});
    ASSERT_EQ(json.code, 0) << json.err;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json.out), &error);
    // Fatal, with the output shown, since nothing further can be checked in a text that is not
    // valid JSON.
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out;
    const QJsonArray records = doc.array();
    // Must hold before records are taken by index. By artist the order is Bill Evans, Joni
    // Mitchell, Miles Davis, Nick Drake, so index 2 is Miles and index 3 is Nick.
    ASSERT_EQ(records.size(), 4);
    const QJsonObject miles = records.at(2).toObject();
    EXPECT_EQ(miles.value(QStringLiteral("Title")).toString(), QStringLiteral("Kind of Blue"));
    EXPECT_EQ(miles.value(QStringLiteral("Original")).toString(), QStringLiteral("Yes"));
    // The description lines come as an array, although no column of that name was asked for. The
    // second line contains quotation marks and a semicolon, which must survive the escaping.
    EXPECT_EQ(miles.value(QStringLiteral("description")).toArray(),
              QJsonArray({QStringLiteral("First line"), QStringLiteral("Second; \"quoted\"")}));
    EXPECT_EQ(records.at(3).toObject().value(QStringLiteral("Notes")).toString(),
              QStringLiteral("\"quoted\""));
}

// ---- check
// ---------------------------------------------------------------------------------------------------

TEST_F(CommandLineTest, CheckFindsWhatIsWrongOneLineEach) {
    // A sound base gives 0 and no output at all, so a script can go by either. The cases after it
    // each break one thing in the same text.
    EXPECT_EQ(Run({"check", base}).code, 0);
    EXPECT_TRUE(Run({"check", base}).out.empty());

    const std::string good = TestBaseText();
    // Returns a copy of the sound text with the first occurrence of from replaced. If the text is
    // not there, EXPECT_NE names it before replace throws for a position past the end, so a
    // changed base text cannot silently turn a case into a check of an undamaged base.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return s.replace(at, from.size(), to);
    };
    // Each name becomes a file name. Medium 1028 is 16 * 64 + 4, hence carrier kind 16. COL5
    // beside Col5 counts as the same key because case is ignored. Last=2 in [Dict1] leaves its
    // third entry above the count. The picture case changes record 00002, the first with
    // "Lines=0", and its backslash path must be reported as a path below the base's folder.
    const struct {
        std::string name;
        std::string bytes;
        std::string finding;
    } cases[] = {
        {"cut", good.substr(0, good.size() - 30), "is damaged or incomplete"},
        {"foreign", std::string(4096, '\0') + "not a base", "not a catalogue"},
        {"signature", replaced("Signature=", "Signature=x"), "not a catalogue"},
        {"entry", replaced("Col3=2\r\nCol4=1;2", "Col3=7\r\nCol4=1;2"),
         "Record 00001 “Miles Davis - Kind of Blue”: the column Genre uses entry 7, which its dictionary "
         "lacks."},
        {"tags", replaced("Col4=1;2", "Col4=1;9"), "the column Tags uses entry 9"},
        {"contact", replaced("Giv=2\r\n", "Giv=5\r\n"),
         "Record 00002 “Joni Mitchell - Blue”: contact 5 is not among the contacts."},
        {"carrier", replaced("Col2=260", "Col2=1028"), "the column Medium names carrier kind 16"},
        {"lines", replaced("Lines=2\r\n", "Lines=1\r\n"),
         "the count of description lines does not match the lines it holds (count / highest line: 1 / 2)."},
        {"duplicate", replaced("Col5=1959\r\n", "Col5=1959\r\nCOL5=1960\r\n"),
         "In the section [00001] the key Col5 is written 2 times; only the first is read."},
        {"dictionary", replaced("Last=3\r\n", "Last=2\r\n"),
         "The count of [Dict1] is below the entries it holds (count / highest entry: 2 / 3)."},
        {"picture", replaced("Lines=0\r\nImgs=0\r\n", "Lines=0\r\nImgs=1\r\nImg1=covers\\gone.jpg\r\n"),
         "the picture is missing: " + folder.Path() + "/covers/gone.jpg"},
    };
    for (const auto& c : cases) {
        const std::string path = folder.File(c.name + ".ovb");
        WriteFileBytes(path, c.bytes);
        const TResult r = Run({"check", path});
        // Findings are the command's result and go to the output, yet they end with 1, so a script
        // notices them without reading the text.
        EXPECT_EQ(r.code, 1) << c.name << ": " << r.out << r.err;
        EXPECT_TRUE(Contains(r.out, c.finding)) << c.name << ": " << r.out;
        // Looks at the character after each line end. After the last one the position equals the
        // length of the text, for which substr gives an empty string, so the end of the output
        // passes.
        for (size_t at = 0; (at = r.out.find('\n', at)) != std::string::npos; ++at)
            EXPECT_NE(r.out.substr(at + 1, 1), "\n") << "one line per finding, no empty lines";
    }

    // A log whose header is not a log's: the base is fine, its log is not.
    WriteFileBytes(ChangeFileExt(base, ".log"), "this is no log file");
    // The base is still the untouched one that passed at the start of this test, so both the code
    // and the finding come from the log beside it.
    const TResult log = Run({"check", base});
    EXPECT_EQ(log.code, 1);
    EXPECT_TRUE(Contains(log.out, "The log is damaged")) << log.out;
    EXPECT_EQ(ReadFileBytes(ChangeFileExt(base, ".log")), "this is no log file")
        << "the check writes nothing";
}

TEST_F(CommandLineTest, CheckReadsTheDamagedCountsFixture) {
    const std::string path = folder.File("damaged-counts.ovb");
    // Works on a copy, because the file is changed below and the shared fixture must stay as it
    // is.
    WriteFileBytes(path, ReadFileBytes(Fixture("bases/damaged-counts.ovb")));
    TIniFile ini(path, false);
    // Signs the copy anew from its own creation date. With a signature that does not fit, the
    // check would stop at "not a catalogue" and never reach the damaged counts this test is about.
    ini.WriteString("Common", "Signature", MakeSignature(ini.ReadInteger("Common", "CreateDate", 0), ""));
    ASSERT_TRUE(ini.UpdateFile());
    const TResult r = Run({"check", path});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Contains(r.out, "the count of")) << r.out;
}

// ---- overdue
// -------------------------------------------------------------------------------------------------

TEST_F(CommandLineTest, OverdueListsTheLoansAwayTooLong) {
    // No --days, so the 15 days of the settings apply and only the loan of 20 days is listed.
    const TResult r = Run({"overdue", base});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "Catalogue   Borrower  Record                      Days  E-mail\n"
                     "Test discs  Ann Lee   Miles Davis - Kind of Blue  20    ann@example.org\n");
    // With a limit of 4 the loan of 5 days joins in. Bob Stone has no mail address, so his line
    // ends right after the number of days.
    const TResult both = Run({"overdue", base, "--days", "4"});
    EXPECT_TRUE(Contains(both.out, "Test discs  Bob Stone  Joni Mitchell - Blue        5\n")) << both.out;
    // The age must exceed the limit: 20 is not more than 20. With nothing to list even the header
    // line is left out.
    EXPECT_TRUE(Run({"overdue", base, "--days", "20"}).out.empty())
        << "a loan exactly that old is not overdue";

    // Two bases, one of them missing: what opens is listed, the exit tells of the other.
    const std::string second = folder.File("second.ovb");
    WriteFileBytes(second, TestBaseText());
    // The missing base stands in the middle, which shows that the program goes on to the ones
    // after it.
    const TResult two = Run({"overdue", base, folder.File("gone.ovb"), second});
    EXPECT_EQ(two.code, 1);
    EXPECT_TRUE(Contains(two.err, "Catalogue file not found"));
    // Three lines are one header and one loan from each of the two bases that opened; a header per
    // base would make four.
    EXPECT_EQ(std::count(two.out.begin(), two.out.end(), '\n'), 3) << two.out;
}

TEST_F(CommandLineTest, OverdueMailsAreTheRemindersLinks) {
    const TResult r = Run({"overdue", base, "--days", "4", "--mail"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Two loans are over 4 days but only one link appears, because a borrower without an address
    // gets none.
    ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    // Searching backwards from position 0 can match only at the very start, so this checks how the
    // output begins.
    EXPECT_EQ(r.out.rfind("mailto:ann@example.org?Subject=", 0), 0u) << r.out;
    EXPECT_TRUE(Contains(r.out, "03-01-2027"));
    EXPECT_FALSE(Contains(r.out, " ")) << "a link holds no blank";
    // The borrower left out is named on the error output, so the output holds links alone, and the
    // code stays 0.
    EXPECT_TRUE(Contains(r.err, "Bob Stone has no e-mail address")) << r.err;
}

// ---- import
// -----------------------------------------------------------------------------------------------------

TEST_F(CommandLineTest, ImportMakesANewBaseOrAddsToAnOpenOne) {
    const std::string csv = folder.File("list.csv");
    WriteFileBytes(
        csv,
        "Artist,Title,Year,Genre\r\nMiles Davis,Kind of Blue,1959,Jazz\r\nNick Drake,Pink Moon,1972,Folk\r\n"
        "Joni Mitchell,Blue,1971,Folk\r\n");

    // A base that does not exist yet is made from the source; a trial run writes nothing.
    const std::string made = folder.File("made.ovb");
    const TResult trial = Run({"import", made, csv, "--dry-run"});
    EXPECT_EQ(trial.code, 0) << trial.err;
    // No mapping is given, so the program has matched the source's column names to columns of the
    // new base by itself.
    EXPECT_TRUE(Contains(trial.out, "Artist  →  First title\n")) << trial.out;
    EXPECT_TRUE(Contains(trial.out, "Records to add: 3\n")) << trial.out;
    EXPECT_FALSE(test::FileExists(made));
    const TResult created = Run({"import", made, csv});
    EXPECT_EQ(created.code, 0) << created.err;
    // The report of an import that was carried out goes to the error output, unlike the trial
    // run's plan, which is the output asked for.
    EXPECT_TRUE(Contains(created.err, "Records imported: 3"));
    // Blue comes first because the new base is also listed by Artist, and Joni Mitchell precedes
    // Miles Davis and Nick Drake.
    EXPECT_EQ(Run({"list", made, "--columns", "Title,Year", "--format", "csv"}).out,
              "\xEF\xBB\xBFTitle,Year\r\nBlue,1971\r\nKind of Blue,1959\r\nPink Moon,1972\r\n");
    EXPECT_EQ(Run({"check", made}).out, "") << "the made base is sound";

    // Into an existing base with a mapping: Genre's texts become its dictionary's entries.
    const std::string mapping = folder.File("map.json");
    // Keys are columns of the source and values are columns of the base, by name or, like "4" for
    // Genre, by number. null leaves the source column out.
    WriteFileBytes(mapping,
                   "{\"Artist\": \"Artist\", \"Title\": \"Title\", \"Year\": null, \"Genre\": \"4\"}");
    const std::string before = ReadFileBytes(base);
    const TResult dry = Run({"import", base, csv, "--mapping", mapping, "--dry-run"});
    EXPECT_EQ(dry.code, 0) << dry.err;
    EXPECT_TRUE(Contains(dry.out, "Year    →  (leave out)\n")) << dry.out;
    EXPECT_TRUE(Contains(dry.out, "Genre   →  Genre\n")) << dry.out;
    // Must be compared before the real import below, which does change the base.
    EXPECT_EQ(ReadFileBytes(base), before) << "a trial run writes nothing";
    const TResult added = Run({"import", base, csv, "--mapping", mapping});
    EXPECT_EQ(added.code, 0) << added.err;
    // 4 + 3 = 7: the three imported discs are already in the base, and they are added as further
    // records instead of being merged.
    EXPECT_TRUE(Contains(Run({"info", base}).out, "Records: 7\n"));
    // Two records for the same disc: the original with its year, and the imported one with an
    // empty year because the mapping leaves Year out. Folk shows that the source's text was
    // resolved to a dictionary entry.
    EXPECT_EQ(
        Run({"list", base, "--filter", "Artist=Joni*", "--columns", "Title,Genre,Year", "--format", "csv"})
            .out,
        "\xEF\xBB\xBFTitle,Genre,Year\r\nBlue,Folk,1971\r\nBlue,Folk,\r\n");
    EXPECT_TRUE(test::FileExists(ChangeFileExt(base, ".log")))
        << "one log entry per record, as the program logs";

    // The codes differ by cause: a missing argument or an unusable mapping is a usage error with
    // 2, a source file that cannot be read is a failure with 1. The last case passes the CSV file
    // as the mapping, which exists but is not JSON.
    const struct {
        std::vector<std::string> args;
        int code;
        std::string message;
    } refusals[] = {
        {{"import", base}, 2, "No file to import is named."},
        {{"import", base, folder.File("none.csv")}, 1, "none.csv"},
        {{"import", base, csv, "--mapping", folder.File("none.json")}, 2, "The mapping is not understood"},
        {{"import", base, csv, "--mapping", csv}, 2, "The mapping is not understood"},
    };
    for (const auto& c : refusals) {
        const TResult r = Run(c.args);
        EXPECT_EQ(r.code, c.code) << c.message;
        EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
    }
    // The two sides of a mapping are checked separately: here the key names no column of the
    // source, and in the next one the value names no column of the base.
    WriteFileBytes(mapping, "{\"Colour\": \"Title\"}");
    EXPECT_TRUE(
        Contains(Run({"import", base, csv, "--mapping", mapping}).err, "The source has no column Colour"));
    WriteFileBytes(mapping, "{\"Title\": \"Nowhere\"}");
    EXPECT_TRUE(Contains(Run({"import", base, csv, "--mapping", mapping}).err,
                         "The catalogue has no column Nowhere"));
}

// ---- export
// --------------------------------------------------------------------------------------------------

TEST_F(CommandLineTest, ExportWritesEachFormat) {
    // Only the beginning of each file is compared, enough to recognise its format; "PK" opens a
    // ZIP archive, which an xlsx file is. The CSV literal is split after the byte order mark
    // because the A of Artist is a hexadecimal digit and would be read as part of the \xBF escape.
    const struct {
        std::string format;
        std::string file;
        std::string start; // the file's first bytes
    } cases[] = {
        {"csv", "out.csv",
         "\xEF\xBB\xBF"
         "Artist,Title"},
        {"json", "out.json", "[\n  {\"Artist\": \"Bill Evans\""},
        {"html", "out.html", "<!DOCTYPE html>\r\n<html lang="},
        {"xlsx", "out.xlsx", "PK"},
        {"ics", "out.ics", "BEGIN:VCALENDAR\r\n"},
    };
    for (const auto& c : cases) {
        const std::string out = folder.File(c.file);
        const TResult r = Run({"export", base, "--to", c.format, out});
        EXPECT_EQ(r.code, 0) << c.format << ": " << r.err;
        // Cut to the length of the expected start; a shorter or empty file yields a shorter string
        // and fails.
        EXPECT_EQ(ReadFileBytes(out).substr(0, c.start.size()), c.start) << c.format;
        // The format follows from the extension alone too.
        const std::string again = folder.File("again-" + c.file);
        EXPECT_EQ(Run({"export", base, again}).code, 0) << c.format;
        EXPECT_EQ(ReadFileBytes(again).substr(0, c.start.size()), c.start) << c.format;
    }
    // The page's heading is the BaseName of the catalogue and not its file name.
    EXPECT_TRUE(Contains(ReadFileBytes(folder.File("out.html")), "<h1 class=\"name\">Test discs</h1>"));
    // The loans as all-day events on the day they are due, for calendars that show no tasks.
    const TResult events = Run({"export", base, "--to", "ics", "--events", "-"});
    EXPECT_EQ(events.code, 0) << events.err;
    EXPECT_TRUE(Contains(events.out, "BEGIN:VEVENT\r\n"));
    // With --events the loans are written as events instead of tasks, not in addition to them.
    EXPECT_FALSE(Contains(events.out, "VTODO"));
    // Day 46390 - 20 is 14 December 2026, and 15 days later is 29 December. In iCalendar the end
    // of an all-day event is exclusive, so DTEND is the day after.
    EXPECT_TRUE(Contains(events.out, "DTSTART;VALUE=DATE:20261229\r\nDTEND;VALUE=DATE:20261230\r\n"))
        << "lent 20 days before 3 January 2027, due 15 days later";
    // --events belongs to the ics format; with csv it is a usage error and not silently ignored.
    EXPECT_EQ(Run({"export", base, "--to", "csv", "--events", "-"}).code, 2);
    const TResult tab =
        Run({"export", base, "--to", "csv", "-", "--separator", "tab", "--columns", "Artist,Year"});
    // The output name "-" sends the export to the standard output, and options may still follow
    // it.
    EXPECT_TRUE(Contains(tab.out, "Miles Davis\t1959\r\n")) << tab.out;
}

TEST_F(CommandLineTest, ExportNeverReplacesTheBaseOrAFileItCannotFinish) {
    const std::string before = ReadFileBytes(base);
    // The format is named explicitly, so the refusal comes from the target being the catalogue and
    // not from its extension.
    const TResult self = Run({"export", base, "--to", "csv", base});
    EXPECT_EQ(self.code, 1);
    EXPECT_TRUE(Contains(self.err, "The output would replace the catalogue file itself"));
    EXPECT_EQ(ReadFileBytes(base), before);

    const TResult missingFolder =
        Run({"export", base, "--to", "ics", folder.File("no/such/folder/loans.ics")});
    // The program does not create missing folders for the output; it fails with 1.
    EXPECT_EQ(missingFolder.code, 1);
    EXPECT_TRUE(Contains(missingFolder.err, "Could not write")) << missingFolder.err;

    // Rewrites the base, so the bytes kept in before no longer describe it from here on.
    Protect(base, "s3cret", TProtection::DeniedWithoutPassword);
    const TResult workbook =
        Run({"--password-stdin", "export", base, "--to", "xlsx", folder.File("p.xlsx")}, "s3cret\n");
    EXPECT_EQ(workbook.code, 1);
    EXPECT_TRUE(Contains(workbook.err, "A workbook is not written from a password-protected catalogue"))
        << workbook.err;
    // The refusal must leave nothing at the target, not even an empty file that could pass for a
    // finished export.
    EXPECT_FALSE(test::FileExists(folder.File("p.xlsx")));
}

} // namespace
} // namespace orvisto
