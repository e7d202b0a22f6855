// The settings dialog's window driven through its real controls, and the main window around it:
// the settings command, the toolbar button, the language and skin applied at once with the current
// record kept, Cancel changing nothing, and F1 and the Help menu opening the help pages.
#include "settings/SetupUnit.h"
#include "design/ColumnSetupUnit.h"
#include "design/PasswordUnit.h"
#include "dictionaries/DictioUnit.h"
#include "filter/FilterUnit.h"
#include "lending/DolgFormUnit.h"
#include "lending/DolgReminderUnit.h"
#include "output/CopyToUnit.h"
#include "output/HtmlUnit.h"
#include "output/InfoSvodkaUnit.h"
#include "output/PrintUnit.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/ScriptedUserInterface.h"
#include "records/RecordEditUnit.h"
#include "settings/Help.h"
#include "settings/Settings.h"
#include "settings/Skins.h"
#include "storage/BaseFormat.h"
#include "storage/MyIniFiles.h"
#include "texts/FixedTexts.h"
#include "texts/LanguageTexts.h"
#include "window/MainFormUnit.h"
#include "window/QtHelpKey.h"
#include "window/RecordListUnit.h"

#include "ModalAnswer.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace orvisto;
using namespace orvisto::test;

namespace {

// Runs the settings window modally while a callback works its controls, then checks what reached
// the settings, texts and skin. SetupFormTest copies the program data to a temporary folder and
// runs the form directly against the global Setup(). SetupCommandTest adds an ini file and a real
// TMainForm, which a test creates with Start() once the folder is as it wants it. Settings,
// language, skin and program folder are process-wide, so the fixture sets them before each test
// and resets them after it. The fixed date here feeds both the main window's clock and the dates
// in the sample base.
const QDate kToday(2025, 3, 14);

// A base of three records: Alpha, Beta, Gamma.
std::string WriteBase(const std::string& path) {
    TIniFile ini(path, false);
    // One day number serves as the base's creation date and as each record's entry date, 100 days
    // before the fixed clock's today, so nothing in the base lies in the future.
    const int day = DayNumber(kToday) - 100;
    ini.WriteString("Common", "BaseName", "Music");
    // LastID has to be the key of the highest record written below: the loop runs r from 0 to 2
    // and writes RecordKey(1) to RecordKey(3).
    ini.WriteString("Common", "LastID", RecordKey(3));
    ini.WriteInteger("Common", "MinorVersion", 201);
    ini.WriteInteger("Common", "CreateDate", day);
    ini.WriteBool("Common", "Password", false);
    ini.WriteBool("Common", "ReadOnly", false);
    // The signature is computed from the same day as CreateDate, so the two must change together.
    ini.WriteString("Common", "Signature", MakeSignature(day, ""));
    ini.WriteInteger("Format", "Cols", 3);
    const char* names[] = {"Artist", "Album", "Carrier"};
    for (int i = 0; i < 3; ++i) {
        // Column positions count from 0 but column names from 1: Col0 holds 0 and goes with Name1,
        // "Artist"; Col2 holds 2 and goes with Name3, "Carrier".
        ini.WriteInteger("Format", "Col" + std::to_string(i), i);
        ini.WriteString("Columns", "Name" + std::to_string(i + 1), names[i]);
    }
    ini.WriteInteger("Format", "Dicts", 0);
    const char* artists[] = {"Alpha", "Beta", "Gamma"};
    for (int r = 0; r < 3; ++r) {
        const std::string key = RecordKey(r + 1);
        ini.WriteInteger(key, "Ent", day);
        ini.WriteString(key, "Col0", artists[r]);
        ini.WriteString(key, "Col1", "Album");
        ini.WriteInteger(key, "Col2", 65);
    }
    // Handing the path back lets a test write the base and open it in one expression; ini is
    // destroyed on return, before the caller gets to open the file.
    return path;
}

// Searches the whole tree of children by object name and type. A missing control is recorded as a
// failure with its name, but the expectation does not end the test, and the caller gets null.
template <class T> T* Find(QWidget& parent, const char* name) {
    T* control = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// The click lands in the button's centre. With btOk or btCancel it ends the dialog, so it stands
// last in a dialog callback.
void Click(QWidget& dialog, const char* button) {
    QTest::mouseClick(Find<QPushButton>(dialog, button), Qt::LeftButton);
}

// Clicks a check box through the mouse, as the user does.
void Toggle(QWidget& dialog, const char* name) {
    QCheckBox* box = Find<QCheckBox>(dialog, name);
    // A check box reacts only over its mark and caption. A layout may stretch it far beyond the
    // caption, so the click goes 6 pixels from the left edge at mid-height instead of to the
    // centre.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// Gives the first row whose text matches exactly, or -1. Passing -1 on to setCurrentRow leaves the
// list with no current item, so a misspelt name shows up as a failed check later on.
int RowOfText(QListWidget* list, const QString& text) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text) return i;
    return -1;
}

// Gives each test its own copy of the program data and freshly made settings, with English and the
// default skin in use. Tests may change or delete the copied files without touching the originals.
class SetupFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: the files must be in place and the program folder set before the
        // language and the skin are loaded, since both are asked for by bare file name.
        CopyProgramData(program.Path(), {"languages", "skins", "splash", "help"});
        SetProgramFolder(program.Path());
        orvisto::Setup() = TSetup();
        LoadLanguage("english.lng");
        // The stored name must agree with the texts just loaded; a test that leaves the language
        // list alone expects LanguageChanged to stay false after OK.
        orvisto::Setup().Language = "english.lng";
        LoadSkin("default.bmp");
    }
    // Closes modal windows a failed test may have left open, one after another since they can be
    // nested, and then resets the globals. This runs before the temporary folders are destroyed,
    // so the program folder no longer points at one of them by then.
    void TearDown() override {
        while (QWidget* w = QApplication::activeModalWidget()) w->close();
        SetProgramFolder("");
        LoadLanguageFromBytes("");
        SkinBitmap() = QImage();
        orvisto::Setup() = TSetup();
    }

    // Holds the copied languages, skins, splash and help, while the folder below takes the bases a
    // test writes.
    TTempFolder program;
    TTempFolder data;
};

