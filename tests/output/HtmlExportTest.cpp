/*
 * Checks the HTML export of the shown list, mostly by comparing whole pages byte for byte with
 * texts built here. A test adds a base, shows it in the list and calls Export, which writes
 * list.html into the test's folder, with the style sheet and pictures in list.files beside it.
 * Helpers for style tags, colours, folder names, links and escaping are also called directly.
 * Further tests read the page with an HTML reader or a browser, to see that typed text stays text,
 * and make files or folders unusable to see what the export reports and leaves in place.
 */
#include "output/HtmlExport.h"

#include "OutputFixture.h"

#include "platform/TextUtils.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTextDocument>
#include <QUrl>

#include <sys/stat.h>

#include <iostream>

using namespace orvisto;
using namespace orvisto::test;

namespace {

// Keeps the page at one fixed path, so repeated exports in a test write over the same file.
struct HtmlExportTest : OutputTest {
    // The default name contains an ampersand, so the title and heading of each such page also test
    // escaping. kHead is written for this name; a base with another one needs its own expected
    // head.
    TBase& Music(const std::vector<TOutRec>& recs, const std::string& name = "Music & more") {
        TBase& base = AddBase(
            {{ctName1, "Artist"}, {ctName2, "Album"}, {ctCarrier, "Medium"}, {ctText, "Note"}}, recs, name);
        // The export reads the list and not the base, so the new base has to be shown first.
        Show();
        return base;
    }
    std::string Page() const { return folder.File("list.html"); }
    bool Export(const THtmlOptions& options = NoOpen()) { return ExportHtml(list, options, Page(), ui); }
    // The options open the page after the export by default, which would add an entry to the
    // recorded interactions.
    static THtmlOptions NoOpen() {
        THtmlOptions o;
        o.openAfterDone = false;
        return o;
    }
};

// The exact start of a page with the default options, including CR LF line ends and the mixed case
// of the head tags. The style sheet's link is relative, so the page and its folder can be moved
// together.
const char kHead[] =
    "<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<Head>\r\n<meta charset=\"utf-8\">\r\n<Title>Music &amp; "
    "more</Title>\r\n\r\n"
    "<link rel=\"stylesheet\" type=\"text/css\" href=\"list.files/css.css\">\r\n</head>\r\n\r\n<body>\r\n"
    "<center><h1 class=\"name\">Music &amp; more</h1></center><br>\r\n";
const char kTail[] = "</body>\r\n</html>\r\n";

// Tags open as b, u, i and close in the reverse order, which keeps them properly nested. In the
// calls with options, the first flag chooses between the style of a column's title and that of its
// value, and the second between opening and closing tags.
TEST_F(HtmlExportTest, StyleTagsAndColours) {
    EXPECT_EQ(HtmlStyleTags(hsBold | hsItalic | hsUnderline, true), "<b><u><i>");
    EXPECT_EQ(HtmlStyleTags(hsBold | hsItalic | hsUnderline, false), "</i></u></b>");
    EXPECT_EQ(HtmlStyleTags(0, true), "");
    THtmlOptions o;
    EXPECT_EQ(HtmlStyleTags(o, THtmlGroup::Names, true, true), "<i>");
    EXPECT_EQ(HtmlStyleTags(o, THtmlGroup::Names, false, true), "<b><u>");
    EXPECT_EQ(HtmlStyleTags(o, THtmlGroup::Carrier, true, false), "</i></u>");
    // A group without a style gives no tags at all, not empty ones.
    EXPECT_EQ(HtmlStyleTags(o, THtmlGroup::Description, true, true), "");
    // The number has red in its lowest byte, while HTML writes red first, so the bytes change
    // places: 0x0000FF becomes FF0000.
    EXPECT_EQ(ColorToHtml(0x0000FF), "FF0000");
    EXPECT_EQ(ColorToHtml(0xFF0000), "0000FF");
    // The top byte is dropped and the other three are turned round: 12 AB 34 becomes 34AB12.
    EXPECT_EQ(ColorToHtml(int32_t(0x7F12AB34)), "34AB12");
}

TEST_F(HtmlExportTest, StyleSheetExactly) {
    // The same colour order seen from the outside: 0xFF0000 must arrive in the sheet as #0000FF.
    EXPECT_EQ(StyleSheetText(0xFF0000),
              "body {\r\n margin-left : 10px;\r\n margin-top : 10px;\r\n margin-right : 5px;\r\n }\r\n"
              ".name {\r\n COLOR : #0000FF;\r\n }\r\n"
              "p {\r\n margin-left : 10px;\r\n display : block;\r\n }\r\n"
              "img {\r\n border-style : none;\r\n }\r\n");
}

// The folder's name comes from the page's file name alone, without its path, and a name with no
// extension works too.
TEST_F(HtmlExportTest, FolderBesideThePage) {
    struct TCase {
        const char* page;
        const char* folder;
    } const cases[] = {
        {"/x/list.html", "list.files"},
        {"/x/list", "list.files"},
        {"/x/a.b.html", "a.b.files"},
        {"/x/my list.htm", "my list.files"},
        {"/x/x.html.old.html", "x.old.html.files"}, // the extension's first occurrence goes
    };
    for (const TCase& c : cases) EXPECT_EQ(HtmlFolderName(c.page), c.folder) << c.page;
    // Links are encoded by UTF-8 bytes, so the one letter é becomes %C3%A9. An unencoded # would
    // start a fragment and cut the file name short.
    EXPECT_EQ(LinkSegment("my cover #1%é.jpg"), "my%20cover%20%231%25%C3%A9.jpg");
    EXPECT_EQ(HtmlEscape("<a href=\"x\">Tom & Jerry</a>"),
              "&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&lt;/a&gt;");
}

// The escaping works on words of several bytes: each special character is found at every place
// of texts of every length around the word sizes, also next to another one and in multi-byte text
// (where a special byte in a two-byte letter, or a cut one, leaves a byte that is no UTF-8: U+FFFD).
TEST_F(HtmlExportTest, EscapingFindsEveryCharacterAtEveryPlace) {
    // A second, plain version of the escaping that goes byte by byte, to compare with the one
    // under test. It knows just one-byte and two-byte characters, which is enough for the fillers
    // below; a filler with longer characters would need more here.
    auto expected = [](const std::string& text) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            const auto byte = static_cast<unsigned char>(c);
            if (byte >= 0x80) {
                // C2 to DF are the lead bytes of two-byte letters, and the next byte must be a
                // continuation byte, 10 in its top bits. At the end of the text there is no next
                // byte, so a cut letter fails the test.
                const bool pair = byte >= 0xC2 && byte <= 0xDF && i + 1 < text.size() &&
                                  (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80;
                if (pair) {
                    out += text.substr(i, 2);
                    // Steps over the second byte, which would otherwise be taken for a stray one
                    // and replaced.
                    ++i;
                } else {
                    out += "\xEF\xBF\xBD";
                }
            } else if (c == '&')
                out += "&amp;";
            else if (c == '<')
                out += "&lt;";
            else if (c == '>')
                out += "&gt;";
            else if (c == '"')
                out += "&quot;";
            else
                out += c;
        }
        return out;
    };
    // Both fillers have at least 20 bytes, 26 and 32, so substr gives the full length in each
    // round. The Cyrillic letters take two bytes each, and an odd length therefore cuts the last
    // one.
    const std::string fillers[] = {"abcdefghijklmnopqrstuvwxyz", "ёжзийклмнопрстуф"};
    for (const std::string& filler : fillers) {
        // Up to 20 covers lengths just below, at and above 8 and 16, and the empty text.
        for (size_t length = 0; length <= 20; ++length) {
            const std::string plain = filler.substr(0, length);
            EXPECT_EQ(HtmlEscape(plain), expected(plain));
            for (size_t at = 0; at < length; ++at) {
                for (char special : {'&', '<', '>', '"'}) {
                    std::string text = plain;
                    // In the Cyrillic text this overwrites one half of a letter: the other half is
                    // left alone and must turn into U+FFFD, while the special character is still
                    // escaped.
                    text[at] = special;
                    EXPECT_EQ(HtmlEscape(text), expected(text)) << text;
                    // Puts a second special character at the end, next to the first when only one
                    // place lies between them and the end. For the last place the text is
                    // unchanged and the check simply repeats.
                    if (at + 1 < length) text[length - 1] = '"';
                    EXPECT_EQ(HtmlEscape(text), expected(text)) << text;
                }
            }
        }
    }
}

