/*
 * Pins down the text forms in which a base stores its values, and the signature and password check
 * value that are tied to its creation day. Most tests call one conversion with fixed input,
 * including malformed input and its fallback. The product text is state shared by the whole
 * process: the signature key is its reverse, and both signature and check value contain it, so a
 * test that changes it has to put the default back.
 */
#include "storage/BaseFormat.h"
#include "platform/Clock.h"
#include "storage/MyIniFiles.h"
#include "storage/TextCoDec.h"

#include "TestSupport.h"

using namespace orvisto;

TEST(BaseFormat, DayNumbers) {
    struct Case {
        QDate date;
        int32_t day;
        const char* dotted;
    };
    // Day 0 is 30.12.1899, so 1 January 1900 is day 2 and earlier dates are negative. Each case is
    // checked in both directions.
    const Case cases[] = {{QDate(1899, 12, 30), 0, "30.12.1899"},
                          {QDate(1900, 1, 1), 2, "01.01.1900"},
                          {QDate(2000, 1, 1), 36526, "01.01.2000"},
                          {QDate(2026, 12, 22), 46378, "22.12.2026"},
                          {QDate(1899, 12, 29), -1, "29.12.1899"}};
    for (const auto& c : cases) {
        EXPECT_EQ(DayNumber(c.date), c.day);
        EXPECT_EQ(DateOfDayNumber(c.day), c.date);
        EXPECT_EQ(DottedDateText(c.day), c.dotted);
    }
    EXPECT_EQ(DateColumnText(QDate(2024, 3, 7)), "07-03-2024");
    EXPECT_EQ(TimeColumnText(7, 5), "07:05");
}

TEST(BaseFormat, ValueForms) {
    // Padded and unpadded numbers read alike, and malformed text counts as 0, from which the next
    // key would be 00001.
    EXPECT_EQ(LastIdValue("00012"), 12);
    EXPECT_EQ(LastIdValue("12"), 12);
    EXPECT_EQ(LastIdValue("00000"), 0);
    EXPECT_EQ(LastIdValue("garbage"), 0);
    EXPECT_EQ(RecordKey(LastIdValue("00000") + 1), "00001");
    EXPECT_EQ(RecordKey(12), "00012");
    // Five digits are a minimum: a longer number is written in full, not cut.
    EXPECT_EQ(RecordKey(123456), "123456");
    EXPECT_EQ(IntegerValue("-2147483640", 0), -2147483640);
    EXPECT_EQ(IntegerValue("", 5), 5);
    // Nonzero numbers mean yes, negative ones too. The defaults passed are the opposite of the
    // results, so they cannot hide a failed parse.
    EXPECT_TRUE(YesNoValue("5", false));
    EXPECT_TRUE(YesNoValue("-1", false));
    EXPECT_FALSE(YesNoValue("0", true));
    EXPECT_TRUE(YesNoValue("yes", true)) << "malformed: the default";
    EXPECT_STREQ(YesNoText(true), "1");
    EXPECT_STREQ(YesNoText(false), "0");
}

TEST(BaseFormat, ColumnTypesAndCarriers) {
    EXPECT_TRUE(IsSingleChoice(35));
    EXPECT_EQ(DictOfColumn(35), 5);
    EXPECT_TRUE(IsMultiChoice(48));
    // The units digit names the dictionary: 35 is a single choice from dictionary 5, 48 a multiple
    // choice from dictionary 8.
    EXPECT_EQ(DictOfColumn(48), 8);
    for (int code : {0, 1, 2, 5, 6, 7, 8, 9, 30}) EXPECT_FALSE(IsDictColumn(code)) << code;
    // A carrier code is list times 64 plus number: 197 = 3 * 64 + 5. A remainder of 0, as in 64,
    // means no carrier.
    EXPECT_EQ(CarrierList(197), 3);
    EXPECT_EQ(CarrierNumber(197), 5);
    EXPECT_EQ(CarrierNumber(64), 0) << "no carrier";
}

TEST(BaseFormat, SignatureKeyIsTheProductTextReversed) {
    const std::string key = SignatureKey();
    EXPECT_EQ(key, std::string(ProductText().rbegin(), ProductText().rend()));
    SetProductText("Каталог");
    EXPECT_EQ(SignatureKey(), "голатаК") << "reversed by characters, not bytes";
    SetProductText("");
    EXPECT_EQ(ProductText(), kDefaultProductText);
}

TEST(BaseFormat, SignatureWithAndWithoutReadOnlyPassword) {
    const int32_t day = 45000;
    const std::string plain = MakeSignature(day, "");
    const std::string withPassword = MakeSignature(day, "только чтение");
    EXPECT_GT(withPassword.size(), plain.size());
    // Without a password the plain text is the date, a blank and the product text, here starting
    // with 15.03.2023.
    EXPECT_EQ(TextCoDec::decode(plain, SignatureKey()), DottedDateText(day) + " " + ProductText());

    const auto a = CheckSignature(plain, day);
    EXPECT_TRUE(a.valid);
    EXPECT_EQ(a.readOnlyPassword, "");
    const auto b = CheckSignature(withPassword, day);
    EXPECT_TRUE(b.valid);
    EXPECT_EQ(b.readOnlyPassword, "только чтение");
    // A password with blanks of its own comes back whole.
    EXPECT_EQ(CheckSignature(MakeSignature(day, " a b "), day).readOnlyPassword, " a b ");

    struct Case {
        const char* name;
        std::string signature;
        int32_t day;
    };
    // Each entry breaks one condition: the day, the presence of a text, the cipher, the key or the
    // product.
    const Case invalid[] = {
        {"other creation date", plain, day + 1},
        {"empty", "", day},
        {"not ciphered", "hello", day},
        {"ciphered under another key", TextCoDec::encode(DottedDateText(day) + " " + ProductText(), "other"),
         day},
        {"other product", TextCoDec::encode(DottedDateText(day) + " Other", SignatureKey()), day},
    };
    for (const auto& c : invalid) EXPECT_FALSE(CheckSignature(c.signature, c.day).valid) << c.name;
}

TEST(BaseFormat, CreateDayDefaultsDifferForSignatureAndCheckValue) {
    TIniFile ini;
    ini.LoadFromBytes("[Common]\r\nBaseName=x\r\n");
    const TFixedClock clock(QDate(2026, 12, 22));
    // Without "CreateDate" the signature falls back to the clock's day, but the check value to day
    // 0.
    EXPECT_EQ(SignatureCreateDay(ini, clock), DayNumber(QDate(2026, 12, 22)));
    EXPECT_EQ(CheckValueCreateDay(ini), 0);
    ini.WriteInteger("Common", "CreateDate", 44000);
    EXPECT_EQ(SignatureCreateDay(ini, clock), 44000);
    EXPECT_EQ(CheckValueCreateDay(ini), 44000);
}

TEST(BaseFormat, PasswordCheckValue) {
    const int32_t day = 36526;
    EXPECT_EQ(PlainCheckValue(day), ProductText() + " 01.01.2000 " + ProductText());
    // The password serves as the key for a known text and is not stored itself. A match therefore
    // needs the same password, letter case included, and the same creation day.
    const std::string stored = TextCoDec::encode(PlainCheckValue(day), "пароль");
    EXPECT_TRUE(CheckValueMatches(stored, "пароль", day));
    EXPECT_FALSE(CheckValueMatches(stored, "Пароль", day));
    EXPECT_FALSE(CheckValueMatches(stored, "", day));
    EXPECT_FALSE(CheckValueMatches(stored, "пароль", day + 1));
}
