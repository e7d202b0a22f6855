// A user's round through lending on the demo base, driven through the main window: two records lent,
// one returned, the overdue window at the next opening, a reminder mail from it, and records copied
// into a second base.

#include "lending/DolgFormUnit.h"
#include "lending/DolgReminderUnit.h"
#include "list/RecordList.h"
#include "output/CopyToUnit.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/ScriptedUserInterface.h"
#include "settings/Settings.h"
#include "settings/Skins.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "storage/Catalogue.h"
#include "storage/LogFile.h"
#include "storage/MyIniFiles.h"
#include "texts/LanguageTexts.h"
#include "window/CatalogueSession.h"
#include "window/MainFormUnit.h"

#include "ModalAnswer.h"
#include "TestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

using namespace orvisto;
using namespace orvisto::test;

namespace {

// Works on copies in temporary folders, so the demo base in the source tree stays as it is. The
// form is declared last and given the clock and the scripted interface, which must outlive it.
struct LendingScenarioTest : ::testing::Test {
    TTempFolder program, data;
    // Today is fixed at 14 March 2025; the days lent and the date in the mail's subject are worked
    // out from it.
    TFixedClock clock{QDateTime(QDate(2025, 3, 14), QTime(10, 0))};
    TScriptedUserInterface ui;
    std::unique_ptr<TMainForm> form;