TEST_F(HtmlExportTest, PageByteForByteWithEveryTextEscaped) {
    // The three records cover a full one with a description, one whose values look like markup,
    // and one with nothing to show. 65 stands for kind 1 and one piece, printed as "1 CD"; the
    // blank name and the carrier 0 count as empty.
    Music({{{"Queen", "Innuendo", "65", "Tom & Jerry"}, {"line <1>", ""}},
           {{"<b>x</b> & \"y\"", "😀 שלום", "", "<script>alert(1)</script>"}},
           {{"", " ", "0", ""}}});
    // Paths handed over as relative ones elsewhere would break if the export changed the working
    // folder, so it must be the same afterwards.
    const QString before = QDir::currentPath();
    EXPECT_TRUE(Export());
    EXPECT_EQ(QDir::currentPath(), before);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Export done"});
    // Empty values leave no line and no title, so the third record is a bare paragraph. An empty
    // description line, in contrast, stays as a lone <br>, because it is part of the text's
    // layout.
    const std::string expected =
        std::string(kHead) +
        "<p>\r\n"
        "   <em class=\"name\"><b><u>Queen</u></b></em><br>\r\n"
        "   <em class=\"name\"><b><u>Innuendo</u></b></em><br>\r\n"
        "   <b>1 CD</b><br>\r\n"
        "   <u><i>Note:&nbsp;</i></u>Tom &amp; Jerry   <br>\r\n"
        "   <p>\r\n"
        "      line &lt;1&gt;<br>\r\n"
        "      <br>\r\n"
        "      \r\n"
        "      </p>\r\n"
        "   </p>   <br>\r\n"
        "<p>\r\n"
        "   <em class=\"name\"><b><u>&lt;b&gt;x&lt;/b&gt; &amp; &quot;y&quot;</u></b></em><br>\r\n"
        "   <em class=\"name\"><b><u>😀 שלום</u></b></em><br>\r\n"
        "   <u><i>Note:&nbsp;</i></u>&lt;script&gt;alert(1)&lt;/script&gt;   </p>   <br>\r\n"
        "<p>\r\n"
        "   </p>   <br>\r\n" +
        kTail;
    EXPECT_EQ(ReadFileBytes(Page()), expected);
    // No colour is set in the options, so this also fixes the default, 0x0000FF, which the sheet
    // writes as red.
    EXPECT_EQ(ReadFileBytes(folder.File("list.files/css.css")), StyleSheetText(0x0000FF));

    // Qt's HTML reader shows the values as typed: nothing became markup or a script.
    QTextDocument reader;
    // The byte comparison shows what was written; reading it back shows that the entities turn
    // into the typed characters again.
    reader.setHtml(QString::fromUtf8(ReadFileBytes(Page())));
    const QString shown = reader.toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("<b>x</b> & \"y\""))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("<script>alert(1)</script>")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Tom & Jerry")));
}

