/*
 * Drives lending, returning and reminder mails through scripted windows and answers instead of
 * real dialogs. The lending cases queue their answers, run LendRecords or ReturnRecords, and then
 * compare the records, the log and the recorded messages. The reminder cases go from the overdue
 * scan or hand-made lines through TOverdueReminder and ComposeMails to mailto links, which are
 * parsed back and weighed. Expected texts come from a language table shared by the whole program,
 * so it has to be loaded before a case runs and is replaced afterwards. Answers and settings must
 * be in place before the call that reads them.
 */
#include "lending/Lending.h"
#include "lending/LendingWindows.h"
#include "lending/Overdue.h"

#include "storage/LogFile.h"
#include "storage/MyIniFiles.h"
#include "storage/Sorting.h"
#include "texts/LanguageTexts.h"

#include "SmallBase.h"

#include <QUrl>
#include <QUrlQuery>

#include <map>

using namespace orvisto;
using namespace orvisto::test;

namespace {

// Expected messages further down are these texts with the placeholders filled in, so a changed
// word here has to be changed there too. %Date% does not stand for a date everywhere: in
// DolgMailReminding it takes the number of days, giving "A1 for 20 days".
const char kLanguage[] = "DebtSpecialCaption=Borrower\n"
                         "DebtFormName1=Lend\nDebtFormName2=Return\n"
                         "DebtRetDate1=Lent on:\nDebtRetDate2=Returned on:\n"
                         "MessageNoNameSelected=Nobody chosen\n"
                         "MessageDebtRequest=Lend %RecName% to %User%?\n"
                         "MessageAlreadyDebt=%RecName% is with %User% since %Date%\n"
                         "MessageAnotherOwner=Belongs to %User%. Lend?\n"
                         "MessageOwnerIsNotDebt=Not to the owner\n"
                         "MessageReturnRequest=Take back %RecName% from %User%?\n"
                         "MessageNotDebt=%RecName% is not lent\n"
                         "MessageIncorrectDate=Not after %Date%\n"
                         "MessageNotDebtNoMail=%RecName%: nothing to remind\n"
                         "DolgReminderTabName1=Base\nDolgReminderTabName5=Mail\n"
                         "DolgMailRequestHeader=%User%: address\n"
                         "DolgMailRequest=Address?\n"
                         "DolgMailSubject=Reminder %Date%\n"
                         "DolgMailGreeting=Hello %User%, you still have:\n"
                         "DolgMailReminding=%RecName% for %Date% days\n"
                         "DolgMailCreated=Mails:\n"
                         "DolgMailNotOpened=No mail program opened\n";

// One small base with scripted windows around it. Members are constructed in the order they are
// declared, and context is built from windows and shown, so it has to stay below them; the
// catalogue, list, setup, ui and clock come from the base class and exist before either.
struct LendingTest : TSmallBaseTest {
    TScriptedLendingWindows windows;
    TListWindow shown{catalogue, list, setup, ui};
    TLendingContext context{catalogue, list, shown, ui, windows, setup, clock, {}};
    // Has to be the day the inherited clock stands at: a loan dated today is expected to be logged
    // with its time, one dated earlier without it, and the day after is refused.
    int today = DayNumber(QDate(2024, 3, 10));

    // The texts are shared by the whole program, so they are loaded once for the suite and
    // replaced again at its end; otherwise later suites would run with these words.
    static void SetUpTestSuite() { LoadLanguageFromBytes(kLanguage); }
    static void TearDownTestSuite() { LoadLanguageFromBytes(""); }

    // Translates keys to shown rows at the moment of the call, so the base must be open and the
    // records visible in the list.
    void Mark(std::initializer_list<const char*> keys) {
        for (const char* key : keys) list.SetMark(list.ShownRowOfKey(0, key), true);
    }
    void Select(const std::string& key) { list.SetCurrentRow(list.ShownRowOfKey(0, key)); }
    // The date dialog answered with OK on day.
    void DateAnswer(int day) {
        // day is captured by value because the handler runs later, inside LendRecords, when this
        // function's parameter no longer exists. Returning true stands for OK; the handler stays
        // set for the following calls until it is replaced.
        windows.onDate = [day](TDolgDialog& dialog) {
            dialog.DebtDate = day;
            return true;
        };
    }
    // Reads the record's slot in memory. The cases compare it with Value, which takes the key
    // names used in the file, such as "Giv" and "Gdt", so that both places are seen to change
    // together.
    std::string Row(const std::string& key, int slot) {
        return std::string(Base().base[size_t(RowOfKey(key))][size_t(slot)]);
    }
};

} // namespace