TEST_F(SetupFormTest, ShowsEverySettingOnItsTabAndOkStoresTheControls) {
    TSetup& setup = orvisto::Setup();
    // Deliberately above the spin box's limit: the control shows 90, and OK stores that 90 in
    // place of 95.
    setup.AutoSaveMinutes = 95;
    setup.ShowHints = 2;
    setup.SaveFilters = true;
    setup.DoubleClickAction = 4;
    TSetupForm form(setup);

    // The second callable opens the dialog and blocks until it closes; the first works on it
    // meanwhile. Run gives true for OK and false for Cancel.
    const bool accepted = WithModal(
        [&](QWidget& dialog) {
            EXPECT_EQ(dialog.windowTitle().toStdString(), LangText("SetupFormCaption"));
            QTabBar* tabs = Find<QTabBar>(dialog, "SetupTab");
            // A failed ASSERT in here leaves only this lambda, not the test, so the checks after
            // the dialog still run.
            ASSERT_EQ(tabs->count(), 7);
            for (int k = 0; k < 7; ++k)
                EXPECT_EQ(tabs->tabText(k).toStdString(), LangText("SetupTabName" + std::to_string(k)));
            // Only the current tab's panel shows.
            EXPECT_TRUE(Find<QWidget>(dialog, "Panel0")->isVisible());
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
            EXPECT_FALSE(Find<QWidget>(dialog, "Panel0")->isVisible());
            EXPECT_TRUE(Find<QWidget>(dialog, "Panel1")->isVisible());
            // ShowHints = 2 corresponds to this button and to the text SetupShowHint2; choosing
            // shNoHint further down stores 0.
            EXPECT_TRUE(Find<QRadioButton>(dialog, "shShowSvod")->isChecked());
            EXPECT_EQ(Find<QRadioButton>(dialog, "shShowSvod")->text().toStdString(),
                      LangText("SetupShowHint2"));
            QComboBox* action = Find<QComboBox>(dialog, "DoubleClickAction");
            EXPECT_EQ(action->currentIndex(), 4);
            EXPECT_EQ(action->itemText(6).toStdString(), LangText("SetupDCAction6"));
            action->setCurrentIndex(2);
            QTest::mouseClick(Find<QRadioButton>(dialog, "shNoHint"), Qt::LeftButton, {}, QPoint(6, 6));

            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
            QSpinBox* minutes = Find<QSpinBox>(dialog, "ASMinutes");
            EXPECT_EQ(minutes->value(), 90) << "95 shows as the bound";
            EXPECT_TRUE(minutes->isEnabled());
            // Switching automatic saving off greys out the minutes and their label but does not
            // clear them: 90 is still stored on OK.
            Toggle(dialog, "AutoSave");
            EXPECT_FALSE(minutes->isEnabled());
            EXPECT_FALSE(Find<QLabel>(dialog, "ASMinutesLabel")->isEnabled());
            QCheckBox* filters = Find<QCheckBox>(dialog, "LoadFilters");
            EXPECT_TRUE(filters->isEnabled());
            // LoadFilters depends on OpenBases. It is disabled along with it but keeps its mark,
            // so SaveFilters stays true while SaveBaseList becomes false.
            Toggle(dialog, "OpenBases");
            EXPECT_FALSE(filters->isEnabled());
            EXPECT_TRUE(filters->isChecked());

            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(4).center());
            // The log is on in fresh settings, so one click turns it off and with it both controls
            // that limit the log.
            Toggle(dialog, "cbLogFile");
            EXPECT_FALSE(Find<QCheckBox>(dialog, "cbLogFileLimited")->isEnabled());
            EXPECT_FALSE(Find<QSpinBox>(dialog, "RxLogLimit")->isEnabled());
            Click(dialog, "btOk");
        },
        [&] { return form.Run(); });

    EXPECT_TRUE(accepted);
    EXPECT_EQ(setup.AutoSaveMinutes, 90);
    EXPECT_FALSE(setup.AutoSave);
    EXPECT_FALSE(setup.SaveBaseList);
    EXPECT_TRUE(setup.SaveFilters) << "the disabled box's mark is stored";
    EXPECT_EQ(setup.ShowHints, 0);
    EXPECT_EQ(setup.DoubleClickAction, 2);
    EXPECT_FALSE(setup.LogEnabled);
    // Neither the skin nor the language list was touched, so OK must not report a change in
    // either.
    EXPECT_FALSE(setup.SkinChanged);
    EXPECT_FALSE(setup.LanguageChanged);
}

