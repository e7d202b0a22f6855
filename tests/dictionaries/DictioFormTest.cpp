/*
 * Drives the dictionary window through its real widgets and checks what reaches the base, its
 * stored keys and the list. Each test opens the small base, puts its steps into form.onShown and
 * then calls EditEntries or ChooseEntries, which runs that callback while the window is up. The
 * callback has to close the window for the call to return. Windows raised inside it are handled by
 * a TModalAnswer, created before the click that raises them; file questions are answered through
 * ui beforehand.
 */
#include "dictionaries/ColorSelUnit.h"
#include "dictionaries/DictSelectUnit.h"
#include "dictionaries/DictioUnit.h"

#include "storage/BaseFormat.h"
#include "storage/MyIniFiles.h"
#include "texts/LanguageTexts.h"

#include "ModalAnswer.h"
#include "SmallBase.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

using namespace orvisto;
using namespace orvisto::test;

namespace {

// Loads its own short texts, so titles and headings can be compared with fixed words. The form is
// a member, so each test gets a new one.
struct DictioFormTest : TSmallBaseTest {
    static void SetUpTestSuite() {
        LoadLanguageFromBytes("ButtonOk=OK\nButtonCancel=Cancel\nContactDictName=Contacts\n"
                              "ContactHeaderName=Name\nContactSimpleDebt=Lent\nContactSimpleDefault=Default\n"
                              "ColorFormName=Colours\nMessageEmptyDictCell=Empty cell\n"
                              "DictSelectDict=Choose a Dictionary\nMessageImportedRecords=Imported %Date%\n");
    }
    static void TearDownTestSuite() { LoadLanguageFromBytes(""); }

    TDictioForm form{ui};

    // Clicks go to the viewport because visualItemRect gives viewport coordinates, so the cell
    // must be scrolled into view. With twice set, a double click follows the single one.
    static void Click(QTableWidget& grid, int row, int column, bool twice = false) {
        const QPoint at = grid.visualItemRect(grid.item(row, column)).center();
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
        if (twice) QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
    }
    static QPushButton* Button(QWidget& w, const char* name) {
        return w.findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // Does nothing unless ORVISTO_SHOTS names a folder. The folder must exist, since saving a
    // pixmap creates no directories, and a failed save does not fail the test.
    static void Save(QWidget& w, const char* name) {
        if (const QByteArray shots = qgetenv("ORVISTO_SHOTS"); !shots.isEmpty())
            w.grab().save(QString::fromUtf8(shots) + QLatin1Char('/') + QLatin1String(name));
    }
};

// Waits for events until done() holds (at most two seconds).
bool WaitFor(const std::function<bool()>& done) {
    // The condition is tested before each 10 ms wait and once more at the end, so it must bear
    // being called repeatedly.
    for (int i = 0; i < 200 && !done(); ++i) QTest::qWait(10);
    return done();
}

} // namespace

// Enter commits the new row's text, and the entry moves to its sorted place, row 0. Its number
// does not follow the sorting: after five existing genres Ambient is stored under key 6, and Last
// becomes 6.
TEST_F(DictioFormTest, TypingANewEntryAndOk) {
    Open();
    bool checked = false;
    form.onShown = [&](TDictioForm& f) {
        QTableWidget& grid = f.Grid();
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Genres"));
        EXPECT_EQ(grid.rowCount(), 5);
        Button(f, "btAdd")->click();
        auto* edit = grid.viewport()->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr) << "the cell editor opened on the new row";
        edit->setText(QStringLiteral("Ambient"));
        QTest::keyClick(edit, Qt::Key_Return);
        ASSERT_TRUE(WaitFor(
            [&] { return grid.rowCount() == 6 && grid.item(0, 1)->text() == QStringLiteral("Ambient"); }));
        // A failed ASSERT inside the lambda leaves only the lambda, so this flag tells the test
        // body that the steps above were reached and passed.
        checked = true;
        Button(f, "btOk")->click();
    };
    EXPECT_TRUE(form.EditEntries(Base(), 1));
    EXPECT_TRUE(checked);
    EXPECT_EQ(Value("Dict1", "6"), "Ambient");
    EXPECT_EQ(Value("Dict1", "Last"), "6");
}