// Three records are marked and 00002 is already with Boris. It must be reported and passed over
// while the other two are still lent to borrower 3, Vera, so one refusal does not stop the batch.
TEST_F(LendingTest, LendingMarkedRecordsSkipsTheLentOne) {
    Open();
    Mark({"00001", "00002", "00003"});
    ui.AnswerChoice(std::vector<int>{3});
    std::string question;
    windows.onDate = [&](TDolgDialog& dialog) {
        EXPECT_FALSE(dialog.ReturnMode);
        question = dialog.DialogText;
        // Yesterday is chosen on purpose: the log entries below must then carry a date without a
        // time, because the clock's time belongs to today and says nothing about an earlier day.
        dialog.DebtDate = today - 1;
        return true;
    };
    ui.AnswerYesNo(true); // 00003 belongs to Anna: lend anyway
    LendRecords(context, 0);

    // Just the end of the question is compared, since more than one record is being lent and the
    // part naming the record is not what this case is about.
    EXPECT_NE(question.find("to Vera?"), std::string::npos) << question;
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"\"Wren - Two Chairs\" is with Boris since " +
                                                       DottedDateText(45200)}));
    EXPECT_EQ(ui.TextsOf(TInteraction::Kind::Question), (std::vector<std::string>{"Belongs to Anna. Lend?"}));
    for (const char* key : {"00001", "00003"}) {
        EXPECT_EQ(Row(key, rfDebtor), "3");
        EXPECT_EQ(Row(key, rfGivenDate), std::to_string(today - 1));
        EXPECT_EQ(Value(key, "Giv"), "3");
        EXPECT_EQ(Value(key, "Gdt"), std::to_string(today - 1));
    }
    EXPECT_EQ(Value("00002", "Giv"), "2") << "the lent record is left as it was";
    const TLog& log = *Base().log;
    // Two entries for three marked records: the skipped one leaves no trace in the log.
    ASSERT_EQ(log.EntryCount(), 2);
    for (const TLogEntry& entry : log.LogEntries) {
        EXPECT_EQ(entry.Action, laDebtRecord);
        EXPECT_EQ(entry.WhenParts, wpDate) << "yesterday's loan shows its date only";
        EXPECT_DOUBLE_EQ(entry.When, today - 1);
    }
    // Lending has to invalidate the view, because what it was built from has changed.
    EXPECT_FALSE(Base().viewValid);
    EXPECT_GE(list.LentShown(), 3);
}

TEST_F(LendingTest, TodaysLoanLogsTheTimeAndTheChooserAsksAgain) {
    Open();
    Select("00001");
    // OK with nobody ticked is not a cancel: it brings the message and the chooser again, which
    // takes the second queued answer. An answer of std::nullopt is the cancel and ends the call.
    ui.AnswerChoice(std::vector<int>{}); // nothing marked
    ui.AnswerChoice(std::vector<int>{1});
    DateAnswer(today);
    LendRecords(context, 0);
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"Nobody chosen"}));
    EXPECT_EQ(Value("00001", "Giv"), "1");
    ASSERT_EQ(Base().log->EntryCount(), 1);
    EXPECT_EQ(Base().log->LogEntries[0].WhenParts, wpDate | wpTime);
    // The time is the fraction of a day added to the day number: the clock stands at 14:30, so
    // 14.5 / 24 is about 0.604. The tolerance of 1e-6 days is less than a tenth of a second.
    EXPECT_NEAR(Base().log->LogEntries[0].When, today + 14.5 / 24, 1e-6);
    EXPECT_TRUE(ui.AllAnswersUsed());
}

TEST_F(LendingTest, SingleModeRefusalsChangeNothing) {
    Open();
    // Counted after Open, so that calls made while the base was being opened are not mistaken for
    // a rebuild caused by a refusal.
    const size_t calls = shown.calls.size();
    // Cancelled chooser.
    Select("00001");
    ui.AnswerChoice(std::nullopt);
    LendRecords(context, 0);
    // The borrower is chosen before the date is asked, so a cancelled chooser must end the call
    // with no date dialog shown.
    EXPECT_EQ(windows.datesShown, 0);
    // Cancelled date dialog.
    ui.AnswerChoice(std::vector<int>{1});
    LendRecords(context, 0);
    EXPECT_EQ(windows.datesShown, 1);
    // The owner as borrower.
    Select("00003");
    ui.AnswerChoice(std::vector<int>{1});
    // 00003 belongs to Anna, who is number 1. The yes is used up here even though the borrower is
    // the owner. Had it stayed queued, the next call would take it in place of its no, and the
    // final check on unused answers would fail.
    ui.AnswerYesNo(true);
    DateAnswer(today);
    LendRecords(context, 0);
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"Not to the owner"}));
    // Another owner not confirmed.
    ui.AnswerChoice(std::vector<int>{2});
    ui.AnswerYesNo(false);
    LendRecords(context, 0);
    EXPECT_EQ(Value("00001", "Giv"), "0");
    EXPECT_EQ(Value("00003", "Giv"), "0");
    EXPECT_EQ(Base().log->EntryCount(), 0);
    // Each of the four calls ends in a different refusal, and the check covers them together: one
    // extra recorded call from any of them changes the count.
    EXPECT_EQ(shown.calls.size(), calls) << "the list is not rebuilt after a refusal";
    EXPECT_TRUE(ui.AllAnswersUsed());
}