TEST_F(SetupFormTest, TheKeyboardAloneSwitchesPagesTogglesTheCollatedSortAndConfirms) {
    // Both languages are run because the widths of the tabs and of the title depend on the
    // wording.
    for (const char* language : {"english.lng", "russian.lng"}) {
        SCOPED_TRACE(language);
        LoadLanguage(language);
        TSetup& setup = orvisto::Setup();
        // The first round ends with CollatedSort stored as false; without this reset the check for
        // the default below would fail in the second round.
        setup = TSetup();
        setup.Language = language;
        ASSERT_TRUE(setup.CollatedSort) << "on by default";
        TSetupForm form(setup);
        const bool accepted = WithModal(
            [&](QWidget& dialog) {
                QTabBar* tabs = Find<QTabBar>(dialog, "SetupTab");
                // Every tab shows whole, without scroll arrows.
                EXPECT_LE(tabs->sizeHint().width(), tabs->width());
                // The window must be at least as wide as its title, or the title bar would cut it
                // short.
                EXPECT_GE(dialog.width(), dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()));
                QWidget* focus = QApplication::focusWidget();
                ASSERT_NE(focus, nullptr);
                // Each step starts from the page the previous one left, beginning at page 0. The
                // walk goes 1, 2, 1, 0, wraps backwards to 6, wraps forwards to 0 and ends on 1,
                // the page where the collation box is looked for next.
                const std::pair<QKeySequence, int> steps[] = {
                    {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
                    {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 2},
                    {QKeySequence(Qt::CTRL | Qt::Key_PageUp), 1},
                    {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), 0},
                    {QKeySequence(Qt::CTRL | Qt::Key_PageUp), 6},
                    {QKeySequence(Qt::CTRL | Qt::Key_Tab), 0},
                    {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
                };
                for (const auto& [keys, page] : steps) {
                    // The focused widget is asked for anew at each step, because a page change can
                    // move the focus.
                    QTest::keySequence(QApplication::focusWidget(), keys);
                    EXPECT_EQ(tabs->currentIndex(), page) << keys.toString().toStdString();
                }
                EXPECT_TRUE(Find<QWidget>(dialog, "Panel1")->isVisible());
                // Tab to the collation box, Space unchecks it, Enter is OK.
                QCheckBox* collated = Find<QCheckBox>(dialog, "CollatedSort");
                // The limit of 40 presses keeps the loop from running for ever when Tab never
                // reaches the box; the assertion after it then fails.
                for (int k = 0; k < 40 && QApplication::focusWidget() != collated; ++k)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                ASSERT_EQ(QApplication::focusWidget(), collated);
                EXPECT_EQ(collated->text().toStdString(), LangText("SetupCollatedSort"));
                QTest::keyClick(collated, Qt::Key_Space);
                EXPECT_FALSE(collated->isChecked());
                QTest::keyClick(collated, Qt::Key_Return);
            },
            [&] { return form.Run(); });
        EXPECT_TRUE(accepted);
        EXPECT_FALSE(setup.CollatedSort);
    }
}