TEST_F(DictioFormTest, ColourWindowChangesAContactsColoursAndTheList) {
    Open();
    form.ColorForm().askColour = [](int32_t) { return std::optional<int32_t>(RgbColour(0, 128, 0)); };
    bool colourShown = false;
    form.onShown = [&](TDictioForm& f) {
        QTableWidget& grid = f.Grid();
        EXPECT_EQ(grid.horizontalHeaderItem(1)->text(), QStringLiteral("Name"));
        EXPECT_EQ(grid.columnCount(), 7);
        // Has to exist before the double click: the colour window is modal, so Click returns only
        // after this handler has pressed its btOk.
        TModalAnswer answer([&](QWidget& modal) {
            auto* colours = qobject_cast<TColorForm*>(&modal);
            ASSERT_NE(colours, nullptr);
            colourShown = true;
            EXPECT_EQ(colours->windowTitle(), QStringLiteral("Colours"));
            Button(*colours, "FontColorBtn")->click();
            Button(*colours, "btOk")->click();
        });
        Click(grid, 1, kContactDebtColourCol, true); // Boris
        EXPECT_EQ(f.Editor().Rows()[1].cells[kContactDebtColourCol],
                  std::to_string(RgbColour(0, 128, 0)) + ";-1");
        Button(f, "btOk")->click();
    };
    ASSERT_TRUE(form.EditEntries(Base(), 0));
    EXPECT_TRUE(colourShown);
    // Boris is in grid row 1 but is contact 2. Entry numbers start at 1, so a Last of 3 goes with
    // a contacts size of 4.
    EXPECT_EQ(Base().contacts[2].debtFont, RgbColour(0, 128, 0));
    EXPECT_EQ(Value("Dict0", "2.cd"), std::to_string(RgbColour(0, 128, 0)));
    EXPECT_EQ(Value("Dict0", "2.bd"), "<none>");
    // The list paints the lent record (00002, lent to Boris) in his new colour.
    list.ShowBase(0, -1, true);
    const int row = list.ShownRowOfKey(0, "00002");
    EXPECT_EQ(list.CellPaint(kFirstDataCol, row, false).font, RgbColour(0, 128, 0));
    // The widths of the contacts' columns were stored.
    EXPECT_NE(Value("Columns", "Perc1"), "<none>");
}

// Cancel drops the row added by btAdd, so contacts and Last stay as they were. The column widths
// belong to the window rather than to the entries and are stored even though EditEntries returns
// false.
TEST_F(DictioFormTest, CancelStoresOnlyTheContactsWidths) {
    Open();
    form.onShown = [&](TDictioForm& f) {
        f.Grid().setColumnWidth(1, 300);
        Button(f, "btAdd")->click();
        Button(f, "btCancel")->click();
    };
    EXPECT_FALSE(form.EditEntries(Base(), 0));
    EXPECT_EQ(Base().contacts.size(), 4u);
    EXPECT_EQ(Value("Dict0", "Last"), "3");
    EXPECT_NE(Value("Columns", "Perc1"), "<none>");
}

// Import fills only the grid at first: 5 rows become 9, while the stored Last stays 5 until OK
// makes it 9. Rows are sorted but numbers are not, so Ska shows in row 7 and is stored as entry 9.
TEST_F(DictioFormTest, ImportButtonAddsTheChosenDictionarysNewEntriesToTheGrid) {
    Open();
    const std::string source = folder.File("source.ovb");
    WriteFileBytes(source, ReadFileBytes(Fixture("bases/import-source.ovb")));
    {
        // Renews the signature from the copy's own CreateDate. The block destroys ini before the
        // file is read back, so sourceBytes is the state that the import must leave unchanged.
        TIniFile ini(source, false);
        ini.WriteString("Common", "Signature", MakeSignature(ini.ReadInteger("Common", "CreateDate", 0), ""));
    }
    const std::string sourceBytes = ReadFileBytes(source);
    ui.AnswerFile(source);
    bool chosen = false;
    form.onShown = [&](TDictioForm& f) {
        TModalAnswer answer([&](QWidget& modal) {
            auto* select = qobject_cast<TDictSelectForm*>(&modal);
            ASSERT_NE(select, nullptr) << "the choice window";
            EXPECT_EQ(select->windowTitle(), QStringLiteral("Choose a Dictionary"));
            auto* dicts = select->findChild<QComboBox*>(QStringLiteral("cbDicts"));
            ASSERT_NE(dicts, nullptr);
            EXPECT_FALSE(dicts->isEditable());
            ASSERT_EQ(dicts->count(), 2);
            EXPECT_EQ(dicts->itemText(1), QStringLiteral("Moods"));
            EXPECT_EQ(dicts->currentIndex(), 0) << "the first one proposed";
            EXPECT_EQ(dicts->currentText(), QStringLiteral("Styles"));
            const QPoint centre = select->screen()->availableGeometry().center();
            EXPECT_LE((select->frameGeometry().center() - centre).manhattanLength(), 4) << "centred";
            Save(*select, "import-choice.png");
            chosen = true;
            Button(*select, "btOk")->click();
        });
        // Not while a cell is being edited.
        f.StartEdit(0, 1);
        Button(f, "btImport")->click();
        EXPECT_TRUE(ui.TextsOf(TInteraction::Kind::OpenFile).empty());
        QTest::keyClick(f.Grid().viewport()->findChild<QLineEdit*>(), Qt::Key_Escape);
        // A closed editor can be hidden first and deleted later, so either state counts as
        // finished.
        ASSERT_TRUE(WaitFor([&] {
            return f.Grid().viewport()->findChild<QLineEdit*>() == nullptr ||
                   !f.Grid().viewport()->findChild<QLineEdit*>()->isVisible();
        }));
        Button(f, "btImport")->click();
        ASSERT_TRUE(chosen);
        EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Imported 4"});
        QTableWidget& grid = f.Grid();
        ASSERT_EQ(grid.rowCount(), 9);
        EXPECT_EQ(grid.columnWidth(0), 18);
        EXPECT_EQ(grid.horizontalScrollBar()->maximum(), 0) << "the columns fit the grid";
        EXPECT_EQ(grid.item(0, 1)->text(), QStringLiteral("Ambient"));
        EXPECT_EQ(grid.item(7, 1)->text(), QStringLiteral("Ska"));
        EXPECT_EQ(Value("Dict1", "Last"), "5") << "the grid only, until OK";
        Save(f, "import-editor.png");
        Button(f, "btOk")->click();
    };
    EXPECT_TRUE(form.EditEntries(Base(), 1));
    EXPECT_EQ(Value("Dict1", "Last"), "9");
    EXPECT_EQ(Value("Dict1", "9"), "Ska");
    EXPECT_EQ(Base().dictionaries[0].back(), "Ska");
    EXPECT_EQ(ReadFileBytes(source), sourceBytes);
}