TEST_F(LendingTest, ReturnClearsTheLoanAndLogsIt) {
    Open();
    Select("00002");
    std::string question;
    windows.onDate = [&](TDolgDialog& dialog) {
        EXPECT_TRUE(dialog.ReturnMode);
        question = dialog.DialogText;
        // Three days back, so the log entry for the return carries only a date, by the same rule
        // as for a loan.
        dialog.DebtDate = today - 3;
        return true;
    };
    ReturnRecords(context, 0);
    EXPECT_EQ(question, "Take back \"Wren - Two Chairs\" from Boris?");
    // A cleared loan is written as "0" for both borrower and date rather than removed, and "0" is
    // also what a record never lent shows.
    EXPECT_EQ(Row("00002", rfDebtor), "0");
    EXPECT_EQ(Value("00002", "Giv"), "0");
    EXPECT_EQ(Value("00002", "Gdt"), "0");
    ASSERT_EQ(Base().log->EntryCount(), 1);
    EXPECT_EQ(Base().log->LogEntries[0].Action, laReturnRecord);
    EXPECT_EQ(Base().log->LogEntries[0].WhenParts, wpDate);

    // Not lent any more: the message, no dialog.
    ReturnRecords(context, 0);
    // A single selected record that is not lent gets a message. With marked records the rule
    // differs: if none of them is lent, the call ends silently.
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"\"Wren - Two Chairs\" is not lent"}));
    EXPECT_EQ(windows.datesShown, 1);

    // The file holds the cleared loan after closing.
    const std::string path = Base().ini->FileName;
    ASSERT_TRUE(catalogue.CloseCurrentBase());
    TIniFile reread(path, true);
    // The fallback "?" tells a key that is absent from one that holds "0"; with "0" as the
    // fallback, a loan line dropped from the file would pass unnoticed.
    EXPECT_EQ(reread.ReadString("00002", "Giv", "?"), "0");
    EXPECT_EQ(reread.ReadString("00002", "Gdt", "?"), "0");
}

TEST_F(LendingTest, ReturnOfMarkedRecords) {
    Open();
    // None of them lent: no dialog, no message, nothing changed.
    Mark({"00001", "00003"});
    ReturnRecords(context, 0);
    EXPECT_EQ(windows.datesShown, 0);
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_EQ(Base().log->EntryCount(), 0);

    // Without the confirmation: returned today, logged with the time; the others get their message.
    setup.ConfirmReturning = false;
    Mark({"00001", "00002"});
    ReturnRecords(context, 0);
    EXPECT_EQ(windows.datesShown, 0);
    EXPECT_EQ(Value("00002", "Giv"), "0");
    ASSERT_EQ(Base().log->EntryCount(), 1);
    EXPECT_EQ(Base().log->LogEntries[0].WhenParts, wpDate | wpTime);
    // One message only. 00003 was marked for the first call and is not lent either, so a mark left
    // over from that call would add a second message here.
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"\"Harbour Lights - Blue Lantern\" is not lent"}));
}

// With automatic grouping on, selecting one record is enough to lend every record of its group;
// 00002 is outside the group and has to keep Boris as its borrower.
TEST_F(LendingTest, GroupMarkingLendsTheWholeGroup) {
    Open(SmallBaseText("AutoGroup=1\r\n"));
    ASSERT_TRUE(Base().autoGroup);
    // Records 00001 and 00003 share number 1 after this change.
    Base().base[size_t(RowOfKey("00003"))].Set(size_t(rfFirstColumn) + 10, "1");
    // With the owner set to "0" no question about another owner comes up, so the case needs no yes
    // or no in its script.
    Base().base[size_t(RowOfKey("00003"))].Set(rfOwner, "0");
    Select("00001");
    ui.AnswerChoice(std::nullopt);
    LendRecords(context, 0);
    EXPECT_EQ(list.MarkedCount(), 2) << "the group's rows stay marked after a cancel";
    // The second call starts from the rows left marked by the cancelled one and must reach the
    // same two records.
    ui.AnswerChoice(std::vector<int>{3});
    DateAnswer(today);
    LendRecords(context, 0);
    EXPECT_EQ(Value("00001", "Giv"), "3");
    EXPECT_EQ(Value("00003", "Giv"), "3");
    EXPECT_EQ(Value("00002", "Giv"), "2");
}

TEST_F(LendingTest, TheDateDialogRefusesTomorrow) {
    TDolgDialog dialog;
    EXPECT_EQ(dialog.Caption(), "Lend");
    dialog.ReturnMode = true;
    EXPECT_EQ(dialog.DateLabel(), "Returned on:");
    EXPECT_FALSE(dialog.Accept(today + 1, ui, clock));
    // The message names the last day allowed, today, and not the day that was entered: 11.03.2024
    // is refused with "Not after 10.03.2024".
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"Not after 10.03.2024"}));
    EXPECT_TRUE(dialog.Accept(today, ui, clock));
    EXPECT_EQ(dialog.DebtDate, today);
    // There is no lower limit near today: a day 400 days back is accepted without a message.
    EXPECT_TRUE(dialog.Accept(today - 400, ui, clock));
}