// A base's bytes that are no UTF-8 become U+FFFD and its control characters are left out, at every
// place of a text (the escaping goes eight bytes at a time), so that the page holds what it declares.
TEST_F(HtmlExportTest, TextsAreMendedToTheUtf8ThePageDeclares) {
    // The three bytes of U+FFFD in UTF-8, put together with the expected texts below.
    const std::string r = "\xEF\xBF\xBD"; // U+FFFD
    struct TCase {
        std::string text, page;
    };
    // Some literals are split because a hex escape takes in each hex digit that follows: "\xFFb"
    // would be one escape and not FF and the letter b. E2 82 is the valid start of a character, so
    // it becomes one replacement as a whole; ED A0 80 fails at its second byte, so each of its
    // three bytes gets its own.
    const TCase cases[] = {
        {"Жук \xF0\x9F\x98\x80 ok", "Жук \xF0\x9F\x98\x80 ok"},
        {"a\xFF"
         "b",
         "a" + r + "b"},
        {"\xC3", r},     // cut after its lead byte
        {"\xE2\x82", r}, // one replacement for a cut sequence
        {"\xE2\x82x", r + "x"},
        {"\xC0\xAF", r + r},                 // an overlong form
        {"\xED\xA0\x80", r + r + r},         // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r}, // above U+10FFFF
        {"\x80\xBF", r + r},                 // continuation bytes alone
        {"a\x01"
         "b\x1F\x7F"
         "c\td\re\nf",
         "abc\td\re\nf"}, // tab and line breaks stay
        {"<\x02&\xFF>", "&lt;&amp;" + r + "&gt;"},
        {"abcdefgh\xFFijklmnop\x7F", "abcdefgh" + r + "ijklmnop"},
        {"abcdefghijklmno\xD0", "abcdefghijklmno" + r},
        {"\x01\x02\x03\x04\x05\x06\x07\x08\x0B\x0C", ""},
    };
    for (const TCase& c : cases) EXPECT_EQ(HtmlEscape(c.text), c.page) << c.text;

    // Damage is put into both name columns, the note, the description and the base's name, because
    // each reaches the page at a different place.
    Music({{{"Art\xE9", "Tab\x01le", "", "a\x1B[31mred"}, {"line\x7F\xC0"}}}, "Base \xFF");
    ASSERT_TRUE(Export());
    const std::string page = ReadFileBytes(Page());
    // rfind with position 0 can match only at the start, so this asks whether the page begins with
    // the text.
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\r\n<html lang=\"en\">\r\n", 0), 0u);
    // The decoder remembers whether it met bytes that are no UTF-8, so hasError must be read after
    // the decoding.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder(QByteArray::fromStdString(page));
    EXPECT_FALSE(decoder.hasError());
    for (const QChar ch : decoded) {
        const ushort u = ch.unicode();
        // From 0x20 on, everything but DEL is allowed; below it just tab, CR and LF.
        EXPECT_TRUE(u >= 0x20 ? u != 0x7F : u == '\t' || u == '\r' || u == '\n') << u;
    }
    for (const std::string& shown :
         std::vector<std::string>{"Art" + r, "Table", "a[31mred", "line" + r, "Base " + r})
        EXPECT_NE(page.find(shown), std::string::npos) << shown;

    // The page's language is the interface's.
    LoadLanguageFromBytes(std::string(kOutputLanguage) + "\nQtLanguage = ru\n");
    // Writes over the first page. The usual texts were loaded again together with the language
    // line, as loading that line alone would leave out the others.
    ASSERT_TRUE(Export());
    EXPECT_EQ(ReadFileBytes(Page()).rfind("<!DOCTYPE html>\r\n<html lang=\"ru\">\r\n", 0), 0u);
}