// The vertical scroll bar takes width from the viewport, and the columns must still fit what is
// left. Accepting without a change returns the entry marked beforehand, number 40.
TEST_F(DictioFormTest, ALongDictionaryShowsItsMarksWithoutScrollingSideways) {
    Open();
    auto& genres = Base().dictionaries[0];
    for (int n = int(genres.size()); n <= 40; ++n) genres.push_back("Genre " + std::to_string(n));
    // Twice: the window is reused, and the second showing must look like the first.
    for (int opening = 0; opening < 2; ++opening) {
        bool checked = false;
        form.onShown = [&](TDictioForm& f) {
            QTableWidget& grid = f.Grid();
            ASSERT_TRUE(WaitFor([&] { return grid.verticalScrollBar()->isVisible(); }));
            QTest::qWait(20);
            EXPECT_EQ(grid.horizontalScrollBar()->maximum(), 0) << "opening " << opening;
            EXPECT_EQ(grid.columnViewportPosition(0), 0) << "the mark column is in view";
            EXPECT_LE(grid.columnViewportPosition(1) + grid.columnWidth(1), grid.viewport()->width());
            checked = true;
            Button(f, "btOk")->click();
        };
        const auto chosen = form.ChooseEntries(Base(), 1, false, {40}, "");
        EXPECT_TRUE(checked);
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(*chosen, std::vector<int>{40});
    }
}

// Typed letters move to the matching entry. In single mode Enter returns that entry alone; in
// multiple mode Space toggles its mark and Enter returns the marked ones. Blues is number 3, so
// starting from {1}, "bl" and Space give {1, 3}.
TEST_F(DictioFormTest, TheChooserIsDrivenByTheKeyboardAloneTypingMarkingAndAccepting) {
    Open();
    // Genres: Rock, Jazz, Blues, Folk, Pop (sorted in the grid).
    struct TCase {
        const char* what;
        bool multiple;
        std::vector<int> marked; // before
        const char* typed;
        bool space; // Space after the letters
        std::vector<int> chosen;
    };
    const TCase cases[] = {
        {"single: letters, then Enter takes the entry found", false, {}, "fo", false, {4}},
        {"single: Enter takes the found entry in place of the marked one", false, {1}, "ja", false, {2}},
        {"several: letters and Space mark, Enter accepts", true, {1}, "bl", true, {1, 3}},
        {"several: Space unmarks a marked entry found", true, {1, 5}, "po", true, {1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        bool shown = false;
        form.onShown = [&](TDictioForm& f) {
            shown = true;
            QTableWidget& grid = f.Grid();
            EXPECT_EQ(f.focusWidget(), &grid) << "the grid has the focus when the chooser opens";
            QTest::keyClicks(&grid, QString::fromLatin1(c.typed));
            if (c.space) QTest::keyClick(&grid, Qt::Key_Space);
            QTest::keyClick(&grid, Qt::Key_Return);
            // ChooseEntries would not return while the window stays open, so the failure is
            // recorded and the form rejected.
            if (f.isVisible()) {
                ADD_FAILURE() << "Enter did not close the chooser";
                f.reject();
            }
        };
        auto chosen = form.ChooseEntries(Base(), 1, c.multiple, c.marked, "");
        EXPECT_TRUE(shown);
        ASSERT_TRUE(chosen.has_value());
        std::sort(chosen->begin(), chosen->end());
        EXPECT_EQ(*chosen, c.chosen);
    }
}
