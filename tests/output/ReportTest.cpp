/*
 * Checks the printed report in three stages: records become paragraphs of styled pieces, the
 * paragraphs become a text document, and the document is painted onto the pages of a PDF. The
 * paragraph tests compare the pieces directly, while the PDF tests read the painted file back
 * through the external programs pdftotext and pdfinfo. Each test first adds a base to the fixture
 * and sets its grouping or filter, then builds, because building shows the base anew and reads the
 * resulting list. The PDF tests are skipped when pdftotext is not found or the thread sanitizer is
 * on.
 */
#include "output/Report.h"
#include "texts/LanguageTexts.h"

#include "OutputFixture.h"

#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextDocument>

using namespace orvisto;
using namespace orvisto::test;

namespace {

std::string Dashes() {
    return DashedSeparator();
}

// Blanks and punctuation are part of the expected piece: "Artist: " carries its colon and blank in
// the title style, so a blank that moved over to the value would fail a comparison.
TPiece Title(const std::string& s) {
    return {s, psTitle};
}
TPiece Strong(const std::string& s) {
    return {s, psStrong};
}
TPiece Plain(const std::string& s) {
    return {s, psPlain};
}

struct ReportTest : OutputTest {
    // Artist (name), Album (name), Medium (carrier), Genre (dictionary), Note (text), hidden Year.
    TBase& Music(const std::vector<TOutRec>& recs) {
        // Record values are matched to these columns by position, and a record may give fewer
        // values than there are columns. Changing the order here shifts the values in every test,
        // as well as the column numbers used for grouping and filtering.
        return AddBase({{ctName1, "Artist"},
                        {ctName2, "Album"},
                        {ctCarrier, "Medium"},
                        {31, "Genre"},
                        {ctText, "Note"},
                        {ctDigits, "Year", 0, false}},
                       recs);
    }
    // Show runs on every call, so a test may change the base's fields between Music and Build, or
    // build the same base several times with different options.
    std::vector<TParagraph> Build(bool singleLine, bool withDescription, bool emptySplitter) {
        Show();
        // Cleared after Show, so the transcript a test reads afterwards holds only what building
        // the report put there.
        ui.ClearTranscript();
        TPrintOptions options;
        options.singleLine = singleLine;
        options.withDescription = withDescription;
        options.emptySplitter = emptySplitter;
        return BuildPrintParagraphs(list, options, &ui);
    }
};

TEST_F(ReportTest, SeparatorIsSixtyEnDashes) {
    const std::string d = Dashes();
    // The size counts bytes: an en dash takes three in UTF-8, so 60 of them make 180. The next
    // check counts characters instead.
    EXPECT_EQ(d.size(), 60u * 3);
    EXPECT_EQ(QString::fromStdString(d), QString(60, QChar(0x2013)));
}

TEST_F(ReportTest, FieldsOnePerParagraphOrOnOneLine) {
    // Carrier and genre are stored as numbers and printed as words: "65" comes out as "1 CD" and
    // "2" as "Jazz". The year is filled in so that its absence from the report can only come from
    // the column being hidden.
    Music({{{"Queen", "Innuendo", "65", "2", "", "1991"}}});
    // Off: one paragraph per non-empty field; names and carrier strong, others plain; the hidden
    // column and the empty one are left out.
    EXPECT_EQ(Build(false, true, false), (std::vector<TParagraph>{
                                             {Title("Artist: "), Strong("Queen")},
                                             {Title("Album: "), Strong("Innuendo")},
                                             {Title("Medium: "), Strong("1 CD")},
                                             {Title("Genre: "), Plain("Jazz")},
                                             {Plain(Dashes())},
                                         }));
    // On: one paragraph, every value followed by two blanks.
    EXPECT_EQ(Build(true, true, true),
              (std::vector<TParagraph>{
                  {Title("Artist: "), Strong("Queen  "), Title("Album: "), Strong("Innuendo  "),
                   Title("Medium: "), Strong("1 CD  "), Title("Genre: "), Plain("Jazz  ")},
                  {Plain(" ")},
              }));
}

TEST_F(ReportTest, RecordWithoutValuesPrintsOnlyItsSeparator) {
    // Three kinds of value count as empty here: an empty text, a carrier of "0" and a note of a
    // single blank. No title is printed for them either, and no empty paragraph stands before the
    // separator.
    Music({{{"", "", "0", "", " "}}});
    EXPECT_EQ(Build(true, true, false), (std::vector<TParagraph>{{Plain(Dashes())}}));
    EXPECT_EQ(Build(false, true, true), (std::vector<TParagraph>{{Plain(" ")}}));
}

TEST_F(ReportTest, DescriptionHeadingAndNonEmptyLines) {
    // The second list holds the description lines. Its empty second line must vanish without
    // leaving a blank paragraph between "first" and "third".
    Music({{{"Queen"}, {"first", "", "third", "fourth"}}});
    const std::vector<TParagraph> with = Build(false, true, true);
    EXPECT_EQ(with, (std::vector<TParagraph>{{Title("Artist: "), Strong("Queen")},
                                             {Title("Description:")},
                                             {Plain("first")},
                                             {Plain("third")},
                                             {Plain("fourth")},
                                             {Plain(" ")}}));
    // Without the option the heading goes as well as the lines, although the record has a
    // description.
    EXPECT_EQ(Build(false, false, true),
              (std::vector<TParagraph>{{Title("Artist: "), Strong("Queen")}, {Plain(" ")}}));
}

TEST_F(ReportTest, GroupsShareNoSeparatorAlsoAcrossHiddenRecords) {
    // Grouped by the Note column (column 5); record 2 is hidden by the filter, so records 1 and 3
    // are neighbours in the list and share their group.
    TBase& base = Music({{{"A", "x", "", "", "g1"}},
                         {{"Hidden", "y", "", "", "g1"}},
                         {{"B", "x", "", "", " g1 "}},
                         {{"C", "x", "", "", "G1"}},
                         {{"D", "x", "", "", ""}},
                         {{"E", "x", "", "", ""}}});
    // The two settings count columns differently: autoNumField counts from one, so 5 is Note,
    // while filter.values counts from zero, so 1 is Album. The value "x" therefore drops only the
    // second record.
    base.autoGroup = true;
    base.autoNumField = 5;
    base.filter.values[1] = "x";
    // With everything on one line a record is exactly one paragraph, so its first piece is either
    // "Artist: " or a separator. Five visible records with one shared group give five titles and
    // four separators. B's note " g1 " matches A's "g1", so blanks around a value do not split a
    // group.
    const auto paragraphs = Build(true, false, false);
    std::vector<std::string> firsts;
    for (const TParagraph& p : paragraphs) firsts.push_back(p.front().text);
    // A and B share a group; C differs by case; empty values never group; the last has its separator.
    EXPECT_EQ(firsts, (std::vector<std::string>{"Artist: ", "Artist: ", Dashes(), "Artist: ", Dashes(),
                                                "Artist: ", Dashes(), "Artist: ", Dashes()}));
}

TEST_F(ReportTest, ProgressTextsAndEmptyList) {
    Music({{{"A"}}, {{"B"}}, {{"C"}}});
    Build(true, true, true);
    std::vector<std::string> shown;
    // Other kinds of interaction are passed over; only the progress texts and their order are
    // compared. The percentages are rounded down: 1 of 3 gives 33 and 2 of 3 gives 66. The text
    // without a number comes before the first record is done.
    for (const TInteraction& i : ui.Transcript())
        if (i.kind == TInteraction::Kind::ProgressShown) shown.push_back(i.text);
    EXPECT_EQ(shown, (std::vector<std::string>{"Printing", "Printing 33%", "Printing 66%", "Printing 100%"}));
    EXPECT_FALSE(ui.ProgressVisible());

    // The earlier base has to go, so that the empty one is the only base in the catalogue.
    catalogue.Bases.clear();
    ui.ClearTranscript();
    Music({});
    EXPECT_TRUE(Build(true, true, true).empty());
    // With nothing to print, not even the first progress text may be shown.
    EXPECT_TRUE(ui.Transcript().empty());
}

// A value that also occurs inside its column's title is styled at its own place.
TEST_F(ReportTest, DocumentStylesEachPieceAtItsPlace) {
    // The value "t" first occurs at offset 2, inside "Artist", but its own place is offset 18,
    // after "Artist: " (8), "A  " (3) and "Album: " (7). Styling by a search for the text would
    // hit the wrong spot.
    Music({{{"A", "t"}}});
    const auto paragraphs = Build(true, true, true);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(4 + 2 * 8);
    const auto doc = BuildReportDocument(paragraphs, font);
    // One block for the record and one for its separator. The checks below step from the first to
    // the second, so the test stops here if the number differs.
    ASSERT_EQ(doc->blockCount(), 2);
    const QTextBlock first = doc->begin();
    EXPECT_EQ(first.text(), QStringLiteral("Artist: A  Album: t  "));
    struct TRun {
        QString text;
        bool bold, italic, underline;
    };
    std::vector<TRun> runs;
    // A fragment is a stretch of text with one character format. Titles and values alternate in
    // style, so the four pieces stay four fragments; neighbours with the same format would merge
    // into one.
    for (auto it = first.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        runs.push_back({f.text(), f.charFormat().fontWeight() == QFont::Bold, f.charFormat().fontItalic(),
                        f.charFormat().fontUnderline()});
    }
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[2].text, QStringLiteral("Album: "));
    EXPECT_TRUE(runs[2].italic && runs[2].underline && !runs[2].bold);
    EXPECT_EQ(runs[3].text, QStringLiteral("t  "));
    EXPECT_TRUE(runs[3].bold && !runs[3].italic && !runs[3].underline);
    EXPECT_EQ(doc->defaultFont().pointSize(), 20);
    EXPECT_EQ(doc->begin().next().text(), QStringLiteral(" "));
}

