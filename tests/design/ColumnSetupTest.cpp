/*
 * Drives the column layout in three ways: directly as a model, through the command that stores it
 * in the base's ini values, and through the window's real list and buttons. The fixture opens a
 * base and shows it in the model before each test, so row 0 starts out selected. Moves act on the
 * selected row and swap it with its neighbour, so the tests read the whole item order back.
 * Positions and columns count from 0 in the model but from 1 in the stored keys.
 */
#include "design/ColumnSetup.h"
#include "design/ColumnSetupUnit.h"
#include "texts/LanguageTexts.h"

#include "platform/DesignWindows.h"

#include "SmallBase.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace orvisto;
using orvisto::test::TSmallBaseTest;

namespace {

struct ColumnSetupTest : TSmallBaseTest {
    TColumnSetup layout;
    int b = -1;
    void SetUp() override {
        b = Open();
        layout.Show(Base(b), b);
    }
    std::vector<std::string> Items() const {
        std::vector<std::string> items;
        for (int p = 0; p < layout.Count(); ++p) items.push_back(layout.ItemText(p));
        return items;
    }
};

TEST_F(ColumnSetupTest, MovingIsLimitedToTheListAndSwapsNeighbours) {
    ASSERT_EQ(layout.Count(), 11);
    EXPECT_FALSE(layout.UpEnabled());
    EXPECT_TRUE(layout.DownEnabled());
    layout.MoveUp(); // impossible: nothing changes
    EXPECT_EQ(layout.ItemText(0), "Artist");
    layout.MoveDown();
    layout.MoveDown();
    EXPECT_EQ(layout.Selected, 2);
    EXPECT_EQ(Items()[0], "Title");
    EXPECT_EQ(Items()[1], "Carrier");
    EXPECT_EQ(Items()[2], "Artist");
    layout.Select(10);
    EXPECT_FALSE(layout.DownEnabled());
    // Row 10 trades places with row 9, so the last two names appear in reverse order.
    layout.MoveUp();
    EXPECT_EQ(Items()[9], "Number");
    EXPECT_EQ(Items()[10], "Original");
}

TEST_F(ColumnSetupTest, TheLastShownColumnStaysShown) {
    // Rows 1 to 10 may all be hidden because row 0 is still shown; hiding that one is then
    // refused.
    for (int p = 1; p < layout.Count(); ++p) EXPECT_TRUE(layout.SetChecked(p, false));
    layout.Select(0);
    EXPECT_FALSE(layout.SetChecked(0, false));
    EXPECT_TRUE(layout.ItemChecked(0));
}

TEST_F(ColumnSetupTest, CommandWritesTheLayoutAndShowsTheBaseInItsOrder) {
    TScriptedDesignWindows windows;
    windows.onColumnSetup = [&](TColumnSetup& l) {
        EXPECT_TRUE(catalogue.EditorOpen); // the autosave waits
        l.MoveDown();                      // Artist after Title
        l.SetChecked(2, false);            // the carrier hidden
        return true;
    };
    setup.AutoSizeCols = true;
    EXPECT_TRUE(ColumnSetupCommand(catalogue, b, windows, window, setup));
    EXPECT_FALSE(catalogue.EditorOpen);
    // Keys carry the 1-based column number and values the 1-based place: column 1 now stands
    // second, column 2 first.
    EXPECT_EQ(Value("Columns", "Order1"), "2");
    EXPECT_EQ(Value("Columns", "Order2"), "1");
    EXPECT_EQ(Value("Columns", "Show3"), "0");
    EXPECT_EQ(windows.fits, 1);
    list.ShowBase(b, b, false);
    // colOrder holds 0-based column indexes, so Title is 1 here. The hidden carrier, index 2, is
    // left out of it altogether.
    EXPECT_EQ(Base().colOrder.front(), 1);
    EXPECT_EQ(std::count(Base().colOrder.begin(), Base().colOrder.end(), 2), 0);

    // Cancel changes nothing.
    windows.onColumnSetup = [](TColumnSetup& l) {
        l.MoveDown();
        return false;
    };
    EXPECT_FALSE(ColumnSetupCommand(catalogue, b, windows, window, setup));
    EXPECT_EQ(Value("Columns", "Order1"), "2");
}

TEST_F(ColumnSetupTest, DamagedPositionsGetOneEach) {
    Base().columns[0].order = 5;
    Base().columns[4].order = 5;
    Base().columns[7].order = 99;
    layout.Show(Base(), b);
    std::vector<int> orders;
    for (const TTordr& t : layout.Tordr) orders.push_back(t.order);
    std::sort(orders.begin(), orders.end());
    // Two columns claimed place 5 and one claimed 99, yet the sorted places must be exactly 1 to
    // 11, without gaps or repeats.
    for (int i = 0; i < 11; ++i) EXPECT_EQ(orders[size_t(i)], i + 1);
}

TEST_F(ColumnSetupTest, WindowMovesAndChecksThroughItsControls) {
    TColumnSetupForm form;
    form.Prepare(layout);
    form.show();
    auto* columns = form.findChild<QListWidget*>("Columns");
    auto* up = form.findChild<QPushButton*>("btUp");
    auto* down = form.findChild<QPushButton*>("btDown");
    ASSERT_TRUE(columns && up && down);
    EXPECT_EQ(columns->count(), 11);
    EXPECT_FALSE(up->isEnabled());
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(columns->item(1)->text(), "Artist");
    EXPECT_EQ(columns->currentRow(), 1);
    EXPECT_TRUE(up->isEnabled());
    // Unchecking every item leaves the selected one checked.
    for (int p = 0; p < columns->count(); ++p) columns->item(p)->setCheckState(Qt::Unchecked);
    // Row 1 was unchecked in the loop's second step, while rows 2 to 10 were still checked, yet it
    // ends checked.
    EXPECT_EQ(columns->item(1)->checkState(), Qt::Checked);
    // Pictures are written only when ORVISTO_SHOTS names a folder, which must exist because saving
    // creates none.
    if (const char* shot = std::getenv("ORVISTO_SHOTS")) {
        for (const std::string language : {"english", "russian"}) {
            LoadLanguageFromBytes(test::ReadFileBytes(std::string(ORVISTO_SOURCE_DIR) + "/data/languages/" +
                                                      language + ".lng"));
            layout.Show(Base(), b);
            layout.SetChecked(2, false);
            form.Prepare(layout);
            form.grab().save(QString::fromStdString(std::string(shot) + "/columns-" + language + ".png"));
        }
        LoadLanguageFromBytes("");
    }
}

} // namespace
