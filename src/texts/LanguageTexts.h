#pragma once
// The texts of the current language: loading a language file from the program's languages/ folder,
// reading a language file's header, and LangText, the one lookup every window and message uses.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvisto {

struct TLanguageEntry {
    std::string key;   // trimmed, as written in the file
    std::string value; // trimmed; never empty for an entry read from a file
};

// The entries of the current language in file order, duplicates included. A lookup finds the first
// entry of a key, compared without regard to case.
class TLanguageTexts {
public:
    void Clear();
    void Append(std::string key, std::string value);
    // The value of the first entry whose key equals key without regard to case; null when none.
    const std::string* Find(std::string_view key) const;
    const std::vector<TLanguageEntry>& Entries() const { return entries; }
    bool Empty() const { return entries.empty(); }
    std::size_t Size() const { return entries.size(); }

private:
    std::vector<TLanguageEntry> entries;
    std::unordered_map<std::string, std::size_t> firstOfKey; // upper-cased key -> entry index
};

// The one program-wide table, empty until a language is loaded.
TLanguageTexts& LanguageTexts();

// Makes the named file of the languages/ folder the current language. The table is emptied first; a
// missing or unreadable file leaves it empty, without a message.
void LoadLanguage(const std::string& fileName);
// The same from the bytes of a language file.
void LoadLanguageFromBytes(std::string_view bytes);

struct TLanguageHeader {
    bool isLanguage = false; // both header values are present and non-empty
    std::string languageName;
    std::string copyright;
};

// One line of a language file that means something: a heading (text is the whole trimmed line,
// which begins with "$HDR$"; key and value empty) or an entry (key and value trimmed).
struct TLanguageLine {
    bool heading = false;
    std::string_view text;
    std::string_view key;
    std::string_view value;
};

// Calls visit for every heading and entry of a language file's bytes in file order, until it
// returns false. The rules are those of LoadLanguage: a byte-order mark is skipped, lines end at LF,
// empty, comment and malformed lines are passed over.
void ForEachLanguageLine(std::string_view bytes, const std::function<bool(const TLanguageLine&)>& visit);

// The header of the named file of the languages/ folder; a missing file gives no language file.
TLanguageHeader ReadLanguageHeader(const std::string& fileName);
// The same from the bytes of a language file.
TLanguageHeader ReadLanguageHeaderFromBytes(std::string_view bytes);

// The text of key in the current language with its placeholders filled: the key itself when the
// language has no text for it, "\n" turned into a carriage return, then %BaseFile%, %Date%, %RecName%
// (a name longer than two characters in double quotes) and %User% replaced, case ignored.
std::string LangText(std::string_view key, std::string_view baseFile = {}, std::string_view recName = {},
                     std::string_view user = {}, std::string_view date = {});
// Every occurrence of placeholder (ASCII letters, case ignored) in text replaced by value.
std::string ReplacePlaceholder(const std::string& text, std::string_view placeholder, std::string_view value);
// LangText of a message about a file and a copy of it: %BaseFile% is the file, %CopyFile% the copy.
std::string LangTextOfCopy(std::string_view key, std::string_view file, std::string_view copy);
// LangText of one message about the records a command on many refused: %Date% is how many,
// %Records% the first few names, each in the language's quotes, then "…" when there are more.
std::string LangTextOfRecords(std::string_view key, const std::vector<std::string>& names);
// How many names LangTextOfRecords lists before the "…".
inline constexpr size_t kListedRecordNames = 5;

// The text of key in the current language ("\n" turned into a carriage return), or fixedText when the
// language lacks it: for the program's fixed texts, whose fixed wording stays the default.
std::string LangTextOr(std::string_view key, std::string_view fixedText);

// The quotes the program puts around a name it inserts: the language's "Quotes" entry (two
// characters, opening and closing), the plain double quote when the file has none.
struct TQuotePair {
    std::string open = "\"";
    std::string close = "\"";
};
TQuotePair LanguageQuotes();
// text between the language's quotes.
std::string QuotedText(std::string_view text);

// The language of Qt's own texts for this interface language: the "QtLanguage" entry of the file
// (a Qt translation name such as "ru"), "en" when there is none.
std::string LanguageQtName();

} // namespace orvisto