// ---- The report form on a PDF ----------------------------------------------------------------------

std::string PdfText(const std::string& pdf) {
    QProcess p;
    // The "-" sends the text to standard output, and -layout keeps it arranged as on the page,
    // which holds a title and its value on one line.
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-layout"), QString::fromStdString(pdf), QStringLiteral("-")});
    // A program that fails to start or runs longer than 30 seconds gives an empty text, so the
    // counts made from it are zero.
    if (!p.waitForFinished(30000)) return {};
    return p.readAllStandardOutput().toStdString();
}

int PdfPages(const std::string& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf)});
    if (!p.waitForFinished(30000)) return -1;
    // The number follows the six characters of "Pages:" and is padded with blanks, hence mid(6)
    // and trimmed. Without such a line the result is -1, which no painted page count equals.
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (line.startsWith(QLatin1String("Pages:"))) return line.mid(6).trimmed().toInt();
    return -1;
}

// The search moves on by one character, so overlapping matches count too. A number at the end of
// the sought text also matches longer numbers: "Page: 1" is found in "Page: 12", so callers add a
// closing character where that matters.
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(ReportTest, PrintsToPdfWithHeaderRecordsAndFooterOnEveryPage) {
    if (kUnderThreadSanitizer) GTEST_SKIP() << "pdftotext is not started under the thread sanitizer";
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "no pdftotext";
    std::vector<TOutRec> recs;
    // The "&" and "<" would be markup in HTML; they must reach the page as plain characters.
    for (int i = 1; i <= 120; ++i)
        recs.push_back({{"Artist" + std::to_string(i), "Album & <" + std::to_string(i) + ">"}});
    Music(recs);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(12);
    const auto doc = BuildReportDocument(Build(false, true, false), font);
    TReportForm form;
    form.header = QStringLiteral("Music collection");
    form.headerFont = ReportHeaderFont(font);
    form.created = QDateTime(QDate(2025, 3, 14), QTime(9, 30));
    const std::string pdf = folder.File("report.pdf");
    int pages = 0;
    {
        // The writer lives in a block of its own, so it is gone before other programs open the
        // file. Its page layout is set before painting, since the first page already needs it.
        QPdfWriter writer(QString::fromStdString(pdf));
        SetReportPageLayout(writer);
        pages = PaintReport(*doc, form, writer);
    }
    EXPECT_GT(pages, 3);
    EXPECT_EQ(PdfPages(pdf), pages);
    const std::string text = PdfText(pdf);
    EXPECT_EQ(Count(text, "Music collection"), pages);
    EXPECT_EQ(Count(text, "Created: 14.03.2025 09:30"), pages);
    // The blank after the number keeps page 1 from matching pages 10 and up.
    for (int p = 1; p <= pages; ++p) EXPECT_EQ(Count(text, "Page: " + std::to_string(p) + " "), 1) << p;
    // Every record once, in the list's order, none cut at a page break.
    size_t at = 0;
    // Each search starts where the previous record was found, so a record out of order is not
    // found. The line end after the number tells "Artist1" from "Artist10", as the ">" does for
    // the album.
    for (int i = 1; i <= 120; ++i) {
        const std::string value = "Artist: Artist" + std::to_string(i) + "\n";
        const size_t next = text.find(value, at);
        ASSERT_NE(next, std::string::npos) << i;
        at = next;
        EXPECT_EQ(Count(text, "Album: Album & <" + std::to_string(i) + ">"), 1) << i;
    }

    // The preview's opening pages of a long report: only the pages asked for, the same first page.
    const std::string opening = folder.File("opening.pdf");
    {
        QPdfWriter writer(QString::fromStdString(opening));
        SetReportPageLayout(writer);
        EXPECT_EQ(PaintReport(*doc, form, writer, 1), 1);
    }
    EXPECT_EQ(PdfPages(opening), 1);
    const std::string first = PdfText(opening);
    // The short file's text must be the beginning of the long one's, so nothing on the first page
    // may depend on how many pages are painted.
    EXPECT_EQ(first, text.substr(0, first.size()));
}

