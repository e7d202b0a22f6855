// Language files, the language header and LangText's placeholder steps.
#include "TestSupport.h"

#include "platform/Paths.h"
#include "settings/QtTranslations.h"
#include "texts/LanguageTexts.h"

#include <QCoreApplication>

#include <QDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvisto {
namespace {

using test::TTempFolder;
using test::WriteFileBytes;

// Points the program folder elsewhere for one test and leaves no language loaded afterwards, so
// other tests of this program start from the empty table of a fresh start.
class TLanguageTest : public ::testing::Test {
protected:
    // Has to come before LoadLanguage or ReadLanguageHeader, which look for languages/ beneath
    // this folder. Tests that only use LoadLanguageFromBytes do not need it.
    void UseProgramFolder(const std::string& folder) { SetProgramFolder(folder); }
    void TearDown() override {
        SetProgramFolder("");
        LoadLanguageFromBytes("");
    }
};

// Gives the keys as written, in table order and with duplicates, so comparing the list checks
// order and letter case as well as content.
std::vector<std::string> Keys() {
    std::vector<std::string> keys;
    for (const TLanguageEntry& entry : LanguageTexts().Entries()) keys.push_back(entry.key);
    return keys;
}

// ---- LangText ---------------------------------------------------------------------------------

constexpr const char* kTexts = "MenuBase =\n"
                               "   menurecord   =   Record = with equals   \n"
                               "Twice = first\n"
                               "TWICE = second\n"
                               "Lines = First\\nSecond\\NThird\\\\nFourth\n"
                               "Open = Open %BaseFile%?\n"
                               "Cases = %basefile% / %BASEFILE% / %bAsEfIlE%\n"
                               "Name = Delete %RecName%?\n"
                               "Lend = Lend %RecName% to %User% on %Date%\n"
                               "Again = %User% and %User%\n"
                               "Chain = [%BaseFile%]\n"
                               "Half = 100%Date and %Date\n"
                               "Ключ = Значение\n";

// One call of LangText: the key, the four insertions in the order of its parameters, and the text
// it must return. The description is only printed when the case fails.
struct TLangTextCase {
    const char* what;
    const char* key;
    const char* baseFile;
    const char* recName;
    const char* user;
    const char* date;
    const char* expected;
};

// Takes the parameter through WithParamInterface because TestWithParam would bring in a second
// ::testing::Test base beside the one from TLanguageTest.
class TLangTextSteps : public TLanguageTest, public ::testing::WithParamInterface<TLangTextCase> {};

// The base file is inserted before the user and the date, and each step searches the text as the
// earlier ones left it. "[%BaseFile%]" with the base file "%User% %Date%" first becomes "[%User%
// %Date%]" and then "[Ann 1.2.2003]". A step does not search its own insertion again, which is why
// "a%BaseFile%b" goes in once and stays as it is.
TEST_P(TLangTextSteps, FillsTheText) {
    // Loaded anew for each case, since TearDown empties the table after each one.
    LoadLanguageFromBytes(kTexts);
    const TLangTextCase& c = GetParam();
    EXPECT_EQ(LangText(c.key, c.baseFile, c.recName, c.user, c.date), c.expected) << c.what;
}

// A record name is quoted from three characters on, counted as characters: "Ая" stays bare
// although it takes four bytes. A line break counts as leading only if it fills the first two
// characters, so "\r\nAir" gets its quote after the break and "\rAB" before it. In the Lines text
// the C++ literals double each backslash: the file holds Third, two backslashes and n, of which
// the first backslash stays and the second forms the carriage return with the n.
INSTANTIATE_TEST_SUITE_P(
    Table, TLangTextSteps,
    ::testing::Values(
        TLangTextCase{"a missing key shows itself", "NoSuchKey", "", "", "", "", "NoSuchKey"},
        TLangTextCase{"an empty value is no entry", "MenuBase", "", "", "", "", "MenuBase"},
        TLangTextCase{"a key written in lower case with blanks, a value holding =", "MenuRecord", "", "", "",
                      "", "Record = with equals"},
        TLangTextCase{"keys compare without regard to case", "menuRECORD", "", "", "", "",
                      "Record = with equals"},
        TLangTextCase{"Cyrillic keys compare without regard to case", "КЛЮЧ", "", "", "", "", "Значение"},
        TLangTextCase{"the first of two entries wins", "twice", "", "", "", "", "first"},
        TLangTextCase{"\\n is a carriage return, \\N is not", "Lines", "", "", "", "",
                      "First\rSecond\\NThird\\\rFourth"},
        TLangTextCase{"placeholder in any letter case", "Cases", "b.ovb", "", "", "",
                      "b.ovb / b.ovb / b.ovb"},
        TLangTextCase{"a base file holding the placeholder is inserted once", "Open", "a%BaseFile%b", "", "",
                      "", "Open a%BaseFile%b?"},
        TLangTextCase{"an unused placeholder disappears", "Open", "", "", "", "", "Open ?"},
        TLangTextCase{"every occurrence is replaced", "Again", "", "", "Ann", "", "Ann and Ann"},
        TLangTextCase{"later steps search what earlier steps inserted", "Chain", "%User% %Date%", "", "Ann",
                      "1.2.2003", "[Ann 1.2.2003]"},
        TLangTextCase{"a placeholder without its closing percent stays", "Half", "", "", "", "7",
                      "100%Date and %Date"},
        TLangTextCase{"all four placeholders", "Lend", "", "Abba - Gold", "Ann", "01.02.2003",
                      "Lend \"Abba - Gold\" to Ann on 01.02.2003"},
        TLangTextCase{"a record name of two letters is not quoted", "Name", "", "U2", "", "", "Delete U2?"},
        TLangTextCase{"a record name of three letters is quoted", "Name", "", "Air", "", "",
                      "Delete \"Air\"?"},
        TLangTextCase{"two Cyrillic letters are two characters", "Name", "", "Ая", "", "", "Delete Ая?"},
        TLangTextCase{"three Cyrillic letters are quoted", "Name", "", "Ёлк", "", "", "Delete \"Ёлк\"?"},
        TLangTextCase{"a list of names keeps its leading line break before the quote", "Name", "",
                      "\r\nAir,\r\nU2", "", "", "Delete \r\n\"Air,\r\nU2\"?"},
        TLangTextCase{"two LF also count as the leading break", "Name", "", "\n\nAir", "", "",
                      "Delete \n\n\"Air\"?"},
        TLangTextCase{"a single leading break gets the quote in front", "Name", "", "\rAB", "", "",
                      "Delete \"\rAB\"?"},
        TLangTextCase{"an empty record name removes the placeholder", "Name", "", "", "", "", "Delete ?"}));

// The quotes around an inserted record name follow the language's "Quotes" entry; anything but two
// characters keeps the plain double quote.
TEST_F(TLanguageTest, RecordNameTakesTheLanguagesQuotes) {
    // The length that matters is in characters: «» and <<>> both take four bytes, but only the
    // first is two characters long.
    const struct {
        const char* quotes;
        const char* expected;
    } cases[] = {
        {"Quotes = «»\n", "Delete «Air»?"},
        {"Quotes = “”\n", "Delete “Air”?"},
        {"Quotes = <<>>\n", "Delete \"Air\"?"},
        {"Quotes = «\n", "Delete \"Air\"?"},
        {"", "Delete \"Air\"?"},
    };
    for (const auto& c : cases) {
        // Each quotes string brings its own line end, so the Name entry starts on a new line; in
        // the last case there is no Quotes line at all.
        LoadLanguageFromBytes(std::string(c.quotes) + "Name = Delete %RecName%?\n");
        EXPECT_EQ(LangText("Name", "", "Air"), c.expected) << c.quotes;
    }
    // The leading line break stays outside the language's quotes just as it does with the plain
    // ones, and QuotedText draws on the same pair.
    LoadLanguageFromBytes("Quotes = «»\nName = Delete %RecName%?\n");
    EXPECT_EQ(LangText("Name", "", "\r\nAir,\r\nU2"), "Delete \r\n«Air,\r\nU2»?");
    EXPECT_EQ(QuotedText("Base"), "«Base»");
}

TEST_F(TLanguageTest, FixedTextsFallBackToTheirWording) {
    LoadLanguageFromBytes("Fixed = Ошибка\\nзаписи\nBlank =  \n");
    // An entry found by LangTextOr goes through the same escape step as in LangText, so its \n
    // arrives as a carriage return.
    EXPECT_EQ(LangTextOr("Fixed", "Write error"), "Ошибка\rзаписи");
    EXPECT_EQ(LangTextOr("Missing", "Write error"), "Write error");
    EXPECT_EQ(LangTextOr("Blank", "Write error"), "Write error");
    // The text loaded above has no QtLanguage entry, and "en" is the fallback.
    EXPECT_EQ(LanguageQtName(), "en");
    LoadLanguageFromBytes("QtLanguage = ru\n");
    EXPECT_EQ(LanguageQtName(), "ru");
}

// Qt's own texts follow the language's Qt name; English and unknown languages keep Qt's English.
TEST_F(TLanguageTest, QtTranslationsFollowTheInterfaceLanguage) {
    // A function and not a stored string, because the translation depends on the translators
    // installed at the moment of the call.
    const auto yes = [] { return QCoreApplication::translate("QPlatformTheme", "&Yes"); };
    EXPECT_TRUE(LoadQtTranslations("ru")) << "scripts/setup.sh installs qt6-translations-l10n";
    EXPECT_EQ(yes(), QStringLiteral("&Да"));
    // False means that no translation was installed, but the call still takes effect: the Russian
    // texts loaded before are gone and Qt's source text shows again.
    EXPECT_FALSE(LoadQtTranslations("en"));
    EXPECT_EQ(yes(), QStringLiteral("&Yes"));
    EXPECT_FALSE(LoadQtTranslations("xx"));
    EXPECT_EQ(yes(), QStringLiteral("&Yes"));
}

TEST_F(TLanguageTest, BlankValueCountsAsMissing) {
    LanguageTexts().Clear();
    // Goes past the loader and its line rules, so that the blank value is certain to stand in the
    // table and the lookup itself has to treat it as missing.
    LanguageTexts().Append("Blank", " \t ");
    EXPECT_EQ(LangText("Blank"), "Blank");
}

TEST_F(TLanguageTest, NoLanguageShowsEveryKey) {
    LoadLanguageFromBytes("");
    EXPECT_TRUE(LanguageTexts().Empty());
    EXPECT_EQ(LangText("MenuBase"), "MenuBase");
    // Insertions do not matter for a missing key; it comes back unchanged.
    EXPECT_EQ(LangText("MessageBaseCorrupt", "x.ovb"), "MessageBaseCorrupt");
}

// ---- Line rules ---------------------------------------------------------------------------------

TEST_F(TLanguageTest, OnlyEntryLinesReachTheTable) {
    // Each line tries one rule. A comment may be indented, and a heading counts in any letter case
    // even if it holds an equals sign. "$HDRX" lacks the second dollar sign and is therefore an
    // ordinary entry. Lines without a key, a value or an equals sign are dropped, which leaves
    // three keys.
    LoadLanguageFromBytes("; MenuHelp = in a comment\n"
                          "  ; Indented = comment too\n"
                          "$HDR$Main menu\n"
                          "$Hdr$Heading = with an equals sign\n"
                          "$HDRX = no heading, an entry\n"
                          "=NoKey\n"
                          "NoValue=\n"
                          "No equals sign\n"
                          "\n"
                          "   \t \n"
                          "A=1\n"
                          "B = ==\n");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"$HDRX", "A", "B"}));
    // The line is split at its first equals sign, so the others belong to the value.
    EXPECT_EQ(LangText("B"), "==");
    EXPECT_EQ(LangText("MenuHelp"), "MenuHelp");
}

