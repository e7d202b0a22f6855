/*
 * Works the setup dialog through its real Qt widgets and checks that each step reaches the
 * TBaseSetup object behind it. A test fills that object with PrepareNew or PrepareChange, hands it
 * to the form's Prepare and shows the form. The form writes into the same object as controls are
 * used, so results are read from the state as well as from the widgets. Questions and file
 * choosers take their answers from ui, queued before the click that raises them.
 */
#include "design/BaseSetupUnit.h"

#include "texts/LanguageTexts.h"

#include "SmallBase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <optional>
#include <sys/stat.h>

using namespace orvisto;
using orvisto::test::TSmallBaseTest;

namespace {

struct BaseSetupWindowTest : TSmallBaseTest {
    // Looks a widget up by object name and type. A miss is recorded as a failure but does not stop
    // the test, so callers that keep the pointer assert on it before using it.
    template <class W> W* Find(QWidget& form, const char* name) {
        W* w = form.findChild<W*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
};

TEST_F(BaseSetupWindowTest, ANewBaseGetsADigitsColumnAndItsFileThroughTheControls) {
    // Declared before the form so that it outlives it: the form works on this object, not on a
    // copy.
    TBaseSetup state;
    state.PrepareNew();
    TBaseSetupForm form(ui);
    form.Prepare(state);
    form.show();
    auto* table = Find<QTableWidget>(form, "SetupTable");
    auto* autoNum = Find<QCheckBox>(form, "AutoNumChecker");
    ASSERT_TRUE(table && autoNum);
    EXPECT_EQ(table->rowCount(), 3);
    // Numbering needs a digits column, and the three default columns include none.
    EXPECT_FALSE(autoNum->isEnabled());
    EXPECT_FALSE(Find<QToolButton>(form, "DeletingCol")->isEnabled());
    QTest::mouseClick(Find<QToolButton>(form, "AddingCol"), Qt::LeftButton);
    EXPECT_EQ(table->rowCount(), 4);
    // Table rows count from 0 and setup rows from 1, so table row 3 is the entry ColCodes[4]
    // checked below.
    table->setCurrentCell(3, 0);
    auto* digits = Find<QRadioButton>(form, "ColType6");
    EXPECT_TRUE(digits->isEnabled());
    EXPECT_FALSE(Find<QRadioButton>(form, "ColType3")->isEnabled()); // no dictionary yet
    digits->click();
    EXPECT_EQ(state.ColCodes[4], 6);
    EXPECT_TRUE(autoNum->isEnabled());
    autoNum->click();
    EXPECT_TRUE(state.AutoNumOn);
    EXPECT_TRUE(Find<QComboBox>(form, "ANFieldSelector")->isEnabled());
    // A cancelled save dialog keeps the window open; a chosen file closes it with OK.
    ui.AnswerFile(std::nullopt);
    QTest::mouseClick(Find<QPushButton>(form, "btOk"), Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    ui.AnswerFile(folder.File("mine.ovb"));
    QTest::mouseClick(Find<QPushButton>(form, "btOk"), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(state.BaseFileName, folder.File("mine.ovb"));
}

// OK with a picture folder that is not there makes it beside the base's file; one that cannot be
// made keeps the window open with the reason.
TEST_F(BaseSetupWindowTest, OkMakesTheMissingPictureFolderOrStaysOpen) {
    const std::string locked = folder.File("locked");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(locked)));
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    struct Case {
        std::string typed;
        // The relative path has two levels and is created beside the file chosen on OK; the other
        // lies in a folder without write permission.
        bool accepted;
    } cases[] = {{"covers/big", true}, {locked + "/covers", false}};
    for (const Case& c : cases) {
        std::optional<test::TScopedUnprivileged> unprivileged;
        // Root would ignore the folder's permission bits, so the case that has to be refused runs
        // unprivileged.
        if (!c.accepted) unprivileged.emplace();
        TBaseSetup state;
        state.PrepareNew();
        TBaseSetupForm form(ui);
        form.Prepare(state);
        form.show();
        // A missing folder is created only when pictures are copied. The click toggles the box, so
        // this relies on it being off for a new base.
        Find<QCheckBox>(form, "CopyPictures")->click();
        Find<QLineEdit>(form, "DirEdit")->setText(QString::fromStdString(c.typed));
        ui.ClearTranscript();
        ui.AnswerFile(folder.File("pictures.ovb"));
        QTest::mouseClick(Find<QPushButton>(form, "btOk"), Qt::LeftButton);
        EXPECT_EQ(form.isVisible(), !c.accepted) << c.typed;
        EXPECT_EQ(form.result() == QDialog::Accepted, c.accepted) << c.typed;
        EXPECT_EQ(ui.Messages().size(), c.accepted ? 0u : 1u) << c.typed;
        if (c.accepted) {
            EXPECT_TRUE(QFileInfo(QString::fromStdString(folder.File(c.typed))).isDir()) << c.typed;
        }
        // The refused case leaves its window open, so it is closed here before the next round.
        form.close();
    }
    ::chmod(locked.c_str(), 0755);
}

TEST_F(BaseSetupWindowTest, AChangeDeletesAnExistingColumnAfterTheQuestion) {
    const int b = Open();
    TBaseSetup state;
    state.PrepareChange(Base(b), b);
    TBaseSetupForm form(ui);
    form.Prepare(state);
    form.show();
    auto* table = Find<QTableWidget>(form, "SetupTable");
    auto* dicts = Find<QListWidget>(form, "Dictionaries");
    ASSERT_TRUE(table && dicts);
    EXPECT_EQ(table->rowCount(), 11);
    EXPECT_EQ(dicts->count(), 2);
    // Table row 6 is the column at index 6, the same number that DeletedCols reports after the
    // deletion.
    table->setCurrentCell(6, 0);
    EXPECT_FALSE(Find<QRadioButton>(form, "ColType5")->isEnabled()); // existing columns keep their type
    ui.AnswerYesNo(true);
    QTest::mouseClick(Find<QToolButton>(form, "DeletingCol"), Qt::LeftButton);
    EXPECT_EQ(table->rowCount(), 10);
    EXPECT_EQ(state.DeletedCols, std::vector<int>{6});
    // Pictures of the dialog are saved only when the environment variable names a folder: a
    // changed and a new base in each of two languages, four files in all.
    if (const char* shot = std::getenv("ORVISTO_SHOTS")) {
        for (const std::string language : {"english", "russian"}) {
            // The language is loaded before the state and the form are prepared, so both are set
            // up under its texts.
            LoadLanguageFromBytes(test::ReadFileBytes(std::string(ORVISTO_SOURCE_DIR) + "/data/languages/" +
                                                      language + ".lng"));
            TBaseSetup change;
            change.PrepareChange(Base(b), b);
            form.Prepare(change);
            form.grab().save(
                QString::fromStdString(std::string(shot) + "/basesetup-change-" + language + ".png"));
            TBaseSetup fresh;
            fresh.PrepareNew();
            form.Prepare(fresh);
            form.grab().save(
                QString::fromStdString(std::string(shot) + "/basesetup-new-" + language + ".png"));
        }
        LoadLanguageFromBytes("");
    }
}

} // namespace