TEST_F(ReportTest, EmptyListPrintsHeaderAndFooterOnOnePage) {
    if (kUnderThreadSanitizer) GTEST_SKIP() << "pdftotext is not started under the thread sanitizer";
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "no pdftotext";
    Music({});
    // An empty list builds no paragraphs, so the document has no text; painting it must still
    // count one page, or the header and footer would have nowhere to go.
    const auto doc = BuildReportDocument(Build(true, true, true), QFont(QStringLiteral("DejaVu Sans"), 8));
    TReportForm form;
    form.header = QStringLiteral("Empty base");
    form.headerFont = ReportHeaderFont(doc->defaultFont());
    form.created = QDateTime(QDate(2025, 3, 14), QTime(9, 30));
    const std::string pdf = folder.File("empty.pdf");
    {
        QPdfWriter writer(QString::fromStdString(pdf));
        SetReportPageLayout(writer);
        EXPECT_EQ(PaintReport(*doc, form, writer), 1);
    }
    EXPECT_EQ(PdfPages(pdf), 1);
    const std::string text = PdfText(pdf);
    EXPECT_EQ(Count(text, "Empty base"), 1);
    EXPECT_EQ(Count(text, "Page: 1"), 1);
    EXPECT_EQ(Count(text, "Created: "), 1);
}

