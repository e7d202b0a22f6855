#pragma once
// The help pages and the Help menu's links. Help is a folder of HTML pages, help/<language>/ in the
// program folder, one page per window topic plus the contents page; the interface language chooses
// the folder, English stands in for a page the language lacks. The links (home page, mail to the
// author) come from the settings and are percent-encoded before the shell sees them.

#include <optional>
#include <string>
#include <string_view>

namespace orvisto {

class TUserInterface;
struct TSetup;

// The contents page's topic.
inline constexpr int kHelpContents = 0;

// The topic of a window by its class name ("TRecordEdit", with or without its namespace); 0 when
// the window has none of its own.
int HelpTopicOfClass(std::string_view className);
// The page file of a topic ("recordedit.html"); the contents page for an unknown topic.
std::string HelpPageName(int topic);
// The page's path for the current language, falling back to English; nullopt when neither has it.
std::optional<std::string> HelpPagePath(int topic);

// Opens the page of topic through the shell; "Help file not found" when there is no page, and
// "HelpPageNotShown" when there is one but the shell could not show it.
void ShowHelp(TUserInterface& ui, int topic);

// RFC 3986 percent-encoding: every byte outside the unreserved characters and the characters of
// keep is written as "%" and two upper-case hex digits (a blank is "%20").
std::string PercentEncode(std::string_view text, std::string_view keep = {});
// The home page link: the address with every character a URL may not hold encoded.
std::string HomePageLink(const TSetup& setup);
// The mail link: "mailto:" + the address + "?subject=" + the encoded subject "Orvisto ver. 2.01 ".
std::string MailLink(const TSetup& setup);

// The Help menu's commands.
void HelpContentCommand(TUserInterface& ui);
void HelpHomeSiteCommand(TUserInterface& ui, const TSetup& setup);
void HelpMailCommand(TUserInterface& ui, const TSetup& setup);

} // namespace orvisto
