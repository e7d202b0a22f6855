// The exporter's window driven through its real controls on the offscreen platform; the dialogs
// are answered by the scripted port.
#include "tabulor/TabulorUnit.h"

#include "TabulorTestSupport.h"
#include "TestSupport.h"
#include "platform/Paths.h"
#include "tabulor/TabulorTexts.h"
#include "texts/LanguageTexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace orvisto::tabulor;
using orvisto::tabulor::test::SmallBase;
using orvisto::tabulor::test::TScriptedTabulorPort;
using orvisto::test::FileExists;
using orvisto::test::TTempFolder;
using testing::ElementsAre;

namespace {

// The type counts as well as the name: a control is found only if it is a T or derives from it,
// which is why QWidget is enough where the exact class does not matter. A failed lookup reports
// the name and returns null.
template <class T> T* Find(QWidget& form, const char* name) {
    T* widget = form.findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(widget) << name;
    return widget;
}

} // namespace

TEST(TabulorWindow, ControlsAtStart) {
    TScriptedTabulorPort port;
    TMainForm form(port);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tabulor v.2.01"));
    EXPECT_EQ(form.size(), QSize(250, 207));
    EXPECT_EQ(Find<QLabel>(form, "Label1")->text(), QStringLiteral("Base file:"));
    EXPECT_EQ(Find<QGroupBox>(form, "AddGroup")->title(), QStringLiteral(" Additional Info export method "));
    EXPECT_TRUE(Find<QRadioButton>(form, "AddGroupItem2")->isChecked());
    EXPECT_EQ(Find<QRadioButton>(form, "AddGroupItem2")->text(), QStringLiteral("Export in vertical cells"));
    EXPECT_TRUE(Find<QCheckBox>(form, "GrayLines")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(form, "CellBorders")->isChecked());
    // A child counts as visible only while its window is shown, so this tells something about the
    // panel itself only because the form was shown first.
    EXPECT_FALSE(Find<QWidget>(form, "pan")->isVisible());
    auto* exportButton = Find<QPushButton>(form, "btExport");
    EXPECT_FALSE(exportButton->isEnabled());
    EXPECT_TRUE(exportButton->isDefault());

    // FilNamChange: typing enables Export, clearing disables it.
    auto* name = Find<QLineEdit>(form, "FilNam");
    // Typed as key events, while the clearing below is done in code; the button has to follow both
    // kinds of change.
    QTest::keyClicks(name, "a");
    EXPECT_TRUE(exportButton->isEnabled());
    name->clear();
    EXPECT_FALSE(exportButton->isEnabled());

    // Exit closes the window.
    QTest::mouseClick(Find<QPushButton>(form, "btExit"), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
}

TEST(TabulorWindow, BothPressesOfExport) {
    TTempFolder folder;
    const std::string base = SmallBase(folder);
    // Declared before the form, so that it is destroyed after the form that was given it.
    TScriptedTabulorPort port;
    TMainForm form(port);
    form.show();
    auto* name = Find<QLineEdit>(form, "FilNam");
    auto* exportButton = Find<QPushButton>(form, "btExport");
    auto* pan = Find<QWidget>(form, "pan");
    auto* combo = Find<QComboBox>(form, "ComboSort");

    // A missing file: its message, and the window still choosing.
    QTest::keyClicks(name, QString::fromStdString(folder.File("nothing.ovb")));
    QTest::mouseClick(exportButton, Qt::LeftButton);
    EXPECT_THAT(port.messages, ElementsAre("File \"" + folder.File("nothing.ovb") + "\" not found."));
    EXPECT_FALSE(pan->isVisible());

    // The browse button puts the chosen file into the field; the first press checks it.
    port.baseAnswers.push_back(base);
    // The answer is queued first because the port replies during the click. The chosen path must
    // replace the missing name still in the field, not be added to it.
    QTest::mouseClick(Find<QWidget>(form, "FilNamBrowse"), Qt::LeftButton);
    EXPECT_EQ(name->text().toStdString(), base);
    // Single cell, no filling.
    QTest::mouseClick(Find<QRadioButton>(form, "AddGroupItem1"), Qt::LeftButton, {}, QPoint(8, 9));
    // The box starts checked, so one click turns the filling off.
    QTest::mouseClick(Find<QCheckBox>(form, "GrayLines"), Qt::LeftButton, {}, QPoint(8, 10));
    QTest::mouseClick(exportButton, Qt::LeftButton);
    EXPECT_TRUE(pan->isVisible());
    EXPECT_EQ(combo->count(), 8);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Title"));
    // Title, the preselected entry, is not the first one, so index 0 is a real change; setting the
    // current index again would emit no signal and prove nothing about the session's option.
    combo->setCurrentIndex(0);
    EXPECT_EQ(form.Session().options.sortColumn, 0);
    EXPECT_EQ(form.Session().options.addInfo, TAddInfo::SingleCell);
    EXPECT_FALSE(form.Session().options.grayLines);

    // The second press: the save dialog is answered, the workbook written and opened, the window closed.
    QSignalSpy finished(&form, &QDialog::finished);
    const std::string target = folder.File("chosen.xlsx");
    port.workbookAnswers.push_back(target);
    // The key goes to the form, not to the button, so it works only while Export is the dialog's
    // default button.
    QTest::keyClick(&form, Qt::Key_Return); // the default button
    // The suggestion comes from the base, small.ovb giving small.xlsx, while the answer is
    // chosen.xlsx; the differing names show that the answer decides where the workbook goes.
    EXPECT_THAT(port.suggestions, ElementsAre(folder.File("small.xlsx")));
    EXPECT_THAT(port.messages.back(), "Export completed.");
    EXPECT_THAT(port.opened, ElementsAre(target));
    EXPECT_TRUE(FileExists(target));
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(finished.count(), 1);
}

TEST(TabulorWindow, FailedExportReturnsToTheCheckedWindow) {
    TTempFolder folder;
    const std::string base = SmallBase(folder);
    TScriptedTabulorPort port;
    TMainForm form(port);
    form.show();
    // The quotes around the path must not keep the base from being found.
    Find<QLineEdit>(form, "FilNam")->setText("\"" + QString::fromStdString(base) + "\"");
    auto* exportButton = Find<QPushButton>(form, "btExport");
    QTest::mouseClick(exportButton, Qt::LeftButton);
    // Stops here if the check failed, since the next press would then check the base again instead
    // of exporting.
    ASSERT_TRUE(Find<QWidget>(form, "pan")->isVisible());

    // The parent folder does not exist, so no file can be created there and the system's own
    // reason ends up in the message.
    port.workbookAnswers.push_back(folder.File("no-such-folder/out.xlsx"));
    QTest::mouseClick(exportButton, Qt::LeftButton);
    // Exactly one message also shows that the successful first press said nothing.
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0], "The workbook \"" + folder.File("no-such-folder/out.xlsx") +
                                    "\" could not be written: No such file or directory.");
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(exportButton->isVisible());
    EXPECT_TRUE(Find<QPushButton>(form, "btExit")->isVisible());
    EXPECT_TRUE(Find<QComboBox>(form, "ComboSort")->isEnabled());
    // The override cursor belongs to the whole application; null means that every cursor set
    // during the export has been taken off again, even though it failed.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The exporter speaks the catalogue's interface language; the English file holds its own wording,
