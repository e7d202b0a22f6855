/*
 * Drives the record editor without a window: a test opens a small base, fills the editor from a
 * row or for a new record, changes its members and saves. The outcome is then read back from the
 * places a save reaches: the rows in memory, the sections of the base's ini file and the log. Fill
 * has to come before the edits, and an answer to a question must be queued before the call that
 * asks it. The free functions for cell texts, name comparison, automatic numbers and picture paths
 * are also checked directly.
 */
#include "records/RecordEditor.h"
#include "platform/TextUtils.h"

#include "records/RecordPictures.h"
#include "texts/LanguageTexts.h"

#include "SmallBase.h"

#include <QDir>
#include <QImage>

#include <algorithm>
#include <cstring>
#include <random>

using namespace orvisto;
using namespace orvisto::test;

namespace {

// The tests compare messages with these texts word for word, so a change here has to be followed
// there. A line missing from this list would leave the test to whatever text stands in for it.
const char kLanguage[] = "MessageNoNames=No names\n"
                         "MessageDoubleNames=Same as %RecName%?\n"
                         "FieldChecked=Yes\n"
                         "FieldNonChecked=No\n"
                         "MessageErrorPictureCopy=Copy failed:\n"
                         "RecordEditorNewRec=New record\n";

// The language texts are loaded once for the whole suite and shared by its tests, so a test that
// loads others must load kLanguage again before it ends. The editor is built from members of the
// base class, which exist before it does.
struct RecordEditorTest : TSmallBaseTest {
    TRecordEditor editor{ui, setup, clock};
    static void SetUpTestSuite() { LoadLanguageFromBytes(kLanguage); }
    static void TearDownTestSuite() { LoadLanguageFromBytes(""); }

    // The mode is set first because Fill takes no argument for it. The folder is passed with its
    // closing slash, since relative picture names are joined to it.
    void FillNew() {
        editor.EditMode = TRecordEditor::NewRecord;
        editor.Fill(Base(), folder.Path() + "/");
    }
    // Serves both editing and cloning. The key is looked up at each call, so a test may add rows
    // between two fills without keeping an index up to date.
    void FillRow(uint8_t mode, const std::string& key) {
        editor.EditMode = mode;
        editor.EditRowIndex = RowOfKey(key);
        editor.Fill(Base(), folder.Path() + "/");
    }
    // The keys of a record's section in file order.
    std::vector<std::string> SectionKeys(const std::string& section) {
        std::vector<std::string> keys;
        TIniFile& ini = *Base().ini;
        const int s = ini.FindSection(section);
        // A section that does not exist gives an empty list, so the comparison in the test fails
        // instead of a negative index being used.
        if (s < 0) return keys;
        for (size_t i = 0; i < ini.LineCount(size_t(s)); ++i) {
            const std::string_view line = ini.Line(size_t(s), i);
            // A line without "=" is kept whole: find then returns npos, and substr takes
            // everything up to the end.
            keys.emplace_back(line.substr(0, line.find('=')));
        }
        return keys;
    }
    // Writes a real PNG of one colour, so that the editor can decode it and report its size. The
    // folder part of the name must exist already, as QImage::save creates none.
    std::string Picture(const std::string& relative, int width = 40, int height = 20) {
        const std::string path = folder.File(relative);
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::red);
        EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
        return path;
    }
};

} // namespace