TEST(WrapDialogText, BreaksAtBlanksAndInsideLongWords) {
    // The wrapping takes its measure from the caller, so the test can count characters in place of
    // pixels. It counts UTF-16 units, in which a Cyrillic letter is one although it takes two
    // bytes in the UTF-8 text; a break counted in bytes could cut such a letter in half.
    const auto width = [](std::string_view s) {
        return int(QString::fromUtf8(s.data(), qsizetype(s.size())).size());
    };
    // At width 7 "one two" fits exactly and the blank at the break is dropped. "abcdefghij" has no
    // blank, so it is cut every 4 characters, leaving "ij". A line break in the text always starts
    // a new line, and an empty text still gives one empty line.
    struct Case {
        const char* text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"Lend this\r\nto Anna", 20, {"Lend this", "to Anna"}},
        {"one two three", 7, {"one two", "three"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"ab Жёлтый", 4, {"ab", "Жёлт", "ый"}},
        {"", 10, {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(WrapDialogText(c.text, c.width, width), c.lines) << c.text;
}

// ---- Overdue reminder -----------------------------------------------------------------------------------

TEST(SortOverdue, ByBaseThenBorrowerTextThenLongestAwayStable) {
    // The fields are base, borrower, key and days. Base 0 comes first; in it "10" precedes "2" as
    // text, which puts c in front. Among the "2" entries d leads with 40 days, then b and e with
    // 17 each in their given order, and a from base 1 is last.
    std::vector<TOverdueEntry> entries{
        {1, "2", "a", 20}, {0, "2", "b", 17}, {0, "10", "c", 30}, {0, "2", "d", 40}, {0, "2", "e", 17}};
    SortOverdue(entries);
    std::string keys;
    for (const auto& e : entries) keys += e.key;
    EXPECT_EQ(keys, "cdbea") << "\"10\" sorts before \"2\"; equal entries keep their order";
}

TEST_F(LendingTest, TheScanListsLoansLongerThanTheLimit) {
    // The scan runs while the base is being opened, so the settings must be in place before Open;
    // OverdueList is read straight afterwards.
    setup.DebtWarnings = true;
    setup.DebtWarningDays = 15;
    // The three records sit around the limit of 15 days: 16 days is listed, exactly 15 is not, and
    // a date that is no number, "soon", keeps its record off the list without disturbing the
    // others.
    const std::string records = "[00001]\r\nEnt=45100\r\nGiv=1\r\nGdt=" + std::to_string(today - 16) +
                                "\r\nCol0=Old\r\nCol1=One\r\n\r\n"
                                "[00002]\r\nEnt=45100\r\nGiv=2\r\nGdt=" +
                                std::to_string(today - 15) +
                                "\r\nCol0=Fresh\r\nCol1=Two\r\n\r\n"
                                "[00003]\r\nEnt=45100\r\nGiv=3\r\nGdt=soon\r\nCol0=Odd\r\nCol1=Three\r\n\r\n";
    Open(SmallBaseText({}, records));
    ASSERT_EQ(catalogue.OverdueList.size(), 1u);
    EXPECT_EQ(catalogue.OverdueList[0].key, "00001");
    EXPECT_EQ(catalogue.OverdueList[0].days, 16);

    TOverdueReminder reminder(catalogue);
    reminder.Activate();
    ASSERT_EQ(reminder.Lines.size(), 1u);
    const TReminderLine& line = reminder.Lines[0];
    EXPECT_TRUE(line.marked);
    EXPECT_EQ(line.baseName, "Small");
    EXPECT_EQ(line.borrower, "Anna");
    EXPECT_EQ(line.item, "Old - One");
    EXPECT_EQ(line.days, "16");
    EXPECT_EQ(line.mail, "anna@example.org");
    // Activate takes the pending entries over into Lines and empties the list, so a second call
    // finds nothing new.
    EXPECT_TRUE(catalogue.OverdueList.empty());
    EXPECT_TRUE(reminder.MailEnabled());

    // Shown again with nothing pending: the lines stay, the button waits for a mark.
    reminder.Activate();
    EXPECT_EQ(reminder.Lines.size(), 1u);
    // The line is still marked here, yet the button is off: it follows the last action and not
    // just the marks. ToggleAll then removes the mark and leaves it off, and marking the line
    // again turns it on.
    EXPECT_FALSE(reminder.MailEnabled());
    reminder.ToggleAll();
    EXPECT_FALSE(reminder.Lines[0].marked);
    EXPECT_FALSE(reminder.MailEnabled());
    reminder.ToggleMark(0);
    EXPECT_TRUE(reminder.MailEnabled());
}

TEST(ReminderColumns, WidthsFollowTheGrid) {
    // The widths add up to 518, which is 11 less than the grid's 529.
    EXPECT_EQ(TOverdueReminder::ColumnWidths(529), (std::vector<int>{18, 100, 125, 150, 50, 75}));
}

// ---- Mail composition -----------------------------------------------------------------------------------

namespace {

// A mailto link taken apart again. body holds the greeting first, then the reminder lines, then an
// empty string, because the last line also ends with a line break; callers therefore read the
// items from begin() + 1 to end() - 1.
struct TParsedMail {
    std::string to, subject;
    std::vector<std::string> body;
};

TParsedMail Parse(const std::string& link) {
    // Strict mode matters: the tolerant default repairs badly escaped links, which would hide an
    // encoding mistake this parser is there to find.
    const QUrl url(QString::fromStdString(link), QUrl::StrictMode);
    EXPECT_TRUE(url.isValid()) << link;
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    const QUrlQuery query(url);
    TParsedMail mail;
    mail.to = url.path(QUrl::FullyDecoded).toStdString();
    mail.subject = query.queryItemValue(QStringLiteral("Subject"), QUrl::FullyDecoded).toStdString();
    const QString body = query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
    for (const QString& line : body.split(QStringLiteral("\r\n"))) mail.body.push_back(line.toStdString());
    // An unescaped "&" in a name or item would split the body and show up as a third parameter,
    // even where the remaining text looks plausible.
    EXPECT_EQ(query.queryItems().size(), 2) << "no stray parameter in " << link;
    return mail;
}

// The weight a mail's text is measured by: a blank counts three (it becomes "%20"), any other
// character one.
size_t Weight(const std::string& text) {
    size_t weight = 0;
    // Converted to UCS-4 so that a character outside the basic plane, such as an emoji, counts
    // once and not as two surrogates.
    for (const char32_t c : QString::fromStdString(text).toUcs4()) weight += c == U' ' ? 3 : 1;
    return weight;
}

// A mail's text before encoding: the link's parts and its body lines, each ended by "%0D%0A".
size_t MailWeight(const TParsedMail& mail) {
    size_t weight = Weight("mailto:" + mail.to + "?Subject=" + mail.subject + "&body=");
    // The last element is the empty string after the final break and must not be charged 6 for a
    // break of its own. Writing i + 1 < size() also keeps an empty body from wrapping the unsigned
    // count around.
    for (size_t i = 0; i + 1 < mail.body.size(); ++i) weight += Weight(mail.body[i]) + 6;
    return weight;
}

// Needs no open base: requests are passed to ComposeMails directly, or lines are put into a
// reminder by hand. The links come from the transcript of what was handed to the shell.
struct MailTest : ::testing::Test {
    TScriptedUserInterface ui;
    TFixedClock clock{QDate(2024, 3, 10)};
    static void SetUpTestSuite() { LoadLanguageFromBytes(kLanguage); }
    static void TearDownTestSuite() { LoadLanguageFromBytes(""); }
    std::vector<std::string> Links() { return ui.TextsOf(TInteraction::Kind::Shell); }
};

} // namespace

TEST_F(MailTest, ReservedCharactersAndScriptsComeBackExactly) {
    // Each of these signs has a meaning of its own in a link: "&" and "=" separate parameters, "#"
    // starts a fragment, "%" an escape. The "+" must come back as a plus and not turn into a
    // blank, in the address as well.
    const std::string name = "Tom & Jerry <Co> 50% + #1?";
    const std::vector<std::string> items{"Rock & Roll? #1 + 100%", "Жёлтая подводная лодка", "Emoji 🎸 = fun",
                                         "a=b&c=d"};
    std::string request;
    // A request is a flat run of address, borrower and line, each ended by "\r"; one such triple
    // stands for one reminder line.
    for (const std::string& item : items) request += "tom+jerry@example.org\r" + name + "\r" + item + "\r";
    const int mails = ComposeMails(request, ui, clock);
    ASSERT_EQ(Links().size(), size_t(mails));
    std::vector<std::string> gathered;
    const std::vector<std::string> links = Links();
    // How many mails the items need is left open here; the lines are gathered across them, so a
    // split between two items does not matter.
    for (const std::string& link : links) {
        const TParsedMail mail = Parse(link);
        EXPECT_EQ(mail.to, "tom+jerry@example.org");
        EXPECT_EQ(mail.subject, "Reminder 10-03-2024");
        ASSERT_GE(mail.body.size(), 3u);
        EXPECT_EQ(mail.body.front(), "Hello " + name + ", you still have:");
        EXPECT_EQ(mail.body.back(), "") << "the last line ends with a line break too";
        gathered.insert(gathered.end(), mail.body.begin() + 1, mail.body.end() - 1);
        EXPECT_EQ(link.find(' '), std::string::npos);
    }
    EXPECT_EQ(gathered, items);
}

TEST_F(MailTest, ManyLinesSplitAtTheLimitOfTheTextBeforeEncoding) {
    std::string request;
    std::vector<std::string> items;
    for (int i = 0; i < 30; ++i) {
        // Worked through for Anna: link parts 59 and greeting with its break 41 make 100. A line
        // with a one-digit number weighs 23 + 6 = 29, so nine of them give 361, and a tenth would
        // give 390, over 380. The first mail ends after item 8.
        items.push_back("Item № " + std::to_string(i) + " & more");
        request += "anna@example.org\rAnna\r" + items.back() + "\r";
    }
    request += "boris@example.org\rBoris\rOne line\r";
    const int mails = ComposeMails(request, ui, clock);
    EXPECT_GT(mails, 2);
    const std::vector<std::string> links = Links();
    ASSERT_EQ(links.size(), size_t(mails));
    std::vector<std::string> gathered;
    for (size_t m = 0; m < links.size(); ++m) {
        const std::string& link = links[m];
        const TParsedMail mail = Parse(link);
        const bool boris = m + 1 == links.size();
        EXPECT_LE(MailWeight(mail), 380u) << link;
        // A mail is closed only when the next line would not have fitted into it.
        if (m + 2 < links.size()) {
            const std::string next = Parse(links[m + 1]).body[1];
            EXPECT_GT(MailWeight(mail) + Weight(next) + 6, 380u) << link;
        }
        EXPECT_EQ(mail.to, boris ? "boris@example.org" : "anna@example.org");
        EXPECT_EQ(mail.body.front(), boris ? "Hello Boris, you still have:" : "Hello Anna, you still have:");
        EXPECT_EQ(mail.body.back(), "");
        if (!boris) gathered.insert(gathered.end(), mail.body.begin() + 1, mail.body.end() - 1);
    }
    EXPECT_EQ(gathered, items) << "every line once, in order, none cut";
}

TEST_F(MailTest, TheLimitWeighsTheTextAsTypedNotItsEscapes) {
    // "mailto:a@b.c?Subject=Reminder 10-03-2024&body=Hello X, you still have:%0D%0A" weighs
    // 7 + 5 + 9 + 19 + 2 (the subject's blank) + 6 + greeting + 6.
    auto header = [](const std::string& name) {
        return Weight("mailto:a@b.c?Subject=Reminder 10-03-2024&body=") +
               Weight("Hello " + name + ", you still have:") + 6;
    };
    auto filler = [](size_t weight, const std::string& letter) {
        std::string text;
        for (size_t i = 0; i < weight; ++i) text += letter;
        return text;
    };
    struct Case {
        const char* what;
        std::string name;
        std::vector<std::string> lines;
        int mails;
    };
    const std::string anna = "Анна Сергеевна";
    // For this name the header weighs 48 + 53 = 101, which leaves 279.
    const size_t room = 380 - header(anna); // what the lines of one mail may weigh, breaks included
    const std::vector<Case> cases = {
        // Each Cyrillic letter is six characters once encoded, yet weighs one.
        {"a Cyrillic borrower with two short lines", anna, {"Жёлтая подводная лодка", "Белый альбом"}, 1},
        {"exactly at the limit", anna, {"Ш", filler(room - 6 - 1 - 6, "Щ")}, 1},
        {"one over the limit", anna, {"Ш", filler(room - 6 - 1 - 6 + 1, "Щ")}, 2},
        // A blank weighs three: the same length in blanks no longer fits.
        {"blanks weigh three", anna, {"Ш", "Щ" + filler((room - 6 - 1 - 6 - 2) / 3 + 1, " ") + "Щ"}, 2},
        {"a single over-long first line stays whole", anna, {filler(400, "Ж")}, 1},
    };
    for (const Case& c : cases) {
        ui.ClearTranscript();
        std::string request;
        for (const std::string& line : c.lines) request += "a@b.c\r" + c.name + "\r" + line + "\r";
        EXPECT_EQ(ComposeMails(request, ui, clock), c.mails) << c.what;
        std::vector<std::string> gathered;
        for (const std::string& link : Links()) {
            const TParsedMail mail = Parse(link);
            gathered.insert(gathered.end(), mail.body.begin() + 1, mail.body.end() - 1);
        }
        EXPECT_EQ(gathered, c.lines) << c.what;
    }
}

TEST_F(MailTest, NeighboursOfOneAddressShareAMailAndEmptyAddressesAreSkipped) {
    // Neighbours are grouped by address alone, and the greeting takes the first borrower's name,
    // Anna. Vera's line without an address is skipped, and her next one still gets its mail. The
    // last line has no closing "\r" and must be read all the same.
    const std::string request = "x@example.org\rAnna\rOne\r"
                                "x@example.org\rBoris\rTwo\r"
                                "\rVera\rThree\r"
                                "y@example.org\rVera\rFour";
    EXPECT_EQ(ComposeMails(request, ui, clock), 2);
    const std::vector<std::string> links = Links();
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(Parse(links[0]).body,
              (std::vector<std::string>{"Hello Anna, you still have:", "One", "Two", ""}));
    EXPECT_EQ(Parse(links[1]).body, (std::vector<std::string>{"Hello Vera, you still have:", "Four", ""}));
}

TEST_F(MailTest, AMissingAddressIsAskedOnceAndNothingDropsTheBorrower) {
    TSetup setup;
    TRecordingMainWindow window;
    TCatalogue catalogue(setup, ui, window, clock);
    TOverdueReminder reminder(catalogue);
    auto line = [](std::string borrower, std::string item, std::string mail) {
        return TReminderLine{true, "Base", std::move(borrower), std::move(item), "20", std::move(mail)};
    };
    reminder.Lines = {line("Anna", "A1", ""), line("Anna", "A2", ""), line("Boris", "B1", ""),
                      line("Boris", "B2", ""), line("Vera", "V1", "vera@example.org")};
    // One answer for Anna's two lines, then a refusal for Boris, which must also hold for his
    // second line. His refusal must not keep Vera, who comes after him, from getting her mail.
    ui.AnswerText(std::string("anna@example.org"));
    ui.AnswerText(std::nullopt);
    EXPECT_EQ(reminder.SendMails(ui, clock), 2);
    EXPECT_EQ(ui.TextsOf(TInteraction::Kind::Text).size(), 2u) << "each borrower asked once";
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"Mails: 2"}));
    const std::vector<std::string> links = Links();
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(Parse(links[0]).body, (std::vector<std::string>{"Hello Anna, you still have:", "A1 for 20 days",
                                                              "A2 for 20 days", ""}));
    EXPECT_EQ(Parse(links[1]).to, "vera@example.org");
    // The marks go from all lines, including Boris's, for which no mail was made.
    for (const TReminderLine& l : reminder.Lines) EXPECT_FALSE(l.marked);
    EXPECT_FALSE(reminder.MailEnabled());
}

