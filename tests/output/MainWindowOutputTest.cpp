/*
 * Runs commands of the main window on a copy of the demo base and checks the type and caption of
 * the modal window that comes up. SetUp fills the temporary folders before it builds the form, and
 * Opens() wraps a command with an answer that records and closes the window. Settings, skin
 * picture, language texts and program folder are shared by the whole process, so TearDown puts
 * them back after the form is gone.
 */
#include "output/HtmlUnit.h"
#include "output/InfoSvodkaUnit.h"
#include "output/PrintUnit.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/ScriptedUserInterface.h"
#include "settings/Settings.h"
#include "settings/Skins.h"
#include "texts/LanguageTexts.h"
#include "window/CatalogueSession.h"
#include "window/CommandStates.h"
#include "window/MainFormUnit.h"

#include "ModalAnswer.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTextEdit>

using namespace orvisto;
using namespace orvisto::test;

namespace {

// The main window's menus, toolbar and session commands open the output windows on the demo base.
struct MainWindowOutputTest : ::testing::Test {
    TTempFolder program, data;
    TFixedClock clock{QDate(2025, 3, 14)};
    TScriptedUserInterface ui;
    // Declared last, so the form is destroyed before the clock and the user interface it was
    // given.
    std::unique_ptr<TMainForm> form;

    void SetUp() override {
        CopyProgramData(program.Path());
        SetProgramFolder(program.Path());
        // Written before the form is built. The captions expected below are the English ones, so
        // they depend on this language line.
        WriteFileBytes(program.File("Orvisto2.ini"),
                       "[Confirmations]\nExiting=0\n[Interface]\nLanguage=english.lng\n");
        QFile::copy(QStringLiteral(ORVISTO_SOURCE_DIR "/data/examples/demo.ovb"),
                    QString::fromStdString(data.File("demo.ovb")));
        form = std::make_unique<TMainForm>(QStringList(), nullptr, clock, &ui);
        form->show();
        ASSERT_EQ(form->Session().catalogue.OpenBaseFile(data.File("demo.ovb"), false, true), 0);
    }
    void TearDown() override {
        orvisto::Setup().ConfirmExiting = false;
        form->close();
        form.reset();
        SetProgramFolder("");
        LoadLanguageFromBytes("");
        SkinBitmap() = QImage();
        orvisto::Setup() = TSetup();
    }

    // Runs command, expecting the modal window of type T; returns its caption.
    template <class T> QString Opens(const std::function<void()>& command) {
        // A modal window holds up command() until it closes, so the answer has to be set up first.
        // It runs inside that call, notes what it saw and closes the window; the checks wait until
        // command() has returned.
        QString caption;
        bool right = false;
        TModalAnswer answer([&](QWidget& modal) {
            right = qobject_cast<T*>(&modal) != nullptr;
            caption = modal.windowTitle();
            modal.close();
        });
        command();
        EXPECT_TRUE(answer.Done());
        EXPECT_TRUE(right) << caption.toStdString();
        return caption;
    }
};

TEST_F(MainWindowOutputTest, CommandsOpenTheirWindows) {
    TMainForm& main = *form;
    EXPECT_EQ(Opens<TRepForm>([&] { main.Action(QStringLiteral("MenuBasePrint"))->trigger(); }),
              QStringLiteral("Print"));
    EXPECT_EQ(Opens<TRepForm>([&] { main.RunToolButton(tbPrint); }), QStringLiteral("Print"));
    EXPECT_EQ(Opens<THtmlForm>([&] { main.Action(QStringLiteral("MenuBaseCreateHtml"))->trigger(); }),
              QStringLiteral("Export to HTML"));
    EXPECT_TRUE(Opens<TInfoSvodkaForm>([&] {
                    main.Action(QStringLiteral("MenuBaseLog"))->trigger();
                }).startsWith(QStringLiteral("Log")));
    EXPECT_TRUE(Opens<TInfoSvodkaForm>([&] { main.RunToolButton(tbMag); }).startsWith(QStringLiteral("Log")));
    // The caption got through the menu serves as the expected value for the toolbar and the popup
    // menu, so no wording is fixed here.
    const QString summary =
        Opens<TInfoSvodkaForm>([&] { main.Action(QStringLiteral("MenuSvodkaItem"))->trigger(); });
    EXPECT_EQ(Opens<TInfoSvodkaForm>([&] { main.RunToolButton(tbSvodka); }), summary);
    EXPECT_EQ(Opens<TInfoSvodkaForm>([&] { main.Action(QStringLiteral("PopSvodkaItem"))->trigger(); }),
              summary);
    // Changes the shared settings; TearDown restores the defaults.
    orvisto::Setup().DoubleClickAction = 1;
    // Row 0 holds the column titles, so row 1 is the first record.
    EXPECT_EQ(
        Opens<TInfoSvodkaForm>([&] { main.Session().list.SetCurrentRow(1), main.InfoDblClick(); }).isEmpty(),
        false);
}

} // namespace
