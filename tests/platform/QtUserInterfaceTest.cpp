/*
 * Operates the chooser dialog of the Qt user interface from inside its own modal loop.
 * ChooseEntries blocks until the dialog closes, so each test first queues its actions with
 * WhenChooserShows and then makes the call.
 */
#include "platform/QtUserInterface.h"
#include "storage/BaseModel.h"

#include "TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

using namespace orvisto;

namespace {

// Runs `act` on the chooser once its modal loop is running.
void WhenChooserShows(const std::function<void(QDialog&, QListWidget&)>& act) {
    // A timer of zero fires once events are processed, which here is inside the dialog's loop. The
    // callback is captured by value because it runs after this function has returned.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("ChooserList"));
        ASSERT_NE(list, nullptr);
        act(*dialog, *list);
    });
}

TBase SampleBase() {
    TBase base;
    // The first string is the dictionary's title, so Rock is entry 1, Jazz 3 and Blues 4, with an
    // empty entry 2.
    base.dictionaries = {{"Genres", "Rock", "", "Jazz", "Blues"}};
    base.contacts.resize(3);
    base.contacts[1].name = "Anna";
    base.contacts[2].name = "Boris";
    return base;
}

}  // namespace

TEST(QtChooser, MultipleChoiceReturnsTheCheckedEntries) {
    TQtUserInterface ui;
    const TBase base = SampleBase();
    WhenChooserShows([](QDialog& dialog, QListWidget& list) {
        ASSERT_EQ(list.count(), 3) << "empty entries are not offered";
        EXPECT_EQ(list.item(0)->checkState(), Qt::Unchecked);
        EXPECT_EQ(list.item(1)->checkState(), Qt::Checked) << "preselected";
        list.item(2)->setCheckState(Qt::Checked);
        dialog.accept();
    });
    // Entry 3 is Jazz in row 1, and ticking row 2 adds Blues: results are entry numbers, not rows.
    const auto chosen = ui.ChooseEntries(base, 1, true, {3});
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, (std::vector<int>{3, 4}));
}

TEST(QtChooser, SingleChoiceOfAContactAndCancel) {
    TQtUserInterface ui;
    const TBase base = SampleBase();
    WhenChooserShows([](QDialog& dialog, QListWidget& list) {
        ASSERT_EQ(list.count(), 2);
        list.setCurrentRow(1);
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    // Contact 0 has no name and is not offered, so row 1 is contact 2.
    EXPECT_EQ(ui.ChooseEntries(base, 0, false, {}), std::optional<std::vector<int>>(std::vector<int>{2}));

    WhenChooserShows([](QDialog& dialog, QListWidget&) { dialog.reject(); });
    EXPECT_EQ(ui.ChooseEntries(base, 0, false, {1}), std::nullopt);
}