TEST_F(MailTest, OnlyMailsTheShellOpenedAreCounted) {
    TSetup setup;
    TRecordingMainWindow window;
    TCatalogue catalogue(setup, ui, window, clock);
    TOverdueReminder reminder(catalogue);
    struct Case {
        const char* what;
        bool shellWorks;
        int mails;
        std::string message;
    } cases[] = {
        {"the mail program opens both", true, 2, "Mails: 2"},
        {"no mail program", false, 0, "No mail program opened"},
    };
    for (const Case& c : cases) {
        ui.ClearTranscript();
        ui.ShellSucceeds(c.shellWorks);
        reminder.Lines = {{true, "Base", "Anna", "A1", "20", "anna@example.org"},
                          {true, "Base", "Boris", "B1", "20", "boris@example.org"}};
        EXPECT_EQ(reminder.SendMails(ui, clock), c.mails) << c.what;
        // A failed hand-over does not stop the run: the second link is still tried after the first
        // one was refused, and only the returned count and the message differ.
        EXPECT_EQ(Links().size(), 2u) << c.what << ": both were handed over";
        EXPECT_EQ(ui.Messages(), std::vector<std::string>{c.message}) << c.what;
    }
    // A shell that opens only some: those are counted.
    struct TFirstOnly : TScriptedUserInterface {
        int handed = 0;
        bool OpenInShell(const std::string& target) override {
            TScriptedUserInterface::OpenInShell(target);
            return ++handed == 1;
        }
    } firstOnly;
    EXPECT_EQ(ComposeMails("a@example.org\rA\rOne\rb@example.org\rB\rTwo\r", firstOnly, clock), 1);
}

