/*
 * Google Test cases for base files at the level below the catalogue: creating a file from a
 * design, opening it into a TBase, and adding, rewriting and erasing records. An open base holds
 * its data twice, as rows in memory and as keys in its ini store; AppendRecord and EraseRecord
 * change both, while WriteRecord and SaveEditedRecord are given just the store. The tests
 * therefore look at both sides and often open the file again to see what reached the disk. The
 * fixture gives each test its own folder, a fixed day and a scripted user interface.
 */
#include "storage/BaseFile.h"
#include "platform/Clock.h"
#include "platform/ScriptedUserInterface.h"
#include "storage/BaseFormat.h"
#include "storage/MyIniFiles.h"
#include "texts/LanguageTexts.h"

#include "TestSupport.h"

using namespace orvisto;
using namespace orvisto::test;

namespace {

// The fixture's clock and the entry days of records both use this day, so results do not depend on
// when the tests run.
const QDate kToday(2026, 12, 22);

TBaseDesign MusicDesign() {
    TBaseDesign design;
    design.name = "Пластинки";
    design.columnNames = {"Исполнитель", "Альбом", "Носитель", "Жанр", "Год"};
    design.columnCodes = {ctName1, ctName2, ctCarrier, 31, ctDigits};
    design.dictionaries = {"Жанры", "Страны"};
    // Two of the four survive trimming, so the file numbers them 1 and 2. In an opened base they
    // stand at positions 6 and 7, behind six other entries.
    design.carriers = {" Винил ", "", "   ", "Blu-ray"};
    design.autoNum = true;
    design.autoNumField = 5;
    design.pictureDir = "covers\\";
    return design;
}

// The five column texts match the five columns of MusicDesign; a column added there needs a text
// here. Fields not set keep the defaults of TRecordData.
TRecordData Record(std::string first, std::string second) {
    TRecordData record;
    record.entered = std::to_string(DayNumber(kToday));
    record.columns = {std::move(first), std::move(second), "65", "1", "1977"};
    return record;
}

// The section's key names in file order.
std::vector<std::string> KeyOrder(const TIniFile& ini, const std::string& section) {
    std::vector<std::string> names;
    const int s = ini.FindSection(section);
    if (s < 0) return names;
    for (size_t l = 0; l < ini.LineCount(size_t(s)); ++l) {
        const std::string_view line = ini.Line(size_t(s), l);
        // For a line without '=' find gives npos, and substr then returns the whole line as the
        // name.
        names.emplace_back(line.substr(0, line.find('=')));
    }
    return names;
}

std::vector<std::string> Cells(const TRow& row) {
    std::vector<std::string> cells;
    for (size_t i = 0; i < row.size(); ++i) cells.push_back(row.Text(i));
    return cells;
}

struct BaseFileTest : ::testing::Test {
    TTempFolder dir;
    TScriptedUserInterface ui;
    TFixedClock clock{kToday};
    std::vector<TOverdueEntry> overdue;

    std::unique_ptr<TBase> Open(const std::string& path, TOpenOptions options = {}) {
        return OpenBase(path, options, ui, clock, overdue);
    }
};

} // namespace

TEST_F(BaseFileTest, NewBaseHoldsItsDesignAndOpensWithoutAWindow) {
    const std::string path = dir.File("new.ovb");
    ASSERT_TRUE(CreateBaseFile(path, MusicDesign(), DayNumber(kToday)));

    {
        // The inner scope ends this read-only view before the file is opened as a base.
        TIniFile ini(path, true);
        EXPECT_EQ(KeyOrder(ini, "Common"),
                  (std::vector<std::string>{"BaseName", "LastID", "MinorVersion", "CreateDate", "Password",
                                            "ReadOnly", "AutoNum", "AutoGroup", "FirstNum", "AutoNumField",
                                            "Signature", "CopyPicture", "PictureDir"}));
        EXPECT_EQ(ini.ReadString("Common", "LastID", ""), "00000");
        EXPECT_EQ(ini.ReadString("Dict2", "Last", ""), "0");
        EXPECT_EQ(ini.ReadString("Columns", "Order5", ""), "5");
        EXPECT_EQ(ini.ReadString("Columns", "Width5", ""), "0");
        // Blank carrier lines are dropped, the others trimmed.
        EXPECT_EQ(KeyOrder(ini, "Carriers"), (std::vector<std::string>{"1", "2", "Count"}));
        // The sections in the order of a new base.
        std::vector<std::string> sections;
        for (size_t s = 0; s < ini.SectionCount(); ++s) sections.push_back(ini.SectionName(s));
        EXPECT_EQ(sections,
                  (std::vector<std::string>{"Common", "Format", "Dict1", "Dict2", "Columns", "Carriers"}));
    }

    const auto base = Open(path);
    ASSERT_TRUE(base);
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_EQ(base->name, "Пластинки");
    EXPECT_EQ(base->cols, 5);
    EXPECT_EQ(base->columns[3].colType, 31);
    EXPECT_EQ(base->columns[4].name, "Год");
    // Item 0 of a dictionary is its name, so one without values still has one item, and value
    // numbers start at 1.
    EXPECT_EQ(base->dictionaries, (std::vector<std::vector<std::string>>{{"Жанры"}, {"Страны"}}));
    EXPECT_EQ(base->carriers.size(), 8u);
    EXPECT_EQ(base->carriers[6], "Винил");
    EXPECT_EQ(base->carriers[7], "Blu-ray");
    EXPECT_TRUE(base->autoNum);
    EXPECT_EQ(base->autoNumField, 5);
    EXPECT_EQ(base->pictureDir, "covers\\");
    EXPECT_EQ(base->lastId, 0);
    EXPECT_TRUE(base->base.empty());
    EXPECT_TRUE(base->log);
    EXPECT_EQ(base->filter.values.size(), 5u);
}

