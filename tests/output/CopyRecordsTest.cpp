/*
 * Exercises copying records from one open base into another: which column pairs may be matched,
 * how the dialog's choices steer the copy, and what then stands in the target. Most tests open a
 * small source base as number 0 and a changed copy of it as number 1, show the source in the list,
 * and call CopyRecordsTo with a TCopyContext. The last member of that context is a function that
 * stands in for the dialog: it gets a TCopyToDialog, may change its choices, and its result
 * decides whether the copy goes ahead. Results are read from the return value, the recorded
 * messages, the target's keys and its rows in memory; several tests also close and reopen the
 * target to check the file.
 */
#include "output/CopyRecords.h"
#include "output/CopyToUnit.h"

#include "storage/LogFile.h"
#include "storage/MyIniFiles.h"
#include "storage/StrongBox.h"
#include "texts/LanguageTexts.h"
#include "window/CommandStates.h"

#include "ModalAnswer.h"
#include "SmallBase.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvisto;
using namespace orvisto::test;

namespace {

// The text for a finished copy has the placeholder %Date%, which receives the number of copied
// records: three records give "Copied: 3".
const char kLanguage[] = "MessageNoCopyToOne=Not twice\nMessageRecordsCopied=Copied: %Date%\n"
                         "MessageErrorPictureCopy=Picture not copied\n";

// The texts are loaded once for the whole suite through a free function, not per test, so the
// teardown loads others in their place and later suites do not meet these.
struct CopyRecordsTest : TSmallBaseTest {
    static void SetUpTestSuite() { LoadLanguageFromBytes(kLanguage); }
    static void TearDownTestSuite() { LoadLanguageFromBytes(""); }

    // The target: the same columns, its own dictionaries and only two carriers of its own.
    static std::string TargetText(const std::string& extraCommon = {}) {
        // The second argument replaces the record sections, so the target begins with the single
        // record 00001 and the first copy becomes 00002.
        std::string text = SmallBaseText(extraCommon, "[00001]\r\nEnt=45000\r\nCol0=Kept\r\n\r\n");
        // The lambda returns void, which ASSERT_NE needs. A failed search leaves just the lambda,
        // so the later replacements still run; the failure marks the test, and its message shows
        // the text that was not found.
        const auto replace = [&](const std::string& from, const std::string& to) {
            const size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        };
        replace("BaseName=Small", "BaseName=Target");
        // LastID has to agree with the one record left above, as new keys are counted on from it:
        // 00001 is followed by 00002.
        replace("LastID=00003", "LastID=00001");
        // "j a z z" differs from the source's "Jazz" in letter case and spaces, and stands at the
        // same number 2. Rock and Folk are absent, so copying records that use them has to add
        // entries.
        replace("[Dict1]\r\nName=Genres\r\nLast=5\r\n1=Rock\r\n2=Jazz\r\n3=Blues\r\n4=Folk\r\n5=Pop\r\n",
                "[Dict1]\r\nName=Genres\r\nLast=2\r\n1=Soul\r\n2=j a z z\r\n");
        replace("[Dict2]\r\nName=Labels\r\nLast=3\r\n1=gift\r\n2=live\r\n3=rare\r\n",
                "[Dict2]\r\nName=Labels\r\nLast=1\r\n1=RARE\r\n");
        // Without carriers of its own, the target has just the built-in kinds.
        replace("[Carriers]\r\nCount=4\r\n1=CD\r\n2=DVD\r\n3=LP\r\n4=Tape\r\n", "[Carriers]\r\nCount=0\r\n");
        return text;
    }
};

} // namespace

// Pins the rule by column type numbers, and that it has a direction: 6 may go into 5 but not 5
// into 6, and 31 may go into 42 but not 42 into 31. Equal types pass in each case listed, while 7
// and 8 do not mix although both are offered to themselves or to 5 elsewhere.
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

