// A base whose records carry damaged description and picture counts ("Lines", "Imgs"): the
// report, the record views, the HTML export and the record reading show what the keys present
// give, never loop over the damaged count.

#include "output/HtmlExport.h"
#include "output/RecordViews.h"
#include "output/Report.h"
#include "storage/BaseFile.h"

#include "OutputFixture.h"

#include <QImage>

#include <algorithm>
#include <map>

using namespace orvisto;
using namespace orvisto::test;

namespace {

struct DamagedCountsTest : OutputTest {
    const TBase& Open() {
        const std::string path = folder.File("damaged-counts.ovb");
        WriteFileBytes(path, ReadFileBytes(Fixture("bases/damaged-counts.ovb")));
        {
            TIniFile ini(path, false);
            ini.WriteString("Common", "Signature",
                            MakeSignature(ini.ReadInteger("Common", "CreateDate", 0), ""));
        }
        for (const char* picture : {"cover.png", "back.png"}) {
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::red);
            image.save(QString::fromStdString(folder.File(picture)));
        }
        EXPECT_EQ(catalogue.OpenBaseFile(path, false, false), 0);
        Show();
        return *catalogue.Bases.at(0);
    }
};

struct TDamagedCase {
    const char* artist;
    std::vector<std::string> lines; // the description as read: every key up to the count used
    std::vector<std::string> gone;  // lines the section holds beyond that count
};

const TDamagedCase kCases[] = {
    {"Huge", {"huge first", "huge second"}, {}}, // 2000000000: the keys present
    {"Negative", {}, {"negative line"}},         // -7: none
    {"Word", {}, {"word line"}},                 // "many": none
    {"Overflow", {}, {"overflow line"}},         // beyond any integer: none
    {"Gap", {"gap first", "", "gap third"}, {}}, // 1500000, a line missing between
    {"Sound", {"sound line"}, {}},               // 1: as it stands
};

int RecordOf(const TBase& base, const std::string& artist) {
    for (size_t r = 0; r < base.base.size(); ++r)
        if (base.base[r][rfFirstColumn] == artist) return int(r);
    return -1;
}

} // namespace

TEST_F(DamagedCountsTest, RecordReadingAndViewsTakeTheKeysPresent) {
    const TBase& base = Open();
    for (const TDamagedCase& c : kCases) {
        SCOPED_TRACE(c.artist);
        const int record = RecordOf(base, c.artist);
        ASSERT_GE(record, 0);
        const std::string key = base.base[size_t(record)].Text(rfKey);
        EXPECT_EQ(ReadDescription(*base.ini, key), c.lines);

        std::vector<std::string> shown;
        for (const TStyledLine& line : ViewLines(TViewMode::Info, base, record))
            if (line.title.empty() && !line.text.empty() && line.text != " ") shown.push_back(line.text);
        std::vector<std::string> expected;
        for (const std::string& line : c.lines)
            if (!line.empty()) expected.push_back(line);
        EXPECT_EQ(shown, expected);
    }
    // Only the record with the far too large count has its one picture; the others hold none.
    EXPECT_EQ(ReadPictures(*base.ini, base.base[size_t(RecordOf(base, "Huge"))].Text(rfKey)),
              std::vector<std::string>{"cover.png"});
    EXPECT_TRUE(ReadPictures(*base.ini, base.base[size_t(RecordOf(base, "Word"))].Text(rfKey)).empty());
}

TEST_F(DamagedCountsTest, ReportPrintsTheLinesPresent) {
    Open();
    TPrintOptions options;
    options.singleLine = false;
    options.withDescription = true;
    options.emptySplitter = true;
    const std::vector<TParagraph> paragraphs = BuildPrintParagraphs(list, options, &ui);
    // The paragraphs of each record, up to its separator.
    std::map<std::string, std::vector<std::string>> described;
    std::string current;
    bool inDescription = false;
    for (const TParagraph& p : paragraphs) {
        const auto artist = std::find_if(p.begin(), p.end(), [](const TPiece& piece) {
            return std::any_of(std::begin(kCases), std::end(kCases),
                               [&](const TDamagedCase& c) { return piece.text == c.artist; });
        });
        if (!inDescription && artist != p.end()) {
            current = artist->text;
            inDescription = false;
            described[current];
        } else if (p.size() == 1 && p[0].text == "Description:") {
            inDescription = true;
        } else if (p.size() == 1 && p[0].text == " ") {
            inDescription = false;
        } else if (inDescription && p.size() == 1) {
            described[current].push_back(p[0].text);
        }
    }
    for (const TDamagedCase& c : kCases) {
        SCOPED_TRACE(c.artist);
        std::vector<std::string> expected;
        for (const std::string& line : c.lines)
            if (!line.empty()) expected.push_back(line);
        ASSERT_TRUE(described.count(c.artist)) << [&] {
            std::string all;
            for (const TParagraph& p : paragraphs)
                for (const TPiece& piece : p) all += "[" + piece.text + "]";
            return all;
        }();
        EXPECT_EQ(described[c.artist], expected);
    }
}

TEST_F(DamagedCountsTest, ExportWritesTheLinesAndPicturesPresent) {
    Open();
    THtmlOptions options;
    options.openAfterDone = false;
    options.images = true;
    ASSERT_TRUE(ExportHtml(list, options, folder.File("list.html"), ui));
    const std::string page = ReadFileBytes(folder.File("list.html"));
    for (const TDamagedCase& c : kCases) {
        SCOPED_TRACE(c.artist);
        for (const std::string& line : c.lines) {
            if (!line.empty()) {
                EXPECT_NE(page.find("      " + line + "<br>\r\n"), std::string::npos) << page;
            }
        }
        for (const std::string& line : c.gone) EXPECT_EQ(page.find(line), std::string::npos) << page;
    }
    // The missing line between two present ones is an empty line of the description.
    EXPECT_NE(page.find("gap first<br>\r\n      <br>\r\n      gap third<br>"), std::string::npos) << page;
    // One picture: the huge count's; negative and malformed counts show none.
    size_t pictures = 0;
    for (size_t at = page.find("<img "); at != std::string::npos; at = page.find("<img ", at + 1)) ++pictures;
    EXPECT_EQ(pictures, 1u) << page;
    EXPECT_NE(page.find("list.files/cover.png"), std::string::npos);
}
