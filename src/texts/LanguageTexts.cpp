/*
 * Parses language files, keeps the current language's entries in one program-wide table and builds
 * the messages from it. Bytes pass through ForEachLine, which cuts and parses lines as views into
 * the caller's buffer, and ForEachEntry, which passes over headings. Loading copies the entries
 * into the table, while reading a header leaves the table alone and stops once both values are
 * found. LangText and its relatives look a key up in the table and then fill in placeholders, so a
 * language has to be loaded first; with an empty table they fall back to the key or the fixed
 * wording.
 */
#include "texts/LanguageTexts.h"

#include "platform/Paths.h"
#include "platform/RegularFile.h"
#include "platform/TextUtils.h"

#include <QFile>
#include <QString>

#include <optional>

namespace orvisto {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Both views point into the bytes being parsed, so whoever wants to keep an entry has to copy it,
// as LoadLanguageFromBytes does.
struct TEntryLine {
    std::string_view key;
    std::string_view value;
};

// A prefix test on a line that is already trimmed: "$hdr$ Menu" is a heading too, whatever follows
// the mark.
bool IsHeading(std::string_view line) {
    static constexpr std::string_view heading = "$HDR$";
    if (line.size() < heading.size()) return false;
    for (size_t i = 0; i < heading.size(); ++i) {
        char c = line[i];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != heading[i]) return false;
    }
    return true;
}

// What one line holds: nothing for empty, comment and malformed lines.
std::optional<TLanguageLine> ParseAnyLine(std::string_view raw) {
    const std::string_view line = TrimView(raw);
    if (line.empty() || line.front() == ';') return std::nullopt;
    // Tested before the search for "=", so a heading that contains one, such as "$HDR$ a=b", does
    // not become an entry.
    if (IsHeading(line)) return TLanguageLine{true, line, {}, {}};
    const size_t eq = line.find('=');
    // The line is trimmed, so "Key=   " ends at its "=" and is dropped here, as is "=text". That
    // is what keeps keys and values non-empty. The first "=" divides: "A=b=c" gives the key "A"
    // and the value "b=c".
    if (eq == std::string_view::npos || eq == 0 || eq + 1 == line.size()) return std::nullopt;
    return TLanguageLine{false, line, TrimView(line.substr(0, eq)), TrimView(line.substr(eq + 1))};
}

// Calls visit for every line that ParseAnyLine makes something of, in file order, until it returns
// false. Lines end at LF; a CR before it falls to the trim. A byte-order mark left by another editor
// is skipped.
template <typename Visit> void ForEachLine(std::string_view bytes, Visit visit) {
    if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) bytes.remove_prefix(kUtf8Bom.size());
    while (!bytes.empty()) {
        // A last line without LF gives npos: substr then takes all that is left, and bytes becomes
        // empty, which ends the loop.
        const size_t end = bytes.find('\n');
        const std::string_view line = bytes.substr(0, end);
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
        if (const auto parsed = ParseAnyLine(line))
            if (!visit(*parsed)) return;
    }
}

// The same for entry lines only.
template <typename Visit> void ForEachEntry(std::string_view bytes, Visit visit) {
    ForEachLine(bytes, [&visit](const TLanguageLine& line) {
        return line.heading || visit(TEntryLine{line.key, line.value});
    });
}

// No value means that the name was refused or the file did not open; an empty file gives an empty
// string instead.
std::optional<std::string> ReadLanguageFile(const std::string& fileName) {
    const std::string folder = ProgramFolder() + "languages/";
    const std::string name = FileNameInFolder(folder, fileName);
    if (name.empty()) return std::nullopt;
    const auto file = OpenRegularFileForReading(folder + name);
    if (!file) return std::nullopt;
    const QByteArray bytes = file->readAll();
    return bytes.toStdString();
}

// at must not lie beyond the end of text, because the subtraction is unsigned and would wrap.
// ReplacePlaceholder passes positions that find returned.
bool EqualsAsciiNoCase(std::string_view text, size_t at, std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        char a = text[at + i], b = word[i];
        if (a >= 'a' && a <= 'z') a = char(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z') b = char(b - 'a' + 'A');
        if (a != b) return false;
    }
    return true;
}