// Follows one copy from the marks through a refused and then an accepted dialog to the saved file.
// The three records differ in genre, so one run covers an entry found in the target's dictionary
// and two that have to be added.
TEST_F(CopyRecordsTest, ThreeMarkedRecordsWithDictionaryTextsAndLines) {
    Open();
    // The number is asserted because the rest of the test writes the target as a literal 1.
    const int t = Open(TargetText(), "target.ovb");
    ASSERT_EQ(t, 1);
    list.ShowBase(0, 1, true);
    // Marks are set by shown row, not by key, so the list must already show the base before the
    // keys can be turned into rows.
    for (const char* key : {"00001", "00002", "00003"}) list.SetMark(list.ShownRowOfKey(0, key), true);
    TCopyContext context{catalogue, list, window, ui, clock, [&](TCopyToDialog& d) {
                             // Genre into genre, labels into the note (texts), the rest as offered.
                             EXPECT_EQ(d.Candidates[3], (std::vector<int>{-1, 3, 4, 5}));
                             // A leading -1 means "do not copy". The name column has no such
                             // entry, so a copied record cannot end up without its name.
                             EXPECT_EQ(d.Candidates[0], (std::vector<int>{0})) << "no blank for a name";
                             // Chosen holds a position in Candidates, not a column number:
                             // position 1 of {-1, 3, 4, 5} is column 3.
                             d.Chosen[3] = 1;
                             // Position 2 leads to column 5, the note. As that is a text column,
                             // the labels must arrive as words, since their numbers would mean
                             // nothing there.
                             d.Chosen[4] = 2;
                             // Two columns into one: refused, the dialog stays.
                             d.Chosen[9] = 1;
                             // Columns 9 and 10 now point at the same target column, which would
                             // make one value overwrite the other.
                             d.Chosen[10] = 1;
                             // A refusal gives its message through ui and leaves the choices open
                             // to change, so the same dialog object can be accepted afterwards.
                             EXPECT_FALSE(d.Accept(ui));
                             d.Chosen[10] = 2;
                             return d.Accept(ui);
                         }};
    // Three is the number of records copied, the same number the closing message reports.
    EXPECT_EQ(CopyRecordsTo(context, 0, 1), 3);
    // The order shows the course of the run: the refusal came while the dialog was open, the count
    // after the copy.
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"Not twice", "Copied: 3"}));

    TBase& target = Base(1);
    // Counted on from LastID 1 by three copies, which gives the keys 00002, 00003 and 00004 used
    // below.
    EXPECT_EQ(target.lastId, 4);
    ASSERT_EQ(target.base.size(), 4u);
    // The target gained rows behind its view's back, so the view must not count as valid any
    // longer.
    EXPECT_FALSE(target.viewValid);
    EXPECT_EQ(Value("00002", "Col0", 1), "Harbour Lights");
    EXPECT_EQ(Value("00002", "Col3", 1), "2") << "Jazz found as \"j a z z\"";
    EXPECT_EQ(Value("00002", "Col5", 1), "gift, rare") << "labels written as texts into the note";
    // 65 is 1 * 64 + 1: carrier kind 1, one piece. Built-in kinds have the same number in both
    // bases, so the value passes unchanged.
    EXPECT_EQ(Value("00002", "Col2", 1), "65") << "a built-in carrier kind every base has";
    EXPECT_EQ(Value("00002", "Line1", 1), "First line");
    // The entry day is that of the copy by the test's clock, not the day stored in the source
    // record.
    EXPECT_EQ(Value("00002", "Ent", 1), std::to_string(DayNumber(QDate(2024, 3, 10))));
    EXPECT_EQ(Value("00003", "Giv", 1), "0") << "the copy is not lent";
    EXPECT_EQ(Value("00004", "Hoz", 1), "0") << "nor owned";
    EXPECT_EQ(Value("00003", "Col3", 1), "3") << "a genre the target lacks is appended";
    EXPECT_EQ(Value("00004", "Col3", 1), "4");
    // New genres are numbered in the order the records need them: Rock came with 00003 and became
    // 3, Folk with 00004 and became 4.
    EXPECT_EQ(Value("Dict1", "3", 1), "Rock");
    EXPECT_EQ(Value("Dict1", "4", 1), "Folk");
    // Last stands at 4 and not higher, so Blues and Pop, which the target also lacks, were not
    // brought along with the copy.
    EXPECT_EQ(Value("Dict1", "Last", 1), "4");
    EXPECT_EQ(Value("Common", "LastID", 1), "4");
    EXPECT_EQ(Value("00001", "Col0", 0), "Harbour Lights") << "the source is unchanged";

    // Reopened from disk, the target holds the copies.
    const std::string path = target.ini->FileName;
    // CloseCurrentBase works on the current tab, so the target's tab is chosen first. The path was
    // copied beforehand because the reference to the target must not be used after the close.
    window.SetCurrentTab(1);
    ASSERT_TRUE(catalogue.CloseCurrentBase());
    const int again = catalogue.OpenBaseFile(path, false, true);
    ASSERT_GE(again, 0);
    EXPECT_EQ(Base(again).base.size(), 4u);
    // The section Dict1 is dictionaries[0] in memory: sections count from 1, the vector from 0.
    EXPECT_EQ(Base(again).dictionaries[0].back(), "Folk");
}

