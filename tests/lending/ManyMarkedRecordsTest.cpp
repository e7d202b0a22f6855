// Deleting, lending and returning many marked records of which many are refused: one message per
// command, counting the refused records and naming the first few, not one message box per record.
#include "lending/Lending.h"
#include "lending/LendingWindows.h"
#include "platform/EditorPort.h"
#include "records/RecordCommands.h"
#include "texts/LanguageTexts.h"

#include "SmallBase.h"

#include <functional>
#include <string>
#include <vector>

using namespace orvisto;
using namespace orvisto::test;

namespace {

// In the "Many" messages %Date% carries the number of refused records and %Records% their names.
// In the messages for one record %Date% is the day of lending.
const char kLanguage[] = "MessageDeleteRecord=Delete %RecName%?\n"
                         "MessageNoDeleteDebt=%RecName% is with %User% since %Date%\n"
                         "MessageNoDeleteDebtMany=Not deleted: %Date%, lent: %Records%\n"
                         "MessageDebtRequest=Lend %RecName% to %User%?\n"
                         "MessageAlreadyDebt=%RecName% is with %User% since %Date%\n"
                         "MessageAlreadyDebtMany=Not lent: %Date%, lent already: %Records%\n"
                         "MessageAnotherOwner=Belongs to %User%. Lend?\n"
                         "MessageOwnerIsNotDebt=Not to the owner\n"
                         "MessageOwnerIsNotDebtMany=Not lent: %Date%, the owner: %Records%\n"
                         "MessageReturnRequest=Take back %RecName% from %User%?\n"
                         "MessageNotDebt=%RecName% is not lent\n"
                         "MessageNotDebtMany=Not returned: %Date%, not lent: %Records%\n";

// Records 01 to 20: 01 to 12 lent to Boris (2), 13 and 14 belonging to Anna (1), the rest free.
std::string Records() {
    std::string text;
    // Hoz is the owner, Giv the borrower and Gdt the lending day, with 0 for none. The number is
    // padded to two digits so that the keys have five, and so that "Artist 02" sorts before
    // "Artist 10" as text.
    for (int n = 1; n <= 20; ++n) {
        const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
        text += "[000" + number + "]\r\nEnt=45100\r\nHoz=" + (n == 13 || n == 14 ? "1" : "0") +
                "\r\nGiv=" + (n <= 12 ? "2" : "0") + "\r\nGdt=" + (n <= 12 ? "45200" : "0") +
                "\r\nImgs=0\r\nCol0=Artist " + number +
                "\r\nCol1=Title\r\nCol2=0\r\nCol3=1\r\nCol4=\r\n"
                "Col5=\r\nCol6=2000\r\nCol7=\r\nCol8=\r\nCol9=0\r\nCol10=" +
                std::to_string(n) + "\r\nLines=0\r\n\r\n";
    }
    return text;
}

// The record's name as the messages show it, quotes included. It must pad the number as Records()
// does.
std::string Name(int n) {
    return "\"Artist " + std::string(n < 10 ? "0" : "") + std::to_string(n) + " - Title\"";
}

// Both contexts take the list window, the editors or the lending windows declared above them.
// Members are built in the order of declaration, so that order must stay.
struct ManyMarkedRecordsTest : TSmallBaseTest {
    TListWindow shown{catalogue, list, setup, ui};
    TScriptedEditors editors;
    TRecordCommandContext records{catalogue, list, shown, ui, editors, setup, clock, {}};
    TScriptedLendingWindows windows;
    TLendingContext lending{catalogue, list, shown, ui, windows, setup, clock, {}};

    static void SetUpTestSuite() { LoadLanguageFromBytes(kLanguage); }
    static void TearDownTestSuite() { LoadLanguageFromBytes(""); }