TEST_F(TLanguageTest, LinesEndAtCrLfOrLf) {
    LoadLanguageFromBytes("One = 1\r\nTwo = 2\nThree = x\ry\r\nFour = 4");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"One", "Two", "Three", "Four"}));
    EXPECT_EQ(LangText("One"), "1");
    EXPECT_EQ(LangText("Three"), "x\ry"); // a lone CR ends no line
    EXPECT_EQ(LangText("Four"), "4");     // the last line needs no line end
}

TEST_F(TLanguageTest, ByteOrderMarkAtTheStartIsSkipped) {
    // If the mark were kept it would become part of the key, and the lookup would return
    // "MenuBase". In the literal, the M ends the last hex escape; a key starting with A to F would
    // be read as part of it and would need a separate string.
    LoadLanguageFromBytes("\xEF\xBB\xBFMenuBase = Base\r\n");
    EXPECT_EQ(LangText("MenuBase"), "Base");
}

TEST_F(TLanguageTest, DuplicatesStayInTheTableInFileOrder) {
    LoadLanguageFromBytes("K = 1\nk = 2\nL = 3\n");
    // Asserted, because Entries()[1] is read next.
    ASSERT_EQ(LanguageTexts().Size(), 3u);
    EXPECT_EQ(LanguageTexts().Entries()[1].key, "k");
    EXPECT_EQ(LanguageTexts().Entries()[1].value, "2");
    // The lookup takes the first match in file order, so the second entry stays in the table
    // without being shown.
    EXPECT_EQ(LangText("K"), "1");
}

