// The help pages shipped in data/help and their lookup: a page for every window topic in both
// languages, links inside the pages that lead to files that exist, the English fallback, and the
// encoding of the Help menu's links.
#include "TestSupport.h"

#include "platform/Paths.h"
#include "platform/ScriptedUserInterface.h"
#include "settings/Help.h"
#include "settings/Settings.h"
#include "texts/LanguageTexts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <set>

#include <gtest/gtest.h>

namespace orvisto {
namespace {

using test::TTempFolder;
using test::WriteFileBytes;

const QString kHelp = QStringLiteral(ORVISTO_SOURCE_DIR "/data/help");
// A new topic needs a number here and a page in both languages. The page count further down is
// derived from this list.
const int kTopics[] = {1, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 23};

TEST(HelpPages, EveryTopicHasItsOwnPageInBothLanguages) {
    std::set<std::string> names;
    for (const int topic : kTopics) {
        const std::string page = HelpPageName(topic);
        // index.html is also the answer for an unknown number, so a topic that gets it has no page
        // of its own.
        EXPECT_NE(page, "index.html") << topic;
        EXPECT_TRUE(names.insert(page).second) << "two topics share " << page;
        for (const char* language : {"en", "ru"})
            EXPECT_TRUE(QFileInfo(kHelp + "/" + language + "/" + QString::fromStdString(page)).isFile())
                << language << "/" << page;
    }
    EXPECT_EQ(HelpPageName(kHelpContents), "index.html");
    EXPECT_EQ(HelpPageName(99), "index.html");
}

TEST(HelpPages, EveryLinkAndPictureLeadsToAFileThatExists) {
    // Captures the target up to a "#" or the closing quote: "main.html#top" gives main.html. At
    // least one character must come first, so a link within the same page, "#top", is not matched.
    const QRegularExpression reference(QStringLiteral(R"((?:href|src)="([^"#]+)[^"]*")"));
    int pages = 0;
    QDirIterator it(kHelp, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo page(it.next());
        QFile file(page.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(text.contains(QStringLiteral("<meta charset=\"utf-8\">")))
            << page.filePath().toStdString();
        for (auto m = reference.globalMatch(text); m.hasNext();) {
            const QString target = m.next().captured(1);
            // Links to the web are passed over, so the test needs no network.
            if (target.contains(QStringLiteral("://"))) continue;
            // Relative targets are resolved from the page's own folder, as a browser would do.
            EXPECT_TRUE(QFileInfo(page.dir().filePath(target)).exists())
                << page.filePath().toStdString() << " -> " << target.toStdString();
        }
        ++pages;
    }
    // Fifteen topics and the contents page in two languages make 32. The count catches a page that
    // no topic leads to, and an empty folder, for which the loop would check nothing and pass.
    EXPECT_EQ(pages, 2 * (1 + int(std::size(kTopics))));
}

TEST(HelpTopics, WindowsFindTheirTopicsByClassName) {
    // The name is found with or without its namespace, and 0 means that the class has no topic.
    EXPECT_EQ(HelpTopicOfClass("orvisto::TMainForm"), 1);
    EXPECT_EQ(HelpTopicOfClass("orvisto::TRecordEdit"), 16);
    EXPECT_EQ(HelpTopicOfClass("TSetupForm"), 21);
    EXPECT_EQ(HelpTopicOfClass("orvisto::TDolgReminder"), 23);
    EXPECT_EQ(HelpTopicOfClass("QDialog"), 0);
    EXPECT_EQ(HelpTopicOfClass(""), 0);
}

// Sets up the three situations of a lookup under Russian texts: the contents page exists in both
// languages, main.html in English alone, and other topics in neither. The program folder and the
// language texts are global, so TearDown puts both back.
class HelpLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(QString::fromStdString(folder.File("help/en")));
        QDir().mkpath(QString::fromStdString(folder.File("help/ru")));
        WriteFileBytes(folder.File("help/en/index.html"), "<html></html>");
        WriteFileBytes(folder.File("help/en/main.html"), "<html></html>");
        WriteFileBytes(folder.File("help/ru/index.html"), "<html></html>");
        SetProgramFolder(folder.Path());
        LoadLanguageFromBytes("LanguageName = R\nCopyright = c\nQtLanguage = ru\n");
    }
    void TearDown() override {
        SetProgramFolder("");
        LanguageTexts().Clear();
    }
    TTempFolder folder;
    TScriptedUserInterface user;
};

TEST_F(HelpLookupTest, TheInterfaceLanguageChoosesThePageAndEnglishStandsInForAMissingOne) {
    EXPECT_EQ(HelpPagePath(kHelpContents), folder.File("help/ru/index.html"));
    EXPECT_EQ(HelpPagePath(1), folder.File("help/en/main.html"));
    // Neither language has this page, and the lookup returns nothing rather than falling back to
    // the contents page.
    EXPECT_EQ(HelpPagePath(16), std::nullopt);
}

TEST_F(HelpLookupTest, OnlyAMissingPageSaysHelpFileNotFoundAndAShellThatFailsSaysSo) {
    // %BaseFile% is replaced by the path of the page that could not be shown. The text for a
    // missing page is not loaded here, and the message still appears in English.
    LoadLanguageFromBytes("QtLanguage = ru\nHelpPageNotShown = No browser showed %BaseFile%\n");
    struct Case {
        const char* what;
        int topic;
        bool shellWorks;
        std::vector<std::string> messages;
    } cases[] = {
        {"no page in any language", 16, true, {"Help file not found"}},
        {"no page, and no browser either", 16, false, {"Help file not found"}},
        {"a page and a browser", 1, true, {}},
        {"a page that no browser opened",
         1,
         false,
         {"No browser showed " + folder.File("help/en/main.html")}},
    };
    for (const Case& c : cases) {
        user.ClearTranscript();
        user.ShellSucceeds(c.shellWorks);
        ShowHelp(user, c.topic);
        EXPECT_EQ(user.Messages(), c.messages) << c.what;
        // A page that is found is handed to the shell exactly once, even if the shell then fails.
        // For topic 16 there is no page, so the shell is not called at all.
        EXPECT_EQ(user.TextsOf(TInteraction::Kind::Shell).size(), c.topic == 16 ? 0u : 1u) << c.what;
    }
}

TEST_F(HelpLookupTest, APageInAFolderWithBlanksOpensAsAnEncodedFileUrl) {
    TTempFolder other;
    const std::string spaced = other.File("my help");
    QDir().mkpath(QString::fromStdString(spaced + "/help/en"));
    WriteFileBytes(spaced + "/help/en/index.html", "<html></html>");
    SetProgramFolder(spaced);
    ShowHelp(user, kHelpContents);
    const auto opened = user.TextsOf(TInteraction::Kind::Shell);
    ASSERT_EQ(opened.size(), 1u);
    // The temporary folder's path is compared as it stands, so it must not itself contain
    // characters that a URL has to encode.
    EXPECT_EQ(opened[0], "file://" + other.Path() + "/my%20help/help/en/index.html");
}

TEST(HelpLinks, AreEncodedAsUrlsRequire) {
    struct TCase {
        const char* home;
        const char* mail;
        const char* homeLink;
        const char* mailLink;
    };
    // Outer blanks are cut and inner ones become %20, while "?" and "&" keep their role in a
    // page's address. An existing %7E is not encoded a second time, and Cyrillic letters become
    // their UTF-8 bytes. In a mail address "?" and "&" are encoded, as a bare "?" would start the
    // link's subject part too early.
    const TCase cases[] = {
        {"https://orvisto.example.org/", "author@orvisto.example.org", "https://orvisto.example.org/",
         "mailto:author@orvisto.example.org?subject=Orvisto%20ver.%202.01%20"},
        {" https://example.org/my page?a=1&b=2 ", "a b@example.org", "https://example.org/my%20page?a=1&b=2",
         "mailto:a%20b@example.org?subject=Orvisto%20ver.%202.01%20"},
        {"https://example.org/%7Euser/Каталог", "me&you@example.org",
         "https://example.org/%7Euser/%D0%9A%D0%B0%D1%82%D0%B0%D0%BB%D0%BE%D0%B3",
         "mailto:me%26you@example.org?subject=Orvisto%20ver.%202.01%20"},
        {"https://example.org/\"<x>\"", "x?y@example.org", "https://example.org/%22%3Cx%3E%22",
         "mailto:x%3Fy@example.org?subject=Orvisto%20ver.%202.01%20"},
    };
    for (const TCase& c : cases) {
        TSetup setup;
        setup.HomePage = c.home;
        setup.AuthorMail = c.mail;
        EXPECT_EQ(HomePageLink(setup), c.homeLink);
        EXPECT_EQ(MailLink(setup), c.mailLink);
    }
}

TEST(HelpLinks, ComeFromTheSettingsFileWithDefaults) {
    TTempFolder folder;
    const std::string path = folder.File("Orvisto2.ini");
    TSetup setup;
    std::vector<std::string> recent;
    // The file does not exist yet, so the links come from the defaults.
    LoadSettings(setup, path, {800, 400}, recent);
    EXPECT_EQ(setup.HomePage, kDefaultHomePage);
    EXPECT_EQ(setup.AuthorMail, kDefaultAuthorMail);
    WriteFileBytes(path, "[Help]\nHomePage=https://example.net/\nMail=me@example.net\n");
    // Loading again into the same setup must replace the values that the first call left there.
    LoadSettings(setup, path, {800, 400}, recent);
    EXPECT_EQ(setup.HomePage, "https://example.net/");
    EXPECT_EQ(setup.AuthorMail, "me@example.net");
}

} // namespace
} // namespace orvisto