    // Starts each case from a fresh base of twenty records, so that what one command deleted or
    // lent does not reach the next.
    void OpenAndMark(const std::vector<int>& marked) {
        catalogue.Bases.clear();
        std::string text = SmallBaseText({}, Records());
        // The small base's header gives 00003 as the last number, too low for twenty records. If
        // that text ever changes, find returns npos and replace throws.
        text.replace(text.find("LastID=00003"), 12, "LastID=00020");
        Open(text);
        Base().filter.sortCol = 0; // by artist: list order is number order
        shown.SortBase(0);
        list.ShowBase(0, -1, true);
        // Marks are set by row of the shown list, so the list has to be sorted and shown before a
        // key can be turned into its row.
        for (const int n : marked)
            list.SetMark(list.ShownRowOfKey(0, "000" + std::string(n < 10 ? "0" : "") + std::to_string(n)),
                         true);
        // Stands in for the date dialog: OK with today's date.
        windows.onDate = [this](TDolgDialog& dialog) {
            dialog.DebtDate = DayNumber(clock.Today());
            return true;
        };
        // Comes last, so that the transcript compared later holds nothing but what the command
        // itself says.
        ui.ClearTranscript();
    }
    std::vector<int> All() const {
        std::vector<int> all;
        for (int n = 1; n <= 20; ++n) all.push_back(n);
        return all;
    }
    int Lent() {
        int lent = 0;
        for (const TRow& row : Base().base) lent += row[rfDebtor] != "0" ? 1 : 0;
        return lent;
    }
};

} // namespace

TEST_F(ManyMarkedRecordsTest, RefusalsOfOneCommandAreOneMessage) {
    const std::string names5 = Name(1) + ", " + Name(2) + ", " + Name(3) + ", " + Name(4) + ", " + Name(5);
    struct TCase {
        const char* command;
        std::vector<int> marked;
        std::function<void(ManyMarkedRecordsTest&)> run;
        std::string message; // the one message
        size_t records;      // records left
        int lent;            // records lent afterwards
    };
    // Delete all: 8 free records go and 12 stay, all lent. With 5 lent of 6 marked, one goes and
    // 19 stay; five names fit, so the dots begin with the sixth. Lending adds 15 to 20 to the 12
    // already lent, 18 in all, and its two kinds of refusal share one message, parted by an empty
    // line. Returning frees 12 and refuses 13 to 20.
    const TCase cases[] = {
        {"delete, twelve of twenty lent", All(),
         [](ManyMarkedRecordsTest& t) { DeleteRecords(t.records, 0); },
         "Not deleted: 12, lent: " + names5 + ", \u2026", 12, 12},
        {"delete, five lent: every name, no dots",
         {1, 2, 3, 4, 5, 15},
         [](ManyMarkedRecordsTest& t) { DeleteRecords(t.records, 0); },
         "Not deleted: 5, lent: " + names5,
         19,
         12},
        {"lend to Anna: twelve lent already, two hers", All(),
         [](ManyMarkedRecordsTest& t) {
             t.ui.AnswerChoice(std::vector<int>{1});
             t.ui.AnswerYesNo(true); // lend the items of another owner: asked for each
             t.ui.AnswerYesNo(true);
             LendRecords(t.lending, 0);
         },
         "Not lent: 12, lent already: " + names5 + ", \u2026\r\rNot lent: 2, the owner: " + Name(13) + ", " +
             Name(14),
         20, 18},
        {"return: eight of twenty not lent", All(),
         [](ManyMarkedRecordsTest& t) { ReturnRecords(t.lending, 0); },
         "Not returned: 8, not lent: " + Name(13) + ", " + Name(14) + ", " + Name(15) + ", " + Name(16) +
             ", " + Name(17) + ", \u2026",
         20, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.command);
        // With the confirmations off, the message of the refusals is the only one expected.
        setup.ConfirmMultiDelete = false;
        setup.ConfirmReturning = false;
        OpenAndMark(c.marked);
        c.run(*this);
        EXPECT_EQ(ui.Messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(Base().base.size(), c.records);
        EXPECT_EQ(Lent(), c.lent);
    }
}

TEST_F(ManyMarkedRecordsTest, OneRefusedRecordKeepsItsOwnMessage) {
    setup.ConfirmMultiDelete = false;
    // Record 3 is lent, 15 and 16 are free: two of twenty go and 18 stay. A single refusal uses
    // the message with borrower and date, not the one that counts.
    OpenAndMark({3, 15, 16});
    DeleteRecords(records, 0);
    EXPECT_EQ(ui.Messages(),
              std::vector<std::string>{Name(3) + " is with Boris since " + DottedDateText(45200)});
    EXPECT_EQ(Base().base.size(), 18u);

    // Two refusals of different kinds, one record each: 1 is already with Boris and 13 belongs to
    // Anna, the chosen borrower. Each kind is counted by itself, so both keep their single
    // wording. Record 17 is free and brings no message.
    OpenAndMark({1, 13, 17});
    ui.AnswerChoice(std::vector<int>{1});
    ui.AnswerYesNo(true);
    LendRecords(lending, 0);
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{Name(1) + " is with Boris since " +
                                                       DottedDateText(45200) + "\r\rNot to the owner"}));
}