TEST_F(SetupFormTest, CancelChangesNothingAndTheNextShowingHasTheStoredValuesAgain) {
    TSetup& setup = orvisto::Setup();
    // A copy, whereas setup is a reference to the global settings that the dialog works on.
    const TSetup before = setup;
    // One form object is shown twice, so the second showing proves that the controls are filled
    // from the settings each time and do not keep what was cancelled.
    TSetupForm form(setup);
    const bool accepted = WithModal(
        [&](QWidget& dialog) {
            Toggle(dialog, "MakeBackUp");
            Find<QListWidget>(dialog, "SkinList")->setCurrentRow(1);
            Find<QListWidget>(dialog, "LangList")->setCurrentRow(1);
            Click(dialog, "btCancel");
        },
        [&] { return form.Run(); });
    EXPECT_FALSE(accepted);
    EXPECT_EQ(setup, before);
    // The settings alone would not reveal a language loaded while its row was being selected, so
    // the texts in use are checked as well.
    EXPECT_EQ(LangText("MenuBase"), "&Catalogue");

    WithModal(
        [&](QWidget& dialog) {
            EXPECT_FALSE(Find<QCheckBox>(dialog, "MakeBackUp")->isChecked());
            EXPECT_EQ(Find<QListWidget>(dialog, "SkinList")->currentItem()->text(),
                      QStringLiteral("default.bmp"));
            Click(dialog, "btCancel");
        },
        [&] { return form.Run(); });
}

