// The language files shipped in data/languages: each is a language file in the stored form, and
// each has a text for every key the program asks for, with the placeholders its caller fills.
#include "TestSupport.h"

#include "platform/Paths.h"
#include "platform/TextUtils.h"
#include "texts/FixedTexts.h"
#include "texts/LanguageKeys.h"
#include "texts/LanguageTexts.h"

#include <QDir>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace orvisto {
namespace {

// Checks each *.lng file in the source tree's data/languages against RequiredLanguageKeys and the
// placeholder table below. The folder listing supplies the parameters of TShippedLanguage, so a
// newly added file is tested without a change here. Its tests work either on the raw bytes read in
// SetUp or on the shared language table that LoadLanguage fills, and TearDown resets that table.
// The plain tests cover what does not belong to a single file: the presence of two languages, the
// consistency of the key list and the English fixed texts.
const std::string kDataFolder = ORVISTO_SOURCE_DIR "/data";
const std::string kLanguagesFolder = kDataFolder + "/languages";

// Placeholders each text must carry, because the window or message that shows it fills them. A key
// not listed must carry none: a placeholder its caller does not fill would just vanish.
const std::map<std::string, std::set<std::string>>& PlaceholdersByKey() {
    // Built on the first call and then shared by reference. Keys are matched without regard to
    // case, but the placeholders must be spelled exactly as in kKnownPlaceholders: PlaceholdersIn
    // reports that spelling, and the sets are compared as text.
    static const std::map<std::string, std::set<std::string>> table = {
        {"MessageBaseNotFound", {"%BaseFile%"}},
        {"HelpPageNotShown", {"%BaseFile%"}},
        {"MessageOldBaseFormat", {"%BaseFile%"}},
        {"MessageOldProgramVersion", {"%BaseFile%"}},
        {"MessageBaseCorrupt", {"%BaseFile%"}},
        {"MessageBaseProtected", {"%BaseFile%"}},
        {"MessageStrongWrongPassword", {"%BaseFile%"}},
        {"MessageStrongCopyOut", {"%BaseFile%"}},
        {"MessageNoCreate", {"%BaseFile%"}},
        {"MessageFolderNotCreated", {"%BaseFile%"}},
        {"MessageBaseNotSaved", {"%BaseFile%"}},
        {"MessageBaseDamaged", {"%BaseFile%", "%CopyFile%"}},
        {"MessageBaseLockedBy", {"%BaseFile%", "%User%", "%Date%"}},
        {"MessageBaseLockStale", {"%BaseFile%", "%User%", "%Date%"}},
        {"MessageBaseTooLarge", {"%BaseFile%"}},
        {"MessageLogNotSaved", {"%BaseFile%"}},
        {"MessageLogDamaged", {"%BaseFile%", "%CopyFile%"}},
        {"PasswordFormCaption", {"%BaseFile%"}},
        {"FilterFormCaption", {"%BaseFile%"}},
        {"LogFormCaption", {"%BaseFile%"}},
        {"CopyToFormCaption", {"%BaseFile%"}},
        {"CopytoFormLabel", {"%BaseFile%"}},
        {"MessageDictRecordIsUsed", {"%BaseFile%", "%RecName%"}},
        {"PictureViewFormCaption", {"%RecName%"}},
        {"InfoFormCaption", {"%RecName%"}},
        {"SvodkaFormCaption", {"%RecName%"}},
        {"MessageDoubleNames", {"%RecName%"}},
        {"MessagePictureNotImage", {"%BaseFile%"}},
        {"MessageDeleteRecord", {"%RecName%"}},
        {"MessageDeleteDictRecord", {"%RecName%"}},
        {"MessageNotDebt", {"%RecName%"}},
        {"MessageNotDebtNoMail", {"%RecName%"}},
        {"LogNewRecordAction", {"%RecName%"}},
        {"LogEditRecordAction", {"%RecName%"}},
        {"LogKillRecordAction", {"%RecName%"}},
        {"LogDebtRecordAction", {"%RecName%", "%User%"}},
        {"LogReturnRecordAction", {"%RecName%", "%User%"}},
        {"MessageDebtRequest", {"%RecName%", "%User%"}},
        {"MessageReturnRequest", {"%RecName%", "%User%"}},
        {"MessageNoDeleteDebt", {"%RecName%", "%Date%", "%User%"}},
        {"MessageAlreadyDebt", {"%RecName%", "%Date%", "%User%"}},
        {"MessageNoDeleteDebtMany", {"%Date%", "%Records%"}},
        {"MessageAlreadyDebtMany", {"%Date%", "%Records%"}},
        {"MessageOwnerIsNotDebtMany", {"%Date%", "%Records%"}},
        {"MessageNotDebtMany", {"%Date%", "%Records%"}},
        {"DolgMailReminding", {"%RecName%", "%Date%"}},
        {"MessageAnotherOwner", {"%User%"}},
        {"MessageStateOwner", {"%User%"}},
        {"DolgMailRequestHeader", {"%User%"}},
        {"DolgMailGreeting", {"%User%"}},
        {"MessageStateDebt", {"%Date%", "%User%"}},
        {"MessageStateNew", {"%Date%"}},
        {"MessageIncorrectDate", {"%Date%"}},
        {"MessageImportedRecords", {"%Date%"}},
        {"MessageRecordsCopied", {"%Date%"}},
        {"ImportUntitledColumn", {"%Date%"}},
        {"ImportCountRecords", {"%Date%"}},
        {"ImportCountEntries", {"%Date%"}},
        {"ImportCountRefused", {"%Date%"}},
        {"ImportCountChanged", {"%Date%"}},
        {"ImportWideRows", {"%Date%"}},
        {"ImportInvalidCharacters", {"%Date%"}},
        {"ImportProgress", {"%Date%"}},
        {"MessageImportDone", {"%Date%"}},
        {"MessageImportCancelled", {"%Date%"}},
        {"MessageExportListDone", {"%Date%"}},
        {"ImportFormCaption", {"%BaseFile%"}},
        {"MessageImportCannotRead", {"%BaseFile%"}},
        {"MessageImportTooLarge", {"%BaseFile%"}},
        {"MessageImportEmpty", {"%BaseFile%"}},
        {"MessageImportNotWorkbook", {"%BaseFile%"}},
        {"MessageImportUnsafeZip", {"%BaseFile%"}},
        {"MessageImportDtd", {"%BaseFile%"}},
        {"MessageImportBadXml", {"%BaseFile%"}},
        {"MessageExportListFailed", {"%BaseFile%"}},
        {"BatchEditCount", {"%Date%"}},
        {"BatchEditReplacements", {"%Date%"}},
        {"MessageBatchNoMarks", {"%Date%"}},
        {"DolgMailSubject", {"%Date%"}},
        {"MessageBaseState", {"%ALL%", "%SHOW%", "%DEBT%"}},
        {"CalendarLoanSummary", {"%RecName%", "%User%"}},
        {"CalendarLoanDescription", {"%Date%", "%RecName%", "%User%"}},
        {"CalendarNoLoans", {"%BaseFile%"}},
        {"CalendarExportDone", {"%Date%"}},
        {"CalendarExportFailed", {"%BaseFile%"}},
        {"CliUnknownCommand", {"%Text%"}},
        {"CliBadMapping", {"%Text%"}},
        {"CliUnknownSourceColumn", {"%Text%"}},
        {"CliUnknownOption", {"%Text%"}},
        {"CliMissingValue", {"%Text%"}},
        {"CliOptionNotForCommand", {"%Text%"}},
        {"CliTooManyArguments", {"%Text%"}},
        {"CliBadNumber", {"%Text%"}},
        {"CliBadDate", {"%Text%"}},
        {"CliBadFormat", {"%Text%"}},
        {"CliNeedsFile", {"%Text%"}},
        {"CliBadSeparator", {"%Text%"}},
        {"CliUnknownColumn", {"%Text%"}},
        {"CliBadFilter", {"%Text%"}},
        {"CliBadFilterValue", {"%Text%"}},
        {"CliCarrierFilter", {"%Text%"}},
        {"CliLanguageNotFound", {"%Text%"}},
        {"CliPasswordArgument", {"%Text%"}},
        {"CliPasswordEnvironment", {"%Text%"}},
        {"CliPasswordNeeded", {"%BaseFile%"}},
        {"CliPasswordNotRead", {"%BaseFile%"}},
        {"CliWriteFailed", {"%BaseFile%", "%Text%"}},
        {"CliOutputIsBase", {"%BaseFile%"}},
        {"CliProtectedExport", {"%BaseFile%"}},
        {"CliNoMailAddress", {"%User%"}},
        {"CliInfoOverdueDays", {"%Text%"}},
        {"CliFindingLogDamaged", {"%BaseFile%"}},
        {"CliFindingDuplicateSection", {"%Date%", "%Text%"}},
        {"CliFindingDuplicateKey", {"%Date%", "%Text%", "%User%"}},
        {"CliFindingDictionaryCount", {"%Date%", "%Text%"}},
        {"CliFindingCarrierCount", {"%Date%", "%Text%"}},
        {"CliFindingLineCount", {"%Date%", "%RecName%", "%Text%"}},
        {"CliFindingPictureCount", {"%Date%", "%RecName%", "%Text%"}},
        {"CliFindingMissingContact", {"%Date%", "%RecName%", "%Text%"}},
        {"CliFindingMissingCarrier", {"%Date%", "%RecName%", "%Text%", "%User%"}},
        {"CliFindingMissingEntry", {"%Date%", "%RecName%", "%Text%", "%User%"}},
        {"CliFindingMissingPicture", {"%BaseFile%", "%RecName%", "%Text%"}},
        {"TabulorPassword", {"%BaseFile%"}},
        {"TabulorFileNotFound", {"%BaseFile%"}},
        {"TabulorFileNotRead", {"%BaseFile%", "%Text%"}},
        {"TabulorReplacesBase", {"%BaseFile%"}},
        {"TabulorWriteFailed", {"%BaseFile%", "%Text%"}},
        {"TabulorCutCells", {"%Date%"}},
        {"TabulorNotOpened", {"%BaseFile%"}},
        {"TabulorSheetRows", {"%Date%"}},
    };
    return table;
}

// PlaceholdersIn finds nothing that is not listed here. A new placeholder has to be added here as
// well as to the table above: in the table alone it makes the comparison fail, in a language file
// alone it goes unnoticed.
const std::vector<std::string> kKnownPlaceholders = {"%BaseFile%", "%CopyFile%", "%Date%", "%RecName%",
                                                     "%User%",     "%ALL%",      "%SHOW%", "%DEBT%",
                                                     "%Text%",     "%Records%"};

// Upper-cases both sides, so %basefile% is reported as %BaseFile%. The result tells which
// placeholders occur, not how often: "%User% and %User%" gives a set of one.
std::set<std::string> PlaceholdersIn(const std::string& text) {
    const std::string upper = UpperText(text);
    std::set<std::string> found;
    for (const std::string& p : kKnownPlaceholders)
        if (upper.find(UpperText(p)) != std::string::npos) found.insert(p);
    return found;
}

// A set iterates in sorted order, so equal sets give equal strings, and a failed comparison prints
// both lists in readable form. The set of %User% and %Date% becomes "%Date% %User%"; an empty set
// becomes an empty string.
std::string Joined(const std::set<std::string>& items) {
    std::string out;
    for (const std::string& item : items) out += (out.empty() ? "" : " ") + item;
    return out;
}

// Returns bare file names, because LoadLanguage and ReadLanguageHeader look in the languages
// folder themselves.
std::vector<std::string> ShippedLanguageFiles() {
    std::vector<std::string> names;
    const QStringList files =
        QDir(QString::fromStdString(kLanguagesFolder)).entryList({QStringLiteral("*.lng")}, QDir::Files);
    for (const QString& file : files) names.push_back(file.toStdString());
    return names;
}

// Splits at LF and drops one CR before it, so it accepts both kinds of line end; which kind a file
// uses is tested separately. A line end at the end of the text adds no empty line: "a\r\nb\r\n"
// gives "a" and "b".
std::vector<std::string> SplitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        // Steps over the LF. After a last line without one, start becomes size() + 1, which ends
        // the loop as well.
        start = end + 1;
    }
    return lines;
}