// The page as a browser shows it: headless Chromium where it is installed (its DOM after the page's
// scripts would have run), otherwise Qt's own HTML reader. The test says which one ran.
TEST_F(HtmlExportTest, ABrowserShowsTheValuesAsTypedAndRunsNoScript) {
    const std::string name = "<b>x</b> & \"y\"";
    // If it ran, the script would leave a mark on the body that can be found in the DOM; the
    // picture's handler in the description would change the title instead. Two marks tell the two
    // ways apart.
    const std::string script = "<script>document.body.setAttribute('data-ran','1')</script>";
    Music({{{name, "Tom & Jerry", "", script}, {"<img src=x onerror=\"document.title='ran'\">"}}});
    ASSERT_TRUE(Export());

    // Both start with the fallback's values; dom is filled just when the browser has finished
    // properly.
    std::string engine = "Qt's HTML reader";
    QString dom;
    // The thread sanitizer's runtime cannot follow Qt's start of a process.
    const QString chromium =
        kUnderThreadSanitizer ? QString() : QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (!chromium.isEmpty()) {
        QProcess browser;
        // With no input to wait for, the browser cannot hang on the test's own standard input.
        browser.setStandardInputFile(QProcess::nullDevice());
        // The profile lies in the test's folder, so neither an existing profile nor a running
        // browser plays a part.
        browser.start(
            chromium,
            {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
             QStringLiteral("--user-data-dir=") + QString::fromStdString(folder.File("browser")),
             QStringLiteral("--dump-dom"), QUrl::fromLocalFile(QString::fromStdString(Page())).toString()});
        // A browser that hangs for 60 seconds, crashes or returns an error code does not fail the
        // test; the other reader takes over.
        if (browser.waitForFinished(60000) && browser.exitStatus() == QProcess::NormalExit &&
            browser.exitCode() == 0) {
            dom = QString::fromUtf8(browser.readAllStandardOutput());
            engine = "Chromium";
        } else {
            // The process may still run after the time limit, so it is ended and waited for before
            // its object goes out of scope.
            browser.kill();
            browser.waitForFinished();
            engine = "Qt's HTML reader (Chromium did not run: " + browser.errorString().toStdString() + ")";
        }
    }
    // Goes into the test report as well as the output, so that a run without the browser can be
    // told from one with it.
    RecordProperty("browser_engine", engine);
    std::cout << "[ engine   ] " << engine << std::endl;

    // An empty DOM means that no browser gave a result, and the checks below it use the HTML
    // reader.
    if (!dom.isEmpty()) {
        // The scripts and the picture's handler became text: nothing ran, no element came of them.
        EXPECT_FALSE(dom.contains(QStringLiteral("data-ran=\"1\""))) << dom.toStdString();
        // The title would read "ran" if the picture's error handler had been run.
        EXPECT_FALSE(dom.contains(QStringLiteral("<title>ran</title>"))) << dom.toStdString();
        EXPECT_FALSE(dom.contains(QStringLiteral("<script"))) << dom.toStdString();
        EXPECT_FALSE(dom.contains(QStringLiteral("<img"))) << dom.toStdString();
        // A text node serialised: &, < and > as entities, the quotes as they are.
        EXPECT_TRUE(dom.contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt; &amp; \"y\""))) << dom.toStdString();
        EXPECT_TRUE(dom.contains(QStringLiteral("Tom &amp; Jerry")));
    } else {
        QTextDocument reader;
        reader.setHtml(QString::fromUtf8(ReadFileBytes(Page())));
        const QString shown = reader.toPlainText();
        EXPECT_TRUE(shown.contains(QString::fromStdString(name))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QString::fromStdString(script)));
        EXPECT_TRUE(shown.contains(QStringLiteral("onerror")));
        // The reader writes its document out as HTML again; an <img there would mean that the
        // typed text had become a picture.
        EXPECT_TRUE(reader.toHtml().indexOf(QStringLiteral("<img")) < 0);
    }
}

