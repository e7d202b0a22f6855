// The dialog of changing many records driven through its controls.
#include "records/BatchEditUnit.h"

#include "records/BatchEdit.h"
#include "texts/LanguageTexts.h"

#include "SmallBase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace orvisto;
using namespace orvisto::test;

namespace {

struct BatchEditUnitTest : TSmallBaseTest {
    void SetUp() override {
        TSmallBaseTest::SetUp();
        LoadLanguageFromBytes(ReadFileBytes(ORVISTO_SOURCE_DIR "/data/languages/english.lng"));
    }
    void TearDown() override {
        LoadLanguageFromBytes("");
        TSmallBaseTest::TearDown();
    }
    template <class T> static T* Find(QWidget& w, const char* name) {
        return w.findChild<T*>(QString::fromLatin1(name));
    }
    static void Choose(QComboBox* box, const QString& text) {
        const int i = box->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
    }
};

} // namespace

TEST_F(BatchEditUnitTest, ControlsFollowTheColumnAndThePreviewTheValue) {
    Open();
    TBatchEditDialog dialog(Base(), {0, 1, 2});
    TBatchEditForm form(ui);
    form.Prepare(dialog);
    EXPECT_EQ(form.windowTitle().toStdString(), LangText("BatchEditCaption"));
    auto* column = Find<QComboBox>(form, "ColumnBox");
    auto* action = Find<QComboBox>(form, "ActionBox");
    ASSERT_EQ(column->currentText(), QStringLiteral("Genre")) << "the first user column";
    EXPECT_EQ(action->count(), 2) << "set and clear for a single choice";

    // A text column offers find and replace, with its count of replacements.
    Choose(column, QStringLiteral("Title"));
    Choose(action, QString::fromStdString(LangText("BatchActionReplace")));
    EXPECT_FALSE(Find<QLineEdit>(form, "ReplaceEdit")->isHidden());
    QTest::keyClicks(Find<QLineEdit>(form, "ValueEdit"), "t");
    QTest::keyClicks(Find<QLineEdit>(form, "ReplaceEdit"), "T");
    // "Blue Lantern", "Two Chairs", "Afterglow": the "T" of "Two" stays as it is, no change.
    EXPECT_EQ(Find<QLabel>(form, "CountLabel")->text().toStdString(),
              LangText("BatchEditCount", {}, {}, {}, "2") + "   " +
                  LangText("BatchEditReplacements", {}, {}, {}, "2"));
    EXPECT_NE(Find<QPlainTextEdit>(form, "PreviewText")->toPlainText().indexOf(QStringLiteral("→ AfTerglow")),
              -1);

    // A yes/no column: the value is chosen from a list; a digits column adds a number.
    Choose(column, QStringLiteral("Original"));
    EXPECT_FALSE(Find<QComboBox>(form, "ValueBox")->isHidden());
    EXPECT_TRUE(Find<QLineEdit>(form, "ValueEdit")->isHidden());
    Choose(column, QStringLiteral("Year"));
    Choose(action, QString::fromStdString(LangText("BatchActionAddNumber")));
    QTest::keyClicks(Find<QLineEdit>(form, "ValueEdit"), "1");
    EXPECT_EQ(Find<QLabel>(form, "CountLabel")->text().toStdString(),
              LangText("BatchEditCount", {}, {}, {}, "3"));

    // OK takes the change into the dialog; the automatic number column is refused with its message.
    QTest::mouseClick(Find<QPushButton>(form, "btOk"), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.change.column, 6);
    EXPECT_EQ(dialog.change.action, TBatchAction::AddNumber);
    EXPECT_EQ(dialog.change.value, "1");
    form.setResult(QDialog::Rejected);
    Choose(column, QStringLiteral("Number"));
    Choose(action, QString::fromStdString(LangText("BatchActionAddNumber")));
    QTest::keyClicks(Find<QLineEdit>(form, "ValueEdit"), "1");
    QTest::mouseClick(Find<QPushButton>(form, "btOk"), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(ui.Transcript().back().text, LangText("MessageBatchAutoNumber"));
}