TEST_F(RecordEditorTest, NewRecordInAnEmptyBase) {
    // No record sections at all, and lastId back at 0, so that the first save has to produce key
    // 00001.
    Open(SmallBaseText({}, "\r\n"));
    Base().lastId = 0;
    FillNew();
    EXPECT_EQ(editor.Caption(), "New record");
    ASSERT_EQ(editor.FieldValues.size(), 8u);
    EXPECT_EQ(editor.FieldValues[0].first, "Genre");
    EXPECT_EQ(editor.FieldValues[7].second, "1") << "the automatic number of an empty base is firstNum";
    // The blanks around the name are cut on saving: the row and the log both hold "Nora Vale".
    editor.firstName = " Nora Vale ";
    editor.secondName = "";
    ASSERT_TRUE(editor.Save());
    EXPECT_EQ(editor.SavedKey, "00001");
    EXPECT_EQ(Value("Common", "LastID"), "00001");
    ASSERT_EQ(Base().base.size(), 1u);
    const TRow& row = Base().base[0];
    EXPECT_EQ(row[rfEntered], std::to_string(DayNumber(QDate(2024, 3, 10))));
    EXPECT_EQ(row[rfFirstColumn], "Nora Vale");
    // Compares order as well as presence. Col0 and Col1 are the two names, Col2 the carrier, and
    // the eight fields follow as Col3 to Col10, so field i is stored in column i + 3. Without
    // pictures and description there is no Img1 or Line1 key, though Imgs and Lines are written.
    EXPECT_EQ(SectionKeys("00001"),
              (std::vector<std::string>{"Ent", "Hoz", "Giv", "Gdt", "Imgs", "Col0", "Col1", "Col2", "Col3",
                                        "Col4", "Col5", "Col6", "Col7", "Col8", "Col9", "Col10", "Lines"}));
    ASSERT_EQ(Base().log->EntryCount(), 1);
    EXPECT_EQ(Base().log->EntryAction(0), laNewRecord);
    EXPECT_EQ(Base().log->LogEntries[0].RecordName, "Nora Vale") << "no \" - \" without a second name";
    EXPECT_EQ(Base().log->LogEntries[0].RecordNoText(), "00001");
}

TEST_F(RecordEditorTest, NamesAreRequired) {
    Open();
    FillNew();
    // Blanks alone count as no name. The refused save must leave no trace: no fourth row, and
    // lastId still 3, so no key is used up.
    editor.firstName = "  ";
    EXPECT_FALSE(editor.Save());
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"No names"}));
    EXPECT_EQ(Base().base.size(), 3u);
    EXPECT_EQ(Base().lastId, 3);
}

TEST_F(RecordEditorTest, DescriptionLinesAsWritten) {
    Open();
    FillRow(TRecordEditor::EditExisting, "00001");
    EXPECT_EQ(editor.description, "First line");
    // Empty lines vanish wherever they stand, and the lines left are numbered from 1 without gaps.
    // The first line loses its indent along with the blank line before it, while "  middle" inside
    // the text keeps its own.
    editor.description = "\n  first\n\n  middle  \nsecond  \n";
    ASSERT_TRUE(editor.Save());
    EXPECT_EQ(Value("00001", "Line1"), "first");
    // Blanks at a value's end are cut, as the next reading of the file would cut them.
    EXPECT_EQ(Value("00001", "Line2"), "  middle");
    EXPECT_EQ(Value("00001", "Line3"), "second");
    EXPECT_EQ(Value("00001", "Lines"), "3");
    EXPECT_EQ(Value("00001", "Line4"), "<none>");
    // The count is kept twice, in the section and in the row, and both have to agree after a save.
    EXPECT_EQ(Base().base[0][rfLines], "3");
    // Fewer lines later: the old keys go.
    FillRow(TRecordEditor::EditExisting, "00001");
    editor.description = "only";
    ASSERT_TRUE(editor.Save());
    EXPECT_EQ(Value("00001", "Line2"), "<none>");
    EXPECT_EQ(Base().log->EntryAction(Base().log->EntryCount() - 1), laEditRecord);
}