TEST_F(HtmlExportTest, InlineTitlesAndGroups) {
    TBase& base = Music({{{"A", "", "", "g"}}, {{"B", "", "", "g"}}, {{"C", "", "", "h"}}});
    // Grouping goes by column 4, the note, counted from 1. A and B share "g" and come into one
    // paragraph, C with "h" into the next.
    base.autoGroup = true;
    base.autoNumField = 4;
    // Music has already shown the base ungrouped, so it must be shown again for the grouping to
    // reach the list.
    Show();
    THtmlOptions o = NoOpen();
    // In line, the values of a record are separated by a space and not by <br>, and the records of
    // a group by a single <br>. Without styles and other titles, the name's em tag is the only
    // markup left around the values.
    o.inLine = true;
    o.descriptions = false;
    o.titleNames = true;
    o.titleOther = false;
    o.valueStyles = {0, 0, 0, 0};
    o.titleStyles = {0, 0, 0, 0};
    EXPECT_TRUE(Export(o));
    EXPECT_EQ(ReadFileBytes(Page()), std::string(kHead) +
                                         "<p>\r\n"
                                         "   <em class=\"name\">Artist:&nbsp;A</em> \r\n"
                                         "   g \r\n"
                                         "   <br>\r\n"
                                         "   <em class=\"name\">Artist:&nbsp;B</em> \r\n"
                                         "   g \r\n"
                                         "   </p>   <br>\r\n"
                                         "<p>\r\n"
                                         "   <em class=\"name\">Artist:&nbsp;C</em> \r\n"
                                         "   h \r\n"
                                         "   </p>   <br>\r\n" +
                                         kTail);
}