// ---- LoadLanguage -------------------------------------------------------------------------------

TEST_F(TLanguageTest, LoadsFromTheLanguagesFolder) {
    UseProgramFolder(ORVISTO_FIXTURES);
    LoadLanguage("sample.lng");
    // The header lines are ordinary entries of the table, and the two spellings of one key both
    // remain, in file order.
    EXPECT_EQ(Keys(), (std::vector<std::string>{"MenuBase", "Copyright", "LanguageName", "menurecord",
                                                "MenuHelp", "MENUHELP", "MessageTwoLines"}));
    EXPECT_EQ(LangText("MenuRecord"), "Record = with equals");
    // Not among the keys above, so the key itself comes back.
    EXPECT_EQ(LangText("MenuFilter"), "MenuFilter");
    EXPECT_EQ(LangText("MenuHelp"), "Help");
    EXPECT_EQ(LangText("MessageTwoLines"), "First\rSecond\\NThird");
}

TEST_F(TLanguageTest, AFileWithoutHeaderStillLoads) {
    UseProgramFolder(ORVISTO_FIXTURES);
    // Loading does not depend on the header: ReadLanguageHeader reports this same file as no
    // language, yet its entries are usable.
    LoadLanguage("noheader.lng");
    EXPECT_EQ(LangText("MenuBase"), "Base");
}

