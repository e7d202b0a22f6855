// The benchmark bases must be bases the program accepts, with the shapes of real data; otherwise
// the figures measured on them mean nothing.
#if __has_include("BaseGenerator.h") // present when the build includes bench/

#include "BaseGenerator.h"
#include "TestSupport.h"

#include "storage/BaseFormat.h"
#include "storage/MyIniFiles.h"
#include "storage/TextCoDec.h"

#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace orvisto {
namespace {

using bench::GenerateBase;
using bench::TGeneratedBase;

// The limits at the end of the value test follow from this number: more than 180 distinct names
// and more than 50 records with a description.
constexpr int kRecords = 200;
// A fixed seed makes the generated content repeatable, so the checks on the mix of values pass or
// fail the same way on each run.
constexpr uint32_t kSeed = 77;
constexpr char kPassword[] = "Секрет-42";

// The pattern is anchored at both ends. Otherwise a valid part would be enough, and "12;x" would
// pass as a list of numbers.
bool Matches(const char* pattern, const std::string& text) {
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern))
        .match(QString::fromStdString(text))
        .hasMatch();
}

class BaseGeneratorTest : public ::testing::Test {
protected:
    // Must stay declared before the paths: members are initialised in declaration order, and both
    // initialisers below call folder.File.
    test::TTempFolder folder;
    std::string plainPath = folder.File("plain.ovb");
    std::string protectedPath = folder.File("protected.ovb");
};

TEST_F(BaseGeneratorTest, PlainBaseOpensWithValidSignatureAndItsRecords) {
    const TGeneratedBase made = GenerateBase(plainPath, kRecords, "", kSeed);
    ASSERT_TRUE(made.written);
    EXPECT_EQ(made.records, kRecords);
    EXPECT_GT(made.lastId, kRecords) << "erased records should leave gaps in the numbering";

    TIniFile ini(plainPath, true);
    EXPECT_EQ(ini.ReadInteger("Common", "MinorVersion", -1), 201);
    // The default is the opposite of the expected value, so a missing key fails the check as a
    // wrong one does.
    EXPECT_FALSE(ini.ReadBool("Common", "Password", true));
    EXPECT_FALSE(ini.ReadBool("Common", "ReadOnly", true));
    // FindSection returns -1 for a section that is not there. "CheckSum" belongs to a base with a
    // password.
    EXPECT_EQ(ini.FindSection("CheckSum"), -1);
    const int32_t day = ini.ReadInteger("Common", "CreateDate", -1);
    EXPECT_EQ(day, made.createDay);
    const TSignatureCheck signature = CheckSignature(ini.ReadString("Common", "Signature", ""), day);
    EXPECT_TRUE(signature.valid);
    EXPECT_EQ(signature.readOnlyPassword, "");
    EXPECT_EQ(ini.ReadString("Common", "PictureDir", ""), "\\");

    // "LastID" is written as a record key, as the record editor writes it.
    EXPECT_EQ(ini.ReadString("Common", "LastID", ""), RecordKey(made.lastId));
    int records = 0;
    // Walks the whole number range, since erased records leave gaps. A missing record returns the
    // default -1 for "Ent" and is not counted.
    for (int j = 1; j <= made.lastId; ++j)
        if (ini.ReadInteger(RecordKey(j), "Ent", -1) != -1) ++records;
    EXPECT_EQ(records, kRecords);
    // Together with the next check this fixes the upper end: nothing stands just after the last
    // number, and the last number itself is in use.
    EXPECT_EQ(ini.FindSection(RecordKey(made.lastId + 1)), -1);
    EXPECT_NE(ini.FindSection(RecordKey(made.lastId)), -1) << "LastID names the last record written";

    // Sections in the order a base gets them: fixed sections first, then the records in number order
    // (the new base's own, then the contacts as the user adds them).
    const std::vector<std::string> fixed = {"Common", "Format",  "Dict1",    "Dict2",
                                            "Dict3",  "Columns", "Carriers", "Dict0"};
    // Eight fixed sections and 200 records make 208, so a stray section fails here before the
    // positions are compared.
    ASSERT_EQ(ini.SectionCount(), fixed.size() + size_t(kRecords));
    for (size_t i = 0; i < fixed.size(); ++i) EXPECT_EQ(ini.SectionName(i), fixed[i]);
    // Starts one past the first record so that both sides of the comparison are records. Comparing
    // the keys as text gives number order as long as they have the same length, which the padding
    // ensures up to 99999.
    for (size_t i = fixed.size() + 1; i < ini.SectionCount(); ++i)
        EXPECT_LT(ini.SectionName(i - 1), ini.SectionName(i));
}

