#include "settings/Help.h"

#include "platform/Paths.h"
#include "platform/TextUtils.h"
#include "platform/UserInterface.h"
#include "settings/Settings.h"
#include "texts/FixedTexts.h"
#include "texts/LanguageTexts.h"

#include <QFileInfo>
#include <QString>
#include <QUrl>

namespace orvisto {

namespace {

struct THelpTopic {
    const char* className;
    int topic;
    const char* page;
};

// The windows' topic numbers with their pages; topic 20 is the dictionary editor over the contacts.
constexpr THelpTopic kTopics[] = {
    {"TMainForm", 1, "main.html"},
    {"TFilterForm", 8, "filter.html"},
    {"TBaseSetupForm", 10, "basesetup.html"},
    {"TRepForm", 11, "print.html"},
    {"THtmlForm", 12, "html.html"},
    {"TPasswordForm", 13, "password.html"},
    {"TInfoSvodkaForm", 14, "summary.html"},
    {"TColumnSetupForm", 15, "columns.html"},
    {"TRecordEdit", 16, "recordedit.html"},
    {"TDolgForm", 17, "lending.html"},
    {"TCopyToForm", 18, "copyto.html"},
    {"TDictioForm", 19, "dictionary.html"},
    {"", 20, "contacts.html"},
    {"TSetupForm", 21, "settings.html"},
    {"TDolgReminder", 23, "overdue.html"},
};

// The closing blank is part of the subject and reaches the mail link as "%20".
constexpr char kMailSubject[] = "Orvisto ver. 2.01 ";

bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

} // namespace

// Any qualification is cut off first, so "orvisto::TMainForm" and "TMainForm" both give 1. An
// unknown class gives 0, which has no table row and therefore leads to index.html.
int HelpTopicOfClass(std::string_view className) {
    if (const size_t colon = className.rfind(':'); colon != std::string_view::npos)
        className.remove_prefix(colon + 1);
    // The row with the empty class name is skipped, otherwise an empty className would give topic
    // 20.
    for (const THelpTopic& t : kTopics)
        if (*t.className && className == t.className) return t.topic;
    return 0;
}

std::string HelpPageName(int topic) {
    for (const THelpTopic& t : kTopics)
        if (t.topic == topic) return t.page;
    return "index.html";
}

std::optional<std::string> HelpPagePath(int topic) {
    const std::string page = HelpPageName(topic);
    const std::string folder = ProgramFolder() + "help/";
    // The language in use comes first and English fills in page by page, so a translation may lack
    // some pages.
    for (const std::string& language : {LanguageQtName(), std::string("en")}) {
        const std::string path = folder + language + "/" + page;
        if (QFileInfo(QString::fromStdString(path)).isFile()) return path;
    }
    return std::nullopt;
}

void ShowHelp(TUserInterface& ui, int topic) {
    const std::optional<std::string> page = HelpPagePath(topic);
    if (!page) {
        ui.ShowMessage(FixedText(kHelpNotFoundText), TMessageKind::Warning);
        return;
    }
    // The page is there; what failed is the browser, and the user is told that instead.
    if (!ui.OpenInShell(
            QUrl::fromLocalFile(QString::fromStdString(*page)).toString(QUrl::FullyEncoded).toStdString()))
        ui.ShowMessage(LangText("HelpPageNotShown", *page), TMessageKind::Warning);
}

// Works on bytes, not characters: "é" in UTF-8 becomes "%C3%A9". Characters in keep pass only when
// they are printable ASCII.
std::string PercentEncode(std::string_view text, std::string_view keep) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Without the unsigned cast, a byte above 127 could be negative, and c >> 4 would index
        // outside hex.
        const auto c = static_cast<unsigned char>(ch);
        if (Unreserved(c) || (c >= 32 && c < 127 && keep.find(ch) != std::string_view::npos)) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string HomePageLink(const TSetup& setup) {
    // The address keeps its delimiters and any encoding already in it; blanks and other bytes go.
    return PercentEncode(TrimView(setup.HomePage), ":/?#[]@!$&'()*+,;=%");
}

std::string MailLink(const TSetup& setup) {
    // An address keeps "@" (and the characters RFC 6068 leaves as they are); the subject is a query
    // value, so everything but the unreserved characters is encoded.
    return "mailto:" + PercentEncode(TrimView(setup.AuthorMail), "@!$'()*+,;:") +
           "?subject=" + PercentEncode(kMailSubject);
}

void HelpContentCommand(TUserInterface& ui) {
    ShowHelp(ui, kHelpContents);
}

void HelpHomeSiteCommand(TUserInterface& ui, const TSetup& setup) {
    ui.OpenInShell(HomePageLink(setup));
}

void HelpMailCommand(TUserInterface& ui, const TSetup& setup) {
    ui.OpenInShell(MailLink(setup));
}

} // namespace orvisto