// A carrier travels by its name, not by its number in the list: the target's list orders its own
// carriers differently, spells one in other letters and lacks one, which it gains.
TEST_F(CopyRecordsTest, CarriersArriveByNameAndOnesTheTargetLacksAreAdded) {
    const int vinyl = 7, cassette = 8, bluray = 9; // the source's own kinds, after the six built in
    // A stored carrier is kind * 64 + count. Vinyl with two discs is 7 * 64 + 2 = 450 in the
    // source; the target has vinyl as its second own kind, number 8, so 8 * 64 + 2 = 514 is
    // expected. An empty result means that no carrier is written: there was none, its kind lies
    // beyond the source's nine, or its count is zero.
    struct Case {
        const char* what;
        int stored;
        std::string copied;
    } cases[] = {
        {"vinyl, two discs", vinyl * 64 + 2, std::to_string(8 * 64 + 2)},
        {"a cassette", cassette * 64 + 1, std::to_string(7 * 64 + 1)},
        {"a kind the target lacks", bluray * 64 + 3, std::to_string(9 * 64 + 3)},
        {"the same lacking kind again", bluray * 64 + 1, std::to_string(9 * 64 + 1)},
        {"a built-in kind", 1 * 64 + 5, std::to_string(1 * 64 + 5)},
        {"no carrier", 0, ""},
        {"a kind beyond the source's list", 20 * 64 + 1, ""},
        {"a count of none", vinyl * 64, ""},
    };
    // One record per case, with keys from 00001 in the order of the table, so that the case index
    // leads to the source key and later to the copy's key.
    std::string records;
    for (size_t i = 0; i < std::size(cases); ++i)
        records += "[" + RecordKey(int(i) + 1) + "]\r\nEnt=45100\r\nGiv=0\r\nGdt=0\r\nCol0=Record " +
                   std::to_string(i + 1) + "\r\nCol1=x\r\nCol2=" + std::to_string(cases[i].stored) +
                   "\r\n\r\n";
    // This lambda returns a string, so it cannot use ASSERT; the text is tested again before the
    // replacement to avoid replacing at npos.
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    const std::string ownCarriers = "[Carriers]\r\nCount=4\r\n1=CD\r\n2=DVD\r\n3=LP\r\n4=Tape\r\n";
    // The source's three kinds follow the six built-in ones as 7, 8 and 9, which is what the
    // constants above rely on.
    std::string source = replaced(SmallBaseText({}, records), ownCarriers,
                                  "[Carriers]\r\nCount=3\r\n1=Винил\r\n2=Кассета\r\n3=Blu-ray\r\n");
    // LastID is raised to the last key written above, 00008 for the eight cases.
    source = replaced(source, "LastID=00003", "LastID=" + RecordKey(int(std::size(cases))));
    Open(source);
    Open(replaced(TargetText(), "[Carriers]\r\nCount=0\r\n",
                  "[Carriers]\r\nCount=2\r\n1=Кассета\r\n2=ВИНИЛ\r\n"),
         "target.ovb");
    // The source has to be shown before its rows can be looked up and marked.
    list.ShowBase(0, 1, true);
    for (size_t i = 0; i < std::size(cases); ++i)
        list.SetMark(list.ShownRowOfKey(0, RecordKey(int(i) + 1)), true);
    // The offered choices are taken unchanged: the carrier column is matched without being picked.
    TCopyContext context{catalogue, list, window, ui, clock, [&](TCopyToDialog& d) { return d.Accept(ui); }};
    ASSERT_EQ(CopyRecordsTo(context, 0, 1), int(std::size(cases)));

    // Run once on the base in memory and once after reopening, so a value that was right in memory
    // but saved wrongly is found as well.
    auto check = [&](const char* when) {
        const TBase& target = Base(1);
        // Six built-in kinds, the target's two and the added Blu-ray make nine. A tenth would mean
        // that the second Blu-ray record added the kind again.
        ASSERT_EQ(target.carriers.size(), 9u) << when;
        EXPECT_EQ(target.carriers[8], "Blu-ray")
            << when << ": the lacking kind added once, after the target's own";
        // Count covers the target's own kinds, not the six built-in ones, so it is 3 where the
        // list in memory has nine.
        EXPECT_EQ(Value("Carriers", "Count", 1), "3") << when;
        EXPECT_EQ(Value("Carriers", "3", 1), "Blu-ray") << when;
        for (size_t i = 0; i < std::size(cases); ++i) {
            const std::string key = RecordKey(int(i) + 2); // the target held one record
            EXPECT_EQ(Value(key, "Col2", 1), cases[i].copied) << when << ": " << cases[i].what;
            // The row in memory is kept beside the stored keys; both must have the renumbered
            // carrier, or the list would show another medium than the file holds.
            EXPECT_EQ(std::string(target.base[size_t(RowOfKey(key, 1))][rfFirstColumn + 2]), cases[i].copied)
                << when << ": " << cases[i].what;
        }
    };
    check("in memory");
    const std::string path = Base(1).ini->FileName;
    window.SetCurrentTab(1);
    ASSERT_TRUE(catalogue.CloseCurrentBase());
    // The reopened base must be number 1 again, because check reads Base(1).
    ASSERT_EQ(catalogue.OpenBaseFile(path, false, true), 1);
    check("reopened");
}