TEST_F(RecordEditorTest, CarrierValueBothWays) {
    Open();
    FillNew();
    editor.firstName = "X";
    editor.carrierIndex = 3;
    editor.carrierNumber = "5";
    ASSERT_TRUE(editor.Save());
    // The carrier's index and number share one stored value, index * 64 + number: 3 * 64 + 5 =
    // 197.
    EXPECT_EQ(Value(editor.SavedKey, "Col2"), "197");
    struct {
        const char* stored;
        int index;
        // Values that do not split into a valid pair are still shown as something usable. 64
        // leaves a remainder of 0 and shows number 1; 65000 = 1015 * 64 + 40 keeps the 40, while
        // an index of 1015 falls back to 0. Text and negative values give index 0 and number 1.
        const char* number;
    } cases[] = {{"197", 3, "5"}, {"64", 0, "1"},     {"0", 0, "1"},
                 {"x", 0, "1"},   {"65000", 0, "40"}, {"-5", 0, "1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Only the row in memory is changed, which is enough because Fill takes the column values
        // from the row.
        Base().base[0].Set(rfFirstColumn + 2, c.stored);
        FillRow(TRecordEditor::EditExisting, "00001");
        EXPECT_EQ(editor.carrierIndex, c.index);
        EXPECT_EQ(editor.carrierNumber, c.number);
    }
    // 63 is the largest remainder of a division by 64, so stepping up must stop there or the
    // number would spill into the index.
    editor.carrierNumber = "63";
    editor.CarrierUp();
    EXPECT_EQ(editor.carrierNumber, "63");
    // Text that is no number ends at the lower limit, 1, instead of blocking the step.
    editor.carrierNumber = "junk";
    editor.CarrierDown();
    EXPECT_EQ(editor.carrierNumber, "1");
}

TEST(RecordCells, TimeAndDateTexts) {
    // Blanks and underscores are places of the input mask left unfilled. "7 :5 " is padded to
    // 07:05 and an untouched mask reads as midnight, whereas an hour of 25 or a minute of 60 gives
    // an empty value rather than a corrected one.
    struct {
        const char* text;
        const char* time;
    } times[] = {{"7 :5 ", "07:05"}, {"25:00", ""}, {"__:__", "00:00"},
                 {"23:59", "23:59"}, {"12:60", ""}, {"", "00:00"}};
    for (const auto& c : times) EXPECT_EQ(TimeCellValue(c.text), c.time) << c.text;
    // Unlike a time, an unfilled date is empty. The calendar decides about the rest: 2004 is a
    // leap year, so 29 February stands and 31 February does not, and year 0 is refused.
    struct {
        const char* text;
        const char* date;
    } dates[] = {{"31-02-2004", ""},
                 {"29-02-2004", "29-02-2004"},
                 {"__-__-____", ""},
                 {"1 -1 -2000", "01-01-2000"},
                 {"01-01-0000", ""}};
    for (const auto& c : dates) EXPECT_EQ(DateCellValue(c.text), c.date) << c.text;
}

TEST_F(RecordEditorTest, CellsByColumnType) {
    Open();
    FillRow(TRecordEditor::EditExisting, "00001");
    // Genre (single choice), Labels (multiple), Note, Year, Length, Bought, Original, Number.
    EXPECT_EQ(editor.EditorOf(0), TCellEditor::Dictionary);
    // The cell holds entry numbers and shows their names: the stored "2" reads as "Jazz", and a
    // multiple choice is joined by commas.
    EXPECT_EQ(editor.CellText(0), "Jazz");
    EXPECT_EQ(editor.CellText(1), "gift, rare");
    EXPECT_EQ(editor.CellText(6), "Yes");
    editor.CommitCell(2, "  a note  ");
    EXPECT_EQ(editor.FieldValues[2].second, "a note");
    // A year cell keeps the digits and drops everything else: " 19x9-5 " leaves 1, 9, 9, 5.
    editor.CommitCell(3, " 19x9-5 ");
    EXPECT_EQ(editor.FieldValues[3].second, "1995");
    // Compared without regard to case and outer blanks with the loaded FieldNonChecked text, "No",
    // and stored as 0.
    editor.CommitCell(6, " no ");
    EXPECT_EQ(editor.FieldValues[6].second, "0");
    editor.CommitCell(6, "maybe");
    EXPECT_EQ(editor.FieldValues[6].second, "0") << "anything else leaves the value";
    // The Cyrillic letter means yes even though the loaded words are English, so the key does not
    // depend on the interface language. The result tells whether the key was understood.
    EXPECT_TRUE(editor.YesNoKey(6, U'д'));
    EXPECT_EQ(editor.FieldValues[6].second, "1");
    EXPECT_FALSE(editor.YesNoKey(6, U'q'));
    editor.ToggleYesNo(6);
    EXPECT_EQ(editor.FieldValues[6].second, "0");
    EXPECT_EQ(editor.InputMask(4), "00:00;_");

    // A dictionary cell takes what the chooser hands back; a cancelled chooser leaves it.
    ui.AnswerChoice(std::vector<int>{2, 3});
    EXPECT_TRUE(editor.ChooseDictionary(1));
    EXPECT_EQ(editor.FieldValues[1].second, "2;3");
    // The request names the entries marked before the choice, 1 and 3, so that the chooser can
    // open with them. The new marks, 2 and 3, reach the cell only from the answer.
    EXPECT_EQ(ui.Transcript().back().text, "dictionary 2 multiple 1 3");
    ui.AnswerChoice(std::nullopt);
    EXPECT_FALSE(editor.ChooseDictionary(0));
    EXPECT_EQ(editor.FieldValues[0].second, "2");
    ASSERT_TRUE(editor.Save());
    // Field 1 lies in Col4 and field 6 in Col9, by the offset of three columns for names and
    // carrier.
    EXPECT_EQ(Value("00001", "Col4"), "2;3");
    EXPECT_EQ(Value("00001", "Col9"), "0");
}

TEST_F(RecordEditorTest, Owner) {
    Open();
    FillRow(TRecordEditor::EditExisting, "00003");
    EXPECT_TRUE(editor.ownerChecked);
    EXPECT_EQ(editor.OwnerName(), "Anna");
    editor.SetOwnerChecked(false);
    // Contact 0 stands for no owner, so clearing the box also forgets who it was.
    EXPECT_EQ(editor.OwnerContact, 0);
    // Checking the box without an owner asks for one at once, which is why the answer is queued
    // before SetOwnerChecked.
    ui.AnswerChoice(std::vector<int>{3});
    editor.SetOwnerChecked(true);
    EXPECT_EQ(editor.OwnerName(), "Vera");
    // An empty list is an answer, nobody marked, and differs from nullopt, which is a cancelled
    // choice.
    ui.AnswerChoice(std::vector<int>{});
    editor.ChooseOwner();
    EXPECT_FALSE(editor.ownerChecked) << "nobody marked unchecks the box";
    ui.AnswerChoice(std::vector<int>{2});
    editor.ChooseOwner();
    ASSERT_TRUE(editor.Save());
    EXPECT_EQ(Value("00003", "Hoz"), "2");
    // A contact number beyond the list shows no name.
    Base().base[size_t(RowOfKey("00003"))].Set(rfOwner, "99");
    FillRow(TRecordEditor::EditExisting, "00003");
    EXPECT_EQ(editor.OwnerName(), "");
}

TEST_F(RecordEditorTest, DuplicateNames) {
    Open();
    setup.WarningDoubleNames = true;
    // The stored text differs from the name typed below in case and blanks, and it stands in the
    // second name while the typed one is a first name. Both normalise to THEWALL, so one match in
    // either column is enough for the question.
    Base().base[1].Set(rfFirstColumn + 1, "thewall");
    FillNew();
    editor.firstName = "The  Wall";
    ui.AnswerYesNo(false);
    EXPECT_FALSE(editor.Save());
    EXPECT_EQ(ui.Transcript().back().text, "Same as \"Wren - thewall\"?");
    // The refused save left the editor's contents alone, so the same record can be saved again
    // without another Fill.
    ui.AnswerYesNo(true);
    EXPECT_TRUE(editor.Save());
    // Editing never asks, even with the same names.
    FillRow(TRecordEditor::EditExisting, "00001");
    // "Wren" is the first name of another record, and no answer is queued here: the check after
    // the save shows that the queue is empty.
    editor.firstName = "Wren";
    EXPECT_TRUE(editor.Save());
    EXPECT_TRUE(ui.AllAnswersUsed());
    // A blank name matches nothing.
    FillNew();
    editor.firstName = "Unique";
    editor.secondName = "  ";
    EXPECT_TRUE(editor.Save());
}

TEST_F(RecordEditorTest, CloneKeepsOwnerPicturesAndDescriptionTakesTheNextNumberButNotTheLoan) {
    Open();
    const std::string cover = Picture("cover.png");
    // A reference into the base's rows, used up to the fill and not after Save, which appends a
    // row of its own.
    TRow& lent = Base().base[size_t(RowOfKey("00002"))];
    lent.Set(rfOwner, "3");
    // Description lines and picture names are read from the section, their counts from the row.
    // Both have to be set, or the clone would have nothing to copy.
    Base().ini->WriteString("00002", "Line1", "Signed");
    Base().ini->WriteString("00002", "Img1", "\"cover.png\"");
    lent.Set(rfLines, "1");
    lent.Set(rfImages, "1");
    const int32_t next = NextAutoNumber(Base());
    // If the next number were 2, the number copied from record 00002 and a newly assigned one
    // could not be told apart below.
    ASSERT_NE(next, 2);
    FillRow(TRecordEditor::CloneRecord, "00002");
    ASSERT_EQ(editor.PictureNames, (std::vector<std::string>{"cover.png"})) << "quotes dropped";
    ASSERT_EQ(editor.ShownPictures.size(), 1u);
    EXPECT_EQ(editor.ShownPictures[0].path, cover);
    EXPECT_EQ(editor.ShownPictures[0].width, 40);
    ASSERT_TRUE(editor.Save());
    EXPECT_EQ(editor.SavedKey, "00004");
    const TRow& clone = Base().base.back();
    EXPECT_EQ(clone[rfOwner], "3");
    // The loan belongs to the one copy that was lent, so debtor and date start at 0 in the row,
    // and Giv does in the file.
    EXPECT_EQ(clone[rfDebtor], "0");
    EXPECT_EQ(clone[rfGivenDate], "0");
    EXPECT_EQ(clone[rfEntered], std::to_string(DayNumber(QDate(2024, 3, 10))));
    EXPECT_EQ(clone[size_t(rfFirstColumn) + 10], std::to_string(next)) << "the base's next automatic number";
    EXPECT_EQ(Value("00004", "Line1"), "Signed");
    EXPECT_EQ(Value("00004", "Img1"), "cover.png");
    EXPECT_EQ(Value("00004", "Giv"), "0");
}

TEST_F(RecordEditorTest, DamagedCountsReadAsNothing) {
    struct {
        const char* lines;
        // Text, negative numbers, a number too large for 32 bits, and the largest 32-bit number,
        // which is valid as a number but far beyond what the section holds.
        const char* images;
    } cases[] = {{"x", "x"}, {"-4", "-1"}, {"99999999999", "2147483647"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        const std::string records =
            std::string("[00001]\r\nEnt=45100\r\nHoz=x\r\nGiv=0\r\nGdt=0\r\nImgs=") + c.images +
            "\r\nCol0=A\r\nCol1=B\r\nCol2=junk\r\nCol3=77\r\nLines=" + c.lines + "\r\n\r\n";
        // Each case opens a base under a file name of its own, so the list is emptied first and
        // Base() means the one just opened.
        TSmallBaseTest::catalogue.Bases.clear();
        Open(SmallBaseText({}, records), std::string("damaged") + c.images + ".ovb");
        FillRow(TRecordEditor::EditExisting, "00001");
        // The bound shows that a huge Lines value does not turn into an equally long text.
        EXPECT_LE(editor.description.size(), 200000u);
        EXPECT_EQ(editor.OwnerContact, 0);
        EXPECT_EQ(editor.carrierIndex, 0);
        EXPECT_EQ(editor.CellText(0), "") << "an entry number no entry has";
        EXPECT_TRUE(editor.ShownPictures.empty());
        // Cleared after Fill, so that a flag set later can come only from Closed.
        Base().ini->Modified = false;
        // Cancel: nothing written.
        editor.Closed();
        EXPECT_FALSE(Base().ini->Modified);
    }
}

TEST_F(RecordEditorTest, NextAutoNumber) {
    Open();
    TBase& base = Base();
    // Puts the given texts into the Number column row by row. Rows without a text get an empty
    // one, so numbers from the previous step cannot linger.
    auto numbers = [&](std::vector<std::string> values) {
        for (size_t i = 0; i < base.base.size(); ++i)
            base.base[i].Set(size_t(rfFirstColumn) + 10, i < values.size() ? values[i] : "");
    };
    // The lowest free number wins, not the highest plus one: with 1, 2 and 4 taken, 3 is next.
    numbers({"1", "2", "4"});
    EXPECT_EQ(NextAutoNumber(base), 3);
    numbers({"1", "2", "3"});
    EXPECT_EQ(NextAutoNumber(base), 4);
    // Only the plain spelling occupies a number. The same holds for " 12" below, whose leading
    // blank leaves 12 free.
    numbers({"007", "1", ""});
    EXPECT_EQ(NextAutoNumber(base), 2);
    numbers({"1", "2", "007"});
    EXPECT_EQ(NextAutoNumber(base), 3) << "007 does not block 7, nor 3";
    base.firstNum = 10;
    numbers({"10", "11", " 12"});
    EXPECT_EQ(NextAutoNumber(base), 12);
    // Take remembers what it has handed out, so several new records can be numbered before any is
    // stored. NextAutoNumber alone would give 12 each time.
    TFreeNumbers free(base);
    EXPECT_EQ(free.Take(), 12);
    EXPECT_EQ(free.Take(), 13);
    EXPECT_EQ(free.Take(), 14) << "beyond the records' count";
    base.autoNum = false;
    // -1 means that the base does not number by itself.
    EXPECT_EQ(NextAutoNumber(base), -1);
    base.autoNum = true;
    base.base.clear();
    EXPECT_EQ(NextAutoNumber(base), 10);
}

// The numbers are read in chunks of rows: a gap anywhere, in the last partial chunk too, and rows
// too short to hold the column are found as a row-by-row reading finds them.
TEST_F(RecordEditorTest, NextAutoNumberOverManyRows) {
    Open();
    TBase& base = Base();
    const size_t slot = size_t(rfFirstColumn) + 10;
    // A copy, not a reference, because assign below replaces the rows it comes from.
    const TRow model = base.base[0];
    // The fixed seed makes each run shuffle the same way, so a failure can be repeated.
    std::mt19937 random(16);
    // Sizes just below, at and above 64, then larger ones that are no multiple of it: 1031 = 16 *
    // 64 + 7. With the gap at the last number, the answer is the records' count itself.
    for (const size_t records : {size_t(63), size_t(64), size_t(65), size_t(1000), size_t(1031)}) {
        for (const size_t gap : {size_t(1), records / 2, records}) {
            std::vector<std::string> values;
            for (size_t k = 1; k <= records; ++k) values.push_back(k == gap ? "x" : std::to_string(k));
            std::shuffle(values.begin(), values.end(), random);
            base.base.assign(records, model);
            for (size_t i = 0; i < records; ++i) base.base[i].Set(slot, values[i]);
            base.firstNum = 1;
            EXPECT_EQ(NextAutoNumber(base), int32_t(gap)) << records << " records, gap " << gap;
            // A row cut short holds no number: its number becomes free.
            const size_t cut = random() % records;
            // The number this cut will free. If the cut row is the one holding "x", it frees
            // nothing, and the gap stands in for it.
            const int32_t held = ParseInteger(base.base[cut][slot]).value_or(int32_t(gap));
            base.base[cut].Resize(slot);
            // The lower of two free numbers: with the gap at 32, cutting the row of 5 gives 5, and
            // cutting the row of 50 still gives 32.
            EXPECT_EQ(NextAutoNumber(base), std::min<int32_t>(held, int32_t(gap))) << records << " records";
        }
    }
}

TEST(RecordNames, NormalizeAndSame) {
    // Blanks go everywhere, inside the name too, and capitals are made for Cyrillic letters as
    // well, ё included.
    EXPECT_EQ(NormalizeName(" The  Wall "), "THEWALL");
    EXPECT_EQ(NormalizeName("ёлка Ель"), "ЁЛКАЕЛЬ");
    // SameName expects names already normalised. Two empty names are not the same, or records
    // without a second name would all match each other.
    EXPECT_TRUE(SameName("THEWALL", "THEWALL"));
    EXPECT_FALSE(SameName("", ""));
    EXPECT_FALSE(SameName("THEWAL", "THEWALL"));
}

// ---- Pictures -------------------------------------------------------------------------------------

TEST(RecordPictureNames, ResolveAndMakeRelative) {
    EXPECT_EQ(ResolvePictureName("covers/a.png", "/data/bases/"), "/data/bases/covers/a.png");
    // A drive letter or a leading slash marks a full path, which is left as it is.
    EXPECT_EQ(ResolvePictureName("D:\\covers\\a.png", "/data/bases/"), "D:\\covers\\a.png");
    EXPECT_EQ(ResolvePictureName("/pics/a.png", "/data/bases/"), "/pics/a.png");
    // The folder is compared without regard to case, but the rest of the name keeps its spelling.
    // A path outside the folder stays absolute.
    EXPECT_EQ(MakeRelativeName("/data/Bases/covers/a.png", "/data/bases/"), "covers/a.png");
    EXPECT_EQ(MakeRelativeName("/elsewhere/a.png", "/data/bases/"), "/elsewhere/a.png");
}

TEST_F(RecordEditorTest, AddingAndRemovingPictures) {
    Open();
    const std::string inside = Picture("inside.png", 100, 50);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder.File("sub"))));
    Picture("sub/deeper.png");
    TTempFolder elsewhere;
    const std::string outside = elsewhere.File("outside.png");
    QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString(outside), "PNG");
    WriteFileBytes(folder.File("broken.png"), "not a picture");

    FillNew();
    editor.firstName = "Pictures";
    EXPECT_TRUE(editor.AddPicture(inside));
    EXPECT_TRUE(editor.AddPicture(folder.File("sub/deeper.png")));
    EXPECT_TRUE(editor.AddPicture(outside));
    EXPECT_TRUE(editor.AddPicture(folder.File("broken.png")));
    EXPECT_EQ(editor.PictureNames,
              (std::vector<std::string>{"inside.png", "sub/deeper.png", outside, "broken.png"}));
    EXPECT_EQ(editor.ShownPictures.size(), 3u) << "a file that is not a picture is not shown";
    // The entry is emptied, not erased, so the indices of the pictures after it stay valid until
    // the save.
    editor.RemovePicture(1);
    EXPECT_EQ(editor.PictureNames[1], "");
    EXPECT_TRUE(FileExists(folder.File("sub/deeper.png"))) << "the file stays";
    ASSERT_TRUE(editor.Save());
    // Saving skips the emptied entry and closes the gap: of four names three remain, and those at
    // indices 2 and 3 become Img2 and Img3.
    EXPECT_EQ(Value(editor.SavedKey, "Imgs"), "3");
    EXPECT_EQ(Value(editor.SavedKey, "Img2"), outside);
    EXPECT_EQ(Value(editor.SavedKey, "Img3"), "broken.png");
}

