#include "output/CopyRecords.h"
#include "output/CopyToUnit.h"

#include "settings/LanguageTexts.h"
#include "storage/MyIniFiles.h"

#include "ModalAnswer.h"
#include "SmallBase.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace orvisto;
using namespace orvisto::test;

namespace {

const char kLanguage[] = "MessageNoCopyToOne=Not twice\nMessageRecordsCopied=Copied: %Date%\n";

struct CopyRecordsTest : TSmallBaseTest {
    static void SetUpTestSuite() { LoadLanguageFromBytes(kLanguage); }
    static void TearDownTestSuite() { LoadLanguageFromBytes(""); }

    // The target: the same columns, its own dictionaries and only two carriers of its own.
    static std::string TargetText() {
        std::string text = SmallBaseText({}, "[00001]\r\nEnt=45000\r\nCol0=Kept\r\n\r\n");
        const auto replace = [&](const std::string& from, const std::string& to) {
            const size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        };
        replace("BaseName=Small", "BaseName=Target");
        replace("LastID=00003", "LastID=00001");
        replace("[Dict1]\r\nName=Genres\r\nLast=5\r\n1=Rock\r\n2=Jazz\r\n3=Blues\r\n4=Folk\r\n5=Pop\r\n",
                "[Dict1]\r\nName=Genres\r\nLast=2\r\n1=Soul\r\n2=j a z z\r\n");
        replace("[Dict2]\r\nName=Labels\r\nLast=3\r\n1=gift\r\n2=live\r\n3=rare\r\n",
                "[Dict2]\r\nName=Labels\r\nLast=1\r\n1=RARE\r\n");
        replace("[Carriers]\r\nCount=4\r\n1=CD\r\n2=DVD\r\n3=LP\r\n4=Tape\r\n", "[Carriers]\r\nCount=0\r\n");
        return text;
    }
};

} // namespace

TEST(CopyColumns, CompatibleTypes) {
    struct Case {
        int source, target;
        bool offered;
    } cases[] = {{0, 0, true},    {0, 1, false},  {2, 2, true},  {5, 5, true},   {5, 6, false},
                 {6, 5, true},    {6, 6, true},   {7, 8, false}, {8, 5, true},   {8, 8, true},
                 {9, 9, true},    {9, 5, false},  {31, 5, true}, {31, 35, true}, {31, 42, true},
                 {42, 31, false}, {42, 45, true}, {42, 5, true}, {5, 31, false}};
    for (const Case& c : cases)
        EXPECT_EQ(CanCopyColumn(c.source, c.target), c.offered) << c.source << "->" << c.target;
}

TEST_F(CopyRecordsTest, ThreeMarkedRecordsWithDictionaryTextsAndLines) {
    Open();
    const int t = Open(TargetText(), "target.ovb");
    ASSERT_EQ(t, 1);
    list.ShowBase(0, 1, true);
    for (const char* key : {"00001", "00002", "00003"}) list.SetMark(list.ShownRowOfKey(0, key), true);
    TCopyContext context{catalogue, list, window, ui, clock, [&](TCopyToDialog& d) {
                             // Genre into genre, labels into the note (texts), the rest as offered.
                             EXPECT_EQ(d.Candidates[3], (std::vector<int>{-1, 3, 4, 5}));
                             EXPECT_EQ(d.Candidates[0], (std::vector<int>{0})) << "no blank for a name";
                             d.Chosen[3] = 1;
                             d.Chosen[4] = 2;
                             // Two columns into one: refused, the dialog stays.
                             d.Chosen[9] = 1;
                             d.Chosen[10] = 1;
                             EXPECT_FALSE(d.Accept(ui));
                             d.Chosen[10] = 2;
                             return d.Accept(ui);
                         }};
    EXPECT_EQ(CopyRecordsTo(context, 0, 1), 3);
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"Not twice", "Copied: 3"}));

    TBase& target = Base(1);
    EXPECT_EQ(target.lastId, 4);
    ASSERT_EQ(target.base.size(), 4u);
    EXPECT_FALSE(target.viewValid);
    EXPECT_EQ(Value("00002", "Col0", 1), "Harbour Lights");
    EXPECT_EQ(Value("00002", "Col3", 1), "2") << "Jazz found as \"j a z z\"";
    EXPECT_EQ(Value("00002", "Col5", 1), "gift, rare") << "labels written as texts into the note";
    EXPECT_EQ(Value("00002", "Col2", 1), "65") << "a built-in carrier kind every base has";
    EXPECT_EQ(Value("00002", "Line1", 1), "First line");
    EXPECT_EQ(Value("00002", "Ent", 1), std::to_string(DayNumber(QDate(2024, 3, 10))));
    EXPECT_EQ(Value("00003", "Giv", 1), "0") << "the copy is not lent";
    EXPECT_EQ(Value("00004", "Hoz", 1), "0") << "nor owned";
    EXPECT_EQ(Value("00003", "Col3", 1), "3") << "a genre the target lacks is appended";
    EXPECT_EQ(Value("00004", "Col3", 1), "4");
    EXPECT_EQ(Value("Dict1", "3", 1), "Rock");
    EXPECT_EQ(Value("Dict1", "4", 1), "Folk");
    EXPECT_EQ(Value("Dict1", "Last", 1), "4");
    EXPECT_EQ(Value("Common", "LastID", 1), "4");
    EXPECT_EQ(Value("00001", "Col0", 0), "Harbour Lights") << "the source is unchanged";

    // Reopened from disk, the target holds the copies.
    const std::string path = target.ini->FileName;
    window.SetCurrentTab(1);
    ASSERT_TRUE(catalogue.CloseCurrentBase());
    const int again = catalogue.OpenBaseFile(path, false, true);
    ASSERT_GE(again, 0);
    EXPECT_EQ(Base(again).base.size(), 4u);
    EXPECT_EQ(Base(again).dictionaries[0].back(), "Folk");
}