    void SetUp() override {
        CopyProgramData(program.Path());
        SetProgramFolder(program.Path());
        WriteFileBytes(program.File("Orvisto2.ini"),
                       "[Confirmations]\nExiting=0\n[Interface]\nLanguage=english.lng\n"
                       "[Base]\nDebtWarnings=1\nDebtWarningDays=15\n");
        // Both bases start as the same file, so they share their column names and the demo's own
        // loans.
        for (const char* name : {"demo.ovb", "second.ovb"})
            QFile::copy(QStringLiteral(ORVISTO_SOURCE_DIR "/data/examples/demo.ovb"),
                        QString::fromStdString(data.File(name)));
    }
    void TearDown() override {
        // Qualified because ::testing::Test has a member named Setup, which would hide the free
        // function.
        orvisto::Setup().ConfirmExiting = false;
        if (form) form->close();
        // The form goes before the program folder, language, skin and settings are reset. Those
        // are shared by the whole process and would otherwise carry over into the next test.
        form.reset();
        SetProgramFolder("");
        LoadLanguageFromBytes("");
        SkinBitmap() = QImage();
        orvisto::Setup() = TSetup();
    }
    // Called by the test and not by SetUp. It must return void, as ASSERT_TRUE needs.
    void Start() {
        form = std::make_unique<TMainForm>(QStringList(), nullptr, clock, &ui);
        form->resize(1000, 600);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    TCatalogue& Catalogue() { return form->Catalogue(); }
    TRecordList& List() { return form->Session().list; }
    TBase& Base(int b) { return *Catalogue().Bases[size_t(b)]; }
    // The record of a list row: its key and whether it is lent.
    std::string KeyOf(int row) { return List().ShownRecordKey(0, row); }
    std::string Slot(int b, const std::string& key, int slot) {
        for (const TRow& row : Base(b).base)
            if (row[rfKey] == key) return std::string(row[size_t(slot)]);
        return "<none>";
    }
    QString Counts() { return form->findChild<QLabel*>(QStringLiteral("StatusPanel2"))->text(); }
    // Saves a picture just when ORVISTO_SHOTS names a folder. The result of save is not looked at,
    // so a picture that can't be written doesn't fail the test.
    static void Save(QWidget& w, const char* name) {
        QCoreApplication::sendPostedEvents(); // the layouts catch up with the texts first
        if (const QByteArray folder = qgetenv("ORVISTO_SHOTS"); !folder.isEmpty())
            w.grab().save(QString::fromUtf8(folder) + QLatin1Char('/') + QLatin1String(name));
    }
};

} // namespace

TEST_F(LendingScenarioTest, LendReturnRemindMailAndCopyOnTheDemoBase) {
    Start();
    // The value compared is the base's index, used with Base(0) from here on.
    ASSERT_EQ(Catalogue().OpenBaseFile(data.File("demo.ovb"), false, true), 0);
    // Only the demo's own overdue loans came up: answered later, not now.
    Catalogue().OverdueList.clear();
    ui.ClearTranscript();
    // The demo has loans of its own, so later counts are checked against this one and not against
    // fixed numbers.
    const int lentBefore = List().LentShown();

    // Two records that are neither lent nor owned.
    std::vector<std::string> keys;
    for (int r = 1; r < List().RowCount() && keys.size() < 3; ++r)
        if (Slot(0, KeyOf(r), rfDebtor) == "0" && Slot(0, KeyOf(r), rfOwner) == "0") keys.push_back(KeyOf(r));
    // Fewer than three free records would leave nothing to compare with, so the test stops here.
    ASSERT_EQ(keys.size(), 3u);
    // Copied before pop_back, which destroys the element. This third record stays unmarked and
    // serves as the example of a row at home.
    const std::string present = keys.back(); // stays at home
    keys.pop_back();
    for (const std::string& key : keys) List().SetMark(List().ShownRowOfKey(0, key), true);

    // Lent to contact 1 thirty days ago.
    ui.AnswerChoice(std::vector<int>{1});
    // 12 February to 14 March 2025 is 16 + 14 = 30 days, twice the DebtWarningDays=15 written in
    // SetUp.
    const int lentOn = DayNumber(QDate(2025, 2, 12));
    {
        // Set up before trigger(), because the dialog is modal and the lines after trigger() come
        // too late to answer it. The braces end this helper before the next one is made.
        TModalAnswer date([&](QWidget& modal) {
            auto* dolg = qobject_cast<TDolgForm*>(&modal);
            ASSERT_NE(dolg, nullptr);
            EXPECT_EQ(dolg->windowTitle().toStdString(), LangText("DebtFormName1"));
            Save(*dolg, "lend-date-dialog.png");
            dolg->DateField->setDate(QDate(2025, 2, 12));
            QTest::mouseClick(dolg->btOk, Qt::LeftButton);
        });
        // Both the scripted choice of contact 1 and the date handler have to be in place by now.
        form->Action(QStringLiteral("MenuDebtItem"))->trigger();
        EXPECT_TRUE(date.Done());
    }
    // Checks three traces of each loan: the debtor and the date in the record, and an entry in the
    // base's ini under the record's key. The default "" makes a missing entry fail.
    for (const std::string& key : keys) {
        EXPECT_EQ(Slot(0, key, rfDebtor), "1") << key;
        EXPECT_EQ(Slot(0, key, rfGivenDate), std::to_string(lentOn));
        EXPECT_EQ(Base(0).ini->ReadString(key, "Giv", ""), "1");
    }
    EXPECT_EQ(List().LentShown(), lentBefore + 2);
    EXPECT_TRUE(Counts().contains(QString::number(lentBefore + 2))) << Counts().toStdString();
    // Painted as lent: the rows' state is no longer that of a record at home.
    for (const std::string& key : keys)
        EXPECT_NE(List().RowState(List().ShownRowOfKey(0, key)),
                  List().RowState(List().ShownRowOfKey(0, present)));
    Save(*form, "lend-main-window.png");

    // The second comes back today.
    for (int r = 1; r < List().RowCount(); ++r) List().SetMark(r, false);
    // With all marks off, the current row alone says which record comes back; the checks below
    // confirm that the other one is still lent.
    List().SetCurrentRow(List().ShownRowOfKey(0, keys[1]));
    {
        // The same dialog class as for lending, told apart by its title. The date is left as the
        // dialog offers it.
        TModalAnswer date([&](QWidget& modal) {
            auto* dolg = qobject_cast<TDolgForm*>(&modal);
            ASSERT_NE(dolg, nullptr);
            EXPECT_EQ(dolg->windowTitle().toStdString(), LangText("DebtFormName2"));
            Save(*dolg, "return-date-dialog.png");
            QTest::mouseClick(dolg->btOk, Qt::LeftButton);
        });
        form->Action(QStringLiteral("MenuReturnItem"))->trigger();
        EXPECT_TRUE(date.Done());
    }
    EXPECT_EQ(Slot(0, keys[1], rfDebtor), "0");
    EXPECT_EQ(Slot(0, keys[0], rfDebtor), "1");
    EXPECT_EQ(List().LentShown(), lentBefore + 1);
    const TLog& log = *Base(0).log;
    // Two loans and one return make at least three entries. The newest is last, so the return
    // stands at EntryCount() - 1 and a loan right before it.
    ASSERT_GE(log.EntryCount(), 3);
    EXPECT_EQ(log.EntryAction(log.EntryCount() - 1), laReturnRecord);
    EXPECT_EQ(log.EntryAction(log.EntryCount() - 2), laDebtRecord);
    // Taken while the base is open, since Slot reads its rows; after reopening, this name is what
    // finds the loan in the overdue window.
    const std::string lentName =
        MergeNames(Slot(0, keys[0], rfFirstColumn), Slot(0, keys[0], rfFirstColumn + 1));

    // Closed and opened again: the overdue window lists the loan among the demo's own.
    ASSERT_TRUE(Catalogue().CloseCurrentBase());
    std::string mailLink;
    {
        TModalAnswer reminder([&](QWidget& modal) {
            auto* window = qobject_cast<TDolgReminder*>(&modal);
            ASSERT_NE(window, nullptr);
            QTableWidget& grid = *window->Grid;
            // Stays -1 if no line has the name, so the assertion stops the handler before
            // item(line, ...) is used.
            int line = -1;
            for (int r = 0; r < grid.rowCount(); ++r)
                if (grid.item(r, 3)->text().toStdString() == lentName) line = r;
            ASSERT_GE(line, 0) << lentName;
            // The 30 days from 12 February to the fixed today.
            EXPECT_EQ(grid.item(line, 4)->text(), QStringLiteral("30"));
            EXPECT_EQ(grid.item(line, 5)->text(), QStringLiteral("andrey.klimov@example.org"));
            for (int r = 0; r < grid.rowCount(); ++r)
                if (grid.item(r, 3)->text().toStdString() == Slot(0, keys[1], rfFirstColumn))
                    ADD_FAILURE() << "the returned record is listed";
            Save(*window, "overdue-reminder.png");
            // Only this line is mailed: every mark off, then this one on.
            QHeaderView& header = *grid.horizontalHeader();
            // Clicks go to the viewport, which is what receives the mouse in Qt's item views. The
            // point lies 4 pixels inside the first column's header.
            QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
                              QPoint(header.sectionViewportPosition(0) + 4, header.height() / 2));
            // The disabled button shows that the header click took every mark off; the click on
            // one cell below brings it back.
            EXPECT_FALSE(window->btEmail->isEnabled());
            // visualRect is in viewport coordinates, so its centre can be clicked there as it is.
            const QRect cell = grid.visualRect(grid.model()->index(line, 0));
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
            EXPECT_TRUE(window->btEmail->isEnabled());
            QTest::mouseClick(window->btEmail, Qt::LeftButton);
            QTest::mouseClick(window->btOk, Qt::LeftButton);
        });
        // The handler is made before this call, but the window doesn't come up within it.
        ASSERT_EQ(Catalogue().OpenBaseFile(data.File("demo.ovb"), false, true), 0);
        // qWaitFor runs the event loop until the handler has finished, at most 3 seconds; without
        // it the queued event would not be delivered here.
        EXPECT_TRUE(QTest::qWaitFor([&] { return reminder.Done(); }, 3000)) << "the queued event shows it";
    }
    // The transcript was last cleared before the loans, so a single entry means the mail button
    // opened one link and nothing else in between did.
    const std::vector<std::string> links = ui.TextsOf(TInteraction::Kind::Shell);
    ASSERT_EQ(links.size(), 1u);
    // StrictMode refuses a badly encoded link, where the tolerant default would try to mend it and
    // hide the mistake.
    const QUrl url(QString::fromStdString(links[0]), QUrl::StrictMode);
    ASSERT_TRUE(url.isValid()) << links[0];
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url.path(QUrl::FullyDecoded), QStringLiteral("andrey.klimov@example.org"));
    // The values are read back fully decoded, so the checks compare the texts and not their
    // percent encoding.
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("Subject"), QUrl::FullyDecoded).toStdString(),
              LangText("DolgMailSubject", {}, {}, {}, "14-03-2025"));
    const QStringList body =
        query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded).split(QStringLiteral("\r\n"));
    // Greeting, one reminder line and the empty piece after the last line break make three; a
    // second loan in the mail would make it more.
    ASSERT_EQ(body.size(), 3) << links[0];
    EXPECT_EQ(body[0].toStdString(), LangText("DolgMailGreeting", {}, {}, "Андрей Климов"));
    EXPECT_EQ(body[1].toStdString(), LangText("DolgMailReminding", {}, lentName, {}, "30"));
    EXPECT_EQ(body[2], QString());

    // Both records copied into a second base of the demo's design.
    ASSERT_EQ(Catalogue().OpenBaseFile(data.File("second.ovb"), false, true), 1);
    // Second.ovb carries the demo's overdue loans too, so its list is cleared like the first
    // one's.
    Catalogue().OverdueList.clear();
    form->SetCurrentTab(0);
    form->ShowBase(0, 1, false);
    // The second base isn't empty, so the copies are counted as a difference.
    const size_t before = Base(1).base.size();
    for (const std::string& key : keys) List().SetMark(List().ShownRowOfKey(0, key), true);
    QMenu* copyTo = form->findChild<QMenu*>(QStringLiteral("MenuCopyRecordsTo"));
    ASSERT_NE(copyTo, nullptr);
    // One entry, for the one other open base.
    ASSERT_EQ(copyTo->actions().size(), 1);
    ui.ClearTranscript();
    {
        // The columns are paired by name, which works as both files come from the same demo. The
        // handler reads the names from base 0 while the copy is still waiting for its answer.
        TModalAnswer mapping([&](QWidget& modal) {
            auto* copy = qobject_cast<TCopyToForm*>(&modal);
            ASSERT_NE(copy, nullptr);
            Save(*copy, "copy-to-dialog.png");
            // Every column onto its twin.
            for (size_t i = 0; i < copy->ColumnChoice.size(); ++i)
                copy->ColumnChoice[i]->setCurrentIndex(
                    copy->ColumnChoice[i]->findText(QString::fromStdString(Base(0).columns[i].name)));
            QTest::mouseClick(copy->btOk, Qt::LeftButton);
        });
        copyTo->actions()[0]->trigger();
        EXPECT_TRUE(mapping.Done());
    }
    // The whole list is compared, so any further message since the transcript was cleared fails
    // the test too.
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{LangText("MessageRecordsCopied", {}, {}, {}, "2")}));
    // Asserted, as back() below needs a row to be there.
    ASSERT_EQ(Base(1).base.size(), before + 2);
    EXPECT_EQ(Base(1).base.back()[rfDebtor], "0") << "a copy is not lent";
    // The copy is logged in the base that receives it, as a new record.
    EXPECT_EQ(Base(1).log->EntryAction(Base(1).log->EntryCount() - 1), laNewRecord);
}