// Turns the two characters backslash and "n" into one CR. A backslash before anything else, or at
// the very end, is copied as it is.
std::string LineBreaksToCR(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\r';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

// A record name of more than two characters stands in the language's quotes; a name that starts with
// a line break (a list of marked records) keeps the break in front of the opening quote.
std::string QuotedRecordName(std::string_view name) {
    // Also covers the empty name that LangText passes by default, so no empty quotes appear. Past
    // this line the name has at least three bytes, which makes name[0] and name[1] valid.
    if (CodePointCount(name) <= 2) return std::string(name);
    const TQuotePair quotes = LanguageQuotes();
    std::string out;
    out.reserve(name.size() + quotes.open.size() + quotes.close.size());
    // The break is expected as two characters: CR LF "Abc" becomes CR LF, opening quote, "Abc",
    // closing quote. A single break character stays inside the quotes.
    if (IsLineBreak(name[0]) && IsLineBreak(name[1])) {
        out.append(name.substr(0, 2));
        out += quotes.open;
        out.append(name.substr(2));
    } else {
        out += quotes.open;
        out.append(name);
    }
    out += quotes.close;
    return out;
}

} // namespace

// Every occurrence of placeholder (ASCII letters, case ignored) replaced by value, left to right;
// the inserted value is not searched again. A UTF-8 text never holds ASCII bytes inside a multi-byte
// character, so matching bytes is safe.
std::string ReplacePlaceholder(const std::string& text, std::string_view placeholder,
                               std::string_view value) {
    // The placeholder must begin with "%", since a match is tried just at those positions.
    std::string out;
    // End of the part of text already moved to out. It stays 0 until the first match, so 0 at the
    // end means that nothing was replaced.
    size_t copied = 0;
    for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at)) {
        if (EqualsAsciiNoCase(text, at, placeholder)) {
            out.append(text, copied, at - copied);
            out.append(value);
            at += placeholder.size();
            copied = at;
        } else {
            // One byte on, not a whole placeholder, so that in "%%User%" the second "%" is still
            // tried and matches.
            ++at;
        }
    }
    if (copied == 0) return text;
    out.append(text, copied, std::string::npos);
    return out;
}

// Both go together, because firstOfKey holds indexes into entries.
void TLanguageTexts::Clear() {
    entries.clear();
    firstOfKey.clear();
}

// try_emplace leaves an existing key alone, so the first entry wins: with a key at index 2, a
// duplicate added at index 7 is stored but Find still gives entry 2. The size is read before
// push_back and is therefore the index of the new entry.
void TLanguageTexts::Append(std::string key, std::string value) {
    firstOfKey.try_emplace(UpperText(key), entries.size());
    entries.push_back({std::move(key), std::move(value)});
}

// The pointer leads into entries; a later Append or Clear can make it invalid, so it should not be
// kept across a language change.
const std::string* TLanguageTexts::Find(std::string_view key) const {
    const auto it = firstOfKey.find(UpperText(key));
    return it == firstOfKey.end() ? nullptr : &entries[it->second].value;
}

TLanguageTexts& LanguageTexts() {
    static TLanguageTexts texts;
    return texts;
}

void LoadLanguageFromBytes(std::string_view bytes) {
    TLanguageTexts& texts = LanguageTexts();
    texts.Clear();
    ForEachEntry(bytes, [&texts](const TEntryLine& entry) {
        texts.Append(std::string(entry.key), std::string(entry.value));
        return true;
    });
}

void LoadLanguage(const std::string& fileName) {
    const auto bytes = ReadLanguageFile(fileName);
    // Without a file the empty view still goes through the load, which empties the table of the
    // previous language.
    LoadLanguageFromBytes(bytes ? std::string_view(*bytes) : std::string_view());
}

void ForEachLanguageLine(std::string_view bytes, const std::function<bool(const TLanguageLine&)>& visit) {
    ForEachLine(bytes, visit);
}