TEST_F(CopyRecordsTest, CancelCopiesNothingAndOnlyTheCurrentRecordWithoutMarks) {
    Open();
    Open(TargetText(), "target.ovb");
    list.ShowBase(0, 1, true);
    TCopyContext cancel{catalogue, list, window, ui, clock, [](TCopyToDialog&) { return false; }};
    EXPECT_EQ(CopyRecordsTo(cancel, 0, 1), 0);
    EXPECT_EQ(Base(1).base.size(), 1u);
    TCopyContext ok{catalogue, list, window, ui, clock, [&](TCopyToDialog& d) { return d.Accept(ui); }};
    list.SetCurrentRow(list.ShownRowOfKey(0, "00003"));
    EXPECT_EQ(CopyRecordsTo(ok, 0, 1), 1);
    EXPECT_EQ(Value("00002", "Col0", 1), "Luna");
    EXPECT_EQ(Value("00002", "Col3", 1), "") << "a dictionary column is not copied unless chosen";
}

TEST_F(CopyRecordsTest, TheDialogOffersTheCompatibleColumnsAndRefusesTwoIntoOne) {
    Open();
    Open(TargetText(), "target.ovb");
    TCopyToDialog dialog(Base(0), Base(1));
    TCopyToForm form(ui);
    TModalAnswer answer([&](QWidget&) {
        ASSERT_EQ(form.ColumnChoice.size(), 11u);
        QComboBox* genre = form.findChild<QComboBox*>(QStringLiteral("ColumnChoice3"));
        ASSERT_NE(genre, nullptr);
        EXPECT_EQ(genre->count(), 4);
        EXPECT_EQ(genre->itemText(0), QStringLiteral(" "));
        EXPECT_EQ(genre->itemText(1), QStringLiteral("Genre"));
        EXPECT_EQ(form.ColumnChoice[0]->count(), 1) << "a name column has no blank entry";
        EXPECT_EQ(form.dName->text(), QStringLiteral("Target"));
        if (const QByteArray folder = qgetenv("ORVISTO_SHOTS"); !folder.isEmpty())
            form.grab().save(QString::fromUtf8(folder) + QStringLiteral("/CopyToForm.png"));
        // Year and number, both digits, into the note.
        form.ColumnChoice[6]->setCurrentIndex(1);
        form.ColumnChoice[10]->setCurrentIndex(1);
        QTest::mouseClick(form.btOk, Qt::LeftButton);
        EXPECT_TRUE(form.isVisible());
        form.ColumnChoice[10]->setCurrentIndex(3);
        genre->setCurrentIndex(1);
        QTest::mouseClick(form.btOk, Qt::LeftButton);
    });
    EXPECT_TRUE(form.Run(dialog));
    EXPECT_TRUE(answer.Done());
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"Not twice"}));
    EXPECT_EQ(dialog.ColumnMap[3], 3);
    EXPECT_EQ(dialog.ColumnMap[4], -1);
    EXPECT_EQ(dialog.ColumnMap[6], 5);
    EXPECT_EQ(dialog.ColumnMap[10], 10);
    EXPECT_TRUE(form.ColumnChoice.empty()) << "the lists go when the dialog closes";
}
