/*
 * Checks the text views of a base: the summary and description of one record, the log of the whole
 * base, and the Qt document built from such lines. Each test fills a base through the fixture,
 * asks for TStyledLine pairs of title and text, and compares the complete vector, so a missing,
 * extra or misplaced line fails. The last test passes pairs straight to BuildViewDocument and
 * reads the bold and plain runs back from its text blocks.
 */
#include "output/RecordViews.h"

#include "OutputFixture.h"

#include <QTextBlock>
#include <QTextDocument>

#include <cstring>

using namespace orvisto;
using namespace orvisto::test;

namespace {

struct RecordViewsTest : OutputTest {
    // Display order: Album, Artist, then the hidden Medium, Genre, Time, Owned, Note.
    TBase& Music(const std::vector<TOutRec>& recs) {
        // The number after a title is its display place, while records list their values in the
        // order of these columns. Artist comes first in a record but has place 2, so a summary
        // starts with Album.
        return AddBase({{ctName1, "Artist", 2},
                        {ctName2, "Album", 1},
                        {ctCarrier, "Medium", 3, false},
                        {31, "Genre", 4},
                        {ctTime, "Time", 5},
                        {ctBool, "Owned", 6},
                        {ctText, "Note", 7}},
                       recs);
    }
};

TEST_F(RecordViewsTest, SummaryInDisplayOrderWithDisplayTexts) {
    // The Medium values fit kind times 64 plus number: 66 is 64 + 2 and shows as "2 CD", 64 has
    // number 0 and is left out, 193 is 3 * 64 + 1 and shows only its number.
    TBase& base = Music({{{"Queen", "Innuendo", "66", "2", "9:30", "1", "loud"}, {"first", "", "third"}},
                         {{"Blur", "", "64", "", "0:00", "yes", " "}},
                         {{"A", "B", "193", "", "00:00", "0", ""}}});
    // The line with a single blank parts the fields from the description and appears only when
    // there is one. The empty second description line is dropped.
    EXPECT_EQ(SummaryLines(base, 0), (std::vector<TStyledLine>{{"Album: ", "Innuendo"},
                                                               {"Artist: ", "Queen"},
                                                               {"Medium: ", "2 CD"},
                                                               {"Genre: ", "Jazz"},
                                                               {"Time: ", "9:30"},
                                                               {"Owned: ", "Yes"},
                                                               {"Note: ", "loud"},
                                                               {"", " "},
                                                               {"Description:", ""},
                                                               {"", "first"},
                                                               {"", "third"}}));
    // Carrier number 0 and a "0:00" time are left out; yes/no is "No" for anything but "1".
    EXPECT_EQ(SummaryLines(base, 1), (std::vector<TStyledLine>{{"Artist: ", "Blur"}, {"Owned: ", "No"}}));
    // A carrier kind beyond the list keeps its number.
    EXPECT_EQ(SummaryLines(base, 2),
              (std::vector<TStyledLine>{
                  {"Album: ", "B"}, {"Artist: ", "A"}, {"Medium: ", "1 "}, {"Owned: ", "No"}}));
}

TEST_F(RecordViewsTest, InfoShowsTheNonEmptyDescriptionLines) {
    TBase& base = Music({{{"Queen"}, {"one", "", "three"}}, {{"Blur"}}});
    EXPECT_EQ(InfoLines(base, 0),
              (std::vector<TStyledLine>{{"Description:", ""}, {"", "one"}, {"", "three"}}));
    // Without a description even the heading is left out.
    EXPECT_TRUE(InfoLines(base, 1).empty());
    EXPECT_EQ(ViewCaption(TViewMode::Info, base, 0), "Description of \"Queen\"");
    EXPECT_EQ(ViewCaption(TViewMode::Summary, base, 0), "Summary of \"Queen\"");
    // The log belongs to the base and not to a record, so its caption must work with the record
    // index -1.
    EXPECT_EQ(ViewCaption(TViewMode::Log, base, -1), "Log: Music");
}

// Builds a log entry from plain strings. Keys are copied as bytes with their length stored beside
// them, so they must fit the entry's key fields.
TLogEntry Entry(uint8_t action, const std::string& recordNo, const std::string& name,
                const std::string& contactNo = "", const std::string& contactName = "") {
    TLogEntry e;
    e.Action = action;
    e.When = 45730.5; // 14-03-2025, 12:00
    e.WhenParts = wpDate | wpTime;
    e.RecordNoLength = uint8_t(recordNo.size());
    std::memcpy(e.RecordNo, recordNo.data(), recordNo.size());
    e.RecordName = name;
    e.ContactNoLength = uint8_t(contactNo.size());
    std::memcpy(e.ContactNo, contactNo.data(), contactNo.size());
    e.ContactName = contactName;
    return e;
}

TEST_F(RecordViewsTest, LogLinesWithCurrentNamesAndQuotes) {
    TBase& base = Music({{{"Queen", "Innuendo"}}, {{"U2"}}});
    base.log = std::make_unique<TLog>();
    // Names are looked up by key first: "Old name" becomes "Queen - Innuendo" and "Ann" becomes
    // Anna. Record 00009 and contact 7 are not found, so the names kept in the entry are used.
    // Action 9 has no wording and leaves the bare record name.
    base.log->LogEntries = {Entry(laNewRecord, "00001", "Old name"),
                            Entry(laEditRecord, "00002", "U2"),
                            Entry(laKillRecord, "00009", "Gone"),
                            Entry(laDebtRecord, "00001", "", "1", "Ann"),
                            Entry(laReturnRecord, "00002", "", "7", "Stored"),
                            Entry(9, "00002", "")};
    const std::vector<TStyledLine> lines = LogLines(base);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].title, base.log->EntryTimeText(0) + " : ");
    std::vector<std::string> texts;
    for (const TStyledLine& l : lines) texts.push_back(l.text);
    EXPECT_EQ(texts,
              (std::vector<std::string>{"Added \"Queen - Innuendo\"", "Edited U2", "Deleted \"Gone\"",
                                        "Lent \"Queen - Innuendo\" to Anna", "Stored returned U2", "U2"}));
    // A base without a log object gives no lines.
    base.log.reset();
    EXPECT_TRUE(LogLines(base).empty());
}

TEST_F(RecordViewsTest, DocumentHasBoldTitlesAndPlainTexts) {
    const auto doc = BuildViewDocument({{"Album: ", "Innuendo"}, {"", "plain"}}, QFont());
    ASSERT_EQ(doc->blockCount(), 2);
    const QTextBlock first = doc->begin();
    EXPECT_EQ(first.text(), QStringLiteral("Album: Innuendo"));
    // Qt starts a new fragment where the character format changes, so the two runs show where bold
    // ends: the blank after "Album:" already belongs to the plain run.
    std::vector<std::pair<QString, bool>> runs;
    for (auto it = first.begin(); !it.atEnd(); ++it)
        runs.push_back({it.fragment().text(), it.fragment().charFormat().fontWeight() == QFont::Bold});
    EXPECT_EQ(runs, (std::vector<std::pair<QString, bool>>{{QStringLiteral("Album:"), true},
                                                           {QStringLiteral(" Innuendo"), false}}));
    EXPECT_EQ(first.next().text(), QStringLiteral("plain"));
}

} // namespace