TLanguageHeader ReadLanguageHeaderFromBytes(std::string_view bytes) {
    TLanguageHeader header;
    // An entry read from a file is never empty, so an empty field means "not seen yet". Reading
    // goes on while either is missing; until then a repeated key replaces the value found before.
    ForEachEntry(bytes, [&header](const TEntryLine& entry) {
        if (SameText(entry.key, "LanguageName"))
            header.languageName = std::string(entry.value);
        else if (SameText(entry.key, "Copyright"))
            header.copyright = std::string(entry.value);
        return header.languageName.empty() || header.copyright.empty();
    });
    header.isLanguage = !header.languageName.empty() && !header.copyright.empty();
    return header;
}

TLanguageHeader ReadLanguageHeader(const std::string& fileName) {
    const auto bytes = ReadLanguageFile(fileName);
    return bytes ? ReadLanguageHeaderFromBytes(*bytes) : TLanguageHeader{};
}

TQuotePair LanguageQuotes() {
    TQuotePair quotes;
    const std::string* value = LanguageTexts().Find("Quotes");
    if (!value) return quotes;
    // Exactly two characters, the opening and the closing one; anything else keeps the plain quote.
    const std::string_view pair = TrimView(*value);
    if (CodePointCount(pair) != 2) return quotes;
    // Finds where the second character starts by stepping over UTF-8 continuation bytes
    // (10xxxxxx). For "«»", the bytes C2 AB C2 BB, second ends at 2 and each quote gets two bytes.
    size_t second = 1;
    while (second < pair.size() && (static_cast<unsigned char>(pair[second]) & 0xC0) == 0x80) ++second;
    quotes.open = std::string(pair.substr(0, second));
    quotes.close = std::string(pair.substr(second));
    return quotes;
}

std::string QuotedText(std::string_view text) {
    const TQuotePair quotes = LanguageQuotes();
    return quotes.open + std::string(text) + quotes.close;
}

std::string LanguageQtName() {
    const std::string* value = LanguageTexts().Find("QtLanguage");
    const std::string_view name = value ? TrimView(*value) : std::string_view();
    return name.empty() ? std::string("en") : std::string(name);
}

std::string LangTextOr(std::string_view key, std::string_view fixedText) {
    const std::string* value = LanguageTexts().Find(key);
    // A value of blanks counts as missing, as it does in LangText.
    if (!value || TrimView(*value).empty()) return std::string(fixedText);
    return LineBreaksToCR(*value);
}

std::string LangText(std::string_view key, std::string_view baseFile, std::string_view recName,
                     std::string_view user, std::string_view date) {
    const std::string* value = LanguageTexts().Find(key);
    std::string text = value && !TrimView(*value).empty() ? *value : std::string(key);
    // Done before the values go in: a file name such as "C:\new.ovb" contains a backslash followed
    // by "n", which must not turn into a line break.
    text = LineBreaksToCR(text);
    text = ReplacePlaceholder(text, "%BaseFile%", baseFile);
    text = ReplacePlaceholder(text, "%Date%", date);
    text = ReplacePlaceholder(text, "%RecName%", QuotedRecordName(recName));
    text = ReplacePlaceholder(text, "%User%", user);
    return text;
}

std::string LangTextOfCopy(std::string_view key, std::string_view file, std::string_view copy) {
    // The copy's name goes in last, so a placeholder that happens to stand in it is left as it is.
    return ReplacePlaceholder(LangText(key, file), "%CopyFile%", copy);
}

std::string LangTextOfRecords(std::string_view key, const std::vector<std::string>& names) {
    std::string listed;
    // With seven names the first five are listed, separated by commas, followed by ", …", while
    // the count passed on as the date is 7. The list is inserted after LangText has run, so record
    // names are not searched for its placeholders.
    for (size_t i = 0; i < names.size() && i < kListedRecordNames; ++i)
        listed += (i ? ", " : "") + QuotedText(names[i]);
    if (names.size() > kListedRecordNames) listed += ", \u2026";
    return ReplacePlaceholder(LangText(key, {}, {}, {}, std::to_string(names.size())), "%Records%", listed);
}

} // namespace orvisto