// which is also what shows without a language.
TEST(TabulorWindow, SpeaksTheInterfaceLanguage) {
    orvisto::SetProgramFolder(ORVISTO_SOURCE_DIR "/data");
    orvisto::LoadLanguage("english.lng");
    // Walks the whole table, so a text added there without the same wording in the English file
    // fails under its key.
    for (const orvisto::TFixedText& fixed : kTabulorTexts) {
        const std::string* value = orvisto::LanguageTexts().Find(fixed.key);
        ASSERT_NE(value, nullptr) << fixed.key;
        EXPECT_EQ(*value, fixed.text) << fixed.key;
    }

    orvisto::LoadLanguage("russian.lng");
    {
        TScriptedTabulorPort port;
        // Built after the language is loaded, so its controls take the Russian texts; these can be
        // read without showing the form.
        TMainForm form(port);
        EXPECT_EQ(Find<QLabel>(form, "Label1")->text(), QStringLiteral("Файл базы:"));
        EXPECT_EQ(Find<QPushButton>(form, "btExport")->text(), QStringLiteral("Экспорт"));
        EXPECT_EQ(Find<QGroupBox>(form, "AddGroup")->title(), QStringLiteral(" Экспорт описаний "));
        // The quotation marks belong to the translated wording and not to the argument: a.ovb
        // stands in «» here and in straight quotes in the English message.
        EXPECT_EQ(TabText(kTabFileNotFound, "a.ovb"), "Файл «a.ovb» не найден.");
    }

    orvisto::LoadLanguageFromBytes("");
    orvisto::SetProgramFolder("");
    // The first argument fills the quoted file name and the fourth the reason after the colon; the
    // full stop comes from the wording, so the reason is passed without one.
    EXPECT_EQ(TabText(kTabWriteFailed, "b.xlsx", {}, "No space left on device"),
              "The workbook \"b.xlsx\" could not be written: No space left on device.");
}
