// The date dialog and the overdue window driven through their controls under the offscreen platform.

#include "lending/DolgFormUnit.h"
#include "lending/DolgReminderUnit.h"
#include "lending/Lending.h"
#include "lending/Overdue.h"

#include "texts/LanguageTexts.h"

#include "ModalAnswer.h"
#include "SmallBase.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace orvisto;
using namespace orvisto::test;

namespace {

// Table of texts loaded in place of a language file, so the captions compared below are fixed
// here. A placeholder takes its meaning from its message: %Date% is a date in MessageIncorrectDate
// and in DolgMailSubject, but stands before the word "days" in DolgMailReminding. The literals
// join into one string, so each entry needs its own line end.
const char kLanguage[] = "ButtonOk=OK\nButtonCancel=Cancel\n"
                         "DebtFormName1=Lend\nDebtFormName2=Return\n"
                         "DebtRetDate1=Lent on:\nDebtRetDate2=Returned on:\n"
                         "MessageIncorrectDate=Not after %Date%\n"
                         "DolgReminderFormCaption=Overdue loans\nDolgReminderBtnSendMail=Send reminders\n"
                         "DolgReminderTabName1=Catalogue\nDolgReminderTabName2=Borrower\n"
                         "DolgReminderTabName3=Item\nDolgReminderTabName4=Days\nDolgReminderTabName5=E-mail\n"
                         "DolgMailSubject=Reminder %Date%\nDolgMailGreeting=Hello %User%\n"
                         "DolgMailReminding=%RecName% for %Date% days\nDolgMailCreated=Mails:\n";

// The language table is shared by the whole process. It is loaded once for the suite and emptied
// afterwards, so that suites running later do not meet these captions.
struct LendingWindowsTest : TSmallBaseTest {
    static void SetUpTestSuite() { LoadLanguageFromBytes(kLanguage); }
    static void TearDownTestSuite() { LoadLanguageFromBytes(""); }
    int today = DayNumber(QDate(2024, 3, 10));

    // Writes a picture of the window if ORVISTO_SHOTS names a folder. An unset variable reads as
    // empty and nothing is written. The result of the saving is ignored, so a folder that cannot
    // be written fails no test.
    static void Save(QWidget& w, const char* name) {
        if (const QByteArray folder = qgetenv("ORVISTO_SHOTS"); !folder.isEmpty())
            w.grab().save(QString::fromUtf8(folder) + QLatin1Char('/') + QLatin1String(name));
    }
};

} // namespace

