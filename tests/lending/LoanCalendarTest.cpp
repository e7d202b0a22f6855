// The loans calendar: the iCalendar text rules (escapes, folding at 75 octets without splitting a
// character), one task per loan with a UID that stays the same, and the demo base's calendar read
// by a real iCalendar parser.
#include "TestSupport.h"

#include "lending/LoanCalendar.h"
#include "platform/Clock.h"
#include "platform/MainWindowPort.h"
#include "platform/Paths.h"
#include "platform/ScriptedUserInterface.h"
#include "settings/Settings.h"
#include "storage/BaseFile.h"
#include "storage/BaseFormat.h"
#include "storage/Catalogue.h"
#include "texts/LanguageTexts.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace orvisto {
namespace {

// A backslash of the text is doubled, while those put before commas and semicolons must not be
// doubled again. "\r\n" counts as one break and gives one "\n" escape, not two. A control
// character such as the bell becomes a space.
TEST(LoanCalendar, TextValuesAreEscaped) {
    const struct {
        std::string text;
        std::string value;
    } cases[] = {
        {"plain text", "plain text"},
        {"a, b; c\\d", "a\\, b\\; c\\\\d"},
        {"one\r\ntwo\rthree\nfour", "one\\ntwo\\nthree\\nfour"},
        {"bell\x07", "bell "},
    };
    for (const auto& c : cases) EXPECT_EQ(CalendarText(c.text), c.value) << c.text;
}

TEST(LoanCalendar, LongLinesAreFoldedBetweenCharacters) {
    EXPECT_EQ(FoldCalendarLine("SHORT:x"), "SHORT:x\r\n");
    // 8 octets of name and 100 letters make 108. The first line takes 75, and the other 33 follow
    // after the space that marks a continued line.
    const std::string ascii = "SUMMARY:" + std::string(100, 'a');
    const std::string folded = FoldCalendarLine(ascii);
    EXPECT_EQ(folded, ascii.substr(0, 75) + "\r\n " + ascii.substr(75) + "\r\n");
    // Cyrillic letters take two octets: no piece is longer than 75 octets and none ends inside one.
    const std::string cyrillic = "SUMMARY:" + std::string(60, 'x') + "Ёжик и северное сияние";
    // The name and the x's fill 68 octets and three Cyrillic letters bring them to 74. A fourth
    // would end at 76, so the cut has to come one octet early.
    const std::string out = FoldCalendarLine(cyrillic);
    std::string joined;
    size_t start = 0;
    // Undoes the folding as a reader would: split at the line ends and drop the leading space of
    // all lines but the first. That space counts toward the 75 octets.
    while (start < out.size()) {
        const size_t end = out.find("\r\n", start);
        const std::string line = out.substr(start, end - start);
        EXPECT_LE(line.size(), 75u);
        // Bytes of the form 11xxxxxx open a character of several octets. A line ending in one
        // would have been cut in the middle of a letter.
        EXPECT_NE(static_cast<unsigned char>(line.back()) & 0xC0, 0xC0) << "ends with a lead byte";
        joined += start == 0 ? line : line.substr(1);
        start = end + 2;
    }
    EXPECT_EQ(joined, cyrillic);
}

// Works on a copy of the demo base with the English texts loaded, since the tests compare English
// summaries. Folder, language and base are put back after each test.
class LoanCalendarDemo : public ::testing::Test {
protected:
    void SetUp() override {
        SetProgramFolder(ORVISTO_SOURCE_DIR "/data");
        LoadLanguage("english.lng");
        path = folder.File("demo.ovb");
        test::WriteFileBytes(path, test::ReadFileBytes(ORVISTO_SOURCE_DIR "/data/examples/demo.ovb"));
        std::vector<TOverdueEntry> overdue;
        base = OpenBase(path, TOpenOptions{}, user, clock, overdue);
        // A fatal failure in SetUp keeps the test body from running, so the tests may use *base
        // without asking again. TearDown still runs, and resetting an empty pointer does nothing.
        ASSERT_TRUE(base);
    }
    void TearDown() override {
        base.reset();
        LoadLanguageFromBytes("");
        SetProgramFolder("");
    }