// The footer's fixed texts speak the interface language where it has them.
TEST_F(ReportTest, FooterTextsComeFromTheLanguage) {
    if (kUnderThreadSanitizer) GTEST_SKIP() << "pdftotext is not started under the thread sanitizer";
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "no pdftotext";
    // The texts have no blank after their colon, yet the footer is expected with one, as in
    // "Страница: 1".
    LoadLanguageFromBytes("ReportPage = Страница:\nReportCreated = Создан:\n");
    Music({});
    const auto doc = BuildReportDocument(Build(true, true, true), QFont(QStringLiteral("DejaVu Sans"), 8));
    TReportForm form;
    form.header = QStringLiteral("Пустая база");
    form.headerFont = ReportHeaderFont(doc->defaultFont());
    form.created = QDateTime(QDate(2025, 3, 14), QTime(9, 30));
    const std::string pdf = folder.File("russian.pdf");
    {
        QPdfWriter writer(QString::fromStdString(pdf));
        SetReportPageLayout(writer);
        EXPECT_EQ(PaintReport(*doc, form, writer), 1);
    }
    const std::string text = PdfText(pdf);
    // The loaded texts are not tied to this test and would stay in force after it, while other
    // tests look for "Page: " and "Created: ". They are replaced before the checks, once the PDF
    // is already written.
    LoadLanguageFromBytes("");
    EXPECT_EQ(Count(text, "Страница: 1"), 1) << text;
    EXPECT_EQ(Count(text, "Создан: 14.03.2025 09:30"), 1) << text;
    EXPECT_EQ(Count(text, "Page:"), 0);
}

} // namespace