TEST_F(MailTest, SortingTheLinesByAColumnLeavesTheMailsAsTheyWere) {
    TSetup setup;
    TRecordingMainWindow window;
    TCatalogue catalogue(setup, ui, window, clock);
    TOverdueReminder reminder(catalogue);
    auto line = [](std::string borrower, std::string item, std::string days, std::string mail, int place) {
        // The last field, place, is the line's position in the original order. beta has 3 and
        // gamma 2, the reverse of their order in the list below, so mails built from the list
        // order could be told from mails built by place.
        return TReminderLine{
            true, "Base", std::move(borrower), std::move(item), std::move(days), std::move(mail), place};
    };
    reminder.Lines = {line("Anna", "zeta", "100", "", 0), line("Anna", "Alpha", "9", "", 1),
                      line("boris", "beta", "20", "b@example.org", 3), line("Anna", "gamma", "20", "", 2)};
    auto column = [&](auto field) {
        std::vector<std::string> texts;
        for (const TReminderLine& l : reminder.Lines) texts.push_back(l.*field);
        return texts;
    };
    struct Case {
        int column;
        bool back;
        std::vector<std::string> items;
    } cases[] = {
        {4, false, {"Alpha", "beta", "gamma", "zeta"}}, // days as numbers; 20 and 20 keep their order
        {4, true, {"zeta", "beta", "gamma", "Alpha"}},  // the same title again: the other way round
        {3, false, {"Alpha", "beta", "gamma", "zeta"}}, // texts as the record list compares them
        {2, false, {"Alpha", "gamma", "zeta", "beta"}}, // equal borrowers keep the order they had
    };
    // The cases build on each other: each sort starts from the order left by the one before.
    // Turning round is not a plain reversal either, since beta stays before gamma at 20 days in
    // both directions.
    for (const Case& c : cases) {
        reminder.SortBy(c.column);
        EXPECT_EQ(reminder.SortColumn(), c.column);
        EXPECT_EQ(reminder.SortBack(), c.back) << c.column;
        EXPECT_EQ(column(&TReminderLine::item), c.items) << c.column;
    }
    reminder.SortBy(0);
    EXPECT_EQ(reminder.SortColumn(), 2) << "the mark column sorts nothing";

    // Anna's lines are apart now; she is still asked once and gets one mail in the first order.
    reminder.SortBy(4);
    ASSERT_EQ(column(&TReminderLine::borrower), (std::vector<std::string>{"Anna", "Anna", "boris", "Anna"}));
    ui.AnswerText(std::string("anna@example.org"));
    EXPECT_EQ(reminder.SendMails(ui, clock), 2);
    EXPECT_EQ(ui.TextsOf(TInteraction::Kind::Text).size(), 1u);
    const std::vector<std::string> links = Links();
    ASSERT_EQ(links.size(), 2u);
    // Place decides the order in the mail, zeta 0, Alpha 1, gamma 2, although the list now shows
    // Alpha, gamma, beta, zeta. The address typed once is filled into all of Anna's lines, so her
    // mail is not broken up by Boris's line between them.
    EXPECT_EQ(Parse(links[0]).body,
              (std::vector<std::string>{"Hello Anna, you still have:", "\"zeta\" for 100 days",
                                        "\"Alpha\" for 9 days", "\"gamma\" for 20 days", ""}));
    EXPECT_EQ(Parse(links[1]).to, "b@example.org");
    EXPECT_EQ(column(&TReminderLine::mail), (std::vector<std::string>{"anna@example.org", "anna@example.org",
                                                                      "b@example.org", "anna@example.org"}))
        << "the lines stay where the user sorted them";
}