// Runs each TEST_P once per shipped file, with the file's bare name as the parameter.
class TShippedLanguage : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // The program folder has to be set before a test calls LoadLanguage or ReadLanguageHeader,
        // as both look for languages/ beneath it.
        SetProgramFolder(kDataFolder);
        bytes = test::ReadFileBytes(kLanguagesFolder + "/" + GetParam());
    }
    void TearDown() override {
        // The program folder and the loaded language are shared by the whole test program, so a
        // test that left them set would change the outcome of later ones.
        SetProgramFolder("");
        LoadLanguageFromBytes("");
    }
    // The file as stored. Line ends and a byte-order mark can only be checked here, since the
    // loader accepts several forms and the loaded table no longer shows them.
    std::string bytes;
};

// With no files found, TShippedLanguage would have no cases to run and could not fail, so this
// test is the one that notices an empty or misplaced folder.
TEST(LanguageFiles, TheDefaultLanguageAndEnglishAreShipped) {
    const std::vector<std::string> files = ShippedLanguageFiles();
    EXPECT_NE(std::find(files.begin(), files.end(), "russian.lng"), files.end());
    EXPECT_NE(std::find(files.begin(), files.end(), "english.lng"), files.end());
}

TEST(LanguageFiles, RequiredKeysAreUniqueAndExcludeTheHeader) {
    std::set<std::string> seen;
    for (const std::string& key : RequiredLanguageKeys()) {
        // Language keys are looked up without regard to case, so two spellings that differ only in
        // case count as the same key.
        EXPECT_TRUE(seen.insert(UpperText(key)).second) << key << " is listed twice";
        EXPECT_FALSE(SameText(key, "LanguageName") || SameText(key, "Copyright")) << key;
    }
    // The placeholder test walks the entries of a language file, so a table row whose key was
    // renamed or dropped would never be looked at there. This loop finds it.
    for (const auto& [key, placeholders] : PlaceholdersByKey())
        EXPECT_TRUE(seen.count(UpperText(key))) << key << " has placeholders but is not a required key";
}