// Two copies run on the same pair of bases: the cancelled one must leave nothing behind, since the
// second then expects its record at 00002.
TEST_F(CopyRecordsTest, CancelCopiesNothingAndOnlyTheCurrentRecordWithoutMarks) {
    Open();
    Open(TargetText(), "target.ovb");
    list.ShowBase(0, 1, true);
    // Returning false is the dialog's Cancel.
    TCopyContext cancel{catalogue, list, window, ui, clock, [](TCopyToDialog&) { return false; }};
    EXPECT_EQ(CopyRecordsTo(cancel, 0, 1), 0);
    EXPECT_EQ(Base(1).base.size(), 1u);
    TCopyContext ok{catalogue, list, window, ui, clock, [&](TCopyToDialog& d) { return d.Accept(ui); }};
    // No row is marked here, so the current row alone decides what is copied.
    list.SetCurrentRow(list.ShownRowOfKey(0, "00003"));
    EXPECT_EQ(CopyRecordsTo(ok, 0, 1), 1);
    EXPECT_EQ(Value("00002", "Col0", 1), "Luna");
    EXPECT_EQ(Value("00002", "Col3", 1), "") << "a dictionary column is not copied unless chosen";
}

// Drives the real form, where the other tests change the dialog's data directly. The indexes of
// the form's lists must become the column numbers in ColumnMap.
TEST_F(CopyRecordsTest, TheDialogOffersTheCompatibleColumnsAndRefusesTwoIntoOne) {
    Open();
    Open(TargetText(), "target.ovb");
    TCopyToDialog dialog(Base(0), Base(1));
    TCopyToForm form(ui);
    // Run does not return until the form closes, so the answer is set up first and acts from
    // inside Run. Done, checked afterwards, proves that the lambda was reached and its checks were
    // not skipped.
    TModalAnswer answer([&](QWidget&) {
        // One list for each source column. This is an ASSERT because the lines below index the
        // vector up to 10.
        ASSERT_EQ(form.ColumnChoice.size(), 11u);
        QComboBox* genre = form.findChild<QComboBox*>(QStringLiteral("ColumnChoice3"));
        ASSERT_NE(genre, nullptr);
        // The blank and the columns 3, 4 and 5, the same four candidates the first test reads from
        // the dialog's data.
        EXPECT_EQ(genre->count(), 4);
        EXPECT_EQ(genre->itemText(0), QStringLiteral(" "));
        EXPECT_EQ(genre->itemText(1), QStringLiteral("Genre"));
        EXPECT_EQ(form.ColumnChoice[0]->count(), 1) << "a name column has no blank entry";
        EXPECT_EQ(form.dName->text(), QStringLiteral("Target"));
        // A picture of the form is saved just when the variable names a folder; an ordinary run
        // writes none.
        if (const QByteArray folder = qgetenv("ORVISTO_SHOTS"); !folder.isEmpty())
            form.grab().save(QString::fromUtf8(folder) + QStringLiteral("/CopyToForm.png"));
        // Year and number, both digits, into the note.
        form.ColumnChoice[6]->setCurrentIndex(1);
        // Index 1 of both lists is the note, column 5, so the first click on OK must be refused
        // and the form must stay open.
        form.ColumnChoice[10]->setCurrentIndex(1);
        QTest::mouseClick(form.btOk, Qt::LeftButton);
        EXPECT_TRUE(form.isVisible());
        // Index 3 of this list is column 10, which ends the clash with column 6.
        form.ColumnChoice[10]->setCurrentIndex(3);
        genre->setCurrentIndex(1);
        QTest::mouseClick(form.btOk, Qt::LeftButton);
    });
    EXPECT_TRUE(form.Run(dialog));
    EXPECT_TRUE(answer.Done());
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"Not twice"}));
    // ColumnMap gives the target column for each source column, with -1 for one that is not
    // copied, such as the labels nobody chose here.
    EXPECT_EQ(dialog.ColumnMap[3], 3);
    EXPECT_EQ(dialog.ColumnMap[4], -1);
    EXPECT_EQ(dialog.ColumnMap[6], 5);
    EXPECT_EQ(dialog.ColumnMap[10], 10);
    EXPECT_TRUE(form.ColumnChoice.empty()) << "the lists go when the dialog closes";
}