// Every kind of column gives the text the list shows in its cell, in the list's column order with
// hidden columns left out.
TEST_F(HtmlExportTest, ValuesAreTheListsCellTexts) {
    // The rows mix valid values with empty ones and with dictionary numbers such as 9. 130 is 2 *
    // 64 + 2, shown as "2 DVD"; "3;2;9" is shown as "Blues, Jazz", in its stored order.
    AddBase({{ctName1, "Artist"},
             {ctCarrier, "Medium"},
             {ctTime, "Time"},
             {ctBool, "Seen"},
             {31, "Genre"},
             {41, "Genres"},
             {ctDigits, "No", 9},
             {ctDate, "Date", 8},
             {ctText, "Hidden", 0, false}},
            {{{"A", "130", "0:00", "1", "2", "1; 3", "17", "01.02.2003", "x"}},
             {{"B", "64", "01:05:00", "0", "9", "", "", "", "y"}},
             {{"C", "", "1:05", "", "", "3;2;9", "-4", "", ""}}},
            "Music & more");
    Show();
    THtmlOptions o = NoOpen();
    o.titleOther = false;
    o.valueStyles = {0, 0, 0, 0};
    EXPECT_TRUE(Export(o));
    // The expected page is built from the list's own cells, which ties the export to what the list
    // shows instead of to a second set of literals.
    std::string expected = kHead;
    for (int row = 1; row <= 3; ++row) {
        std::vector<std::string> fields;
        // The columns before kFirstDataCol hold no values of the base and are passed over.
        for (int c = kFirstDataCol; c < list.ColumnCount(); ++c) {
            const std::string cell = list.CellText(c, row);
            // Blank cells produce no field, so they must not leave a separator either.
            if (TrimView(cell).empty()) continue;
            // The list's column is turned into the base's column to find the name, as the list's
            // numbering has the extra columns in front. This base has one name column, number 0.
            fields.push_back((list.BaseColumnAt(c) == 0 ? "   <em class=\"name\">" : "   ") +
                             HtmlEscape(cell) + (list.BaseColumnAt(c) == 0 ? "</em>" : ""));
        }
        expected += "<p>\r\n";
        // The separator goes between the fields; the last one is followed by the paragraph's end.
        for (size_t f = 0; f < fields.size(); ++f) expected += (f ? "<br>\r\n" : "") + fields[f];
        expected += "   </p>   <br>\r\n";
    }
    expected += kTail;
    EXPECT_EQ(ReadFileBytes(Page()), expected);
    // Needed because the expected page comes from the list: if the cells were blank or wrong, both
    // pages would still agree. The literals fix what the cells must say.
    for (const char* shown : {"2 DVD", "Yes", "No", "Jazz", "Rock, Blues", "Blues, Jazz", "1:05:00", "1:05"})
        EXPECT_NE(expected.find(shown), std::string::npos) << shown;
    EXPECT_EQ(expected.find("Hidden"), std::string::npos);
    // A time of 0:00 counts as no time and is not printed; "1:05:00" does not contain this text.
    EXPECT_EQ(expected.find("0:00"), std::string::npos);
}

// A page of many pieces (and a value longer than a piece) reaches the file whole and in order.
TEST_F(HtmlExportTest, ALargePageIsWrittenWhole) {
    std::vector<TOutRec> recs;
    // 4000 notes of 700 characters make nearly 3 MB, so the page cannot pass in one small piece.
    // The ampersand at each note's end puts an escape at many different places of the output.
    const std::string note(700, 'n');
    for (int r = 0; r < 4000; ++r) recs.push_back({{"R" + std::to_string(r), "", "", note + "&"}, {"d"}});
    // One value of 3 << 20 = 3,145,728 characters grows to four times that when escaped, about
    // 12.6 million bytes, and has to come through in one run without a gap.
    recs.push_back({{"Long", "", "", std::string(3 << 20, '<')}});
    Music(recs);
    EXPECT_TRUE(Export());
    std::string expected = kHead;
    for (int r = 0; r < 4000; ++r)
        expected += "<p>\r\n   <em class=\"name\"><b><u>R" + std::to_string(r) +
                    "</u></b></em><br>\r\n   <u><i>Note:&nbsp;</i></u>" + note +
                    "&amp;   <br>\r\n   <p>\r\n      d<br>\r\n      \r\n      </p>\r\n   </p>   <br>\r\n";
    std::string lts;
    for (int k = 0; k < (3 << 20); ++k) lts += "&lt;";
    expected += "<p>\r\n   <em class=\"name\"><b><u>Long</u></b></em><br>\r\n   <u><i>Note:&nbsp;</i></u>" +
                lts + "   </p>   <br>\r\n";
    expected += kTail;
    const std::string page = ReadFileBytes(Page());
    EXPECT_EQ(page.size(), expected.size());
    // A plain comparison instead of EXPECT_EQ, which would print both pages of many megabytes on a
    // failure.
    EXPECT_TRUE(page == expected);
}

