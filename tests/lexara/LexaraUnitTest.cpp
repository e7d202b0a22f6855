// The language editor's window driven through its real controls on the offscreen platform, with
// the dialogs answered by a script: load a master, name a new file, type a translation and see its
// highlight go, save, and close with the question answered.
#include "ScriptedLexara.h"
#include "TestSupport.h"

#include "lexara/LexaraUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace orvisto::lexara {
namespace {

using orvisto::test::Fixture;
using orvisto::test::ReadFileBytes;
using orvisto::test::TTempFolder;
using test::TScriptedLexara;

// Both paths are worked out once, before the tests run. The master is opened where it lies, while
// the translation is copied into the temporary folder before the editor gets it, so a save cannot
// reach the fixture.
const std::string kMaster = Fixture("lexara/master.lng");
const std::string kTranslation = Fixture("lexara/translation.lng");

// The order of the members matters: the window is given the script's address, so the script has to
// be built before it and destroyed after it.
class LexaraWindowTest : public ::testing::Test {
protected:
    TScriptedLexara ui;
    TTempFolder folder;
    TLanguageEditorWindow window{&ui};

    // The tests click controls and read pixels, so the window must be exposed first. A fatal
    // failure here makes the framework skip the test body.
    void SetUp() override {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The lookup needs both the object name and the right widget type. A miss is recorded but null
    // is still returned, because an ASSERT cannot be used in a function with a result, so a caller
    // that dereferences it at once would crash.
    template <typename T> T* Control(const char* name) {
        T* control = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // A disabled button ignores a click, hence the check first. The ASSERT leaves only this helper
    // and the test carries on. The answer to a dialog must already be queued, as the dialog is
    // asked for during the click.
    void Click(const char* button) {
        auto* b = Control<QPushButton>(button);
        ASSERT_TRUE(b->isEnabled()) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QTableView* Table() { return Control<QTableView>("MainTable"); }
    // The index of the entry serves as the table row, which holds because the model has one row
    // per entry in the same order. For an unknown key a failure is recorded and row 0 keeps the
    // caller on a real index.
    int RowOf(const std::string& key) {
        const auto& entries = window.Editor().Entries();
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].EntryKey == key) return int(i);
        ADD_FAILURE() << key;
        return 0;
    }
    // The colour a cell shows away from its text.
    QColor CellColour(int row, int col) {
        QTableView* table = Table();
        const QRect rect = table->visualRect(table->model()->index(row, col));
        // The viewport is painted afresh into an image and one pixel near the cell's right edge is
        // read. The row has to be scrolled into view, and a text long enough to reach that edge
        // would spoil the reading.
        const QImage image = table->viewport()->grab().toImage();
        return image.pixelColor(rect.right() - 3, rect.center().y());
    }
    // The grid's editor on the current cell (an earlier one, closed, goes first).
    QLineEdit* EditCurrentCell() {
        QTableView* table = Table();
        table->edit(table->currentIndex());
        // Qt deletes a closed editor later, through a posted event. Without delivering those
        // events here, the search below could return the old editor, which carries the same object
        // name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return table->findChild<QLineEdit*>(QStringLiteral("CellEditor"));
    }
    void LoadMaster() {
        ui.filesToOpen.push_back(kMaster);
        Click("btLoadMaster");
    }
};

TEST_F(LexaraWindowTest, StartShowsOnlyTheFirstStep) {
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Orvistocatalog Language Editor 1.1"));
    EXPECT_GE(window.width(), 600);
    EXPECT_GE(window.height(), 400);
    EXPECT_EQ(Control<QPushButton>("btLoadMaster")->text(),
              QStringLiteral("Загрузить исходный языковый файл"));
    EXPECT_TRUE(Control<QPushButton>("btLoadMaster")->isEnabled());
    for (const char* name : {"btLoadNew", "btCreateNew", "btSave"})
        EXPECT_FALSE(Control<QPushButton>(name)->isEnabled()) << name;
    for (const char* name : {"lbMasterLang", "LbLangName", "LbLangAuthor"})
        EXPECT_FALSE(Control<QLabel>(name)->isEnabled()) << name;
    for (const char* name : {"MasterLang", "LangName", "LangAuthor"})
        EXPECT_TRUE(Control<QLineEdit>(name)->isReadOnly()) << name;
    EXPECT_FALSE(Table()->isVisible());
    EXPECT_FALSE(Control<QPlainTextEdit>("MasterMemo")->isVisible());
    EXPECT_FALSE(Control<QLabel>("HelpLabel")->isVisible());
    EXPECT_FALSE(Control<QCheckBox>("NewCheck")->isVisible());
    // The box is already on while hidden, so untranslated entries are highlighted as soon as the
    // table appears.
    EXPECT_TRUE(Control<QCheckBox>("NewCheck")->isChecked());
}

TEST_F(LexaraWindowTest, RefusedMasterShowsTheMessageAndKeepsTheStep) {
    ui.filesToOpen.push_back(Fixture("lexara/noheader.lng"));
    Click("btLoadMaster");
    EXPECT_EQ(ui.messages, std::vector<std::string>{texts::kNotLanguageFile});
    EXPECT_TRUE(Control<QPushButton>("btLoadMaster")->isEnabled());
    EXPECT_FALSE(Control<QPushButton>("btLoadNew")->isEnabled());
}

TEST_F(LexaraWindowTest, NewTranslationTypedSavedAndClosed) {
    LoadMaster();
    EXPECT_EQ(Control<QLineEdit>("MasterLang")->text(), QStringLiteral("Русский"));
    EXPECT_FALSE(Control<QPushButton>("btLoadMaster")->isEnabled());
    EXPECT_TRUE(Control<QLabel>("lbMasterLang")->isEnabled());
    EXPECT_TRUE(Control<QPushButton>("btLoadNew")->isEnabled());

    const std::string path = folder.File("deutsch.lng");
    ui.filesToSave.push_back(path);
    Click("btCreateNew");
    QTableView* table = Table();
    ASSERT_TRUE(table->isVisible());
    EXPECT_TRUE(Control<QLabel>("HelpLabel")->isVisible());
    EXPECT_FALSE(Control<QPushButton>("btLoadNew")->isEnabled());
    EXPECT_FALSE(Control<QPushButton>("btCreateNew")->isEnabled());
    // Naming the new file is not a change in itself. Save wakes up only when something is typed,
    // as the name field shows further down.
    EXPECT_FALSE(Control<QPushButton>("btSave")->isEnabled());
    EXPECT_EQ(table->model()->rowCount(), int(window.Editor().Entries().size()));
    EXPECT_EQ(table->model()->headerData(0, Qt::Horizontal), QStringLiteral("Фраза исходного языка"));
    EXPECT_EQ(table->model()->headerData(1, Qt::Horizontal), QStringLiteral("Фраза нового языка"));
    // The columns share what remains after 38 pixels: a table 638 wide gives two columns of 300.
    EXPECT_EQ(table->horizontalHeader()->sectionSize(0), (table->width() - 38) / 2);
    const int narrower = table->width();
    // An odd amount changes the parity of the width, so the halving is tried with a remainder too.
    // Events are processed so that the layout has settled before measuring.
    window.resize(window.width() + 101, window.height());
    QCoreApplication::processEvents();
    EXPECT_EQ(table->width(), narrower + 101);
    for (int col : {0, 1}) EXPECT_EQ(table->horizontalHeader()->sectionSize(col), (table->width() - 38) / 2);

    // The headings span both columns and take no text.
    const int heading = RowOf("$HDR$Общие кнопки");
    EXPECT_EQ(table->columnSpan(heading, 0), 2);
    EXPECT_FALSE(table->model()->flags(table->model()->index(heading, 1)) & Qt::ItemIsEditable);
    EXPECT_EQ(CellColour(heading, 0), QColor(0xFF, 0xFF, 0xE0));

    // The header of a new file is typed.
    auto* name = Control<QLineEdit>("LangName");
    auto* author = Control<QLineEdit>("LangAuthor");
    ASSERT_FALSE(name->isReadOnly());
    QTest::keyClicks(name, "Deutsch");
    EXPECT_TRUE(Control<QPushButton>("btSave")->isEnabled());
    QTest::keyClicks(author, "Orvisto-Team");

    // An untranslated entry is pink while NewCheck is on, white when off.
    const int ok = RowOf("ButtonOk");
    const int cancel = RowOf("ButtonCancel");
    EXPECT_EQ(CellColour(cancel, 1), QColor(0xFF, 0xCF, 0xFC));
    QTest::mouseClick(Control<QCheckBox>("NewCheck"), Qt::LeftButton);
    EXPECT_EQ(CellColour(cancel, 1), table->palette().color(QPalette::Base));
    // The second click puts the highlight back, which the later colour checks rely on.
    QTest::mouseClick(Control<QCheckBox>("NewCheck"), Qt::LeftButton);
    EXPECT_EQ(CellColour(ok, 1), QColor(0xFF, 0xCF, 0xFC));

    // Choosing a row shows its master text in the memo; a click on the master column stays in the
    // translation column.
    table->setCurrentIndex(table->model()->index(ok, 0));
    EXPECT_EQ(table->currentIndex().column(), 1);
    EXPECT_EQ(Control<QPlainTextEdit>("MasterMemo")->toPlainText(), QStringLiteral("ОК"));
    // The entry is still untranslated here, so this shows that the colour of the current cell wins
    // over the pink.
    EXPECT_EQ(CellColour(ok, 1), QColor(0x00, 0x00, 0x80));

    // Typing the translation into the grid's editor.
    auto* cell = EditCurrentCell();
    ASSERT_NE(cell, nullptr);
    QTest::keyClicks(cell, "OK");
    // The text reaches the entry while it is being typed, before Return closes the editor.
    EXPECT_EQ(window.Editor().Entries()[size_t(ok)].NewText, "OK");
    QTest::keyClick(cell, Qt::Key_Return);
    // Moving away is needed to see the entry's own colour, since the current cell is painted
    // differently.
    table->setCurrentIndex(table->model()->index(cancel, 1));
    EXPECT_EQ(CellColour(ok, 1), table->palette().color(QPalette::Base));

    Click("btSave");
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(Control<QPushButton>("btSave")->isEnabled());
    // Headings are written even when nothing under them is translated, each with its own spelling
    // of the marker. ButtonCancel has no translation yet and is left out.
    EXPECT_EQ(ReadFileBytes(path),
              "LanguageName = Deutsch\r\nCopyright = Orvisto-Team\r\n$HDR$Общие кнопки\r\n"
              "ButtonOk = OK\r\n$hdr$Главное меню\r\n");

    // A change, then closing: Cancel keeps the window, Yes saves and closes.
    cell = EditCurrentCell();
    ASSERT_NE(cell, nullptr);
    QTest::keyClicks(cell, "Abbrechen");
    // Each attempt to close takes one answer from the front, so the order here is the order of the
    // two calls below.
    ui.closeAnswers = {TCloseAnswer::Cancel, TCloseAnswer::Yes};
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(ui.questions, (std::vector<std::string>{texts::kNotSaved, texts::kNotSaved}));
    EXPECT_NE(ReadFileBytes(path).find("ButtonCancel = Abbrechen\r\n"), std::string::npos);
}

TEST_F(LexaraWindowTest, LoadedTranslationKeepsItsHeaderAndClosesWithoutSavingOnNo) {
    LoadMaster();
    const std::string path = folder.File("english.lng");
    orvisto::test::WriteFileBytes(path, ReadFileBytes(kTranslation));
    ui.filesToOpen.push_back(path);
    Click("btLoadNew");
    EXPECT_EQ(Control<QLineEdit>("LangName")->text(), QStringLiteral("English"));
    EXPECT_EQ(Control<QLineEdit>("LangAuthor")->text(), QStringLiteral("Orvisto team"));
    EXPECT_TRUE(Control<QLineEdit>("LangName")->isReadOnly());
    EXPECT_TRUE(Control<QLabel>("LbLangName")->isEnabled());
    // This entry has its text from the loaded file, so it is not pink although NewCheck is on.
    EXPECT_EQ(CellColour(RowOf("MenuRecord"), 1), Table()->palette().color(QPalette::Base));

    QTableView* table = Table();
    table->setCurrentIndex(table->model()->index(RowOf("MenuFilter"), 1));
    auto* cell = EditCurrentCell();
    ASSERT_NE(cell, nullptr);
    QTest::keyClicks(cell, "Filter");
    EXPECT_TRUE(Control<QPushButton>("btSave")->isEnabled());
    ui.closeAnswers = {TCloseAnswer::No};
    EXPECT_TRUE(window.close());
    // The typed word was dropped: the file still equals the fixture it was copied from, byte for
    // byte.
    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(kTranslation));
}

TEST_F(LexaraWindowTest, WindowTextsTurnCarriageReturnsIntoLineBreaks) {
    // A lone carriage return becomes one break and a pair also becomes one, not two.
    EXPECT_EQ(WindowText("a\rb\r\nc"), QStringLiteral("a\nb\nc"));
    EXPECT_EQ(Control<QLabel>("HelpLabel")->text().count(QLatin1Char('\n')), 4);
}

} // namespace
} // namespace orvisto::lexara