TEST_P(TShippedLanguage, IsALanguageFile) {
    const TLanguageHeader header = ReadLanguageHeader(GetParam());
    EXPECT_TRUE(header.isLanguage);
    EXPECT_FALSE(header.languageName.empty());
    EXPECT_FALSE(header.copyright.empty());
    // The language editor writes the header as the first two lines; keep the files in its form.
    const std::vector<std::string> lines = SplitLines(bytes);
    // Stops the test before lines[0] and lines[1] are read from a shorter file.
    ASSERT_GE(lines.size(), 2u);
    // Rebuilding the line from the parsed value fixes more than its position: there must be
    // exactly one blank on each side of the equals sign, the key must have this letter case, and
    // nothing may follow the value.
    EXPECT_EQ(lines[0], "LanguageName = " + header.languageName);
    EXPECT_EQ(lines[1], "Copyright = " + header.copyright);
}

TEST_P(TShippedLanguage, IsUtf8WithoutMarkAndCrLfLineEnds) {
    ASSERT_FALSE(bytes.empty());
    // The loader skips a mark at the start, so a file carrying one would pass the tests that go
    // through LoadLanguage.
    EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF") << "byte-order mark";
    // Stateless makes a character cut off at the end of the bytes an error; otherwise the decoder
    // would keep its first bytes and wait for the next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    EXPECT_FALSE(decoder.hasError()) << "not valid UTF-8";
    EXPECT_FALSE(text.isEmpty());
    size_t badLineEnd = std::string::npos;
    for (size_t i = 0; i < bytes.size() && badLineEnd == std::string::npos; ++i) {
        // An LF needs a CR before it and a CR needs an LF after it. "a\nb" is reported at byte 1,
        // and so is "a\r\r\n", because the first CR is followed by another CR. The position tests
        // come first in each condition and keep the neighbour's index inside the text.
        const bool lf = bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r');
        const bool cr = bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n');
        if (lf || cr) badLineEnd = i;
    }
    EXPECT_EQ(badLineEnd, std::string::npos) << "a line end other than CR LF at this byte";
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << "the last line has no line end";
}