// The log belongs to the base that changes: three copies give three entries in the target and none
// in the source.
TEST_F(CopyRecordsTest, EveryCopiedRecordIsLoggedInTheTargetAsAnAddedRecord) {
    Open();
    const int t = Open(TargetText(), "target.ovb");
    list.ShowBase(0, 1, true);
    for (const char* key : {"00001", "00002", "00003"}) list.SetMark(list.ShownRowOfKey(0, key), true);
    TCopyContext context{catalogue, list, window, ui, clock, [&](TCopyToDialog& d) { return d.Accept(ui); }};
    ASSERT_EQ(CopyRecordsTo(context, 0, t), 3);

    EXPECT_EQ(Base(0).log->EntryCount(), 0) << "the source is only read";
    const TLog& log = *Base(t).log;
    ASSERT_EQ(log.EntryCount(), 3);
    const std::pair<const char*, const char*> expected[] = {{"00002", "Harbour Lights - Blue Lantern"},
                                                            {"00003", "Wren - Two Chairs"},
                                                            {"00004", "Luna - Afterglow"}};
    // A moment is a day number plus the part of the day gone by: 14:30 is 870 of 1440 minutes,
    // about 0.604.
    const double now = DayNumber(QDate(2024, 3, 10)) + (14 * 60 + 30) / 1440.0;
    for (size_t i = 0; i < 3; ++i) {
        const TLogEntry& entry = log.LogEntries[i];
        EXPECT_EQ(entry.Action, laNewRecord);
        // Both flags are needed, as the moment carries a day and a time of day.
        EXPECT_EQ(entry.WhenParts, wpDate | wpTime);
        EXPECT_DOUBLE_EQ(entry.When, now);
        // The number is the key the record received in the target; the source's 00001 became
        // 00002.
        EXPECT_EQ(entry.RecordNoText(), expected[i].first);
        // The name joins the record's two name columns with " - ".
        EXPECT_EQ(entry.RecordName, expected[i].second);
        EXPECT_EQ(entry.ContactNoText(), "");
    }

    // The entries reach the target's log file when the target is closed.
    const std::string path = Base(t).ini->FileName;
    window.SetCurrentTab(t);
    ASSERT_TRUE(catalogue.CloseCurrentBase());
    const int again = catalogue.OpenBaseFile(path, false, true);
    ASSERT_GE(again, 0);
    ASSERT_EQ(Base(again).log->EntryCount(), 3);
    // Entries count from 0, so 2 is the last of the three.
    EXPECT_EQ(Base(again).log->EntryRecordName(2, Base(again)), "Luna - Afterglow");
}

