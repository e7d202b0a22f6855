/*
 * Follows a source table into a base. For a new base, kinds are proposed from the values and
 * turned into a design, together with a map from source to base columns; for an open base, the map
 * comes from matching column names. The preview and the import both work from that map and must
 * agree on what is added and refused, but only the import may change the base. The remaining tests
 * cover cancelling and a base that is read-only.
 */
#include "import/Importer.h"
#include "import/CsvSource.h"

#include "storage/BaseDesign.h"
#include "storage/BaseFile.h"
#include "storage/LogFile.h"
#include "storage/MyIniFiles.h"

#include "SmallBase.h"

using namespace orvisto;
using namespace orvisto::test;

namespace {

// Reads with the separator and header row detected, so the first line of each sample must look
// like titles.
TSourceTable Table(const std::string& csv) {
    TSourceTable table;
    EXPECT_EQ(ReadCsvBytes(csv, {}, table), TSourceError::None);
    return table;
}

struct ImporterTest : TSmallBaseTest {};

} // namespace

TEST(ImportDesign, KindsProposedFromValues) {
    const TSourceTable table = Table("Artist,Title,Format,Year,Bought,Length,Original,Styles,Genre,Note\n"
                                     "Luna,Afterglow,CD,2018,03.01.2024,45:10,yes,Rock; Jazz,Rock,first\n"
                                     "Luna,Moonrise,LP,2019,2024-02-01,3:05,no,Jazz,Rock,second\n"
                                     "Wren,Two Chairs,CD,2006,1.2.2020,12:00,да,Pop; Rock,Jazz,third\n"
                                     "Wren,Stones,CD,2007,,,нет,Rock; Pop,Rock,fourth\n");
    // Values decide the kind: all three ways of writing a date count, and the empty cell in Bought
    // does not spoil the column. Styles holds lists split by semicolons, Genre repeats single
    // values, and Note never repeats, so it stays text.
    const std::vector<TImportKind> kinds = ProposeKinds(table);
    // "45:10" is no time of day: the length column stays text.
    EXPECT_EQ(kinds, (std::vector<TImportKind>{ikName1, ikName2, ikCarrier, ikDigits, ikDate, ikText, ikBool,
                                               ikMulti, ikSingle, ikText}));
    std::vector<int> map;
    const TBaseDesign design = DesignOfKinds(table, kinds, "Imported", map);
    // A single-choice column has code 30 plus its dictionary's number, a multiple-choice one 40
    // plus it. Styles owns dictionary 1 and gives 41, Genre owns dictionary 2 and gives 32.
    EXPECT_EQ(design.columnCodes, (std::vector<int32_t>{0, 1, 2, 6, 8, 5, 9, 41, 32, 5}));
    EXPECT_EQ(design.columnNames[0], "Artist");
    EXPECT_EQ(design.columnNames[2], "Format");
    EXPECT_EQ(design.dictionaries, (std::vector<std::string>{"Styles", "Genre"}));
    EXPECT_EQ(map, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // Left out, a second name column and more dictionaries than a base holds.
    std::vector<TImportKind> chosen(10, ikSingle);
    chosen[0] = ikSkip;
    chosen[1] = ikName1;
    chosen[2] = ikName1;
    const TBaseDesign changed = DesignOfKinds(table, chosen, "Imported", map);
    // The skipped column maps to -1 and Title becomes column 0. Format, the second one chosen as
    // first name, falls back to a text column. Columns 1 and 2 exist in the design even without a
    // source, so Format lands at 3 and the seven dictionaries at 4 to 10.
    EXPECT_EQ(map, (std::vector<int>{-1, 0, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(changed.columnCodes, (std::vector<int32_t>{0, 1, 2, 5, 31, 32, 33, 34, 35, 36, 37}));
    EXPECT_EQ(changed.dictionaries.size(), 7u);
}

TEST(ImportDesign, EightDictionariesAtMostAndNamesOnlyFromText) {
    std::string csv = "N,T";
    for (int i = 0; i < 10; ++i) csv += ",D" + std::to_string(i);
    csv += "\n";
    // Each D column alternates between "va" and "vb", three rows each, so all ten look like
    // dictionaries. The names differ in every row.
    for (int r = 0; r < 6; ++r) {
        csv += "n" + std::to_string(r) + ",t" + std::to_string(r);
        for (int i = 0; i < 10; ++i) csv += std::string(",v") + char('a' + r % 2);
        csv += "\n";
    }
    const std::vector<TImportKind> kinds = ProposeKinds(Table(csv));
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), ikSingle), 8);
    // The two columns beyond the limit of eight fall back to text.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), ikText), 2);
    // Digits never become a name.
    EXPECT_EQ(ProposeKinds(Table("Year,Artist,Title\n1999,a,b\n2000,c,d\n")),
              (std::vector<TImportKind>{ikDigits, ikName1, ikName2}));
}

TEST_F(ImporterTest, IntoAnOpenBaseWithDictionaryTextsMatchedAsCopyingMatchesThem) {
    Open();
    TBase& base = Base();
    const TSourceTable table = Table("artist,TITLE,Carrier,Genre,Labels,Year,Bought,Length,Original,Extra\n"
                                     "Mira,Dawn,2 lp,r o c k,LIVE; new,1999,2021-12-20,7:05,yes,x\n"
                                     "Mira,Dusk,vinyl,Ska,new,19x5,31.02.2020,later,maybe,y\n"
                                     "Mira,\"Two\nlines\",,ska,,,,,0,z\n");
    // Names match whatever their case. The base has Length at 7 and Bought at 8, hence the 8
    // before the 7, and Extra finds no column.
    const std::vector<int> map = MatchColumns(table, base);
    EXPECT_EQ(map, (std::vector<int>{0, 1, 2, 3, 4, 6, 8, 7, 9, -1}));

    const TImportPreview preview = PreviewImport(table, map, base);
    EXPECT_EQ(preview.records, 3);
    // "new", "vinyl" and "Ska" once each, however often they come.
    EXPECT_EQ(preview.newEntries, 3);
    EXPECT_EQ(preview.refused, 4); // 19x5, 31.02.2020, "later", "maybe"
    EXPECT_EQ(preview.changed, 3); // the date and the time written anew, the line break
    ASSERT_EQ(preview.rows.size(), 3u);
    // "r o c k" is found as Rock: neither case nor spaces count in the comparison.
    EXPECT_EQ(preview.rows[0][3].fate, TValueFate::Kept);
    EXPECT_EQ(preview.rows[1][3].fate, TValueFate::Added);
    EXPECT_EQ(preview.rows[2][3].fate, TValueFate::Kept) << "added once, then found";
    // The second index is the base column, not the source column: Year is the sixth in the source
    // but column 6, counted from 0, in the base. A refused value is shown as it was written.
    EXPECT_EQ(preview.rows[1][6].fate, TValueFate::Refused);
    EXPECT_EQ(preview.rows[1][6].shown, "19x5");
    // The preview leaves the base as it was.
    EXPECT_EQ(base.dictionaries[0].size(), 6u);
    EXPECT_EQ(base.carriers.size(), 10u);
    EXPECT_EQ(Value("Dict1", "Last"), "5");

    // The base may have no log until the import writes one, which counts as zero entries.
    const int logBefore = base.log ? base.log->EntryCount() : 0;
    const TImportResult result = ImportRows(table, map, base, clock);
    EXPECT_EQ(result.records, 3);
    EXPECT_EQ(result.newEntries, 3);
    EXPECT_EQ(result.refused, 4);
    ASSERT_TRUE(base.log);
    EXPECT_EQ(base.log->EntryCount() - logBefore, 3);
    EXPECT_EQ(base.lastId, 6);
    EXPECT_EQ(base.base.size(), 6u);

    EXPECT_EQ(Value("00004", "Col0"), "Mira");
    // The carrier's code times 64 plus the number in front of its name: "2 lp" gives 9 * 64 + 2 =
    // 578. The base's own carriers follow code 6, so the third is 9 and the new fifth, "vinyl", is
    // 11; without a number it counts as one.
    EXPECT_EQ(Value("00004", "Col2"), std::to_string(9 * 64 + 2)) << "LP is the base's own third carrier";
    EXPECT_EQ(Value("00004", "Col3"), "1");
    // "LIVE" is found as entry 2, and "new" is appended as entry 4 of the second dictionary.
    EXPECT_EQ(Value("00004", "Col4"), "2;4");
    EXPECT_EQ(Value("Dict2", "4"), "new");
    EXPECT_EQ(Value("00004", "Col6"), "1999");
    EXPECT_EQ(Value("00004", "Col8"), "20-12-2021");
    EXPECT_EQ(Value("00004", "Col7"), "07:05");
    EXPECT_EQ(Value("00004", "Col9"), "1");
    // The day of entry comes from the clock passed in, stored as a day number.
    EXPECT_EQ(Value("00004", "Ent"), std::to_string(DayNumber(QDate(2024, 3, 10))));
    EXPECT_EQ(Value("00005", "Col2"), std::to_string(11 * 64 + 1));
    EXPECT_EQ(Value("Carriers", "5"), "vinyl");
    EXPECT_EQ(Value("Carriers", "Count"), "5");
    EXPECT_EQ(Value("00005", "Col3"), "6");
    EXPECT_EQ(Value("Dict1", "6"), "Ska");
    EXPECT_EQ(Value("Dict1", "Last"), "6");
    // A refused value leaves its field empty, but the record itself is still added.
    EXPECT_EQ(Value("00005", "Col6"), "");
    EXPECT_EQ(Value("00005", "Col8"), "");
    EXPECT_EQ(Value("00006", "Col1"), "Two lines");
    EXPECT_EQ(Value("00006", "Col3"), "6");
    EXPECT_EQ(Value("00006", "Col9"), "0");
    EXPECT_EQ(Value("Common", "LastID"), "00006");
}

TEST_F(ImporterTest, IntoANewBaseDesignedFromTheSource) {
    const TSourceTable table = Table("Artist;Title;Genre;Year\nLuna;Afterglow;Rock;2018\n"
                                     "Luna;Moonrise;Rock;2019\nWren;Stones;Jazz;2007\nWren;Two;Rock;2006\n");
    std::vector<int> map;
    const TBaseDesign design = DesignOfKinds(table, ProposeKinds(table), "Imported", map);
    const std::string path = folder.File("new.ovb");
    ASSERT_TRUE(CreateBaseFile(path, design, 45000, &ui));
    const int b = catalogue.OpenBaseFile(path, false, true);
    ASSERT_GE(b, 0);
    TBase& base = Base(b);
    // Artist repeats, so it would be a dictionary; it is the first name.
    EXPECT_EQ(base.columns[0].name, "Artist");
    // Columns 0 to 2 are the names and the carrier, so Genre comes fourth as the first dictionary,
    // 30 + 1.
    EXPECT_EQ(base.columns[3].colType, 31);
    EXPECT_EQ(base.columns[4].colType, ctDigits);
    int64_t polled = 0;
    const TImportResult result = ImportRows(table, map, base, clock, [&](int64_t) { return ++polled, true; });
    EXPECT_EQ(result.records, 4);
    EXPECT_EQ(result.newEntries, 2);
    // Place 0 holds the dictionary's name, so the entries count from 1 in the order they first
    // appear: Rock is 1, Jazz 2.
    EXPECT_EQ(base.dictionaries[0], (std::vector<std::string>{"Genre", "Rock", "Jazz"}));
    EXPECT_EQ(Value("00004", "Col3", b), "1");
    EXPECT_EQ(Value("00003", "Col3", b), "2");
    EXPECT_EQ(Value("00003", "Col4", b), "2007");
    EXPECT_EQ(base.base.size(), 4u);
}

TEST_F(ImporterTest, CancelStopsWhereItIs) {
    Open();
    std::string csv = "Artist,Title\n";
    for (int i = 0; i < 2500; ++i) csv += "a" + std::to_string(i) + ",t\n";
    const TSourceTable table = Table(csv);
    // The callback gets the number of rows done and stops the import by returning false. At 2000
    // of 2500 rows it does so; the rows already added stay, which makes 3 + 2000 records.
    const TImportResult result = ImportRows(table, MatchColumns(table, Base()), Base(), clock,
                                            [](int64_t done) { return done < 2000; });
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.records, 2000);
    EXPECT_EQ(Base().base.size(), 2003u);
}

TEST_F(ImporterTest, ReadOnlyBaseTakesNothing) {
    Open();
    // Set after opening, so it is the import itself that must look at the flag before it adds
    // anything.
    Base().ini->ReadOnly = true;
    const TSourceTable table = Table("Artist,Title\na,b\n");
    EXPECT_EQ(ImportRows(table, MatchColumns(table, Base()), Base(), clock).records, 0);
    EXPECT_EQ(Base().base.size(), 3u);
}