TEST_P(TShippedLanguage, EveryLineIsAnEntryHeadingOrComment) {
    std::map<std::string, std::string> keys; // upper-cased -> as written
    for (const std::string& line : SplitLines(bytes)) {
        const std::string_view trimmed = TrimView(line);
        // Stricter than the loader, which also takes $Hdr$ for a heading: here only the upper-case
        // mark is skipped, and a line with another spelling has to pass as an entry.
        if (trimmed.empty() || trimmed.front() == ';' || trimmed.substr(0, 5) == "$HDR$") continue;
        const size_t eq = trimmed.find('=');
        // With eq > 0 a line without a key fails, and with eq + 1 < size() a line without a value.
        // Because the line is trimmed first, "Key =   " has become "Key =" and fails too. For
        // "A=1", eq is 1 and the size 3, so it passes.
        ASSERT_TRUE(eq != std::string_view::npos && eq > 0 && eq + 1 < trimmed.size())
            << "malformed: " << line;
        const std::string key(TrimView(trimmed.substr(0, eq)));
        EXPECT_TRUE(keys.emplace(UpperText(key), key).second)
            << key << " stands twice; only the first is used";
    }
    // These four are allowed besides the required keys. They have to be written in upper case,
    // since they are compared with the upper-cased form of each key.
    std::set<std::string> known = {"LANGUAGENAME", "COPYRIGHT", "QTLANGUAGE", "QUOTES"};
    for (const std::string& key : RequiredLanguageKeys()) known.insert(UpperText(key));
    // The counterpart of HasATextForEveryRequiredKey: that test finds keys a file lacks, this loop
    // finds keys left over in it.
    for (const auto& [upper, key] : keys)
        EXPECT_TRUE(known.count(upper)) << key << " is asked for by no window";
}