// Runs one source record against three target settings: copy into a picture folder, copy into a
// folder that does not exist, and no copying at all. The source and the target lie in different
// folders, so a short picture name that works for one would not lead to the file from the other.
TEST_F(CopyRecordsTest, PicturesFollowTheTargetsPictureRule) {
    // 00001 has a picture beside the source and one whose file is gone.
    std::string records = SmallBaseText();
    // The head of the base is cut off, because SmallBaseText puts its own in front of the records
    // again.
    records = records.substr(records.find("[00001]"));
    const std::string plain = "[00001]\r\nEnt=45100\r\nHoz=0\r\nGiv=0\r\nGdt=0\r\nImgs=0\r\n";
    // The text to replace must stand at the very start, since the replacement goes by its length
    // alone.
    ASSERT_EQ(records.find(plain), 0u);
    // Three numbered pictures, of which one can be used: the second file is missing and the third
    // name is empty. The expected count of 1 depends on this.
    records.replace(0, plain.size(),
                    "[00001]\r\nEnt=45100\r\nHoz=0\r\nGiv=0\r\nGdt=0\r\nImgs=3\r\nImg1=cover.jpg\r\n"
                    "Img2=gone.jpg\r\nImg3=\r\n");
    WriteFileBytes(folder.File("cover.jpg"), "cover bytes");
    const std::string other = folder.File("other");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(other + "/pics")));
    // A file of the picture's own name already lies in the target's picture folder.
    WriteFileBytes(other + "/pics/cover.jpg", "someone else's cover");

    // An empty common also tells the checks below that the target does not copy pictures, which is
    // why that test comes before folderThere.
    struct Case {
        const char* name;
        std::string common;
        bool folderThere;
        std::string messages;
    } cases[] = {
        {"copied under a fresh name", "CopyPicture=1\r\nPictureDir=pics/\r\n", true, ""},
        {"picture folder missing", "CopyPicture=1\r\nPictureDir=gone/\r\n", false,
         std::string("Picture not copied ") + std::strerror(ENOENT)},
        {"not copied: stored whole", "", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round must find the catalogue empty to get the numbers 0 and 1 again; the loop's
        // end sees to that.
        ASSERT_EQ(Open(SmallBaseText({}, records)), 0);
        const int t = Open(TargetText(c.common), "other/target.ovb");
        ASSERT_EQ(t, 1);
        list.ShowBase(0, 1, true);
        list.SetCurrentRow(list.ShownRowOfKey(0, "00001"));
        TCopyContext context{catalogue, list,  window,
                             ui,        clock, [&](TCopyToDialog& d) { return d.Accept(ui); }};
        ASSERT_EQ(CopyRecordsTo(context, 0, t), 1);
        const std::vector<std::string> messages = ui.Messages();
        // The count of copied records is reported in each case, so a single message means no
        // picture trouble. With more than one, the picture's message comes first.
        EXPECT_EQ(messages.size() > 1 ? messages.front() : std::string(), c.messages);

        const std::string img = Value("00002", "Img1", t);
        const std::string row(Base(t).base.back()[rfImages]);
        if (c.common.empty()) {
            EXPECT_EQ(img, folder.File("cover.jpg")) << "outside the target's folder: the whole name";
            EXPECT_EQ(Value("00002", "Imgs", t), "1");
            EXPECT_EQ(row, "1");
        } else if (c.folderThere) {
            // The new name is eight digits and the old extension: 5 + 8 + 4 = 17 characters with
            // "pics/".
            ASSERT_EQ(img.size(), std::string("pics/12345678.jpg").size()) << img;
            EXPECT_EQ(img.substr(0, 5), "pics/");
            // Searching from position 5, the eight digits fill 5 to 12, so the first other
            // character is the dot at 13.
            EXPECT_EQ(img.find_first_not_of("0123456789", 5), 13u) << img;
            EXPECT_EQ(ReadFileBytes(other + "/" + img), "cover bytes");
            EXPECT_EQ(Value("00002", "Imgs", t), "1") << "the missing file is left out";
            EXPECT_EQ(row, "1");
        } else {
            EXPECT_EQ(img, "<none>");
            EXPECT_EQ(Value("00002", "Imgs", t), "0");
            EXPECT_EQ(row, "0");
        }
        EXPECT_EQ(ReadFileBytes(other + "/pics/cover.jpg"), "someone else's cover") << "never overwritten";
        EXPECT_EQ(ReadFileBytes(folder.File("cover.jpg")), "cover bytes");

        // The higher number is closed first, so the source still is number 0 when its turn comes.
        for (int b : {1, 0}) {
            Base(b).ini->Modified = false; // leave the files as they are for the next case
            window.SetCurrentTab(b);
            ASSERT_TRUE(catalogue.CloseCurrentBase());
        }
        // Messages would otherwise add up over the rounds, and the next case would read this
        // one's.
        ui.ClearTranscript();
    }
    // Every copy into the picture folder drew a name of its own.
    EXPECT_EQ(QDir(QString::fromStdString(other + "/pics")).entryList(QDir::Files).size(), 2);
}