TEST_F(RecordEditorTest, CopyingIntoThePictureFolder) {
    Open();
    TBase& base = Base();
    base.copyPicture = true;
    base.pictureDir = "covers/";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder.File("covers"))));
    const std::string there = Picture("covers/there.png");
    TTempFolder elsewhere;
    const std::string outside = elsewhere.File("outside.jpg");
    WriteFileBytes(outside, "bytes of a picture");

    FillNew();
    EXPECT_TRUE(editor.AddPicture(there));
    EXPECT_EQ(editor.PictureNames.back(), "covers/there.png") << "already in the folder: not copied";
    // The same source twice must give two files, as a second copy under the first name would
    // overwrite it.
    EXPECT_TRUE(editor.AddPicture(outside));
    EXPECT_TRUE(editor.AddPicture(outside));
    ASSERT_EQ(editor.PictureNames.size(), 3u);
    const std::string first = editor.PictureNames[1], second = editor.PictureNames[2];
    EXPECT_NE(first, second);
    // The copy's name is not predictable, so its length is checked: eight characters and the
    // source's extension.
    EXPECT_EQ(first.size(), std::string("covers/12345678.jpg").size());
    EXPECT_EQ(ReadFileBytes(folder.File(first)), "bytes of a picture");
    EXPECT_EQ(ReadFileBytes(folder.File(second)), "bytes of a picture");

    // A picture folder that does not exist: the copy fails with the system's code and adds nothing.
    base.pictureDir = "missing/";
    EXPECT_FALSE(editor.AddPicture(outside));
    // The reason in words, as the system says it, not a bare code.
    EXPECT_EQ(ui.Messages().back(), std::string("Copy failed: ") + std::strerror(ENOENT));
    EXPECT_EQ(editor.PictureNames.size(), 3u);
    // A source that cannot be read.
    EXPECT_FALSE(editor.AddPicture(elsewhere.File("gone.jpg")));
    EXPECT_EQ(ui.Messages().back(), std::string("Copy failed: ") + std::strerror(ENOENT));
}