TEST_F(BaseGeneratorTest, ValuesHaveTheStoredFormOfTheirColumnTypes) {
    const TGeneratedBase made = GenerateBase(plainPath, kRecords, "", kSeed);
    ASSERT_TRUE(made.written);
    TIniFile ini(plainPath, true);

    const int cols = ini.ReadInteger("Format", "Cols", 0);
    ASSERT_EQ(cols, bench::kGeneratedColumns);
    for (int i = 0; i < cols; ++i)
        EXPECT_EQ(ini.ReadInteger("Format", "Col" + std::to_string(i), -1), bench::kGeneratedColumnCodes[i]);
    ASSERT_EQ(ini.ReadInteger("Format", "Dicts", 0), bench::kGeneratedDicts);
    // One element more than there are dictionaries, so that it can be indexed by the dictionary
    // number, which starts at 1.
    int dictLast[bench::kGeneratedDicts + 1] = {};
    for (int d = 1; d <= bench::kGeneratedDicts; ++d) {
        const std::string section = "Dict" + std::to_string(d);
        dictLast[d] = ini.ReadInteger(section, "Last", 0);
        EXPECT_GE(dictLast[d], 20);
        EXPECT_LE(dictLast[d], 200);
        EXPECT_FALSE(ini.ReadString(section, "Name", "").empty());
        // Entries must run from 1 to "Last" without a gap, as a missing one reads as empty text
        // and fails.
        for (int n = 1; n <= dictLast[d]; ++n)
            EXPECT_FALSE(ini.ReadString(section, std::to_string(n), "").empty());
    }
    const int contacts = ini.ReadInteger("Dict0", "Last", 0);
    EXPECT_EQ(contacts, bench::kGeneratedContacts);
    EXPECT_EQ(ini.ReadInteger("Carriers", "Count", 0), bench::kGeneratedOwnCarriers);
    // The six built-in kinds come before the base's own, so this is the highest list number a
    // carrier code may hold.
    const int carrierKinds = 6 + bench::kGeneratedOwnCarriers;

    std::set<std::string> names;
    int lent = 0, owned = 0, withLines = 0, withPictures = 0;
    for (int j = 1; j <= made.lastId; ++j) {
        const std::string k = RecordKey(j);
        // Numbers of erased records have no section and are passed over.
        if (ini.FindSection(k) < 0) continue;
        // Adds the record key to the failure messages of this pass, which would otherwise not tell
        // which record was wrong.
        SCOPED_TRACE(k);
        EXPECT_GE(ini.ReadInteger(k, "Ent", -1), made.createDay);
        const int giv = ini.ReadInteger(k, "Giv", -1);
        const int gdt = ini.ReadInteger(k, "GDt", -1);
        // Zero means that the record is not lent; other values are contact numbers, so they may
        // not exceed the last contact. The default -1 makes a missing key fail.
        EXPECT_TRUE(giv >= 0 && giv <= contacts);
        // Compares two conditions, not two values: both must be zero or both nonzero.
        EXPECT_EQ(giv == 0, gdt == 0) << "a loan has a date, a record at home has none";
        // The comparison adds 1 or 0, which makes this a count of lent records, not a sum of
        // contact numbers.
        lent += giv != 0;
        const int hoz = ini.ReadInteger(k, "Hoz", -1);
        EXPECT_TRUE(hoz >= 0 && hoz <= contacts);
        owned += hoz != 0;
        const int lines = ini.ReadInteger(k, "Lines", -1);
        EXPECT_TRUE(lines >= 0 && lines <= 3);
        // Line keys are numbered from 1, so a record with no description skips the loop.
        for (int n = 1; n <= lines; ++n)
            EXPECT_FALSE(ini.ReadString(k, "Line" + std::to_string(n), "").empty());
        withLines += lines > 0;
        const int imgs = ini.ReadInteger(k, "Imgs", -1);
        EXPECT_GE(imgs, 0);
        for (int n = 1; n <= imgs; ++n)
            EXPECT_FALSE(ini.ReadString(k, "Img" + std::to_string(n), "").empty());
        withPictures += imgs > 0;

        const std::string name1 = ini.ReadString(k, "Col0", "");
        const std::string name2 = ini.ReadString(k, "Col1", "");
        EXPECT_FALSE(name1.empty());
        EXPECT_FALSE(name2.empty());
        names.insert(name1 + " - " + name2);
        const int carrier = ini.ReadInteger(k, "Col2", -1);
        // Zero stands for no carrier and has to be left out, because its list number would be 0
        // and fail the range check.
        if (carrier != 0) {
            EXPECT_TRUE(CarrierList(carrier) >= 1 && CarrierList(carrier) <= carrierKinds) << carrier;
            // The number is the remainder of a division by 64, so 63 is the largest there can be,
            // and 0 would mean that no carrier was chosen.
            EXPECT_TRUE(CarrierNumber(carrier) >= 1 && CarrierNumber(carrier) <= 63) << carrier;
        }
        // An empty value is allowed but a missing key is not: "?" is not empty, does not parse,
        // becomes -1 and fails the range check.
        const std::string single = ini.ReadString(k, "Col3", "?");
        if (!single.empty()) {
            const int entry = IntegerValue(single, -1);
            EXPECT_TRUE(entry >= 1 && entry <= dictLast[1]) << single;
        }
        const std::string multi = ini.ReadString(k, "Col4", "?");
        // Either empty or entry numbers joined by semicolons, such as "3;17", with no semicolon at
        // the ends.
        EXPECT_TRUE(Matches("(\\d+(;\\d+)*)?", multi)) << multi;
        // The automatic number equals the record's own number, so it has the same gaps as the
        // keys.
        EXPECT_EQ(ini.ReadInteger(k, "Col6", -1), j) << "the auto-number column";
        const std::string time = ini.ReadString(k, "Col7", "?");
        EXPECT_TRUE(time.empty() || Matches("\\d\\d:[0-5]\\d", time)) << time;
        const std::string date = ini.ReadString(k, "Col8", "?");
        // The form is day-month-year, as in 07-03-2024. The pattern takes days 01 to 29, so a
        // generator that produced the 30th or 31st would fail here.
        EXPECT_TRUE(date.empty() || Matches("(0[1-9]|[12]\\d)-(0[1-9]|1[0-2])-(19|20)\\d\\d", date)) << date;
        const std::string yes = ini.ReadString(k, "Col9", "?");
        // Unlike the time and the date, this column may not be empty.
        EXPECT_TRUE(yes == "0" || yes == "1") << yes;
    }
    // A realistic mix, not one shape repeated.
    EXPECT_GT(names.size(), size_t(kRecords * 9 / 10));
    EXPECT_GT(lent, 0);
    EXPECT_GT(owned, 0);
    EXPECT_GT(withLines, kRecords / 4);
    EXPECT_GT(withPictures, 0);
}