TEST_F(TLanguageTest, MissingFileOrFolderEmptiesTheTable) {
    UseProgramFolder(ORVISTO_FIXTURES);
    LoadLanguage("sample.lng");
    // Makes sure the table is filled, so that finding it empty below proves the failed load
    // cleared it.
    ASSERT_FALSE(LanguageTexts().Empty());

    LoadLanguage("absent.lng");
    EXPECT_TRUE(LanguageTexts().Empty());
    EXPECT_EQ(LangText("MenuBase"), "MenuBase");

    // Fills the table again for the same reason before the next failing load.
    LoadLanguage("sample.lng");
    TTempFolder empty;
    UseProgramFolder(empty.Path()); // no languages/ folder at all
    LoadLanguage("sample.lng");
    EXPECT_TRUE(LanguageTexts().Empty());

    UseProgramFolder(ORVISTO_FIXTURES);
    LoadLanguage("");
    EXPECT_TRUE(LanguageTexts().Empty());
}

TEST_F(TLanguageTest, LoadingAnotherLanguageReplacesTheFirst) {
    UseProgramFolder(ORVISTO_FIXTURES);
    LoadLanguage("sample.lng");
    LoadLanguage("bom.lng");
    // The list holds the second file's keys alone: loading replaces the table and does not merge
    // into it.
    EXPECT_EQ(Keys(), (std::vector<std::string>{"LanguageName", "Copyright", "MenuBase"}));
    EXPECT_EQ(LangText("MenuHelp"), "MenuHelp");
}

// ---- ReadLanguageHeader -------------------------------------------------------------------------

struct THeaderCase {
    const char* what;
    const char* bytes;
    bool isLanguage;
    const char* name;
    const char* credit;
};

class THeaderTest : public TLanguageTest, public ::testing::WithParamInterface<THeaderCase> {};