TEST_F(LendingWindowsTest, TheDateDialogWrapsItsQuestionAndRefusesTomorrow) {
    TDolgForm form(ui, clock);
    TDolgDialog dialog;
    // The "\r" is the one line break given by the caller. It alone would make two lines, so the
    // three or more expected below show that the form wraps the long part itself.
    dialog.DialogText = "Lend \"Harbour Lights - Blue Lantern\" and \"Wren - Two Chairs\"\rto Anna Karenina?";
    bool ok = false;
    // The form is modal, so its clicks must be handed over before Run is called. An ASSERT that
    // fails in here leaves the lambda, not the test.
    TModalAnswer answer([&](QWidget& modal) {
        ASSERT_EQ(&modal, &form);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Lend"));
        EXPECT_EQ(form.DateLabel->text(), QStringLiteral("Lent on:"));
        EXPECT_EQ(form.width(), TDolgForm::kWidth);
        const QStringList lines = form.Question->text().split(QLatin1Char('\n'));
        EXPECT_GE(lines.size(), 3) << form.Question->text().toStdString();
        EXPECT_EQ(lines.last(), QStringLiteral("to Anna Karenina?"));
        EXPECT_EQ(form.DateField->date(), QDate(2024, 3, 10));
        // A widget has the keyboard focus only while its window is active, which the platform may
        // not grant. The focus is therefore demanded only of an active window.
        EXPECT_TRUE(form.btOk->hasFocus() || !form.isActiveWindow());
        Save(form, "DolgForm.png");
        // Tomorrow: the message, the field back on today, the dialog still open.
        form.DateField->setDate(QDate(2024, 3, 11));
        QTest::mouseClick(form.btOk, Qt::LeftButton);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.DateField->date(), QDate(2024, 3, 10));
        // Nine days before today, a date the form must take. This second click on OK is the one
        // that closes the dialog.
        form.DateField->setDate(QDate(2024, 3, 1));
        QTest::mouseClick(form.btOk, Qt::LeftButton);
    });
    ok = form.Run(dialog);
    // Without this check a lambda that never ran would skip its expectations and the test could
    // still pass.
    EXPECT_TRUE(answer.Done());
    EXPECT_TRUE(ok);
    // From 10 March back to 1 March is 9 days. The result is a day number, not a QDate.
    EXPECT_EQ(dialog.DebtDate, today - 9);
    // One message for two clicks on OK: the accepted date adds none. The text names today, the
    // latest date allowed, and not the refused one.
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"Not after 10.03.2024"}));

    // Cancel in return mode.
    dialog.ReturnMode = true;
    // The same form object runs a second time, so its title has to follow the dialog's ReturnMode
    // at each run and not stay as first set.
    TModalAnswer cancel([&](QWidget&) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Return"));
        QTest::mouseClick(form.btCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(form.Run(dialog));
}

TEST_F(LendingWindowsTest, TheReminderWindowMarksAndMails) {
    Open();
    // Given as Boris 40, Anna 20, Anna 30. The window is expected to keep a borrower's loans
    // together with the longest first: Anna 30, Anna 20, Boris 40.
    catalogue.OverdueList = {{0, "2", "00002", 40}, {0, "1", "00001", 20}, {0, "1", "00003", 30}};
    TOverdueReminder reminder(catalogue);
    TDolgReminder window(ui, clock);
    window.resize(640, 260);
    TModalAnswer answer([&](QWidget&) {
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Overdue loans"));
        QTableWidget& grid = *window.Grid;
        ASSERT_EQ(grid.rowCount(), 3);
        EXPECT_EQ(grid.horizontalHeaderItem(2)->text(), QStringLiteral("Borrower"));
        EXPECT_EQ(grid.item(0, 2)->text(), QStringLiteral("Anna"));
        EXPECT_EQ(grid.item(0, 4)->text(), QStringLiteral("30")) << "the longest away first";
        EXPECT_EQ(grid.item(1, 3)->text(), QStringLiteral("Harbour Lights - Blue Lantern"));
        EXPECT_EQ(grid.item(2, 2)->text(), QStringLiteral("Boris"));
        EXPECT_EQ(grid.item(0, 5)->text(), QStringLiteral("anna@example.org"));
        EXPECT_EQ(grid.item(0, 0)->text(), QStringLiteral(">"));
        EXPECT_TRUE(window.btEmail->isEnabled());
        Save(window, "DolgReminder.png");
        // Boris has no address: his line is unmarked by a click on its mark cell.
        const QRect cell = grid.visualRect(grid.model()->index(2, 0));
        // visualRect answers in coordinates of the viewport, so the click must go to the viewport
        // and not to the grid around it.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
        // Row 2 of the grid is also Lines[2]: the marks live in the reminder, in the order shown.
        EXPECT_FALSE(reminder.Lines[2].marked);
        EXPECT_TRUE(grid.item(2, 0)->text().isEmpty());
        QTest::mouseClick(window.btEmail, Qt::LeftButton);
        // Once the mails are made the button goes dead, so a second click cannot make them again.
        // The window stays open and needs OK to end Run.
        EXPECT_FALSE(window.btEmail->isEnabled());
        QTest::mouseClick(window.btOk, Qt::LeftButton);
    });
    window.Run(reminder);
    EXPECT_TRUE(answer.Done());
    const auto links = ui.TextsOf(TInteraction::Kind::Shell);
    // Anna has two marked loans but gets one mail, and Boris, now unmarked, gets none.
    ASSERT_EQ(links.size(), 1u);
    // rfind with position 0 tests for a prefix. The rest of the body is not compared.
    EXPECT_EQ(
        links[0].rfind("mailto:anna@example.org?Subject=Reminder%2010-03-2024&body=Hello%20Anna%0D%0A", 0),
        0u)
        << links[0];
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"Mails: 1"}));
}