TEST_F(BaseGeneratorTest, SameSeedSameFileOtherSeedOtherFile) {
    const std::string again = folder.File("again.ovb");
    const std::string other = folder.File("other.ovb");
    ASSERT_TRUE(GenerateBase(plainPath, 50, "", kSeed).written);
    ASSERT_TRUE(GenerateBase(again, 50, "", kSeed).written);
    ASSERT_TRUE(GenerateBase(other, 50, "", kSeed + 1).written);
    const std::string bytes = test::ReadFileBytes(plainPath);
    // Whole files are compared, so anything that varies between runs, such as the current date,
    // would break the equality if it got into the output.
    EXPECT_EQ(bytes, test::ReadFileBytes(again));
    EXPECT_NE(bytes, test::ReadFileBytes(other));
    // Generating over an existing base replaces it instead of adding to it.
    ASSERT_TRUE(GenerateBase(again, 50, "", kSeed).written);
    EXPECT_EQ(bytes, test::ReadFileBytes(again));
}

TEST_F(BaseGeneratorTest, ProtectedBaseHoldsThePlainValuesEnciphered) {
    const TGeneratedBase plainMade = GenerateBase(plainPath, kRecords, "", kSeed);
    const TGeneratedBase made = GenerateBase(protectedPath, kRecords, kPassword, kSeed);
    ASSERT_TRUE(plainMade.written);
    ASSERT_TRUE(made.written);
    // Both bases come from the same seed, so setting a password must not change the sequence of
    // generated values. The comparison further down relies on this.
    EXPECT_EQ(made.lastId, plainMade.lastId);

    TIniFile plain(plainPath, true);
    TIniFile ini(protectedPath, true);
    // Must be set before ApplyKey: "Common" is stored in plain text and has to be left as it is
    // when the other sections are deciphered.
    ini.ExemptSection = "Common";
    EXPECT_TRUE(ini.ReadBool("Common", "Password", false));
    const int32_t day = ini.ReadInteger("Common", "CreateDate", -1);
    EXPECT_TRUE(CheckSignature(ini.ReadString("Common", "Signature", ""), day).valid);
    // Read before ApplyKey, while the value is still ciphered, which is the form CheckValueMatches
    // expects. Afterwards the same key returns the plain text.
    EXPECT_TRUE(CheckValueMatches(ini.ReadString("CheckSum", "Summ", ""), kPassword, day));
    EXPECT_FALSE(CheckValueMatches(ini.ReadString("CheckSum", "Summ", ""), "wrong", day));
    // On disk, values outside "Common" are not readable as they are.
    EXPECT_NE(ini.ReadString("00001", "Col0", ""), plain.ReadString("00001", "Col0", ""));
    const std::string cols = ini.ReadString("Format", "Cols", "");
    EXPECT_NE(cols, "10");
    // Each value is ciphered by itself under the password, so one can be decoded without the rest
    // of the file.
    EXPECT_EQ(TextCoDec::decode(cols, kPassword), "10");

    // From here on reads return deciphered values, so the checks on the stored form have to come
    // before this call.
    ini.ApplyKey(kPassword);
    EXPECT_EQ(ini.ReadString("CheckSum", "Summ", ""), PlainCheckValue(day));
    // Section by section, line by line, the same as the plain base; "Common" differs only in
    // "Password", and "CheckSum" is the protected base's own.
    ASSERT_EQ(ini.SectionCount(), plain.SectionCount() + 1);
    EXPECT_EQ(ini.SectionName(ini.SectionCount() - 1), "CheckSum");
    for (size_t s = 0; s < plain.SectionCount(); ++s) {
        // A mismatch stops the test, since comparing the lines of two different sections would
        // only produce misleading failures.
        ASSERT_EQ(ini.SectionName(s), plain.SectionName(s));
        // The loop below uses the plain base's line count as index into both files, so the counts
        // must agree first.
        ASSERT_EQ(ini.LineCount(s), plain.LineCount(s)) << plain.SectionName(s);
        for (size_t l = 0; l < plain.LineCount(s); ++l) {
            // Searching backwards from position 0 can only match at the very start, which makes
            // this a test for the prefix.
            if (plain.SectionName(s) == "Common" && plain.Line(s, l).rfind("Password=", 0) == 0) {
                EXPECT_EQ(plain.Line(s, l), "Password=0");
                EXPECT_EQ(ini.Line(s, l), "Password=1");
                continue;
            }
            EXPECT_EQ(ini.Line(s, l), plain.Line(s, l)) << plain.SectionName(s);
        }
    }
}

} // namespace
} // namespace orvisto

#endif