TEST_F(SetupFormTest, SkinPreviewDrawsThePreviewedSkinAndTheLanguageListShowsCreditLines) {
    TSetup& setup = orvisto::Setup();
    TSetupForm form(setup);
    WithModal(
        [&](QWidget& dialog) {
            QTabBar* tabs = Find<QTabBar>(dialog, "SetupTab");
            tabs->setCurrentIndex(5);
            QListWidget* skins = Find<QListWidget>(dialog, "SkinList");
            ASSERT_EQ(skins->count(), 2);
            const int graphite = RowOfText(skins, QStringLiteral("graphite.bmp"));
            ASSERT_GE(graphite, 0);
            // The click goes to the viewport because visualItemRect gives its rectangle in
            // viewport coordinates.
            QTest::mouseClick(skins->viewport(), Qt::LeftButton, {},
                              skins->visualItemRect(skins->item(graphite)).center());
            // Read separately from its file, because default.bmp stays the skin in use until OK.
            const QImage graphiteSkin = ReadSkin("graphite.bmp");
            const QImage shown = Find<QLabel>(dialog, "PreviewImage1")->pixmap().toImage();
            // Both pictures are brought to one pixel format, so that a difference in storage
            // format cannot fail the comparison.
            EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32),
                      ToolbarPicture(graphiteSkin, kNewBaseButton, kStateNormal)
                          .convertToFormat(QImage::Format_ARGB32));
            // The sample grid's marks come from the previewed skin, not the one in use.
            QWidget* sample = Find<QWidget>(dialog, "sampletable");
            const QImage grid = sample->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QRect lent = MarkRect(TMark::Lent);
            // Column 1 starts at 1 + 18; row 3 at 1 + 3 * 19; the icon at 2 pixels from the cell's edges.
            const QPoint at(1 + 18 + 2 + lent.width() / 2, 1 + 3 * 19 + 2 + lent.height() / 2);
            EXPECT_EQ(
                grid.pixelColor(at).rgb(),
                graphiteSkin.pixelColor(lent.x() + lent.width() / 2, lent.y() + lent.height() / 2).rgb());

            tabs->setCurrentIndex(6);
            QListWidget* languages = Find<QListWidget>(dialog, "LangList");
            EXPECT_EQ(languages->currentItem()->text(), QStringLiteral("English"));
            EXPECT_EQ(Find<QLabel>(dialog, "AuthorLabel")->text(), QStringLiteral("Orvisto team"));
            // The list shows language names, not file names, and the credit line follows the
            // current row before anything is confirmed.
            languages->setCurrentRow(RowOfText(languages, QString::fromUtf8("Русский")));
            EXPECT_EQ(Find<QLabel>(dialog, "AuthorLabel")->text(), QString::fromUtf8("Команда Orvisto"));
            Click(dialog, "btOk");
        },
        [&] { return form.Run(); });
    EXPECT_TRUE(setup.SkinChanged);
    EXPECT_TRUE(setup.LanguageChanged);
    // The settings keep file names, although the language was picked by its displayed name.
    EXPECT_EQ(setup.Skin, "graphite.bmp");
    EXPECT_EQ(setup.Language, "russian.lng");
    // No main window exists in this test, so the dialog's own OK must have replaced the skin in
    // use.
    EXPECT_EQ(SkinBitmap(), ReadSkin("graphite.bmp"));
}

// ---- The main window around the dialog -----------------------------------------------------------------

class SetupCommandTest : public SetupFormTest {
protected:
    void SetUp() override {
        SetupFormTest::SetUp();
        // Written after the base SetUp, which prepares the folder, and before Start, whose window
        // reads it. The base fixture has loaded English, so a Russian menu proves that the
        // language came from this file.
        WriteFileBytes(program.File("Orvisto2.ini"),
                       "[Confirmations]\nExiting=0\n[Interface]\nLanguage=russian.lng\nSkin=default.bmp\n");
    }
    // The window goes first, while the settings, texts and skin it uses are still in place. The
    // exit question is switched off before closing, and the guard covers tests where the window
    // was never made or has already exited.
    void TearDown() override {
        if (form && !form->Exited()) {
            orvisto::Setup().ConfirmExiting = false;
            form->close();
        }
        form.reset();
        SetupFormTest::TearDown();
    }
    // Separate from SetUp so that a test can alter the program folder first, as the one without
    // help pages does. It waits until the window is exposed, so that keys sent afterwards reach a
    // window that is really shown.
    TMainForm& Start() {
        form = std::make_unique<TMainForm>(QStringList{}, nullptr, clock, &user);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return *form;
    }

    // The window is given this clock and a pointer to user, so both are declared before form and
    // outlive it. The scripted user records messages and shell requests for the tests to read
    // back.
    TFixedClock clock{kToday};
    TScriptedUserInterface user;
    std::unique_ptr<TMainForm> form;
};

