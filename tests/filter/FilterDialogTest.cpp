/*
 * Tests filtering at three levels: TFilterDialog alone, FilterCommand with a scripted window, and
 * TFilterForm with real controls. Activate loads a base's conditions into the dialog's rows, keys
 * and typed texts change those rows, and Ok writes them back to the base. Conditions are held in a
 * compact form, such as 2;5 for dictionary entries, which DisplayText and EditText turn into
 * readable text. Rows and base columns are numbered differently, and the indexes used below depend
 * on that.
 */
#include "filter/FilterDialog.h"
#include "filter/FilterUnit.h"

#include "list/RecordFilter.h"
#include "platform/DesignWindows.h"
#include "storage/BaseFormat.h"
#include "texts/LanguageTexts.h"

#include "SmallBase.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace orvisto;
using orvisto::test::TSmallBaseTest;

namespace {

// Rows of the small base's dialog: the carrier (column 2) is not listed.
enum : int {
    // Row 0 holds the headings. Artist and Title are columns 0 and 1, one less than their rows;
    // after the skipped column 2 the numbers coincide, so rowGenre is column 3 and rowBought
    // column 8.
    rowArtist = 1,
    rowTitle,
    rowGenre,
    rowLabels,
    rowNote,
    rowYear,
    rowLength,
    rowBought,
    rowOriginal,
    rowNumber
};

// The dialog is loaded in SetUp, so a test that changes the base's conditions afterwards has to
// call Activate again.
struct FilterDialogTest : TSmallBaseTest {
    TFilterDialog dialog;
    int b = -1;
    void SetUp() override {
        b = Open();
        dialog.Activate(Base(b), b);
    }
    std::string Cell(int row) const { return dialog.Filter[size_t(row)][1]; }
};

std::string Key(int h, int m) {
    return std::to_string(TimeOfDayKey(h, m));
}
std::string Day(int y, int m, int d) {
    return std::to_string(DayNumber(QDate(y, m, d)));
}

// Eleven rows are the heading row plus ten of the eleven columns. In a Qt input mask 0 is an
// optional digit, which lets one side of a range stay blank.
TEST_F(FilterDialogTest, ListsEveryColumnButTheCarrier) {
    ASSERT_EQ(dialog.RowCount(), 11);
    EXPECT_EQ(dialog.Filter[0][0], LangText("FilterFormColumnNames"));
    EXPECT_EQ(dialog.Filter[rowGenre][0], "Genre");
    EXPECT_EQ(dialog.RowColumns[rowGenre], 3);
    EXPECT_EQ(dialog.RowTypes[rowGenre], 31);
    EXPECT_EQ(dialog.RowColumns[rowTitle], 1);
    EXPECT_EQ(dialog.RowEditor(rowOriginal), TFilterEditor::YesNo);
    EXPECT_EQ(dialog.EditMask(rowLength), "00:00 - 00:00;_");
    EXPECT_EQ(dialog.EditMask(rowBought), "00-00-0000 - 00-00-0000;_");
    EXPECT_EQ(dialog.EditMask(rowNote), "");
}

// A range is stored as lower-upper, with 0 for an open side. Bounds in the wrong order are swapped
// and an impossible one counts as not given, so 10:00 - 09:00 gives the key of 09:00, a hyphen and
// the key of 10:00. With no bound left, the condition is empty.
TEST_F(FilterDialogTest, TypedTimeAndDateRangesAreStoredAsTheirKeys) {
    struct Case {
        int row;
        const char* typed;
        std::string stored;
    };
    const Case cases[] = {
        {rowLength, "10:00 - 09:00", Key(9, 0) + "-" + Key(10, 0)}, // swapped
        {rowLength, "00:00 - 23:59", ""},                           // the whole day: no condition
        {rowLength, "09:00 -   :  ", Key(9, 0) + "-0"},
        {rowLength, "  :   - 08:30", "0-" + Key(8, 30)},
        {rowLength, "25:00 - 26:10", ""}, // impossible: no bound
        {rowBought, "01-02-2020 -   -  -    ", Day(2020, 2, 1) + "-0"},
        {rowBought, "31-12-2000 - 01-01-2000", Day(2000, 1, 1) + "-" + Day(2000, 12, 31)},
        {rowBought, "31-04-2021 -   -  -    ", ""}, // no 31 April
        {rowBought, "", ""},
    };
    // The cases share one dialog, so 00:00 - 23:59 also has to erase the range that the case
    // before it stored in the same row.
    for (const Case& c : cases) {
        dialog.SetEditText(c.row, c.typed);
        EXPECT_EQ(Cell(c.row), c.stored) << c.typed;
    }
}

// Follows a condition through its stored, shown and edited forms. An open side is left out of the
// shown text but stays as blanks in the edited one, which keeps the mask's positions.
TEST_F(FilterDialogTest, ALowerDateBoundAloneShowsFromAndTheDate) {
    dialog.SetEditText(rowBought, "01-02-2020 -   -  -    ");
    EXPECT_EQ(dialog.DisplayText(Base(), rowBought), LangText("FilterFormDateTimeFrom") + " 01-02-2020");
    // The editor gets it back in the mask's layout, and storing that again changes nothing.
    EXPECT_EQ(dialog.EditText(Base(), rowBought), "01-02-2020 -   -  -    ");
    dialog.SetEditText(rowBought, dialog.EditText(Base(), rowBought));
    EXPECT_EQ(Cell(rowBought), Day(2020, 2, 1) + "-0");

    dialog.SetEditText(rowLength, "09:01 - 17:45");
    EXPECT_EQ(dialog.EditText(Base(), rowLength), "09:01 - 17:45");
    EXPECT_EQ(dialog.DisplayText(Base(), rowLength),
              LangText("FilterFormDateTimeFrom") + " 09:01   " + LangText("FilterFormDateTimeTo") + " 17:45");
}

// AcceptKey writes 1 or 0 itself and reports Stored, so no editor is needed; a rejected key leaves
// the value alone. SetEditText trims and compares with the two display texts, and a text matching
// neither clears the condition.
TEST_F(FilterDialogTest, YesNoRowTakesItsKeysAtOnce) {
    EXPECT_EQ(dialog.AcceptKey(rowOriginal, U'y'), TFilterKey::Stored);
    EXPECT_EQ(Cell(rowOriginal), "1");
    EXPECT_EQ(dialog.DisplayText(Base(), rowOriginal), LangText("FieldChecked"));
    EXPECT_EQ(dialog.AcceptKey(rowOriginal, U'\u043D'), TFilterKey::Stored); // Cyrillic small En
    EXPECT_EQ(Cell(rowOriginal), "0");
    EXPECT_EQ(dialog.AcceptKey(rowOriginal, U'\u0414'), TFilterKey::Stored); // Cyrillic capital De
    EXPECT_EQ(Cell(rowOriginal), "1");
    EXPECT_EQ(dialog.AcceptKey(rowOriginal, U'x'), TFilterKey::Reject);
    EXPECT_EQ(Cell(rowOriginal), "1");
    // The pick list's texts, and one that is neither.
    dialog.SetEditText(rowOriginal, " " + LangText("FieldNonChecked") + " ");
    EXPECT_EQ(Cell(rowOriginal), "0");
    dialog.SetEditText(rowOriginal, "maybe");
    EXPECT_EQ(Cell(rowOriginal), "");
}

// AcceptKey refuses single keys, while SetEditText strips a whole text: " 19a9-? * " loses its
// letter, hyphen and spaces and becomes 199?*. A free-text row loses only the outer spaces.
TEST_F(FilterDialogTest, DigitsRowKeepsOnlyDigitsAndWildcards) {
    EXPECT_EQ(dialog.AcceptKey(rowYear, U'a'), TFilterKey::Reject);
    EXPECT_EQ(dialog.AcceptKey(rowYear, U'-'), TFilterKey::Reject);
    EXPECT_EQ(dialog.AcceptKey(rowYear, U'7'), TFilterKey::Accept);
    EXPECT_EQ(dialog.AcceptKey(rowYear, U'*'), TFilterKey::Accept);
    dialog.SetEditText(rowYear, " 19a9-? * ");
    EXPECT_EQ(Cell(rowYear), "199?*");
    dialog.SetEditText(rowNote, "  live at * ");
    EXPECT_EQ(Cell(rowNote), "live at *");
    EXPECT_EQ(dialog.AcceptKey(rowGenre, U'q'), TFilterKey::OpenChooser);
}

// The condition is the entry numbers joined by semicolons, shown by name: 2;5 reads Jazz, Pop.
// Typed text is ignored here, and a cancelled chooser returns false and keeps the old choice.
TEST_F(FilterDialogTest, DictionaryRowsChangeOnlyThroughTheChooser) {
    ui.AnswerChoice(std::vector<int>{2, 5});
    EXPECT_TRUE(dialog.ChooseEntries(Base(), rowGenre, ui));
    EXPECT_EQ(Cell(rowGenre), "2;5");
    EXPECT_EQ(dialog.DisplayText(Base(), rowGenre), "Jazz, Pop");
    dialog.SetEditText(rowGenre, "Rock");
    EXPECT_EQ(Cell(rowGenre), "2;5");
    ui.AnswerChoice(std::nullopt);
    EXPECT_FALSE(dialog.ChooseEntries(Base(), rowGenre, ui));
    EXPECT_EQ(Cell(rowGenre), "2;5");
}

TEST_F(FilterDialogTest, HintsFollowTheRowTypeAndTheWildcardSetting) {
    setup.UseWildCards = true;
    EXPECT_EQ(dialog.Hint(rowNote, setup), LangText("FilterFormHint0"));
    EXPECT_EQ(dialog.Hint(rowYear, setup), LangText("FilterFormHint1"));
    EXPECT_EQ(dialog.Hint(rowGenre, setup), LangText("FilterFormHint2"));
    EXPECT_EQ(dialog.Hint(rowBought, setup), LangText("FilterFormHint3"));
    EXPECT_EQ(dialog.Hint(rowOriginal, setup), LangText("FilterFormHint4"));
    setup.UseWildCards = false;
    EXPECT_EQ(dialog.Hint(rowArtist, setup), LangText("FilterFormHint5"));
    EXPECT_EQ(dialog.Hint(rowYear, setup), LangText("FilterFormHint5"));
}

// The dialog has no row for column 2, so Clear cannot reach that condition and Ok must leave the
// base's value in place while emptying the other ten.
TEST_F(FilterDialogTest, ClearThenOkRemovesEveryConditionButKeepsTheCarriers) {
    Base().filter.values.assign(11, "");
    Base().filter.values[0] = "Wren";
    Base().filter.values[2] = "kept";
    Base().filter.values[3] = "2";
    dialog.Activate(Base(), b);
    EXPECT_EQ(Cell(rowArtist), "Wren");
    dialog.Clear();
    dialog.Ok(Base());
    const std::vector<std::string> expected{"", "", "kept", "", "", "", "", "", "", "", ""};
    EXPECT_EQ(Base().filter.values, expected);
}

// The script's return value says whether the dialog was accepted. On false the edit is dropped and
// the view stays valid; on true the condition reaches the base, the view becomes invalid and the
// base is shown.
TEST_F(FilterDialogTest, CommandFiltersAndShowsTheBaseOnOkOnly) {
    TScriptedDesignWindows windows;
    windows.onFilter = [](TBase&, TFilterDialog& d) {
        d.SetEditText(rowBought, "01-01-2021 - 31-12-2021");
        return false;
    };
    Base().viewValid = true;
    EXPECT_FALSE(FilterCommand(Base(), b, windows, window));
    EXPECT_EQ(Base().filter.values[8], "");
    EXPECT_TRUE(Base().viewValid);

    windows.onFilter = [](TBase&, TFilterDialog& d) {
        d.SetEditText(rowBought, "01-01-2021 - 31-12-2021");
        return true;
    };
    window.calls.clear();
    EXPECT_TRUE(FilterCommand(Base(), b, windows, window));
    EXPECT_EQ(Base().filter.values[8], Day(2021, 1, 1) + "-" + Day(2021, 12, 31));
    EXPECT_FALSE(Base().viewValid);
    EXPECT_EQ(FilterPass(Base(), setup), std::vector<int>{RowOfKey("00001")});
    ASSERT_FALSE(window.calls.empty());
    EXPECT_EQ(window.calls.back(), "ShowBase 0 0");
}

// ---- The window ------------------------------------------------------------------------------------

void Key(QWidget* w, int key, const QString& text) {
    // sendEvent delivers the press before returning, so a test can check the cell on its next
    // line.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

// The grid's model leaves out the heading row, so it has 10 rows against the dialog's 11, and a
// dialog row is found at its number minus one.
TEST_F(FilterDialogTest, WindowDrivesTheDialogThroughItsControls) {
    TFilterForm form(setup, ui);
    form.Prepare(Base(), dialog);
    form.show();
    auto* grid = form.findChild<QTableView*>("RXFilter");
    auto* wild = form.findChild<QCheckBox*>("WildCards");
    auto* sub = form.findChild<QCheckBox*>("SubString");
    ASSERT_TRUE(grid && wild && sub);
    EXPECT_EQ(grid->model()->rowCount(), 10);
    EXPECT_EQ(form.windowTitle().toStdString(), LangText("FilterFormCaption", "Small"));

    // The check boxes write the settings at once.
    setup.UseWildCards = true;
    // The box must start checked for the click to turn it off. The click aims near the left edge,
    // where the box itself is drawn.
    wild->setChecked(true);
    QTest::mouseClick(wild, Qt::LeftButton, {}, QPoint(8, wild->height() / 2));
    EXPECT_FALSE(setup.UseWildCards);
    EXPECT_TRUE(sub->isVisible());

    // "y" on the yes/no row stores "1" at once.
    grid->setCurrentIndex(grid->model()->index(rowOriginal - 1, 1));
    Key(grid, Qt::Key_Y, "y");
    EXPECT_EQ(Cell(rowOriginal), "1");
    EXPECT_EQ(grid->model()->index(rowOriginal - 1, 1).data().toString().toStdString(),
              LangText("FieldChecked"));

    // Typing into the digits row: "a" and "-" are rejected by the editor.
    grid->setCurrentIndex(grid->model()->index(rowYear - 1, 1));
    grid->edit(grid->currentIndex());
    auto* edit = grid->findChild<QLineEdit*>("FilterEdit");
    ASSERT_TRUE(edit);
    QTest::keyClicks(edit, "1a9-*");
    EXPECT_EQ(edit->text(), "19*");
    ui.AnswerChoice(std::vector<int>{1});
    // Another key on a dictionary row opens the chooser.
    grid->setCurrentIndex(grid->model()->index(rowGenre - 1, 1));
    EXPECT_EQ(Cell(rowYear), "19*");
    Key(grid, Qt::Key_A, "a");
    EXPECT_EQ(Cell(rowGenre), "1");

    // Clear empties the grid, OK closes with it.
    QTest::mouseClick(form.findChild<QPushButton*>("btClear"), Qt::LeftButton);
    EXPECT_EQ(Cell(rowYear), "");
    EXPECT_EQ(Cell(rowGenre), "");
    QTest::mouseClick(form.findChild<QPushButton*>("btOk"), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    if (const char* shot = std::getenv("ORVISTO_SHOTS")) {
        // Every kind of row with a condition, in both shipped languages.
        for (const std::string language : {"english", "russian"}) {
            LoadLanguageFromBytes(test::ReadFileBytes(std::string(ORVISTO_SOURCE_DIR) + "/data/languages/" +
                                                      language + ".lng"));
            dialog.Activate(Base(), 0);
            dialog.SetEditText(rowBought, "01-02-2020 - 31-03-2021");
            dialog.SetEditText(rowLength, "09:00 -   :  ");
            dialog.AcceptKey(rowOriginal, U'y');
            dialog.SetEditText(rowNote, "live*");
            dialog.SetEditText(rowYear, "19*");
            // Written straight into the rows, since SetEditText does not change a dictionary row.
            dialog.Filter[rowLabels][1] = "1;3";
            dialog.Filter[rowGenre][1] = "2";
            form.Prepare(Base(), dialog);
            form.show();
            form.grab().save(QString::fromStdString(std::string(shot) + "/filter-" + language + ".png"));
        }
        // The texts are shared by the whole process, so the last language loaded would otherwise
        // remain for later tests.
        LoadLanguageFromBytes("");
    }
}

} // namespace

// Inside the grid Enter starts an edit or commits it, and neither may close the window; accepting
// takes Ctrl+Enter.
TEST_F(FilterDialogTest, EnterEditsACellAndCommitsItWithoutClosingAndCtrlEnterIsOk) {
    TFilterForm form(setup, ui);
    form.Prepare(Base(), dialog);
    form.show();
    auto* grid = form.findChild<QTableView*>("RXFilter");
    ASSERT_TRUE(grid);
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(rowNote - 1, 1));
    // Enter on the cell opens its editor; the dialog stays.
    QTest::keyClick(grid, Qt::Key_Return);
    auto* edit = grid->findChild<QLineEdit*>("FilterEdit");
    ASSERT_TRUE(edit) << "Enter started editing the cell";
    QTest::keyClicks(edit, "live");
    // Enter in the editor commits it and closes nothing.
    QTest::keyClick(edit, Qt::Key_Return);
    // An editor's commit and closing can be queued, so pending events are processed before the
    // cell is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(Cell(rowNote), "live");
    // Ctrl+Enter on the grid is OK.
    QTest::keyClick(grid, Qt::Key_Return, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(Cell(rowNote), "live");
}