// Two targets are read-only for different reasons, one by its password prompt and one by its
// file's mode. Both must be missing from the offered targets and be refused by CopyRecordsTo
// itself.
TEST_F(CopyRecordsTest, ProtectedAndReadOnlyTargetsAreNeverOffered) {
    Open();
    // Opened with the read-only button of its password prompt.
    std::string locked = TargetText("ReadOnly=1\r\n");
    const size_t signature = locked.find("Signature=");
    // The old value is replaced up to its line end. The new signature includes a password, which
    // makes opening the base ask for it.
    locked.replace(signature, locked.find("\r\n", signature) - signature,
                   "Signature=" + MakeSignature(45000, "reader"));
    // The answer has to be waiting before Open, which asks while it runs.
    ui.AnswerPassword(TPasswordOutcome::ReadOnly);
    const int protectedBase = Open(locked, "protected.ovb");
    // A base file nobody may write.
    const std::string path = folder.File("readonly.ovb");
    WriteFileBytes(path, TargetText());
    ::chown(path.c_str(), TScopedUnprivileged::UserId(), gid_t(-1));
    ::chmod(path.c_str(), 0444);
    int readOnlyBase = -1;
    {
        // Mode 0444 does not stop root from writing, so under root the file would open as
        // writable. The privileges are dropped for this one opening and return at the end of the
        // block.
        TScopedUnprivileged unprivileged;
        readOnlyBase = catalogue.OpenBaseFile(path, false, true);
    }
    const int writable = Open(TargetText(), "writable.ovb");
    // The numbers follow the order of opening, with the source as 0.
    ASSERT_EQ(protectedBase, 1);
    ASSERT_EQ(readOnlyBase, 2);
    ASSERT_EQ(writable, 3);
    ASSERT_TRUE(Base(protectedBase).ini->ReadOnly);
    ASSERT_TRUE(Base(readOnlyBase).ini->ReadOnly);

    const TCommandInputs inputs = CommandInputsOf(catalogue.Bases, 0);
    // Of four open bases one remains: the source is no target for itself, and the two read-only
    // ones drop out.
    ASSERT_EQ(inputs.copyTargets.size(), 1u);
    EXPECT_EQ(inputs.copyTargets[0].tag, writable);

    // Nor is a copy made into them by any other way.
    list.ShowBase(0, writable, true);
    // Counts how often the dialog is reached; a refused target must be turned away before anyone
    // is asked to match columns.
    int asked = 0;
    TCopyContext context{catalogue, list, window, ui, clock, [&](TCopyToDialog& d) {
                             ++asked;
                             return d.Accept(ui);
                         }};
    // Calls the copy directly, past the list of offered targets.
    for (const int t : {protectedBase, readOnlyBase}) {
        EXPECT_EQ(CopyRecordsTo(context, 0, t), 0);
        EXPECT_EQ(Base(t).base.size(), 1u);
        EXPECT_FALSE(Base(t).ini->Modified);
    }
    // Checked before the writable copy below, which does open the dialog and raises the count.
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(CopyRecordsTo(context, 0, writable), 1);
}