TEST_F(SetupCommandTest, OkAppliesTheLanguageAndTheSkinToTheMainWindowAtOnceOnTheSameRecord) {
    TMainForm& main = Start();
    ASSERT_EQ(main.Catalogue().OpenBaseFile(WriteBase(data.File("music.ovb")), false, false), 0);
    main.RecordList().SetCurrentRow(2);
    // The key identifies the record itself, so the check at the end holds even if the new language
    // puts the rows in another order.
    const std::string key = main.RecordList().ShownRecordKey(0, 2);
    ASSERT_EQ(main.Action("MenuBaseOpen")->text(), QString::fromUtf8("&Открыть…")) << "starts in Russian";
    const QImage before = main.ToolbarPixmap(kOpenBaseButton, kStateNormal).toImage();

    // The lists are set by row without switching to their pages, which works on hidden controls
    // too. The menu action returns only after the dialog has closed, so the checks below see the
    // finished change.
    WithModal(
        [&](QWidget& dialog) {
            auto* languages = Find<QListWidget>(dialog, "LangList");
            languages->setCurrentRow(RowOfText(languages, QStringLiteral("English")));
            auto* skins = Find<QListWidget>(dialog, "SkinList");
            skins->setCurrentRow(RowOfText(skins, QStringLiteral("graphite.bmp")));
            Click(dialog, "btOk");
        },
        [&] { main.Action("MenuProgramSetup")->trigger(); });

    EXPECT_EQ(main.Action("MenuBaseOpen")->text().toStdString(), "&Open…");
    EXPECT_EQ(main.findChild<QMenu*>(QStringLiteral("MenuBase"))->title().toStdString(),
              LangText("MenuBase"));
    // The comparison above would also hold if the menu and the texts had both stayed Russian; the
    // literal wording rules that out.
    EXPECT_EQ(LangText("MenuBase"), "&Catalogue");
    const QImage after = main.ToolbarPixmap(kOpenBaseButton, kStateNormal).toImage();
    // Guards the comparison that follows: if both skins drew this button alike, it would pass
    // without any skin change.
    EXPECT_NE(after, before);
    EXPECT_EQ(after.convertToFormat(QImage::Format_ARGB32),
              ToolbarPicture(ReadSkin("graphite.bmp"), kOpenBaseButton, kStateNormal)
                  .convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(main.RecordList().ShownRecordKey(0, main.RecordList().CurrentRow()), key);
}

TEST_F(SetupCommandTest, TheToolbarButtonOpensTheDialogAndCancelLeavesTheWindowAsItWas) {
    TMainForm& main = Start();
    const QString caption = main.Action("MenuBaseOpen")->text();
    WithModal(
        [&](QWidget& dialog) {
            // Confirms that the toolbar button opened the settings window and not some other
            // dialog.
            EXPECT_EQ(dialog.objectName(), QStringLiteral("SetupForm"));
            auto* languages = Find<QListWidget>(dialog, "LangList");
            languages->setCurrentRow(RowOfText(languages, QStringLiteral("English")));
            Click(dialog, "btCancel");
        },
        [&] { main.RunToolButton(tbSetup); });
    EXPECT_EQ(main.Action("MenuBaseOpen")->text(), caption);
    // Selecting English must not have reached the settings, which still hold the value from the
    // ini file.
    EXPECT_EQ(orvisto::Setup().Language, "russian.lng");
}

TEST_F(SetupCommandTest, HelpContentsAndF1OpenThePageOfTheirWindowInTheInterfaceLanguage) {
    TMainForm& main = Start();
    main.Action("MenuHelpContent")->trigger();
    QTest::keyClick(&main, Qt::Key_F1);
    TRecordEdit editor(&main);
    editor.show();
    // The editor has to be on screen before F1 is sent to it.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&editor));
    QTest::keyClick(&editor, Qt::Key_F1);
    // Shell requests come back in the order they were made: the menu, F1 in the main window, F1 in
    // the editor. The editor was given only its parent, yet its request arrives at the same user.
    const std::vector<std::string> opened = user.TextsOf(TInteraction::Kind::Shell);
    ASSERT_EQ(opened.size(), 3u);
    // The folder "ru" follows from the interface language, russian.lng in the ini file.
    const std::string help = "file://" + program.Path() + "/help/ru/";
    EXPECT_EQ(opened[0], help + "index.html");
    EXPECT_EQ(opened[1], help + "main.html");
    EXPECT_EQ(opened[2], help + "recordedit.html");
    EXPECT_TRUE(user.Messages().empty());
}

TEST_F(SetupCommandTest, EveryWindowFindsItsOwnTopicAndEveryTopicItsPage) {
    TMainForm& main = Start();
    // Pairs each window with the topic it must report. The windows made with new have the main
    // window as parent and are deleted with it. They are never shown, so the lookup must work on
    // hidden windows.
    const std::vector<std::pair<QWidget*, int>> windows = {
        {&main, TMainForm::kHelpContext},
        {new TFilterForm(orvisto::Setup(), user, &main), 8},
        {new TRepForm(user, &main), TRepForm::kHelpContext},
        {new THtmlForm(user, &main), THtmlForm::kHelpContext},
        {new TPasswordForm(&user, &main), TPasswordForm::kHelpContext},
        {new TInfoSvodkaForm(&main), TInfoSvodkaForm::kHelpContext},
        {new TColumnSetupForm(&main), 15},
        {new TRecordEdit(&main), 16},
        {new TDictioForm(user, &main), 19},
        {new TSetupForm(orvisto::Setup(), &main), TSetupForm::kHelpContext},
        {new TDolgForm(user, clock, &main), TDolgForm::kHelpContext},
        {new TDolgReminder(user, clock, &main), TDolgReminder::kHelpContext},
        {new TCopyToForm(user, &main), TCopyToForm::kHelpContext},
    };
    for (const auto& [window, topic] : windows) {
        // The class name in the failure message tells which row of the table is wrong.
        EXPECT_EQ(HelpTopicOfWidget(window), topic) << window->metaObject()->className();
        // A control inside the window asks its window.
        if (QWidget* child = window->findChild<QWidget*>()) {
            EXPECT_EQ(HelpTopicOfWidget(child), topic);
        }
        ASSERT_TRUE(HelpPagePath(topic).has_value()) << topic;
    }
    // A window that sets its own topic wins over its class's.
    SetHelpContext(windows[1].first, 23);
    EXPECT_EQ(HelpTopicOfWidget(windows[1].first), 23);
    // A window the table does not know, over no other window, opens the contents.
    QWidget loose;
    EXPECT_EQ(HelpTopicOfWidget(&loose), kHelpContents);
}

TEST_F(SetupCommandTest, WithoutTheHelpFolderHelpSaysHelpFileNotFound) {
    // Only the temporary copy is deleted, and this happens before the window starts.
    QDir(QString::fromStdString(program.File("help"))).removeRecursively();
    TMainForm& main = Start();
    main.Action("MenuHelpContent")->trigger();
    EXPECT_EQ(user.Messages(), (std::vector<std::string>{FixedText(kHelpNotFoundText)}));
    LoadLanguageFromBytes("LanguageName = Bare\nCopyright = x\n");
    main.Action("MenuHelpContent")->trigger();
    EXPECT_EQ(user.Messages().back(), "Help file not found") << "the fixed wording without a language text";
    // Neither attempt may pass a path to the shell once the page is missing.
    EXPECT_TRUE(user.TextsOf(TInteraction::Kind::Shell).empty());
}

TEST_F(SetupCommandTest, HomePageAndMailLinksGoToTheShellEncoded) {
    TMainForm& main = Start();
    main.Action("MenuHelpHomeSite")->trigger();
    main.Action("MenuHelpMail")->trigger();
    // The mail subject is "Orvisto ver. 2.01 " with its closing space kept. Each of the three
    // spaces becomes %20, so "%202.01" reads as a space followed by 2.01.
    EXPECT_EQ(user.TextsOf(TInteraction::Kind::Shell),
              (std::vector<std::string>{kDefaultHomePage, std::string("mailto:") + kDefaultAuthorMail +
                                                              "?subject=Orvisto%20ver.%202.01%20"}));
}

} // namespace