// The demo base's overdue lines with the program's own Russian texts: each borrower's lines go
// into as few mails as the limit allows, and a mail is closed only when the next line would not fit.
TEST(DemoReminder, EachBorrowerGetsAsFewMailsAsTheLimitAllows) {
    TTempFolder dir;
    const std::string demo = dir.File("demo.ovb");
    // Works on a copy in a temporary folder, so that opening the base cannot change the example
    // file in the source tree.
    WriteFileBytes(demo, ReadFileBytes(ORVISTO_SOURCE_DIR "/data/examples/demo.ovb"));
    LoadLanguageFromBytes(ReadFileBytes(ORVISTO_SOURCE_DIR "/data/languages/russian.lng"));
    TSetup setup;
    setup.DebtWarnings = true;
    setup.DebtWarningDays = 15;
    TScriptedUserInterface ui;
    TRecordingMainWindow window;
    // The real clock is used here, so the days away grow with the date of the run. That is why
    // this case checks lower bounds and relations and not fixed numbers.
    TSystemClock clock;
    TCatalogue catalogue(setup, ui, window, clock);
    ASSERT_EQ(catalogue.OpenBaseFile(demo, false, false), 0);
    TOverdueReminder reminder(catalogue);
    reminder.Activate();
    ASSERT_GE(reminder.Lines.size(), 5u);
    // Collected before SendMails and in line order, to be compared with what arrives in the mails.
    // Lines without an address are left out, so the comparison also shows that they got no mail.
    std::map<std::string, std::vector<std::string>> linesOf; // address -> the lines to remind
    for (const TReminderLine& line : reminder.Lines)
        if (!line.mail.empty())
            linesOf[line.mail].push_back(LangText("DolgMailReminding", {}, line.item, {}, line.days));
    ASSERT_GE(linesOf.size(), 2u);
    ui.ClearTranscript();
    const int mails = reminder.SendMails(ui, clock);
    const std::vector<std::string> links = ui.TextsOf(TInteraction::Kind::Shell);
    ASSERT_EQ(links.size(), size_t(mails));
    std::map<std::string, std::vector<std::string>> mailed;
    std::map<std::string, int> mailsTo;
    for (size_t m = 0; m < links.size(); ++m) {
        const TParsedMail mail = Parse(links[m]);
        ++mailsTo[mail.to];
        mailed[mail.to].insert(mailed[mail.to].end(), mail.body.begin() + 1, mail.body.end() - 1);
        EXPECT_LE(MailWeight(mail), 380u) << links[m];
        // Only two neighbouring mails to the same address say anything about the limit; a change
        // of address closes a mail however light it is.
        if (m + 1 < links.size() && Parse(links[m + 1]).to == mail.to) {
            EXPECT_GT(MailWeight(mail) + Weight(Parse(links[m + 1]).body[1]) + 6, 380u) << links[m];
        }
    }
    EXPECT_EQ(mailed, linesOf);
    for (const auto& [to, lines] : linesOf) {
        if (lines.size() <= 2) {
            EXPECT_EQ(mailsTo[to], 1) << to << ": two short lines share one mail";
        }
    }
    // Fewer mails than lines means that at least some lines really share a mail.
    EXPECT_LT(size_t(mails), reminder.Lines.size());
    // A plain TEST has no suite teardown, so the Russian texts are replaced here.
    LoadLanguageFromBytes("");
}

TEST_F(LendingTest, CreateMailFillsTheReminderWithTheLentRecords) {
    Open();
    Mark({"00001", "00002"});
    TOverdueReminder reminder(catalogue);
    std::vector<TReminderLine> shownLines;
    // The lines are copied while the reminder window is being shown, which happens inside
    // CreateMail; the checks below then see what the user would have seen.
    windows.onReminder = [&](TOverdueReminder& r) { shownLines = r.Lines; };
    CreateMail(context, reminder, 0);
    EXPECT_EQ(ui.Messages(),
              (std::vector<std::string>{"\"Harbour Lights - Blue Lantern\": nothing to remind"}));
    ASSERT_EQ(shownLines.size(), 1u);
    EXPECT_EQ(shownLines[0].borrower, "Boris");
    // The days are counted from the stored loan date 45200 to the clock's day. 00001 is not lent,
    // so it gets the message and no line, and the reminder is still shown for the other record.
    EXPECT_EQ(shownLines[0].days, std::to_string(today - 45200));
}