TEST_F(BaseFileTest, RecordsAreAppendedWrittenReadAndErased) {
    const std::string path = dir.File("records.ovb");
    ASSERT_TRUE(CreateBaseFile(path, MusicDesign(), DayNumber(kToday)));
    {
        auto base = Open(path);
        ASSERT_TRUE(base);
        TRecordData first = Record("Pink Floyd", "Animals");
        first.lines = {"Первая строка", "Вторая строка", "Третья"};
        first.images = {"covers\\animals.jpg"};
        EXPECT_EQ(AppendRecord(*base, first), "00001");
        EXPECT_EQ(AppendRecord(*base, Record("Кино", "Группа крови")), "00002");
        EXPECT_EQ(AppendRecord(*base, Record("Aquarium", "Radio Africa")), "00003");
        EXPECT_EQ(base->lastId, 3);
        EXPECT_EQ(base->ini->ReadString("Common", "LastID", ""), "00003");
        // A new record's keys in the order the record editor creates them.
        EXPECT_EQ(KeyOrder(*base->ini, "00001"),
                  (std::vector<std::string>{"Ent", "Hoz", "Giv", "GDt", "Imgs", "Col0", "Col1", "Col2",
                                            "Col3", "Col4", "Line1", "Line2", "Line3", "Lines", "Img1"}));

        // Rewritten with a shorter description and no picture: the keys beyond go.
        first.lines = {"Одна строка"};
        first.images.clear();
        first.debtor = "2";
        first.givenDate = std::to_string(DayNumber(kToday) - 3);
        WriteRecord(*base->ini, "00001", first);
        TRecordData read;
        ASSERT_TRUE(ReadRecord(*base->ini, "00001", base->cols, read));
        EXPECT_EQ(read, first);
        // The default "gone" tells a removed key from one left with an empty value.
        EXPECT_EQ(base->ini->ReadString("00001", "Line2", "gone"), "gone");
        EXPECT_EQ(base->ini->ReadString("00001", "Img1", "gone"), "gone");

        EXPECT_TRUE(EraseRecord(*base, "00002"));
        // The second call finds nothing left to erase and reports false.
        EXPECT_FALSE(EraseRecord(*base, "00002"));
        EXPECT_FALSE(ReadRecord(*base->ini, "00002", base->cols, read));
        EXPECT_EQ(base->base.size(), 2u);
        ASSERT_TRUE(base->ini->UpdateFile());
    }

    // What was written opens as the rows that were built in memory; numbers are never reused.
    const auto reopened = Open(path);
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->base.size(), 2u);
    EXPECT_EQ(reopened->lastId, 3);
    EXPECT_EQ(reopened->base[0].Text(rfKey), "00001");
    EXPECT_EQ(reopened->base[0].Text(rfLines), "1");
    EXPECT_EQ(reopened->base[0].Text(rfImages), "0");
    EXPECT_EQ(reopened->base[0].Text(rfDebtor), "2");
    EXPECT_EQ(reopened->base[1].Text(rfKey), "00003");
    // Record 2 was erased, so row 1 is record 3. Taking the expected row from RecordRow checks
    // that loading from the file fills the same cells as building the row in memory.
    EXPECT_EQ(Cells(reopened->base[1]), Cells(RecordRow("00003", Record("Aquarium", "Radio Africa"), 5)));
    EXPECT_EQ(ReadDescription(*reopened->ini, "00001"), std::vector<std::string>{"Одна строка"});
    EXPECT_TRUE(ReadPictures(*reopened->ini, "00003").empty());
    // LastID stayed at 3 after the erasure, so the next number is 4 although 2 is free.
    EXPECT_EQ(AppendRecord(*reopened, Record("New", "One")), "00004");
}