    std::vector<std::string> Uids(const std::string& text) const {
        std::vector<std::string> uids;
        // The line end before "UID:" ties the match to the start of a line, so the same letters
        // inside a summary do not count. The UIDs come out in file order.
        const std::regex uid("\r\nUID:([^\r]+)\r\n");
        for (std::sregex_iterator it(text.begin(), text.end(), uid), end; it != end; ++it)
            uids.push_back((*it)[1]);
        return uids;
    }

    test::TTempFolder folder;
    std::string path;
    TScriptedUserInterface user;
    TFixedClock clock{QDateTime(QDate(2027, 1, 3), QTime(9, 30), Qt::UTC)};
    std::unique_ptr<TBase> base;
};

TEST_F(LoanCalendarDemo, OneTaskPerLoanWithAUidThatStays) {
    const std::string text = LoanCalendarText(*base, 15, clock.Now());
    EXPECT_EQ(LentRecordCount(*base), 9);
    const std::vector<std::string> uids = Uids(text);
    ASSERT_EQ(uids.size(), 9u);
    // A set drops duplicates, so nine left of nine means that no two loans share a UID.
    EXPECT_EQ(std::set<std::string>(uids.begin(), uids.end()).size(), 9u) << "each loan its own";
    // Exported again later: the same tasks.
    EXPECT_EQ(Uids(LoanCalendarText(*base, 30, clock.Now().addDays(3))), uids);
    // The same record lent anew is a new task.
    TRow* lent = nullptr;
    // Takes the first lent record of the base. Its task is expected to be the first in the
    // calendar, which is why front() is compared below.
    for (TRow& row : base->base)
        if (!lent && IntegerValue(row[rfDebtor], 0) != 0) lent = &row;
    ASSERT_TRUE(lent);
    const std::string oldUid = Uids(LoanCalendarText(*base, 15, clock.Now())).front();
    // Only the lending date changes; record and borrower stay. The UID must therefore depend on
    // that date.
    lent->Set(rfGivenDate, std::to_string(DayNumber(QDate(2027, 1, 2))));
    EXPECT_NE(Uids(LoanCalendarText(*base, 15, clock.Now())).front(), oldUid);
    EXPECT_NE(text.find("DTSTAMP:20270103T093000Z\r\n"), std::string::npos);
    // Steps from line end to line end through the whole calendar. The text was made before the
    // record was changed.
    for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        EXPECT_LE(end - start, 75u) << text.substr(start, end - start);
}

TEST_F(LoanCalendarDemo, ARealParserReadsEveryLoanAsTaskOrAsEvent) {
    if (test::kUnderThreadSanitizer) GTEST_SKIP() << "no other program is started under the thread sanitizer";
    // Debian's python3-icalendar (scripts/setup.sh installs it), not a parser of this project. Each
    // loan as: UID|component|first date|second date|days between|summary.
    const char* script = R"(
import sys, icalendar
cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
for c in cal.walk():
    if c.name not in ('VTODO', 'VEVENT'):
        continue
    start = c.decoded('DTSTART')
    end = c.decoded('DUE' if c.name == 'VTODO' else 'DTEND')
    print('%s|%s|%s|%s|%d|%s' % (c['UID'], c.name, start.isoformat(), end.isoformat(), (end - start).days,
                                 str(c['SUMMARY'])))
)";
    // The same loan in both forms. A task runs from the lending to the due day, 29 November plus
    // 15 days, 14 December. An event covers the due day alone, and since its end date is not part
    // of it, it ends on 15 December.
    const struct {
        TLoanEntry entry;
        QString component;
        int days;        // from the first date to the second
        QString tolstoy; // the line of the first part of the film lent to Ольга Лапина on 29.11.2026
    } cases[] = {
        {TLoanEntry::Task, QStringLiteral("VTODO"), 15, QStringLiteral("|2026-11-29|2026-12-14|15|")},
        {TLoanEntry::Event, QStringLiteral("VEVENT"), 1, QStringLiteral("|2026-12-14|2026-12-15|1|")},
    };
    std::set<QString> allUids;
    for (const auto& c : cases) {
        const std::string ics = folder.File("loans.ics");
        ASSERT_TRUE(WriteLoanCalendar(*base, 15, clock.Now(), ics, c.entry));
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QString::fromUtf8(script), QString::fromStdString(ics)});
        // Also false if the interpreter could not be started, so that case ends here and is not
        // taken for an empty calendar.
        ASSERT_TRUE(python.waitForFinished(30000));
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        const QStringList lines =
            QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 9) << lines.join('\n').toStdString();
        for (const QString& line : lines) {
            // A "|" inside a summary would give more than six fields, so the count below also
            // guards the columns.
            const QStringList f = line.split('|');
            ASSERT_EQ(f.size(), 6);
            EXPECT_EQ(f[1], c.component);
            EXPECT_EQ(f[4].toInt(), c.days);
            EXPECT_TRUE(f[5].startsWith(QStringLiteral("Return “"))) << f[5].toStdString();
            EXPECT_TRUE(f[5].contains(QStringLiteral("(lent to "))) << f[5].toStdString();
            allUids.insert(f[0]);
        }
        // This summary is far longer than 75 octets in UTF-8, so finding it whole shows that the
        // folded Cyrillic text was joined again without loss.
        EXPECT_TRUE(lines.join('\n').contains(c.tolstoy +
                                              QStringLiteral("Return “Алексей Туманов - Звёздный паром. "
                                                             "Часть 1: Отплытие” (lent to Ольга Лапина)")))
            << lines.join('\n').toStdString();
    }
    // Nine UIDs from the round of tasks and nine from the round of events. A UID used in both
    // rounds would make the set smaller.
    EXPECT_EQ(allUids.size(), 18u) << "a loan's event is another entry than its task";
}