TEST_P(THeaderTest, ReadsTheHeaderFromTheLanguagesFolder) {
    const THeaderCase& c = GetParam();
    TTempFolder folder;
    // The reader looks in languages/ beneath the program folder, so the test file has to lie in
    // such a folder, which must exist before the file is written.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder.File("languages"))));
    WriteFileBytes(folder.File("languages/test.lng"), c.bytes);
    UseProgramFolder(folder.Path());

    const TLanguageHeader header = ReadLanguageHeader("test.lng");
    EXPECT_EQ(header.isLanguage, c.isLanguage) << c.what;
    EXPECT_EQ(header.languageName, c.name) << c.what;
    EXPECT_EQ(header.copyright, c.credit) << c.what;
}

// The two lines may stand in either order and anywhere in the file. In the case with repeated
// lines, A is replaced by B, C then completes the pair and the search ends, so D and E have no
// effect and the result is B and C.
INSTANTIATE_TEST_SUITE_P(
    Table, THeaderTest,
    ::testing::Values(
        THeaderCase{"both present", "LanguageName = Русский\r\nCopyright = Команда\r\nMenuBase = База\r\n",
                    true, "Русский", "Команда"},
        THeaderCase{"no credit line", "LanguageName = English\nMenuBase = Base\n", false, "English", ""},
        THeaderCase{"no language name", "Copyright = Team\n", false, "", "Team"},
        THeaderCase{"anywhere and in any case",
                    "MenuBase = Base\n$HDR$Menu\ncopyright = Team\nA = 1\n"
                    "LANGUAGENAME = Deutsch\n",
                    true, "Deutsch", "Team"},
        THeaderCase{"empty values are no entries", "LanguageName =\nCopyright = Team\n", false, "", "Team"},
        THeaderCase{"blank values are no entries", "LanguageName =   \nCopyright =\t\n", false, "", ""},
        THeaderCase{"in a comment it does not count", "; LanguageName = Hidden\nCopyright = Team\n", false,
                    "", "Team"},
        THeaderCase{"a later line replaces an earlier one until both are found",
                    "LanguageName = A\nLanguageName = B\nCopyright = C\nLanguageName = D\nCopyright = E\n",
                    true, "B", "C"},
        THeaderCase{"a byte-order mark does not hide the first key",
                    "\xEF\xBB\xBFLanguageName = Marked\r\nCopyright = Editor\r\n", true, "Marked", "Editor"},
        THeaderCase{"an empty file", "", false, "", ""}));

TEST_F(TLanguageTest, HeaderOfMissingFileIsNoLanguage) {
    UseProgramFolder(ORVISTO_FIXTURES);
    const TLanguageHeader header = ReadLanguageHeader("absent.lng");
    EXPECT_FALSE(header.isLanguage);
    EXPECT_EQ(header.languageName, "");
    EXPECT_EQ(header.copyright, "");

    // A program folder without a languages folder is treated like a missing file.
    TTempFolder empty;
    UseProgramFolder(empty.Path());
    EXPECT_FALSE(ReadLanguageHeader("sample.lng").isLanguage);
}

TEST_F(TLanguageTest, HeaderOfFixtureFiles) {
    UseProgramFolder(ORVISTO_FIXTURES);
    const TLanguageHeader sample = ReadLanguageHeader("sample.lng");
    EXPECT_TRUE(sample.isLanguage);
    EXPECT_EQ(sample.languageName, "Fixture");
    EXPECT_EQ(sample.copyright, "Fixture team");
    EXPECT_FALSE(ReadLanguageHeader("noheader.lng").isLanguage);
    EXPECT_TRUE(ReadLanguageHeader("bom.lng").isLanguage);
}

TEST_F(TLanguageTest, ReadingTheHeaderLeavesTheCurrentLanguage) {
    LoadLanguageFromBytes("MenuBase = Base\n");
    UseProgramFolder(ORVISTO_FIXTURES);
    // The returned header is of no interest here. The call must leave the shared table alone, so
    // that headers can be read while a language is in use.
    ReadLanguageHeader("sample.lng");
    EXPECT_EQ(LangText("MenuBase"), "Base");
}

} // namespace
} // namespace orvisto