// A base made on the older platform stores its folders with backslashes: "covers\\" as the picture
// folder, "covers\\a.png" as a picture. They are folders here too, and a lone backslash is none.
TEST_F(RecordEditorTest, BackslashesOfStoredPathsAreFolderSeparators) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder.File("covers/sub"))));
    Picture("covers/a.png");
    Picture("covers/sub/b.png");
    TTempFolder elsewhere;
    const std::string outside = elsewhere.File("outside.jpg");
    WriteFileBytes(outside, "bytes of a picture");
    struct Case {
        const char* pictureDir;
        const char* copiedInto; // relative to the base's folder
    } cases[] = {{"covers\\", "covers/"}, {"covers\\sub\\", "covers/sub/"}, {"\\", ""}};
    for (const Case& c : cases) {
        const std::string records = "[00001]\r\nEnt=45100\r\nGiv=0\r\nGdt=0\r\nCol0=Old\r\nCol1=Disc\r\n"
                                    "Imgs=2\r\nImg1=covers\\a.png\r\nImg2=covers\\sub\\b.png\r\n\r\n";
        Open(SmallBaseText(std::string("CopyPicture=1\r\nPictureDir=") + c.pictureDir + "\r\n", records));
        FillRow(TRecordEditor::EditExisting, "00001");
        ASSERT_EQ(editor.ShownPictures.size(), 2u) << c.pictureDir << ": both pictures are found";
        EXPECT_EQ(PictureFolder(Base(), folder.Path() + "/"), folder.Path() + "/" + c.copiedInto)
            << c.pictureDir;
        ui.ClearTranscript();
        ASSERT_TRUE(editor.AddPicture(outside))
            << c.pictureDir << ": " << (ui.Messages().empty() ? "" : ui.Messages()[0]);
        const std::string added = editor.PictureNames.back();
        // Cuts the eight characters and the extension off the end, which leaves the folder part to
        // compare.
        EXPECT_EQ(added.substr(0, added.size() - std::string("12345678.jpg").size()), c.copiedInto) << added;
        EXPECT_EQ(ReadFileBytes(folder.File(added)), "bytes of a picture") << added;
        ASSERT_TRUE(catalogue.CloseCurrentBase());
    }
}

