/*
 * Checks what the info panel shows for the current record: which lines and pictures are kept, how
 * large they are laid out, and when the layout is built again. The fixture writes text and picture
 * names into record 00001 of a small base; Refresh then turns them into a layout, or into nothing
 * when the record has not changed. The last test hands a layout to the real view and counts how
 * often pictures are decoded.
 */
#include "window/InfoPanel.h"
#include "window/InfoPanelUnit.h"

#include "SmallBase.h"

#include <QImage>
#include <QTableWidget>

using namespace orvisto;
using namespace orvisto::test;

namespace {

struct InfoPanelTest : TSmallBaseTest {
    TInfoPanel panel;

    std::string Picture(const std::string& name, int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::blue);
        EXPECT_TRUE(image.save(QString::fromStdString(folder.File(name)), "PNG"));
        return folder.File(name);
    }
    // Gives record 00001 these description lines and picture names.
    void Give(const std::vector<std::string>& lines, const std::vector<std::string>& images) {
        TRow& row = Base().base[size_t(RowOfKey("00001"))];
        for (size_t i = 0; i < lines.size(); ++i)
            Base().ini->WriteString("00001", "Line" + std::to_string(i + 1), lines[i]);
        for (size_t i = 0; i < images.size(); ++i)
            Base().ini->WriteString("00001", "Img" + std::to_string(i + 1), images[i]);
        // The counts follow the latest call, but surplus Line and Img values from an earlier,
        // longer one stay in the ini file. Forget at the end is needed because Refresh returns
        // nothing for a record it has already shown.
        row.Set(rfLines, std::to_string(lines.size()));
        row.Set(rfImages, std::to_string(images.size()));
        list.SetCurrentRow(list.ShownRowOfKey(0, "00001"));
        panel.Forget();
    }
    std::optional<TInfoLayout> Refresh() { return panel.Refresh(catalogue, list, setup, 400, 4); }
};

} // namespace

TEST_F(InfoPanelTest, LinesAndPicturesWithTheMissingLeftOut) {
    Open();
    setup.VerticalSplitter = 221;
    setup.HorizontalSplitter = 150;
    Picture("wide.png", 400, 100);
    Picture("narrow.png", 50, 30);
    WriteFileBytes(folder.File("broken.png"), "no picture");
    Give({"  first", "   ", "second"}, {"wide.png", "gone.png", "\"narrow.png\"", "broken.png"});
    const auto layout = Refresh();
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->panelWidth, 221);
    // A kept line keeps its leading spaces; only the line that is blank throughout goes.
    EXPECT_EQ(layout->lines, (std::vector<std::string>{"  first", "second"}));
    ASSERT_EQ(layout->pictures.size(), 2u) << "a missing file and a damaged one are skipped";
    EXPECT_EQ(layout->columnWidth, 200);
    // The 400 by 100 picture is scaled to 196 wide, the column width less 4, which makes it 49
    // high. The narrow one keeps its height of 30 and takes 34 with 4 added.
    EXPECT_EQ(layout->rowHeights, (std::vector<int>{196 * 100 / 400, 34})) << "wide scaled, narrow kept";
    EXPECT_EQ(layout->gridHeight, 150);
    // The same record again changes nothing; forgetting it rebuilds.
    EXPECT_FALSE(Refresh());
    panel.Forget();
    EXPECT_TRUE(Refresh());
}

TEST_F(InfoPanelTest, WhatIsShownFollowsTheSettings) {
    Open();
    Picture("p.png", 10, 10);
    Give({"text"}, {"p.png"});
    setup.ShowInfo = false;
    auto layout = Refresh();
    ASSERT_TRUE(layout);
    EXPECT_TRUE(layout->lines.empty());
    // This is the 400 that the fixture passes to Refresh, less the 4 passed after it.
    EXPECT_EQ(layout->gridHeight, 396) << "pictures alone fill the panel";

    setup.ShowInfo = true;
    setup.ShowPicture = false;
    panel.Forget();
    layout = Refresh();
    EXPECT_EQ(layout->gridHeight, 0);
    EXPECT_EQ(layout->lines.size(), 1u);

    // Only blank lines and no picture: the panel closes.
    Give({" ", ""}, {});
    layout = Refresh();
    EXPECT_EQ(layout->panelWidth, 0);
    // A damaged count shows nothing rather than failing.
    Base().base[size_t(RowOfKey("00001"))].Set(rfLines, "-7");
    Base().base[size_t(RowOfKey("00001"))].Set(rfImages, "lots");
    panel.Forget();
    EXPECT_EQ(Refresh()->panelWidth, 0);
}

TEST(PictureView, SizingRule) {
    EXPECT_EQ(PictureViewArea({3000, 2000}, {1024, 768}, 37), QSize(1000, 667));
    EXPECT_EQ(PictureViewArea({300, 200}, {1024, 768}, 37), QSize(300, 200)) << "never enlarged";
    // Here the height is the limit: 667 high, and 500 * 667 / 5000 is 66 in whole numbers. In the
    // first case the width of 1000 is the limit.
    EXPECT_EQ(PictureViewArea({500, 5000}, {1024, 768}, 37), QSize(500 * 667 / 5000, 667));
}

TEST_F(InfoPanelTest, PicturesAreDecodedOncePerRecord) {
    Open();
    setup.VerticalSplitter = 200;
    Picture("a.png", 300, 300);
    Picture("b.png", 300, 150);
    Give({}, {"a.png", "b.png"});
    const auto layout = Refresh();
    ASSERT_TRUE(layout);
    TInfoPanelView view;
    view.resize(200, 400);
    view.show();
    view.Show(*layout);
    // Each render paints the whole view again, so decoding while painting would push the count
    // past the two pictures.
    for (int i = 0; i < 3; ++i) {
        QImage shot(view.size(), QImage::Format_RGB32);
        view.render(&shot);
    }
    EXPECT_EQ(view.GridImages().rowCount(), 2);
    EXPECT_EQ(view.DecodeCount(), 2) << "repaints use the scaled pictures";
}