TEST_P(TShippedLanguage, HasATextForEveryRequiredKey) {
    LoadLanguage(GetParam());
    // Collects the names first, so that one failure lists the whole set of keys still to be
    // translated.
    std::string missing;
    for (const std::string& key : RequiredLanguageKeys()) {
        const std::string* value = LanguageTexts().Find(key);
        // A null pointer means there is no entry. Both cases matter, because LangText shows the
        // bare key for a missing text and for a blank one alike.
        if (!value || TrimView(*value).empty()) missing += " " + key;
    }
    EXPECT_EQ(missing, "") << "keys without a text";
}

TEST_P(TShippedLanguage, TextsCarryTheirCallersPlaceholders) {
    LoadLanguage(GetParam());
    const auto& table = PlaceholdersByKey();
    for (const TLanguageEntry& entry : LanguageTexts().Entries()) {
        // Stays empty for a key the table does not list, so a known placeholder in such a text
        // fails the comparison. Missing and surplus placeholders are therefore both caught.
        std::set<std::string> expected;
        // The map orders its keys by exact spelling, while a file may write them in another letter
        // case; hence the scan with SameText in place of a find.
        for (const auto& [key, placeholders] : table)
            if (SameText(key, entry.key)) expected = placeholders;
        EXPECT_EQ(Joined(PlaceholdersIn(entry.value)), Joined(expected)) << entry.key << " = " << entry.value;
    }
}