// No records is a success like any other: a complete page is written and the export reports that
// it is done.
TEST_F(HtmlExportTest, EmptyListGivesHeadingAndEmptyBody) {
    Music({});
    EXPECT_TRUE(Export());
    EXPECT_EQ(ReadFileBytes(Page()), std::string(kHead) + kTail);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Export done"});
}

// Pictures from several folders end up in one, so equal file names must be told apart by content.
// The same file or an equal copy is linked again, while a different one gets "-2" added.
TEST_F(HtmlExportTest, PicturesCopiedWithDistinctNamesAndEncodedLinks) {
    QDir().mkpath(QString::fromStdString(folder.File("a")));
    QDir().mkpath(QString::fromStdString(folder.File("b")));
    WriteFileBytes(folder.File("a/cover.jpg"), "picture A");
    WriteFileBytes(folder.File("b/cover.jpg"), "picture B");
    WriteFileBytes(folder.File("my cover #1.jpg"), "picture C");
    // A picture with the style sheet's own name, which must give way to the sheet and become
    // css-2.css.
    WriteFileBytes(folder.File("css.css"), "not a style sheet");
    // A folder with a picture's name: it exists but cannot be copied, and must be left out like a
    // missing file.
    QDir().mkpath(QString::fromStdString(folder.File("b/folder.jpg")));
    QDir().mkpath(QString::fromStdString(folder.File("d")));
    WriteFileBytes(folder.File("d/cover.jpg"), "picture A");
    // The names come with slashes, with a backslash and as a full path; the relative ones are
    // found beside the base. Of the first record's five names just two lead to a file.
    Music({{{"One"}, {}, {"a/cover.jpg", "b\\cover.jpg", "missing.jpg", "b/folder.jpg", ""}},
           {{"Two"}, {}, {"a/cover.jpg", "d/cover.jpg", folder.File("my cover #1.jpg"), "css.css"}}});
    THtmlOptions o = NoOpen();
    o.images = true;
    EXPECT_TRUE(Export(o));
    const std::string page = ReadFileBytes(Page());
    // Takes the name as it stands in the link, already encoded; the file on disk keeps its plain
    // name.
    auto link = [](const std::string& name) {
        return "      <a href=\"list.files/" + name + "\" target=\"big_pict\"><img src=\"list.files/" + name +
               "\" height=\"64\" alt=\"Click to enlarge\"></a>&nbsp;\r\n";
    };
    const std::string one =
        "   <br>\r\n   <p>\r\n" + link("cover.jpg") + link("cover-2.jpg") + "      </p>\r\n   <br>\r\n";
    // d/cover.jpg has the same bytes as a/cover.jpg, so both links lead to cover.jpg.
    const std::string two = "   <br>\r\n   <p>\r\n" + link("cover.jpg") + link("cover.jpg") +
                            link("my%20cover%20%231.jpg") + link("css-2.css") + "      </p>\r\n   <br>\r\n";
    EXPECT_NE(page.find(one), std::string::npos) << page;
    EXPECT_NE(page.find(two), std::string::npos) << page;
    EXPECT_EQ(ReadFileBytes(folder.File("list.files/cover.jpg")), "picture A");
    EXPECT_EQ(ReadFileBytes(folder.File("list.files/cover-2.jpg")), "picture B");
    EXPECT_EQ(ReadFileBytes(folder.File("list.files/my cover #1.jpg")), "picture C");
    EXPECT_EQ(ReadFileBytes(folder.File("list.files/css.css")), StyleSheetText(0x0000FF));
    EXPECT_EQ(ReadFileBytes(folder.File("list.files/css-2.css")), "not a style sheet");
    // A third file would mean that the equal copy, or the picture used twice, had been stored
    // again.
    EXPECT_FALSE(FileExists(folder.File("list.files/cover-3.jpg")));
}

