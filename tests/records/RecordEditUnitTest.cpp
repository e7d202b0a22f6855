#include "records/RecordEditUnit.h"

#include "platform/EditorPort.h"
#include "records/RecordCommands.h"
#include "records/RecordEditor.h"
#include "texts/LanguageTexts.h"

#include "SmallBase.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace orvisto;
using namespace orvisto::test;

namespace {

// The record editor's real window as the commands' editor port.
struct TWindowEditors : TEditorPort {
    TRecordEdit window;
    bool EditEntries(TBase&, int) override { return false; }
    bool EditRecord(TRecordEditor& editor) override { return window.Run(editor); }
};

struct RecordEditUnitTest : TSmallBaseTest {
    TWindowEditors editors;
    TRecordCommandContext context{catalogue, list, window, ui, editors, setup, clock, nullptr};

    static void SetUpTestSuite() {
        LoadLanguageFromBytes("ButtonOk=OK\nButtonCancel=Cancel\nRecordEditorEditRec=Edit record\n"
                              "RecordEditorNewRec=New record\nFieldChecked=Yes\nFieldNonChecked=No\n");
    }
    static void TearDownTestSuite() { LoadLanguageFromBytes(""); }

    template <class T> static T* Find(QWidget& w, const char* name) {
        return w.findChild<T*>(QString::fromLatin1(name));
    }
    static void DoubleClick(QTableWidget& grid, int row, int column) {
        const QPoint at = grid.visualItemRect(grid.item(row, column)).center();
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
    }
};

} // namespace

TEST_F(RecordEditUnitTest, EditingThroughTheWindowReachesTheListAndTheFile) {
    Open();
    list.SetCurrentRow(list.ShownRowOfKey(0, "00001"));
    bool shown = false;
    editors.window.onShown = [&](TRecordEdit& w) {
        shown = true;
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Edit record"));
        EXPECT_EQ(Find<QLineEdit>(w, "FirstName")->text(), QStringLiteral("Harbour Lights"));
        EXPECT_EQ(Find<QComboBox>(w, "CarrierList")->currentIndex(), 1);
        QTableWidget& grid = w.FieldsGrid();
        ASSERT_EQ(grid.rowCount(), 8);
        EXPECT_EQ(grid.item(0, 0)->text(), QStringLiteral("Genre"));
        EXPECT_EQ(grid.item(0, 1)->text(), QStringLiteral("Jazz"));
        EXPECT_EQ(grid.item(6, 1)->text(), QStringLiteral("Yes"));

        // Typing into the note cell.
        grid.setFocus();
        grid.setCurrentCell(2, 1);
        QTest::keyClick(&grid, Qt::Key_F2);
        auto* edit = grid.viewport()->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr) << "the cell editor opened";
        QTest::keyClicks(edit, QStringLiteral("  signed copy "));
        QTest::keyClick(edit, Qt::Key_Return);
        // A yes/no cell takes a key at once; a dictionary cell opens the chooser.
        grid.setCurrentCell(6, 1);
        QTest::keyClick(&grid, Qt::Key_N);
        EXPECT_EQ(w.Editor()->FieldValues[6].second, "0");
        ui.AnswerChoice(std::vector<int>{5});
        DoubleClick(grid, 0, 1);
        EXPECT_EQ(grid.item(0, 1)->text(), QStringLiteral("Pop"));
        Find<QLineEdit>(w, "SecondName")->setText(QStringLiteral("Blue Lantern (live)"));
        Find<QPlainTextEdit>(w, "Description")->setPlainText(QStringLiteral("Line one\nLine two"));
        Find<QPushButton>(w, "btOk")->click();
    };
    EditRecord(context, 0);
    ASSERT_TRUE(shown);
    EXPECT_EQ(Value("00001", "Col3"), "5");
    EXPECT_EQ(Value("00001", "Col5"), "signed copy");
    EXPECT_EQ(Value("00001", "Col9"), "0");
    EXPECT_EQ(Value("00001", "Col1"), "Blue Lantern (live)");
    EXPECT_EQ(Value("00001", "Lines"), "2");
    EXPECT_EQ(list.CellText(list.GridColumnOf(3), list.ShownRowOfKey(0, "00001")), "Pop");
    EXPECT_EQ(list.ShownRecordKey(0, list.CurrentRow()), "00001");

    // Closing the base writes the file; reopening shows the same record.
    const std::string path = Base().ini->FileName;
    ASSERT_TRUE(catalogue.CloseCurrentBase());
    const std::string file = ReadFileBytes(path);
    EXPECT_NE(file.find("Col5=signed copy"), std::string::npos);
    EXPECT_NE(file.find("Line2=Line two"), std::string::npos);
}

TEST_F(RecordEditUnitTest, CancelWritesNothing) {
    Open();
    editors.window.onShown = [&](TRecordEdit& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("New record"));
        Find<QLineEdit>(w, "FirstName")->setText(QStringLiteral("Never saved"));
        Find<QPushButton>(w, "btCancel")->click();
    };
    AddRecord(context, 0);
    EXPECT_EQ(Base().base.size(), 3u);
    EXPECT_EQ(Value("00004", "Col0"), "<none>");
}

TEST_F(RecordEditUnitTest, TabWalksThroughTheWindowAndLeavesTheGridAndTheDescription) {
    Open();
    QStringList order; // the focused control before each Tab
    QString description;
    editors.window.onShown = [&](TRecordEdit& w) {
        Find<QLineEdit>(w, "FirstName")->setFocus();
        for (int i = 0; i < 12; ++i) {
            QWidget* focused = w.focusWidget();
            order.push_back(focused ? focused->objectName() : QString());
            QTest::keyClick(focused ? focused : &w, Qt::Key_Tab);
        }
        description = Find<QPlainTextEdit>(w, "Description")->toPlainText();
        Find<QPushButton>(w, "btCancel")->click();
    };
    AddRecord(context, 0);
    const std::string walk = order.join(QLatin1Char(' ')).toStdString();
    const auto at = [&](const char* name) { return order.indexOf(QString::fromLatin1(name)); };
    ASSERT_GE(at("FieldsGrid"), 0) << walk;
    EXPECT_EQ(at("Description"), at("FieldsGrid") + 1) << "Tab leaves the grid: " << walk;
    EXPECT_GT(at("OwnerChecker"), at("Description")) << "and the description: " << walk;
    EXPECT_TRUE(description.isEmpty()) << "Tab types nothing into the description";
}