// Records leave an encrypted base for one that is not only with its password typed again; into
// another encrypted base they go as between any two bases.
TEST_F(CopyRecordsTest, CopyingOutOfAnEncryptedBaseAsksForItsPassword) {
    Open();
    Open(TargetText(), "target.ovb");
    std::string password = "Sealed";
    // Setting the key on the open base is enough to make it count as encrypted; nothing is
    // reopened.
    Base(0).ini->StrongKey = TStrongKey::DeriveNew(password);
    list.ShowBase(0, 1, true);
    list.SetCurrentRow(list.ShownRowOfKey(0, "00003"));
    TCopyContext ok{catalogue, list, window, ui, clock, [&](TCopyToDialog& d) { return d.Accept(ui); }};
    // The second try differs from the password in one capital letter. Since the first two copy
    // nothing, the third still starts from one record, and 1 + copied is right for each of them.
    struct {
        TPasswordOutcome outcome;
        const char* typed;
        int copied;
    } const cases[] = {
        {TPasswordOutcome::Cancel, "", 0},
        {TPasswordOutcome::Ok, "sealed", 0},
        {TPasswordOutcome::Ok, "Sealed", 1},
    };
    for (const auto& c : cases) {
        ui.AnswerPassword(c.outcome, c.typed);
        EXPECT_EQ(CopyRecordsTo(ok, 0, 1), c.copied) << c.typed;
        EXPECT_EQ(Base(1).base.size(), size_t(1 + c.copied)) << c.typed;
    }
    // Three answers for three copies: the question came once per copy, and a wrong password did
    // not lead to a second one.
    EXPECT_TRUE(ui.AllAnswersUsed());

    password = "Target";
    Base(1).ini->StrongKey = TStrongKey::DeriveNew(password);
    // No answer is waiting here, and the target now has a key of its own, so the copy must go
    // through without a question.
    EXPECT_EQ(CopyRecordsTo(ok, 0, 1), 1) << "no password is asked";
}