TEST_F(HtmlExportTest, UnreadablePictureIsLeftOutSilently) {
    WriteFileBytes(folder.File("locked.jpg"), "secret");
    WriteFileBytes(folder.File("open.jpg"), "picture");
    ::chmod(folder.File("locked.jpg").c_str(), 0);
    Music({{{"One"}, {}, {"locked.jpg", "open.jpg"}}});
    THtmlOptions o = NoOpen();
    o.images = true;
    {
        // Mode 0 does not keep root from reading, so the export runs without privileges; otherwise
        // the locked picture would simply be copied.
        TScopedUnprivileged unprivileged;
        EXPECT_TRUE(Export(o));
    }
    const std::string page = ReadFileBytes(Page());
    // The page must not link to a picture that was not copied, as the link would be broken.
    EXPECT_EQ(page.find("locked.jpg"), std::string::npos);
    EXPECT_NE(page.find("list.files/open.jpg"), std::string::npos);
    EXPECT_FALSE(FileExists(folder.File("list.files/locked.jpg")));
    // The export still counts as done: one bad picture neither stops it nor adds a message.
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Export done"});
}

TEST_F(HtmlExportTest, FailuresReportAndKeepTheOldPage) {
    Music({{{"Queen"}}});
    // The folder's name is taken by a file.
    WriteFileBytes(folder.File("list.files"), "x");
    // The folder for the style sheet cannot be made while a file has its name, and the export
    // stops before there is a page.
    EXPECT_FALSE(Export());
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Export failed"});
    EXPECT_FALSE(FileExists(Page()));
    ::unlink(folder.File("list.files").c_str());

    // The page's folder cannot be written: the old page stays as it was.
    ui.ClearTranscript();
    // An earlier page whose content shows whether a failed export touched it.
    WriteFileBytes(Page(), "old page");
    // The style sheet can be written; the page's temporary file cannot.
    QDir().mkdir(QString::fromStdString(folder.File("list.files")));
    ::chmod(folder.File("list.files").c_str(), 0777);
    ::chmod(folder.Path().c_str(), 0555);
    {
        // Root could write into the folder despite mode 0555, so the failure needs an ordinary
        // user. The mode is set back afterwards, as the test's folder has to be usable again.
        TScopedUnprivileged unprivileged;
        EXPECT_FALSE(Export());
    }
    ::chmod(folder.Path().c_str(), 0777);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Export failed"});
    // The page is written under another name first, so a failure on the way leaves the old one
    // whole.
    EXPECT_EQ(ReadFileBytes(Page()), "old page");
    // The style sheet was written, which shows that the export got past the folder and failed at
    // the page.
    EXPECT_EQ(ReadFileBytes(folder.File("list.files/css.css")), StyleSheetText(0x0000FF));

    // A folder that cannot be created.
    ui.ClearTranscript();
    // Missing parent folders are not created; the export fails with the same message as before.
    EXPECT_FALSE(ExportHtml(list, NoOpen(), folder.File("no/such/folder/list.html"), ui));
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Export failed"});
}

// Default options open the page. The test's ui records the request as a Shell entry with the
// page's path, and it must be the last thing to happen, when the page is complete.
TEST_F(HtmlExportTest, OpensThePageWhenAsked) {
    Music({{{"Queen"}}});
    EXPECT_TRUE(Export(THtmlOptions()));
    ASSERT_FALSE(ui.Transcript().empty());
    EXPECT_EQ(ui.Transcript().back().kind, TInteraction::Kind::Shell);
    EXPECT_EQ(ui.Transcript().back().text, Page());
}

} // namespace