TEST_F(LendingWindowsTest, TheReminderSortsByAClickedTitleAndMarksFromTheKeyboard) {
    Open();
    // 100 days are chosen to tell numbers from text. Sorted as text, "100", "20", "40" would equal
    // the first order shown, and only a numeric sort gives 20, 40, 100.
    catalogue.OverdueList = {{0, "2", "00002", 40}, {0, "1", "00001", 20}, {0, "1", "00003", 100}};
    TOverdueReminder reminder(catalogue);
    TDolgReminder window(ui, clock);
    window.resize(640, 260);
    auto days = [&] {
        QStringList texts;
        for (int r = 0; r < window.Grid->rowCount(); ++r) texts << window.Grid->item(r, 4)->text();
        return texts;
    };
    // Clicks the middle of a column title. The position comes from the header itself, so it holds
    // for other column widths too.
    auto title = [&](int section) {
        QHeaderView& header = *window.Grid->horizontalHeader();
        const int x = header.sectionViewportPosition(section) + header.sectionSize(section) / 2;
        QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, QPoint(x, header.height() / 2));
    };
    TModalAnswer answer([&](QWidget&) {
        QHeaderView& header = *window.Grid->horizontalHeader();
        EXPECT_EQ(days(), (QStringList{"100", "20", "40"}));
        EXPECT_FALSE(header.isSortIndicatorShown()) << "the first order is no column's";
        title(4);
        EXPECT_EQ(days(), (QStringList{"20", "40", "100"})) << "as numbers";
        EXPECT_TRUE(header.isSortIndicatorShown());
        EXPECT_EQ(header.sortIndicatorSection(), 4);
        EXPECT_EQ(header.sortIndicatorOrder(), Qt::AscendingOrder);
        title(4);
        EXPECT_EQ(days(), (QStringList{"100", "40", "20"}));
        EXPECT_EQ(header.sortIndicatorOrder(), Qt::DescendingOrder);
        // Descending by days, row 1 is the loan of 40 days, which is Boris's. A sort that moved
        // only the days cells would show another borrower here.
        EXPECT_EQ(window.Grid->item(1, 2)->text(), QStringLiteral("Boris")) << "the line moved whole";
        // The mark column's title toggles every line; Space toggles the current one.
        title(0);
        // The lines start out marked, so one click on this title unmarks them and leaves nothing
        // to send.
        EXPECT_FALSE(window.btEmail->isEnabled());
        // Column 3 is not the mark column: Space has to work from any cell of the current line.
        window.Grid->setCurrentCell(1, 3);
        window.Grid->setFocus();
        QTest::keyClick(window.Grid, Qt::Key_Space);
        EXPECT_TRUE(reminder.Lines[1].marked);
        EXPECT_EQ(window.Grid->item(1, 0)->text(), QStringLiteral(">"));
        EXPECT_TRUE(window.btEmail->isEnabled());
        QTest::keyClick(window.Grid, Qt::Key_Escape);
    });
    window.Run(reminder);
    EXPECT_TRUE(answer.Done());
    EXPECT_FALSE(window.isVisible());
}

TEST_F(LendingWindowsTest, TheReminderComesBackWhereItWasLeft) {
    Open();
    // The first window and its reminder are gone before the second is built, so the place must be
    // kept outside the window object.
    const QRect left(60, 70, 700, 280);
    {
        catalogue.OverdueList = {{0, "2", "00002", 40}};
        TOverdueReminder reminder(catalogue);
        TDolgReminder window(ui, clock);
        TModalAnswer answer([&](QWidget&) {
            window.setGeometry(left);
            QTest::mouseClick(window.btOk, Qt::LeftButton);
        });
        window.Run(reminder);
        EXPECT_TRUE(answer.Done());
    }
    catalogue.OverdueList = {{0, "2", "00002", 40}};
    TOverdueReminder reminder(catalogue);
    TDolgReminder window(ui, clock);
    QRect shown;
    TModalAnswer answer([&](QWidget&) {
        // Read while the window is shown, because after Run it is already closed.
        shown = window.geometry();
        QTest::keyClick(window.Grid, Qt::Key_Escape);
    });
    window.Run(reminder);
    EXPECT_TRUE(answer.Done());
    EXPECT_EQ(shown.size(), left.size());
    EXPECT_EQ(shown.topLeft(), left.topLeft());
}