TEST_F(LoanCalendarDemo, TheCommandAsksWhereAndTellsHowMany) {
    TSetup setup;
    setup.DebtWarningDays = 10;
    TRecordingMainWindow window;
    TCatalogue catalogue(setup, user, window, clock);
    // The base moves into the catalogue and leaves the fixture's pointer empty, so TearDown has
    // nothing to release.
    catalogue.Bases.push_back(std::move(base));
    const std::string ics = folder.File("chosen.ics");

    user.AnswerFile(std::nullopt); // cancelled: nothing written
    ExportLoanCalendarCommand(catalogue, user, setup, clock, 0);
    EXPECT_FALSE(test::FileExists(ics));
    EXPECT_TRUE(user.Messages().empty());

    user.AnswerFile(ics);
    ExportLoanCalendarCommand(catalogue, user, setup, clock, 0);
    EXPECT_EQ(user.Messages().back(), "The loans calendar is written. Loans in it: 9");
    // The term comes from DebtWarningDays, here 10: 29 November plus 10 days is 9 December.
    EXPECT_NE(test::ReadFileBytes(ics).find("DUE;VALUE=DATE:20261209\r\n"), std::string::npos)
        << "lent on 29.11.2026, due ten days later";

    // A folder that cannot be written: the message names the file, nothing is left there.
    user.AnswerFile(folder.File("missing/loans.ics"));
    // The subfolder "missing" was never made, so the file cannot be opened for writing.
    ExportLoanCalendarCommand(catalogue, user, setup, clock, 0);
    EXPECT_EQ(user.MessageKinds().back(), TMessageKind::Error);
    EXPECT_NE(user.Messages().back().find(folder.File("missing/loans.ics")), std::string::npos);

    // A base without loans asks nothing.
    for (TRow& row : catalogue.Bases[0]->base) row.Set(rfDebtor, "0");
    // No file answer is queued for this call. The command has to find out that nothing is lent
    // before it asks for a name.
    ExportLoanCalendarCommand(catalogue, user, setup, clock, 0);
    EXPECT_NE(user.Messages().back().find("is lent: the calendar would be empty"), std::string::npos);
    // Three answers were queued for four calls, so none may be left over.
    EXPECT_TRUE(user.AllAnswersUsed());
}

} // namespace
} // namespace orvisto