TEST_P(TShippedLanguage, TextsUseTheEllipsisCharacterAndSingleBlanks) {
    LoadLanguage(GetParam());
    // Looks at the loaded values, from which the blanks around the equals sign and at the line's
    // end are already gone, so only double blanks inside a text count.
    for (const TLanguageEntry& entry : LanguageTexts().Entries()) {
        EXPECT_EQ(entry.value.find("..."), std::string::npos) << entry.key << " = " << entry.value;
        EXPECT_EQ(entry.value.find("  "), std::string::npos) << entry.key << " = " << entry.value;
    }
}

TEST_P(TShippedLanguage, NamesItsQtLanguageAndItsQuotes) {
    LoadLanguage(GetParam());
    const std::string qt = LanguageQtName();
    EXPECT_EQ(qt.size(), 2u) << qt;
    const TQuotePair quotes = LanguageQuotes();
    // LanguageQuotes falls back to the plain double quote, so getting that back means the file's
    // own entry was not usable.
    EXPECT_NE(quotes.open, "\"") << "no Quotes entry of two characters";
    // Counted in code points, because a typographic quote takes several bytes in UTF-8: « is one
    // character but two bytes.
    EXPECT_EQ(CodePointCount(quotes.open), 1u);
    EXPECT_EQ(CodePointCount(quotes.close), 1u);
}

// The fixed texts keep their fixed wording in English, so a file without the key reads the same.
TEST(LanguageFiles, EnglishFixedTextsAreTheFixedWording) {
    // A plain TEST has no fixture to clean up after it, so this one sets the program folder itself
    // and resets it, with the language, in its last two lines.
    SetProgramFolder(kDataFolder);
    LoadLanguage("english.lng");
    for (const TFixedText& fixed :
         {kWriteErrorText, kHelpNotFoundText, kVersionText, kReportPageText, kReportCreatedText,
          kReportTitleText, kBaseFileFilterText, kAllFilesFilterText, kPictureFilterText, kNewBaseNameText,
          kOnHddCarrierText, kSkinSampleTexts[0], kSkinSampleTexts[1], kSkinSampleTexts[2],
          kSkinSampleTexts[3], kSkinSampleTexts[4]}) {
        // Find is used here because FixedText falls back to the built-in wording, which would make
        // a missing key look like a matching text.
        const std::string* value = LanguageTexts().Find(fixed.key);
        ASSERT_NE(value, nullptr) << fixed.key;
        EXPECT_EQ(*value, fixed.text) << fixed.key;
    }
    LoadLanguage("russian.lng");
    // With another language loaded, the file's text takes the place of the built-in wording.
    EXPECT_EQ(FixedText(kAllFilesFilterText), "Все файлы (*)");
    EXPECT_EQ(FixedText(kNewBaseNameText), "Новая база");
    EXPECT_EQ(FixedText(kOnHddCarrierText), "HDD");
    // A language that holds nothing but its header has no entry for the fixed text, so FixedText
    // has to return the built-in wording.
    LoadLanguageFromBytes("LanguageName = X\r\nCopyright = Y\r\n");
    EXPECT_EQ(FixedText(kWriteErrorText), "Write error to file");
    SetProgramFolder("");
    LoadLanguageFromBytes("");
}

INSTANTIATE_TEST_SUITE_P(Shipped, TShippedLanguage, ::testing::ValuesIn(ShippedLanguageFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // Googletest allows only letters, digits and underscores in a test
                             // name, so russian.lng becomes russian_lng. The cast is needed
                             // because isalnum is undefined for negative values, which a plain
                             // char may hold for bytes outside ASCII. The resulting names must
                             // stay unique within the suite.
                             std::string name;
                             for (char c : info.param)
                                 name += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
                             return name;
                         });

} // namespace
} // namespace orvisto
