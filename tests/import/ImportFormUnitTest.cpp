// The import dialog driven through its controls: the source's settings read the file again, the
// mapping's lists change the preview, the marks of refused, changed and added values, and OK.
#include "import/ImportFormUnit.h"
#include "import/ImportCommand.h"

#include "texts/LanguageTexts.h"

#include "ModalAnswer.h"
#include "SmallBase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

using namespace orvisto;
using namespace orvisto::test;

namespace {

struct ImportFormTest : TSmallBaseTest {
    void SetUp() override {
        TSmallBaseTest::SetUp();
        // The shots may be taken in another language (ORVISTO_SHOTS_LANGUAGE=russian); the checks
        // read the English texts.
        const QString language = qEnvironmentVariable("ORVISTO_SHOTS_LANGUAGE", QStringLiteral("english"));
        LoadLanguageFromBytes(
            ReadFileBytes(ORVISTO_SOURCE_DIR "/data/languages/" + language.toStdString() + ".lng"));
    }
    void TearDown() override {
        LoadLanguageFromBytes("");
        TSmallBaseTest::TearDown();
    }
    static void Shot(QWidget& w, const char* name) {
        if (const QByteArray folder = qgetenv("ORVISTO_SHOTS"); !folder.isEmpty())
            w.grab().save(QString::fromUtf8(folder) + "/" + QString::fromLatin1(name));
    }
};

QComboBox* Choice(TImportForm& form, int column) {
    return form.findChild<QComboBox*>(QStringLiteral("ColumnChoice%1").arg(column));
}

} // namespace

TEST_F(ImportFormTest, SettingsMappingAndPreviewOfANewBase) {
    TImportDialog dialog(Fixture("import/cyrillic-1251.csv"), nullptr);
    ASSERT_EQ(dialog.Load(), TSourceError::None);
    TImportForm form(ui);
    TModalAnswer answer([&](QWidget&) {
        EXPECT_FALSE(form.rbOpenBase->isEnabled()) << "no open base to import into";
        EXPECT_TRUE(form.rbNewBase->isChecked());
        EXPECT_EQ(form.EncodingBox->currentText(), QStringLiteral("Windows-1251"));
        EXPECT_EQ(form.SeparatorBox->currentIndex(), 1);
        EXPECT_TRUE(form.HeaderBox->isChecked());
        ASSERT_EQ(form.MappingTable->rowCount(), 3);
        EXPECT_EQ(form.MappingTable->item(0, 0)->text(), QStringLiteral("Artist"));
        // Artist and Title are the names, the carrier stays empty, the genre its own column.
        ASSERT_EQ(form.PreviewTable->columnCount(), 4);
        EXPECT_EQ(form.PreviewTable->horizontalHeaderItem(0)->text(), QStringLiteral("Artist"));
        EXPECT_EQ(form.PreviewTable->item(0, 1)->text(), QStringLiteral("Песни о любви"));
        Shot(form, "ImportForm-new.png");

        // Read as Latin-1 the letters change; back to Windows-1251 they are right again.
        form.EncodingBox->setCurrentIndex(5);
        EXPECT_NE(form.PreviewTable->item(0, 1)->text(), QStringLiteral("Песни о любви"));
        form.EncodingBox->setCurrentIndex(4);
        EXPECT_EQ(form.PreviewTable->item(0, 1)->text(), QStringLiteral("Песни о любви"));

        // The genre as a dictionary: every value is added, marked green.
        QComboBox* genre = Choice(form, 2);
        ASSERT_NE(genre, nullptr);
        genre->setCurrentIndex(ikSingle);
        ASSERT_EQ(form.PreviewTable->columnCount(), 4);
        EXPECT_EQ(form.PreviewTable->item(0, 3)->background().color(), QColor(205, 240, 205));
        EXPECT_NE(form.CountsLabel->text().indexOf(QStringLiteral("Dictionary entries to add: 2")), -1);
        // A title as a date: refused, marked red, counted.
        Choice(form, 1)->setCurrentIndex(ikDate);
        EXPECT_NE(form.CountsLabel->text().indexOf(QStringLiteral("Values refused: 2")), -1);
        // Without a header row the titles become a record.
        form.HeaderBox->setChecked(false);
        EXPECT_EQ(form.PreviewTable->rowCount(), 3);
        EXPECT_EQ(form.MappingTable->item(0, 0)->text(), QStringLiteral("Column 1"));
        form.HeaderBox->setChecked(true);
        QTest::mouseClick(form.btOk, Qt::LeftButton);
    });
    EXPECT_TRUE(form.Run(dialog));
    EXPECT_TRUE(answer.Done());
    EXPECT_EQ(dialog.kinds[0], ikName1);
}

TEST_F(ImportFormTest, IntoTheOpenBaseOneTargetColumnTakesOneSourceColumn) {
    Open();
    WriteFileBytes(folder.File("more.csv"), "Artist,Title,Style\nMira,Dawn,ska\nMira,Dusk,rock\n");
    TImportDialog dialog(folder.File("more.csv"), &Base());
    ASSERT_EQ(dialog.Load(), TSourceError::None);
    dialog.intoNewBase = false;
    TImportForm form(ui);
    TModalAnswer answer([&](QWidget&) {
        EXPECT_TRUE(form.rbOpenBase->isChecked());
        EXPECT_EQ(Choice(form, 2)->currentIndex(), 0) << "Style matches no column";
        // Style into Genre (column 4 of the list, after "(leave out)").
        Choice(form, 2)->setCurrentIndex(4);
        EXPECT_EQ(form.PreviewTable->item(0, 3)->text(), QStringLiteral("ska"));
        EXPECT_EQ(form.PreviewTable->item(1, 3)->text(), QStringLiteral("rock"));
        EXPECT_EQ(form.PreviewTable->item(0, 3)->background().color(), QColor(205, 240, 205)) << "added";
        EXPECT_EQ(form.PreviewTable->item(1, 3)->background().style(), Qt::NoBrush) << "found as Rock";
        // Title into Artist as well: Artist gives it up.
        Choice(form, 1)->setCurrentIndex(1);
        EXPECT_EQ(Choice(form, 0)->currentIndex(), 0);
        Shot(form, "ImportForm-open.png");
        QTest::mouseClick(form.btCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(form.Run(dialog));
    EXPECT_TRUE(answer.Done());
    EXPECT_EQ(dialog.targetOfSource, (std::vector<int>{-1, 0, 3}));
}