TEST_F(BaseFileTest, AnEditedRecordIsSavedWithTheKeysItHoldsNow) {
    const std::string path = dir.File("edited.ovb");
    ASSERT_TRUE(CreateBaseFile(path, MusicDesign(), DayNumber(kToday)));
    auto base = Open(path);
    ASSERT_TRUE(base);
    TRecordData record = Record("Pink Floyd", "Animals");
    record.lines = {"one", "two", "three"};
    record.images = {"a.jpg", "b.jpg"};
    // The flag marks a new record, which moves LastID on to its key. The two counts are the lines
    // and pictures the record held before, none here.
    SaveEditedRecord(*base->ini, "00001", record, true, 0, 0);
    EXPECT_EQ(base->ini->ReadString("Common", "LastID", ""), "00001");
    EXPECT_EQ(KeyOrder(*base->ini, "00001"),
              (std::vector<std::string>{"Ent", "Hoz", "Giv", "Gdt", "Imgs", "Col0", "Col1", "Col2", "Col3",
                                        "Col4", "Line1", "Line2", "Line3", "Lines", "Img1", "Img2"}));

    // Fewer lines and pictures: the old ones beyond go, and "LastID" stays for an existing record.
    base->ini->WriteString("Common", "LastID", "00007");
    record.lines = {"only"};
    record.images = {"c.jpg"};
    record.columns[3] = "2";
    // The old counts 3 and 2, against one line and one picture now, mean that Line2, Line3 and
    // Img2 are left over and have to go.
    SaveEditedRecord(*base->ini, "00001", record, false, 3, 2);
    TRecordData read;
    ASSERT_TRUE(ReadRecord(*base->ini, "00001", base->cols, read));
    EXPECT_EQ(read, record);
    EXPECT_EQ(base->ini->ReadString("00001", "Line2", "gone"), "gone");
    EXPECT_EQ(base->ini->ReadString("00001", "Img2", "gone"), "gone");
    EXPECT_EQ(base->ini->ReadString("Common", "LastID", ""), "00007");
}

// Rows loaded into a pool may be moved anywhere: a row taken out of a base keeps its texts after
// the base (and its pools) are gone.
TEST_F(BaseFileTest, RowsTakenFromABaseOutliveIt) {
    const std::string path = dir.File("rows.ovb");
    ASSERT_TRUE(CreateBaseFile(path, MusicDesign(), DayNumber(kToday)));
    {
        auto base = Open(path);
        // Nothing calls UpdateFile here: the 50 records reach the file when the base is destroyed
        // at the end of the scope.
        for (int i = 0; i < 50; ++i) AppendRecord(*base, Record("Artist " + std::to_string(i), "Album"));
    }
    // The rows have to come from loading, since the test is about texts held in the base's pools.
    auto base = Open(path);
    ASSERT_EQ(base->base.size(), 50u);
    ASSERT_FALSE(base->rowPools.empty());
    TRowList kept;
    kept.push_back(std::move(base->base[7]));
    TRow assigned;
    // Move construction above and move assignment here are separate paths, and both have to keep
    // the text valid.
    assigned = std::move(base->base[8]);
    base.reset();
    EXPECT_EQ(kept[0].Text(rfFirstColumn), "Artist 7");
    EXPECT_EQ(assigned.Text(rfFirstColumn), "Artist 8");
    // Rows count from 0 and records from 1, so row 8 is record 00009.
    EXPECT_EQ(assigned.Text(rfKey), "00009");
}

TEST(BaseKeys, NamesOfNumberedKeys) {
    EXPECT_EQ(DictSection(0), "Dict0");
    EXPECT_EQ(DictSection(8), "Dict8");
    EXPECT_EQ(ColumnKey(12), "Col12");
    EXPECT_EQ(LineKey(1), "Line1");
    EXPECT_EQ(ImageKey(3), "Img3");
    // The extension is looked for in the file name alone: the dot of the folder /a.b stays, even
    // when the file itself has no extension.
    EXPECT_EQ(ChangeFileExt("/a.b/base.ovb", ".log"), "/a.b/base.log");
    EXPECT_EQ(ChangeFileExt("/a.b/base", ".bak"), "/a.b/base.bak");
}