TEST_F(RecordEditorTest, ThePictureDialogsFiltersSpeakTheInterfaceLanguage) {
    // Keeps the file choice's filters, which the scripted user does not record.
    struct TFilterCapture : TScriptedUserInterface {
        std::vector<std::string> filters;
        std::optional<std::string> ChooseOpenFile(const TFileChoice& choice) override {
            filters = choice.filters;
            // Passes the call on, so the queued answer is still used up and recorded.
            return TScriptedUserInterface::ChooseOpenFile(choice);
        }
    } user;
    Open();
    LoadLanguageFromBytes("PictureFileFilter = Рисунки\nAllFilesFilter = Все файлы (*)\n");
    TRecordEditor chooser(user, setup, clock);
    chooser.Fill(Base(), folder.Path() + "/");
    user.AnswerFile(std::nullopt);
    EXPECT_FALSE(chooser.ChooseAndAddPicture());
    // Restored before the first ASSERT, which would otherwise leave the test early and the Russian
    // texts in place for the rest of the suite.
    LoadLanguageFromBytes(kLanguage);
    ASSERT_EQ(user.filters.size(), 2u);
    // rfind from position 0 tests for a prefix. The patterns in parentheses are added to the
    // picture filter's text, while the text for all files already has its own.
    EXPECT_EQ(user.filters[0].rfind("Рисунки (", 0), 0u) << user.filters[0];
    EXPECT_NE(user.filters[0].find("*.png"), std::string::npos);
    EXPECT_EQ(user.filters[1], "Все файлы (*)");
}
