/*
 * Runs one command over base files for scripts and returns its exit code. Run loads the settings
 * and the language first, so that even a refusal is told in the right language, turns away
 * passwords given as arguments or variables, and has Parse make the TArguments that TProgram
 * carries out. TConsole answers the questions the storage code would put to a user, and TNoWindow
 * fills the place of a main window. A wrong command line travels as a TUsageError up to Run and
 * ends as exUsage, while a base or an output that fails is told on the error stream and ends as
 * exRefused. The reading commands open their bases through TProgram::Open, which marks them
 * read-only; Import opens its target itself and writes it.
 */
#include "cli/CommandLine.h"

#include "import/ImportCommand.h"
#include "import/Importer.h"
#include "lending/LoanCalendar.h"
#include "lending/Overdue.h"
#include "list/RecordFilter.h"
#include "list/RecordList.h"
#include "list/wildcard.h"
#include "output/HtmlExport.h"
#include "output/ListExport.h"
#include "platform/Clock.h"
#include "platform/MainWindowPort.h"
#include "platform/Paths.h"
#include "platform/TextUtils.h"
#include "platform/UserInterface.h"
#include "settings/Settings.h"
#include "storage/BaseFile.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "storage/Catalogue.h"
#include "storage/SafeFile.h"
#include "storage/Sorting.h"
#include "tabulor/SpreadsheetExport.h"
#include "tabulor/TabulorSession.h"
#include "texts/LanguageTexts.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The process environment as POSIX keeps it: an array of "NAME=value" strings ended by a null
// pointer. The standard headers need not declare it, and Run walks it in search of password
// variables.
extern char** environ;

namespace orvisto::cli {

namespace {

// ---- Texts ---------------------------------------------------------------------------------------

// A language text as a terminal shows it: line breaks as "\n", %Text% filled.
std::string Say(std::string_view key, std::string_view text = {}, std::string_view baseFile = {},
                std::string_view recName = {}, std::string_view user = {}, std::string_view date = {}) {
    // The base file, record name, user and date are handed to LangText; %Text% is filled here,
    // after the line breaks have been turned, so a line break inside the given text stays as it
    // is.
    std::string s = LangText(key, baseFile, recName, user, date);
    for (size_t at; (at = s.find('\r')) != std::string::npos;) s[at] = '\n';
    static constexpr std::string_view kPlaceholder = "%Text%";
    // The search goes on behind the inserted text. A text that itself holds "%Text%" is therefore
    // not filled again, and the loop comes to an end.
    for (size_t at = 0; (at = s.find(kPlaceholder, at)) != std::string::npos; at += text.size())
        s.replace(at, kPlaceholder.size(), text);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// One line of a message: its line breaks as blanks.
std::string OneLine(std::string s) {
    // Replaced byte for byte, so the length stays the same. In UTF-8 these two values never occur
    // inside a longer character, so no letter is harmed.
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    return s;
}

// Carries a finished message, already in the interface language, from wherever the command line
// proves wrong up to Run. It can be thrown after a base was opened, as ColumnNamed does for an
// unknown column, because what is wrong then is still the argument.
class TUsageError {
public:
    explicit TUsageError(std::string message) : message(std::move(message)) {}
    std::string message;
};

// ---- The console as the user-interface port --------------------------------------------------------

class TConsole final : public TUserInterface {
public:
    // The streams are kept by reference, so they must live as long as the console.
    explicit TConsole(const TStreams& streams) : streams(streams) {}

    // While collecting is on, a message of any kind becomes one line of collected and nothing is
    // printed; Check turns the messages of an opening into findings this way. quietInfo holds back
    // only the Info kind, so other messages still reach the error stream.
    void ShowMessage(const std::string& text, TMessageKind kind) override {
        if (collecting) {
            collected.push_back(OneLine(text));
            return;
        }
        if (kind == TMessageKind::Info && quietInfo) return;
        Error(text);
    }
    // Nobody is there to ask: a yes-no question is answered with no, and the questions for a text,
    // a date, a file or entries count as cancelled.
    bool AskYesNo(const std::string&) override { return false; }
    // With --password-stdin each call takes the next line of the input, so a run over several
    // bases needs one line for each time a password is asked, in that order. An empty line counts
    // as an empty password; only the end of the input sets passwordUnread.
    TPasswordAnswer AskPassword(const std::string& caption, bool allowReadOnly) override {
        if (passwordFromInput) {
            if (const std::optional<std::string> line = ReadLine()) return {TPasswordOutcome::Ok, *line};
            passwordUnread = true;
            return {};
        }
        // Without the password a base with a read-only password still opens read-only, which is
        // all this program does with a base.
        if (allowReadOnly) return {TPasswordOutcome::ReadOnly, {}};
        // Only noted here: this method does not know the path as the user typed it. Open and
        // Import tell the message after OpenBase has come back without a base.
        passwordNeeded = true;
        (void)caption;
        return {};
    }
    TNewPasswordAnswer AskNewPassword(const std::string&, bool, bool) override { return {}; }
    std::optional<std::string> AskText(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<int> AskDate(const std::string&, int) override { return std::nullopt; }
    std::optional<std::vector<int>> ChooseEntries(TBase&, int, bool, const std::vector<int>&) override {
        return std::nullopt;
    }
    std::optional<std::string> ChooseOpenFile(const TFileChoice&) override { return std::nullopt; }
    std::optional<std::string> ChooseSaveFile(const TFileChoice&) override { return std::nullopt; }
    std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    void ShowProgress(const std::string&) override {}
    void HideProgress() override {}
    // Overdue sets printLinks for --mail, so each link meant for the mail program becomes one line
    // of output instead. The answer true tells the caller that the link was taken.
    bool OpenInShell(const std::string& target) override {
        if (!printLinks) return false;
        Out(target + "\n");
        return true;
    }

    // Results go to the output stream and messages to the error stream, so a script can pipe the
    // one without the other. The text is written by its length, with no line end added.
    void Out(std::string_view text) { std::fwrite(text.data(), 1, text.size(), streams.out); }
    void Error(std::string_view text) {
        // The prefix also makes sure that the line is never empty, which the call of back() below
        // relies on.
        std::string line = "orvisto: " + std::string(text);
        for (size_t at; (at = line.find('\r')) != std::string::npos;) line[at] = '\n';
        if (line.back() != '\n') line += '\n';
        std::fwrite(line.data(), 1, line.size(), streams.err);
    }

    // One line of the input stream without its line end; nullopt at its end.
    std::optional<std::string> ReadLine() {
        std::string line;
        // An int, because EOF lies outside the values of a byte; in a char it could not be told
        // from one.
        int c;
        // Tells an empty line from the end of the stream: "\n" gives an empty text, an immediate
        // end gives nullopt. A last line without a line end is still returned.
        bool any = false;
        while ((c = std::fgetc(streams.in)) != EOF) {
            any = true;
            if (c == '\n') break;
            line += char(c);
        }
        if (!any) return std::nullopt;
        // Input with Windows line ends: "abc\r\n" must give "abc", or the password would carry an
        // extra character.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    }

    const TStreams& streams;
    bool passwordFromInput = false;
    // This flag and the next are set by AskPassword and cleared by Open before each opening, so
    // that one base's password trouble is not told again for the next base.
    bool passwordNeeded = false;
    bool passwordUnread = false;
    bool quietInfo = false;
    bool printLinks = false;
    // On only while Check opens its base. Error does not look at it, so the password messages of
    // Open still go to the error stream.
    bool collecting = false;
    std::vector<std::string> collected;
};

// The window port with nothing behind it: TCatalogue demands one, and this lets it work without a
// display. The calls do nothing and no tab is ever current. Sorting and showing are done by
// ShowAsList directly, not through this port.
class TNoWindow final : public TMainWindowPort {
public:
    void AddTab(const std::string&) override {}
    void RemoveTab(int) override {}
    int CurrentTab() const override { return -1; }
    void SetCurrentTab(int) override {}
    void ShowBase(int, int, bool) override {}
    void SortBase(int) override {}
    void SaveColumnWidths(int) override {}
    void ShowNoBaseState() override {}
    void QueueEvent(int) override {}
    void SetClosing(bool) override {}
};

// ---- Arguments -------------------------------------------------------------------------------------

struct TArguments {
    // Empty when no command was given. "help NAME" is stored as NAME with help set, so the word
    // "help" itself never stays here.
    std::string command;
    std::vector<std::string> positional;
    std::multimap<std::string, std::string> options; // "--name" → value ("" for a flag)
    bool help = false;

    bool Has(const std::string& name) const { return options.count(name) > 0; }
    // Meant for options given once; options that may be repeated, such as --filter, are read with
    // Values.
    std::optional<std::string> Value(const std::string& name) const {
        const auto it = options.find(name);
        if (it == options.end()) return std::nullopt;
        return it->second;
    }
    // A multimap keeps equal keys in the order they were added, so the values come in command-line
    // order.
    std::vector<std::string> Values(const std::string& name) const {
        std::vector<std::string> values;
        for (auto [it, end] = options.equal_range(name); it != end; ++it) values.push_back(it->second);
        return values;
    }
};

// A new command needs more than a name here: a row in kCommandOptions, which Parse reads with
// at(), a branch in TProgram::Run, whose last line takes whatever is left as overdue, and a help
// text under the key HelpKey builds.
const std::set<std::string> kCommands = {"info", "check", "list", "export", "import", "overdue", "help"};
// Options taking a value, and flags, of every command; the global ones are allowed anywhere.
const std::set<std::string> kValueOptions = {"--lang",   "--settings",  "--today",  "--columns",
                                             "--filter", "--sort",      "--format", "--to",
                                             "--days",   "--separator", "--mapping"};
// Flags take no value: "--reverse=1" is refused as an unknown option. "--help" is not kept among
// the options but sets the help field.
const std::set<std::string> kFlags = {"--password-stdin", "--reverse", "--mail",
                                      "--events",         "--dry-run", "--help"};
// What each command accepts besides the global options. An option known to Parse but not listed
// for the command is refused rather than silently ignored.
const std::map<std::string, std::set<std::string>> kCommandOptions = {
    {"info", {"--days"}},
    {"check", {}},
    {"list", {"--columns", "--filter", "--sort", "--reverse", "--format"}},
    {"export", {"--columns", "--filter", "--sort", "--reverse", "--to", "--separator", "--events"}},
    {"overdue", {"--days", "--mail"}},
    {"import", {"--mapping", "--dry-run"}},
    {"help", {}},
};
const std::set<std::string> kGlobalOptions = {"--lang", "--settings", "--today", "--password-stdin",
                                              "--help"};

// A password given where it would show in the process list or the shell's history.
bool PasswordArgument(const std::string& arg) {
    // "--password=abc" is judged by "--password". The exact name --password-stdin must be let
    // through before the prefix test, which would otherwise catch it. "--password-stdin=abc"
    // passes here too and is then refused by Parse, since a flag takes no value.
    const std::string name = arg.substr(0, arg.find('='));
    if (name == "--password-stdin") return false;
    return name == "-p" || name.rfind("--pass", 0) == 0 || name == "--pw" || name == "--key";
}

// The first bare word is the command, and later bare words are positional. For "list --sort Title
// a.ovb" the command is "list", --sort holds "Title" and "a.ovb" is the one positional argument.
// Options may stand before or after the command.
TArguments Parse(const std::vector<std::string>& args) {
    TArguments parsed;
    bool onlyPositional = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A single "-" is not an option but the name of the output stream for export. After "--"
        // everything is positional, so a file whose name starts with "-" can be given; a command
        // must therefore stand before the "--".
        if (onlyPositional || arg == "-" || arg.empty() || arg[0] != '-') {
            if (parsed.command.empty() && !onlyPositional) {
                if (!kCommands.count(arg)) throw TUsageError(Say("CliUnknownCommand", arg));
                parsed.command = arg;
            } else {
                parsed.positional.push_back(arg);
            }
            continue;
        }
        if (arg == "--") {
            onlyPositional = true;
            continue;
        }
        if (arg == "-h") {
            parsed.help = true;
            continue;
        }
        // Only the first "=" divides: "--filter=Title=abc" is the option --filter with the value
        // "Title=abc". Without "=" the name is the whole argument.
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        if (kValueOptions.count(name)) {
            std::string value;
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                // The next argument is taken whatever it looks like, even if it starts with "-",
                // and the loop does not see it again. "--sort=" in the other form gives an empty
                // value.
                value = args[++i];
            } else {
                throw TUsageError(Say("CliMissingValue", name));
            }
            parsed.options.emplace(name, value);
        } else if (kFlags.count(name) && equals == std::string::npos) {
            if (name == "--help")
                parsed.help = true;
            else
                parsed.options.emplace(name, "");
        } else {
            throw TUsageError(Say("CliUnknownOption", arg));
        }
    }
    // "help list" becomes the command "list" with help set, so Run shows that command's text and
    // never runs it. "help" alone leaves the command empty, which means the general text; "help
    // help" is refused.
    if (parsed.command == "help") {
        parsed.help = true;
        parsed.command = parsed.positional.empty() ? "" : parsed.positional.front();
        if (!parsed.command.empty() && (!kCommands.count(parsed.command) || parsed.command == "help"))
            throw TUsageError(Say("CliUnknownCommand", parsed.command));
        parsed.positional.clear();
    }
    // Checked after the loop, because an option may stand before the command it belongs to.
    if (!parsed.command.empty()) {
        const std::set<std::string>& allowed = kCommandOptions.at(parsed.command);
        for (const auto& [name, value] : parsed.options)
            if (!allowed.count(name) && !kGlobalOptions.count(name))
                throw TUsageError(Say("CliOptionNotForCommand", name + " (" + parsed.command + ")"));
    }
    return parsed;
}

// A help text laid out: a line "LEFT<tab>RIGHT" is an option with its description, the descriptions
// of every option starting in one column; "<tab>RIGHT" continues the description above.
std::string HelpText(const std::string& text) {
    // An option "--days N" with its two leading blanks is 10 characters wide and gets 16 more, so
    // its description starts at column 26. A left part of 25 or more characters gets a single
    // blank, and its description starts further right if need be.
    constexpr size_t kDescriptionColumn = 26;
    std::string out;
    size_t start = 0;
    // The "<=" lets the last line through even without a line end: end is then the text's size,
    // start becomes one more and the loop stops. A line end is copied only where the text had one.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            out += line;
        } else {
            std::string left = tab == 0 ? std::string() : "  " + line.substr(0, tab);
            // Counted in characters, not bytes, because Cyrillic letters take two bytes in UTF-8
            // and the columns would drift.
            const size_t width = CodePointCount(left);
            left.append(width + 1 < kDescriptionColumn ? kDescriptionColumn - width : 1, ' ');
            out += left + line.substr(tab + 1);
        }
        if (end < text.size()) out += '\n';
        start = end + 1;
    }
    return out;
}

std::string HelpKey(const std::string& command) {
    if (command.empty()) return "CliHelp";
    // "CliHelp" has seven letters, so index 7 is the first letter of the command: "list" gives
    // "CliHelpList". The empty command has returned above, so that letter is always there.
    std::string key = "CliHelp" + command;
    key[7] = char(std::toupper(static_cast<unsigned char>(key[7])));
    return key;
}

// ---- Shared steps ----------------------------------------------------------------------------------

std::string AbsolutePath(const std::string& path) {
    // Relative paths count from the current folder. The file need not exist, which matters for
    // outputs and for bases still to be made.
    return QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
}

std::optional<QDate> ParseDate(std::string_view text) {
    const QString s = QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed();
    // The whole text must match one of the forms and name a real day, so the 31st of February is
    // refused. No text can mean two different days: the year is first in one form and last in the
    // others, and those all put the day before the month.
    for (const char* format : {"yyyy-MM-dd", "dd.MM.yyyy", "dd-MM-yyyy", "d.M.yyyy"}) {
        const QDate d = QDate::fromString(s, QString::fromLatin1(format));
        if (d.isValid()) return d;
    }
    return std::nullopt;
}

// Blanks around the number are allowed, but "7 days" and negative numbers are usage errors. The
// option's name serves only the message.
int32_t ParseCount(const std::string& option, const std::string& text) {
    const std::optional<int32_t> n = ParseIntegerInFull(TrimView(text));
    if (!n || *n < 0) throw TUsageError(Say("CliBadNumber", option + " " + text));
    return *n;
}

// One run of one command. The arguments and streams are references that must outlive it; Run of
// this class sets the clock and the password source before it calls a command, and Open depends on
// both.
class TProgram {
public:
    TProgram(const TArguments& args, const TStreams& streams) : args(args), console(streams) {}

    int Run();

private:
    // Opens a base for reading; null (with the reason told) when it does not open.
    std::unique_ptr<TBase> Open(const std::string& path, bool scanOverdue, int32_t days, int index,
                                bool* damaged = nullptr);
    int Refused(const std::string& path);

    int Info();
    int Check();
    int List();
    int Export();
    int Overdue();
    int Import();

    std::string RequireOneBase();
    // Without --days the warning period of the settings counts. Info and Overdue call this before
    // they open a base, so a bad number is told without a password being asked.
    int32_t OverdueDays() const {
        const std::optional<std::string> days = args.Value("--days");
        return days ? ParseCount("--days", *days) : Setup().DebtWarningDays;
    }
    // The filter, sort and columns of list and export applied to base 0 of the catalogue, then
    // shown by list.
    void ShowAsList(TCatalogue& catalogue, TRecordList& list);
    int ColumnNamed(const TBase& base, const std::string& name) const;
    std::string FilterCondition(const TBase& base, int column, const std::string& pattern) const;

    const TArguments& args;
    TConsole console;
    // Null until Run sets it; the command methods and Open use it without a test.
    std::unique_ptr<TClock> clock;
    TNoWindow window;
    // The overdue loans the last opening found.
    std::vector<TOverdueEntry> scanned;
};

int TProgram::Run() {
    const std::optional<std::string> today = args.Value("--today");
    if (today) {
        const std::optional<QDate> day = ParseDate(*today);
        if (!day) throw TUsageError(Say("CliBadDate", *today));
        clock = std::make_unique<TFixedClock>(*day);
    } else {
        // The time is read once and then stands still, so all bases of a run are judged by the
        // same day even if midnight passes meanwhile.
        clock = std::make_unique<TFixedClock>(SystemClock().Now());
    }
    console.passwordFromInput = args.Has("--password-stdin");
    if (args.command == "info") return Info();
    if (args.command == "check") return Check();
    if (args.command == "list") return List();
    if (args.command == "export") return Export();
    if (args.command == "import") return Import();
    // What is left is overdue: Parse lets no unknown command through and has replaced "help", and
    // an empty command never gets here.
    return Overdue();
}

std::unique_ptr<TBase> TProgram::Open(const std::string& path, bool scanOverdue, int32_t days, int index,
                                      bool* damaged) {
    // The base is opened without its log and for reading only. index is the place the base will
    // have in the catalogue's Bases, and the overdue entries are found again by it.
    TOpenOptions options;
    options.readOnly = true;
    options.logEnabled = false;
    options.load.scanOverdue = scanOverdue;
    options.load.debtWarningDays = days;
    options.load.today = DayNumber(clock->Today());
    options.load.baseIndex = index;
    std::vector<TOverdueEntry> overdue;
    // Cleared for each opening, because AskPassword only ever sets them.
    console.passwordNeeded = console.passwordUnread = false;
    std::unique_ptr<TBase> base = OpenBase(AbsolutePath(path), options, console, *clock, overdue, damaged);
    if (!base) {
        if (console.passwordNeeded) console.Error(Say("CliPasswordNeeded", {}, path));
        if (console.passwordUnread) console.Error(Say("CliPasswordNotRead", {}, path));
        return nullptr;
    }
    // Set whatever the opening made of it: ShowAsList changes columns, filter and sorting in
    // memory, and none of that may reach the file.
    base->ini->ReadOnly = true;
    // Replaced by every successful opening and left alone by a failed one, so a caller that needs
    // the entries of several bases must copy them before the next call.
    scanned = std::move(overdue);
    return base;
}

std::string TProgram::RequireOneBase() {
    if (args.positional.empty()) throw TUsageError(Say("CliMissingBase"));
    if (args.positional.size() > 1) throw TUsageError(Say("CliTooManyArguments", args.positional[1]));
    return args.positional.front();
}

// ---- info ------------------------------------------------------------------------------------------

std::string ColumnTypeName(const TBase& base, int32_t type) {
    // These types are single numbers. Dictionary columns carry the number of their dictionary
    // within the type, so they are recognised by IsDictColumn after the switch.
    switch (type) {
    case ctName1:
        return Say("ColTypeName1");
    case ctName2:
        return Say("ColTypeName2");
    case ctCarrier:
        return Say("ColTypeCarrier");
    case ctText:
        return Say("ColTypeText");
    case ctDigits:
        return Say("ColTypeDigits");
    case ctTime:
        return Say("ColTypeTime");
    case ctDate:
        return Say("ColTypeDate");
    case ctBool:
        return Say("ColTypeBool");
    default:
        break;
    }
    if (IsDictColumn(type)) {
        // Dictionaries are numbered from 1 but stored from 0, and element 0 of each is its title:
        // dictionary 2 is named by dictionaries[1][0]. A number without a dictionary, or an empty
        // dictionary, is shown as the bare number.
        const int d = DictOfColumn(type);
        const std::string dictionary =
            d >= 1 && size_t(d) <= base.dictionaries.size() && !base.dictionaries[size_t(d - 1)].empty()
                ? base.dictionaries[size_t(d - 1)][0]
                : std::to_string(d);
        return Say(IsMultiChoice(type) ? "ColTypeMultiSel" : "ColTypeSingleSel") + " (" + dictionary + ")";
    }
    return std::to_string(type);
}

int NonEmptyEntries(const std::vector<std::string>& list) {
    // Element 0 is the title and is not counted. Blank entries are gaps in the numbering: "Genre",
    // "Rock", "", "Jazz" gives 2.
    int n = 0;
    for (size_t i = 1; i < list.size(); ++i)
        if (!TrimView(list[i]).empty()) ++n;
    return n;
}

// The base is opened with the overdue scan on, so the last line can count what Open left in
// scanned, for the same number of days.
int TProgram::Info() {
    const std::string path = RequireOneBase();
    const int32_t days = OverdueDays();
    std::unique_ptr<TBase> base = Open(path, true, days, 0);
    if (!base) return exRefused;
    TBase& b = *base;
    auto line = [&](std::string_view key, const std::string& value) {
        console.Out(Say(key) + ": " + value + "\n");
    };
    line("CliInfoName", b.name);
    line("CliInfoFile", b.ini->FileName);
    line("CliInfoVersion", b.ini->ReadString(BaseKey::Common, BaseKey::MinorVersion, ""));
    // Tested from the strongest protection down, so a base with both a full and a read-only
    // password is reported as fully protected.
    line("CliInfoProtection", Say(b.ini->StrongKey  ? "CliProtectionStrong"
                                  : b.hasPassword   ? "CliProtectionFull"
                                  : b.hasRoPassword ? "CliProtectionReadOnly"
                                                    : "CliProtectionNone"));
    line("CliInfoRecords", std::to_string(b.base.size()));
    line("CliInfoColumns", std::to_string(b.cols));
    for (int i = 0; i < b.cols; ++i) {
        const TColumnMetrics& c = b.columns[size_t(i)];
        console.Out("  " + std::to_string(i + 1) + ". " + c.name + " — " + ColumnTypeName(b, c.colType) +
                    (c.show ? "" : " (" + Say("CliInfoHidden") + ")") + "\n");
    }
    line("CliInfoDictionaries", std::to_string(b.dictionaries.size()));
    for (size_t d = 0; d < b.dictionaries.size(); ++d) {
        const std::vector<std::string>& list = b.dictionaries[d];
        console.Out("  " + std::to_string(d + 1) + ". " + (list.empty() ? std::string() : list[0]) + " — " +
                    std::to_string(NonEmptyEntries(list)) + "\n");
    }
    // Contacts are numbered from 1, so element 0 is passed over, and a contact without a name does
    // not count.
    int contacts = 0;
    for (size_t i = 1; i < b.contacts.size(); ++i)
        if (!TrimView(b.contacts[i].name).empty()) ++contacts;
    line("CliInfoContacts", std::to_string(contacts));
    line("CliInfoLent", std::to_string(LentRecordCount(b)));
    line("CliInfoOverdue",
         std::to_string(scanned.size()) + " (" + Say("CliInfoOverdueDays", std::to_string(days)) + ")");
    return exOk;
}

// ---- check -----------------------------------------------------------------------------------------

// The key of a line "key=value" of a section, trimmed; empty for a line without "=".
std::string_view LineKeyOf(std::string_view line) {
    // The result is a view into the given line and is valid only as long as that line is.
    const size_t equals = line.find('=');
    return equals == std::string_view::npos ? std::string_view() : TrimView(line.substr(0, equals));
}

std::string PicturePathOf(std::string name, const std::string& baseFolder) {
    // Pictures may be stored with Windows separators. A name with a colon or a leading slash is
    // taken as complete; any other is put behind baseFolder, which must end with "/": "img\a.jpg"
    // under "/data/" becomes "/data/img/a.jpg".
    for (char& c : name)
        if (c == '\\') c = '/';
    if (name.find(':') != std::string::npos || (!name.empty() && name.front() == '/')) return name;
    return baseFolder + name;
}

// Gathers everything odd about the base as one line each, then prints them to the output; the code
// is exOk only when there are none. The order is opening messages, log, doubled sections and keys,
// counts, then record by record. The walk over the sections must come first, because it finds the
// highest numbers that the later counts are compared with.
int TProgram::Check() {
    const std::string path = RequireOneBase();
    // On for the opening alone, so what the storage code reports there becomes findings instead of
    // messages on the error stream.
    console.collecting = true;
    std::unique_ptr<TBase> opened = Open(path, false, 0, 0);
    console.collecting = false;
    std::vector<std::string> findings = std::move(console.collected);
    // Holds findings by reference, so it prints whatever has been added by the time it is called.
    auto report = [&] {
        for (const std::string& f : findings) console.Out(f + "\n");
        return findings.empty() ? int(exOk) : int(exRefused);
    };
    if (!opened) {
        if (findings.empty()) return exRefused; // the password was not given: said on the error stream
        return report();
    }
    TBase& base = *opened;
    TIniFile& ini = *base.ini;

    if (base.log && base.log->LogDamaged)
        findings.push_back(OneLine(Say("CliFindingLogDamaged", {}, base.log->LogFileName)));

    // Sections and keys that come twice: only the first is ever read. Each record section's first
    // place is kept by its number (a search per record would pass over every section), the few
    // other sections by their name.
    std::vector<int32_t> recordSection(size_t(std::max(base.lastId, 0)) + 1, -1);
    // Runs beside recordSection: both are indexed by record number from 0 to the base's last
    // number. A place of -1 means that no section with that number was met.
    std::vector<int32_t> recordSectionCount(recordSection.size(), 0);
    std::map<std::string, std::pair<size_t, int>> otherSections;
    auto recordNumber = [&](std::string_view name) -> int32_t {
        // A record section's name is at least five digits: "00012" is record 12, while "12" gives
        // -1. A number above the base's last one also gives -1, and such a section is then kept by
        // its name, so the two vectors are never read past their end.
        if (name.size() < 5 || name.find_first_not_of("0123456789") != std::string_view::npos) return -1;
        const std::optional<int32_t> n = ParseIntegerInFull(name);
        return n && *n >= 0 && size_t(*n) < recordSection.size() ? *n : -1;
    };
    for (size_t s = 0; s < ini.SectionCount(); ++s) {
        const std::string& name = ini.SectionName(s);
        if (const int32_t n = recordNumber(name); n >= 0) {
            if (recordSectionCount[size_t(n)]++ == 0) recordSection[size_t(n)] = int32_t(s);
        } else {
            // try_emplace leaves an existing entry alone, so the first section's place stays and
            // only the count grows. A new entry starts at 0 and is raised to 1 at once.
            ++otherSections.try_emplace(UpperText(name), s, 0).first->second.second;
        }
    }
    // A doubled section is met once for each copy in the walk below; this set makes sure that it
    // is told once.
    std::set<std::string> sectionsTold;
    // Keys compared without regard to case; ASCII keys (all the program writes) without a copy.
    auto keyLess = [](std::string_view a, std::string_view b) {
        const size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i) {
            const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
            if ((x | y) >= 0x80) return UpperText(a) < UpperText(b);
            // Lower-case ASCII letters are 32 above their capitals, so "line2" and "LINE2" compare
            // as equal. Any byte beyond ASCII has already sent the pair to UpperText.
            const int fx = x >= 'a' && x <= 'z' ? x - 32 : x, fy = y >= 'a' && y <= 'z' ? y - 32 : y;
            if (fx != fy) return fx < fy;
        }
        return a.size() < b.size();
    };
    std::vector<std::string_view> keys;
    std::vector<uint64_t> hashes;
    // The highest n of the keys "Line" + n, "Img" + n and n of each section, found in the same walk.
    struct THighest {
        // 0 stands for no such key, which is also what an absent count is taken for.
        int32_t line = 0, image = 0, bare = 0;
    };
    std::vector<THighest> highestOf(ini.SectionCount());
    auto numberAfter = [](std::string_view key, std::string_view prefix) -> int32_t {
        // "Line12" after the prefix "Line" gives 12, the case of the prefix being ignored; "Line"
        // alone, "LineX" and a number that does not parse give 0. With an empty prefix the whole
        // key must be digits.
        if (key.size() <= prefix.size() || !SameText(key.substr(0, prefix.size()), prefix)) return 0;
        const std::string_view digits = key.substr(prefix.size());
        if (digits.find_first_not_of("0123456789") != std::string_view::npos) return 0;
        return ParseIntegerInFull(digits).value_or(0);
    };
    for (size_t s = 0; s < ini.SectionCount(); ++s) {
        const std::string& name = ini.SectionName(s);
        const int32_t n = recordNumber(name);
        // The counts come from the walk above, which had to pass all sections first; counted in
        // this loop, the first copy could not know of the second.
        const int count = n >= 0 ? recordSectionCount[size_t(n)] : otherSections[UpperText(name)].second;
        if (count > 1 && sectionsTold.insert(UpperText(name)).second)
            findings.push_back(
                OneLine(Say("CliFindingDuplicateSection", name, {}, {}, {}, std::to_string(count))));
        keys.clear();
        for (size_t l = 0; l < ini.LineCount(s); ++l)
            if (const std::string_view key = LineKeyOf(ini.Line(s, l)); !key.empty()) {
                keys.push_back(key);
                THighest& h = highestOf[s];
                h.line = std::max(h.line, numberAfter(key, BaseKey::LinePrefix));
                h.image = std::max(h.image, numberAfter(key, BaseKey::ImagePrefix));
                h.bare = std::max(h.bare, numberAfter(key, ""));
            }
        // Keys that come twice are rare: a sort of their hashes tells whether to look closer.
        hashes.clear();
        for (const std::string_view key : keys) {
            // Capitals and small ASCII letters are folded before they enter the hash, so keys that
            // differ only in case get the same value. Equal hashes are merely a hint, since
            // different keys may share one; the sort by keyLess below decides.
            uint64_t h = 1469598103934665603ull;
            bool ascii = true;
            for (const char c : key) {
                const auto x = static_cast<unsigned char>(c);
                ascii = ascii && x < 0x80;
                h = (h ^ (x >= 'a' && x <= 'z' ? x - 32u : x)) * 1099511628211ull;
            }
            // Other scripts fold case beyond ASCII: such keys always take the closer look.
            hashes.push_back(ascii ? h : 0);
        }
        std::sort(hashes.begin(), hashes.end());
        // The usual way out: after sorting, equal hashes would be neighbours, and a section
        // without any has no doubled ASCII key. Keys beyond ASCII all carry 0, so two of them in a
        // section always lead on to the full comparison.
        if (std::adjacent_find(hashes.begin(), hashes.end()) == hashes.end()) continue;
        // Stable, so that among equal keys the one that stands first in the file comes first and
        // is the spelling told.
        std::stable_sort(keys.begin(), keys.end(), keyLess);
        for (size_t i = 0; i < keys.size();) {
            // i to j spans one group of equal keys; in sorted order, "not less" can only mean
            // equal. From "Line1", "line1", "Line2" the first group has j - i = 2 and is told, the
            // second has 1 and is not.
            size_t j = i + 1;
            while (j < keys.size() && !keyLess(keys[i], keys[j])) ++j;
            if (j - i > 1)
                findings.push_back(OneLine(Say("CliFindingDuplicateKey", name, {}, {}, std::string(keys[i]),
                                               std::to_string(j - i))));
            i = j;
        }
    }

    auto countFinding = [&](const char* key, std::string_view where, std::string_view stored,
                            int32_t present) {
        // Reads "stored / present", for instance "5 / 7", with a dash where no count is stored at
        // all.
        findings.push_back(OneLine(Say(key, where, {}, {}, {},
                                       (stored.empty() ? std::string("—") : std::string(stored)) + " / " +
                                           std::to_string(present))));
    };
    // Dictionaries, contacts and carriers whose count is below what they hold.
    for (int d = 0; d <= base.dicts; ++d) {
        const std::string section = DictSection(d);
        const int index = ini.FindSection(section);
        if (index < 0) continue;
        const std::string stored = ini.ReadString(section, BaseKey::DictLast, "");
        const int32_t highest = highestOf[size_t(index)].bare;
        // Only a count that is too low is told: with 5 stored and a key 7 the entries 6 and 7 lie
        // beyond the count. A count above the highest key passes, as the last entries may simply
        // be absent.
        if (highest > IntegerValue(stored, 0))
            countFinding("CliFindingDictionaryCount", section, stored, highest);
    }
    if (const int carriers = ini.FindSection(BaseKey::Carriers); carriers >= 0) {
        const std::string stored = ini.ReadString(BaseKey::Carriers, BaseKey::CarrierCount, "");
        const int32_t highest = highestOf[size_t(carriers)].bare;
        // Stricter than for the dictionaries: the carrier count must equal the highest key, so a
        // count that is too high is told as well.
        if (highest != IntegerValue(stored, 0))
            countFinding("CliFindingCarrierCount", BaseKey::Carriers, stored, highest);
    }

    // The closing slash is needed by PicturePathOf, which joins the folder and the name without
    // adding one.
    const std::string baseFolder =
        QFileInfo(QString::fromStdString(ini.FileName)).absolutePath().toStdString() + "/";
    const size_t carrierKinds = base.carriers.size();
    for (const TRow& row : base.base) {
        const std::string key(row[rfKey]);
        auto recordFinding = [&](const char* textKey, std::string_view file, std::string_view user,
                                 std::string_view number) {
            // The record is named by its first two columns, so a row must reach the second of them
            // before they are read; a shorter row is told by its key alone.
            const std::string name = row.size() > size_t(rfFirstColumn) + 1
                                         ? MergeNames(row[rfFirstColumn], row[rfFirstColumn + 1])
                                         : "";
            findings.push_back(OneLine(Say(textKey, key, file, name, user, number)));
        };
        const int32_t number = recordNumber(key);
        // The place comes from the table filled above, without a search. A record whose key is no
        // such number is looked up by name, and one without a section is compared with zeros.
        const int section = number >= 0 ? recordSection[size_t(number)] : ini.FindSection(key);
        // Counts of the description and the pictures against the keys the section holds.
        const THighest present = section >= 0 ? highestOf[size_t(section)] : THighest();
        for (const auto& [slot, highest, textKey] :
             {std::tuple{rfLines, present.line, "CliFindingLineCount"},
              std::tuple{rfImages, present.image, "CliFindingPictureCount"}}) {
            const std::string_view stored = row[size_t(slot)];
            const std::optional<int32_t> count = ParseIntegerInFull(TrimView(stored));
            // In effect, only a whole number equal to the highest key passes. 3 stored with a key
            // "Line5" is told as "3 / 5", 5 stored with nothing above "Line3" as "5 / 3", and 0
            // with no such key is in order.
            if (!count || *count < 0 || *count < highest || (*count > highest && *count > 0))
                recordFinding(textKey, {}, {}, std::string(stored) + " / " + std::to_string(highest));
        }
        // Contacts the record names that the base lacks.
        for (const size_t slot : {size_t(rfOwner), size_t(rfDebtor)}) {
            // 0 means that no contact is named. Any other number must point at a contact that
            // exists and has a name, because a blank name is an empty place.
            const int32_t contact = IntegerValue(row[slot], 0);
            if (contact != 0 && (contact < 0 || size_t(contact) >= base.contacts.size() ||
                                 TrimView(base.contacts[size_t(contact)].name).empty()))
                recordFinding("CliFindingMissingContact", {}, {}, std::to_string(contact));
        }
        for (int c = 0; c < base.cols; ++c) {
            const size_t slot = size_t(rfFirstColumn) + size_t(c);
            // A row may hold fewer fields than the base has columns; the rest has nothing to
            // check.
            if (slot >= row.size()) break;
            const std::string_view value = TrimView(row[slot]);
            const int32_t type = base.columns[size_t(c)].colType;
            const std::string& column = base.columns[size_t(c)].name;
            if (type == ctCarrier && !value.empty()) {
                // One number holds both the kind of carrier and the count. With a count of 0 the
                // record names no carrier, so its kind does not matter; otherwise the kind must be
                // one of those the base has, counted from 1.
                const int32_t v = IntegerValue(value, 0);
                const int32_t kind = CarrierList(v);
                if (CarrierNumber(v) != 0 && (kind < 1 || size_t(kind) > carrierKinds))
                    recordFinding("CliFindingMissingCarrier", {}, column, std::to_string(kind));
            } else if (IsDictColumn(type) && !value.empty() && value != "-1") {
                const int d = DictOfColumn(type);
                const std::vector<std::string>* list = d >= 1 && size_t(d) <= base.dictionaries.size()
                                                           ? &base.dictionaries[size_t(d - 1)]
                                                           : nullptr;
                // One loop serves single and multiple choice: "3;7" is checked as 3 and 7, "3" as
                // one piece. Empty pieces read as 0 and are passed over by the test n > 0.
                size_t start = 0;
                while (start <= value.size()) {
                    size_t end = value.find(';', start);
                    if (end == std::string_view::npos) end = value.size();
                    const std::string_view piece = TrimView(value.substr(start, end - start));
                    const int32_t n = IntegerValue(piece, 0);
                    // Entries are stored at their own number because element 0 is the title. In a
                    // dictionary of a title and 4 entries the size is 5, so 4 is found and 5 is
                    // missing; an entry left blank counts as missing too.
                    if (n > 0 && (!list || size_t(n) >= list->size() || TrimView((*list)[size_t(n)]).empty()))
                        recordFinding("CliFindingMissingEntry", {}, column, std::to_string(n));
                    start = end + 1;
                }
            }
        }
        // Pictures whose files are gone.
        if (section >= 0 && IntegerValue(row[rfImages], 0) != 0)
            for (const std::string& picture : ReadPictures(ini, key)) {
                // A blank name would become the base's folder itself in PicturePathOf and be told
                // as a missing file.
                if (TrimView(picture).empty()) continue;
                const std::string file = PicturePathOf(picture, baseFolder);
                if (!QFileInfo(QString::fromStdString(file)).isFile())
                    recordFinding("CliFindingMissingPicture", file, {}, {});
            }
    }
    return report();
}

// ---- list ------------------------------------------------------------------------------------------

int TProgram::ColumnNamed(const TBase& base, const std::string& name) const {
    // Titles win over numbers: if a column is titled "2", then "2" means that column and not the
    // second one. Case and outer blanks are ignored. Numbers count from 1, the result from 0, so
    // "3" gives 2.
    const std::string_view wanted = TrimView(name);
    for (int c = 0; c < base.cols; ++c)
        if (SameText(TrimView(base.columns[size_t(c)].name), wanted)) return c;
    if (const std::optional<int32_t> n = ParseIntegerInFull(wanted); n && *n >= 1 && *n <= base.cols)
        return *n - 1;
    throw TUsageError(Say("CliUnknownColumn", name));
}

std::string TProgram::FilterCondition(const TBase& base, int column, const std::string& pattern) const {
    // Turns what the user typed into the text that the base's filter keeps for a column of this
    // type: entry numbers, 1 or 0, two numeric bounds, or the pattern itself.
    const int32_t type = base.columns[size_t(column)].colType;
    const std::string& title = base.columns[size_t(column)].name;
    auto bad = [&] { return TUsageError(Say("CliBadFilterValue", title + "=" + pattern)); };
    // "FROM..TO", either side may be left out; a single value is both bounds.
    auto range = [&](const std::function<std::optional<int64_t>(std::string_view)>& read) {
        // Without ".." the single value serves as both bounds. A side left out stays 0, which
        // means no bound, so "18:30.." ends in "-0".
        const size_t dots = pattern.find("..");
        const std::string_view from = TrimView(std::string_view(pattern).substr(0, dots));
        const std::string_view to =
            dots == std::string::npos ? from : TrimView(std::string_view(pattern).substr(dots + 2));
        int64_t bounds[2] = {0, 0};
        int i = 0;
        for (const std::string_view side : {from, to}) {
            if (!side.empty()) {
                const std::optional<int64_t> v = read(side);
                if (!v) throw bad();
                bounds[i] = *v;
            }
            ++i;
        }
        // With neither side given, as in "..", the filter would limit nothing, so it is refused.
        if (bounds[0] == 0 && bounds[1] == 0) throw bad();
        return std::to_string(bounds[0]) + "-" + std::to_string(bounds[1]);
    };
    switch (type) {
    case ctCarrier:
        // A carrier field holds a packed number that none of the conditions below fits, so these
        // columns cannot be filtered here.
        throw TUsageError(Say("CliCarrierFilter", title));
    case ctBool: {
        // Besides 1 and 0, both the words of the interface language and the English yes and no are
        // understood, so a script need not depend on the language.
        const std::string_view p = TrimView(pattern);
        if (p == "1" || SameText(p, Say("FieldChecked")) || SameText(p, "yes")) return "1";
        if (p == "0" || SameText(p, Say("FieldNonChecked")) || SameText(p, "no")) return "0";
        throw bad();
    }
    case ctTime:
        return range([](std::string_view side) -> std::optional<int64_t> {
            const size_t colon = side.find(':');
            if (colon == std::string_view::npos) return std::nullopt;
            const auto h = ParseIntegerInFull(side.substr(0, colon));
            const auto m = ParseIntegerInFull(side.substr(colon + 1));
            // The hour must be 0 to 23 and the minute 0 to 59; anything else makes range throw the
            // usage error.
            if (!h || !m || *h < 0 || *h > 23 || *m < 0 || *m > 59) return std::nullopt;
            // Midnight is key 0, which means no bound: the first minute stands for it.
            return std::max<int64_t>(1, TimeOfDayKey(*h, *m));
        });
    case ctDate:
        return range([](std::string_view side) -> std::optional<int64_t> {
            const std::optional<QDate> d = ParseDate(side);
            if (!d) return std::nullopt;
            return DayNumber(*d);
        });
    default:
        break;
    }
    if (IsDictColumn(type)) {
        const int d = DictOfColumn(type);
        // The pattern is matched against the entries' texts and the numbers of those that fit are
        // joined: with "Genre", "Rock", "Pop", "Jazz", "Punk" the pattern "P*" gives "2;4".
        std::string entries;
        if (d >= 1 && size_t(d) <= base.dictionaries.size()) {
            const std::vector<std::string>& list = base.dictionaries[size_t(d - 1)];
            for (size_t n = 1; n < list.size(); ++n)
                if (!TrimView(list[n]).empty() && WildMatch(TrimView(list[n]), TrimView(pattern)))
                    entries += (entries.empty() ? "" : ";") + std::to_string(n);
        }
        // No entry matches: a choice no record can hold, so nothing passes.
        return entries.empty() ? std::string("x") : entries;
    }
    return pattern;
}

void TProgram::ShowAsList(TCatalogue& catalogue, TRecordList& list) {
    // The base must already be in the catalogue. The steps depend on their order: columns and
    // filter first, then the sort, and the list is built last from all of them.
    TBase& base = *catalogue.Bases.front();
    if (const std::optional<std::string> wanted = args.Value("--columns")) {
        std::vector<int> chosen;
        size_t start = 0;
        while (start <= wanted->size()) {
            size_t end = wanted->find(',', start);
            if (end == std::string::npos) end = wanted->size();
            const int c = ColumnNamed(base, wanted->substr(start, end - start));
            // A column named twice is shown once, at its first place.
            if (std::find(chosen.begin(), chosen.end(), c) == chosen.end()) chosen.push_back(c);
            start = end + 1;
        }
        // In memory only: the chosen columns shown in the order given, the others after them hidden.
        std::vector<int> others;
        for (int c = 0; c < base.cols; ++c)
            if (std::find(chosen.begin(), chosen.end(), c) == chosen.end()) others.push_back(c);
        std::stable_sort(others.begin(), others.end(), [&](int a, int b) {
            return base.columns[size_t(a)].order < base.columns[size_t(b)].order;
        });
        // Numbers 1 up to the column count are each given once. With columns A, B, C, D in that
        // order, "--columns D,B" gives D 1, B 2, and then the hidden A 3 and C 4.
        int order = 1;
        for (const int c : chosen) {
            base.columns[size_t(c)].show = true;
            base.columns[size_t(c)].order = order++;
        }
        for (const int c : others) {
            base.columns[size_t(c)].show = false;
            base.columns[size_t(c)].order = order++;
        }
    }
    for (const std::string& filter : args.Values("--filter")) {
        // The first "=" divides, so the pattern may contain others; an empty column name is
        // refused.
        const size_t equals = filter.find('=');
        if (equals == std::string::npos || equals == 0) throw TUsageError(Say("CliBadFilter", filter));
        const int c = ColumnNamed(base, filter.substr(0, equals));
        // Filters on different columns apply together, while a second one on the same column
        // replaces the first. A column hidden by --columns can still be filtered, because
        // ColumnNamed looks through all of them.
        base.filter.values[size_t(c)] = FilterCondition(base, c, filter.substr(equals + 1));
    }
    // With --sort the flag sets the direction outright; without it, it turns round the direction
    // that the base itself asks for.
    const bool reverse = args.Has("--reverse");
    if (const std::optional<std::string> sort = args.Value("--sort")) {
        base.filter.sortCol = ColumnNamed(base, *sort);
        base.filter.sortBack = reverse;
    } else if (reverse) {
        base.filter.sortBack = !base.filter.sortBack;
    }
    SortBase(base, Setup(), console);
    // The rows have just moved, so a view that was worked out from their old places must be made
    // again.
    base.viewValid = false;
    list.ShowBase(0, -1, true);
}

// The cells padded to the widest of their column (in characters), two blanks apart.
std::string TableText(const std::vector<std::vector<std::string>>& rows) {
    // Two passes, as the widths must be known before the first line is written. Rows may differ in
    // length.
    std::vector<size_t> widths;
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size(); ++c) {
            if (widths.size() <= c) widths.push_back(0);
            widths[c] = std::max(widths[c], CodePointCount(row[c]));
        }
    std::string out;
    for (const auto& row : rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            // The width is the largest count of its column, so the subtraction cannot go below
            // zero. In a column 4 wide, "ab" gets 2 + 2 blanks. The last cell is not padded.
            if (c + 1 < row.size()) line.append(widths[c] - CodePointCount(row[c]) + 2, ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    return out;
}

// Writes through a QFile over the output stream.
bool WriteToStream(std::FILE* stream, const std::function<bool(QIODevice&)>& writer) {
    // Text still in the stream's own buffer must go out first, or it could land behind what the
    // QFile writes.
    std::fflush(stream);
    QFile file;
    if (!file.open(stream, QIODevice::WriteOnly)) return false;
    const bool ok = writer(file) && file.flush();
    // A QFile opened on a FILE* leaves that stream open when it closes, so the caller can go on
    // using it.
    file.close();
    return ok;
}

int TProgram::List() {
    const std::string path = RequireOneBase();
    // An unknown format is refused before the base is opened, and so before any password is asked.
    const std::string format = args.Value("--format").value_or("table");
    if (format != "table" && format != "csv" && format != "json")
        throw TUsageError(Say("CliBadFormat", format));
    TCatalogue catalogue(Setup(), console, window, *clock);
    std::unique_ptr<TBase> base = Open(path, false, 0, 0);
    if (!base) return exRefused;
    // ShowAsList and the record list work on base 0 of the catalogue, so the base is handed over
    // before either is used.
    catalogue.Bases.push_back(std::move(base));
    TRecordList list(catalogue, Setup(), console, *clock);
    ShowAsList(catalogue, list);
    const TListTable table = ListTableOf(list);
    bool ok = true;
    if (format == "csv") {
        ok = WriteToStream(console.streams.out, [&](QIODevice& out) { return WriteListCsv(table, out); });
    } else if (format == "json") {
        ok = WriteToStream(console.streams.out, [&](QIODevice& out) { return WriteListJson(table, out); });
    } else {
        const TBase& b = *table.base;
        const std::string yes = LangText("FieldChecked"), no = LangText("FieldNonChecked");
        std::vector<std::vector<std::string>> rows;
        rows.reserve(table.records.size() + 1);
        rows.emplace_back();
        for (const int c : table.columns) rows.back().push_back(b.columns[size_t(c)].name);
        for (const int record : table.records) {
            const TRow& row = b.base[size_t(record)];
            rows.emplace_back();
            for (const int c : table.columns) {
                const size_t slot = size_t(rfFirstColumn) + size_t(c);
                std::string text =
                    slot < row.size() ? DisplayText(b, b.columns[size_t(c)].colType, row[slot], yes, no) : "";
                // Control characters such as line breaks would tear the table's lines apart. The
                // cast matters where char is signed: bytes of Cyrillic letters would be negative
                // there and be blanked as well.
                for (char& ch : text)
                    if (static_cast<unsigned char>(ch) < 32) ch = ' ';
                rows.back().push_back(std::move(text));
            }
        }
        console.Out(TableText(rows));
    }
    if (!ok) {
        console.Error(Say("CliWriteFailed", {}, "-"));
        return exRefused;
    }
    return exOk;
}

// ---- export ----------------------------------------------------------------------------------------

class TCliTabulorPort final : public tabulor::TTabulorPort {
public:
    // The exporter's messages go to the error stream, its file questions count as cancelled, and
    // the finished workbook is not opened. The console must outlive this port.
    explicit TCliTabulorPort(TConsole& console) : console(console) {}
    void ShowMessage(const std::string& text) override { console.Error(text); }
    std::optional<std::string> ChooseBaseFile(const std::string&) override { return std::nullopt; }
    std::optional<std::string> ChooseWorkbookFile(const std::string&) override { return std::nullopt; }
    bool OpenInShell(const std::string&) override { return false; }

private:
    TConsole& console;
};

bool SameFile(const std::string& a, const std::string& b) {
    const QFileInfo fa(QString::fromStdString(a)), fb(QString::fromStdString(b));
    // Canonical paths follow links, so a link to the base is recognised as the base. Both files
    // must exist, because a missing one has an empty canonical path and two of those would seem
    // equal.
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}

int TProgram::Export() {
    // All that can be judged from the arguments alone is judged before the base is opened: their
    // number, the format, the separator and the target.
    if (args.positional.size() < 2)
        throw TUsageError(Say(args.positional.empty() ? "CliMissingBase" : "CliMissingOutput"));
    if (args.positional.size() > 2) throw TUsageError(Say("CliTooManyArguments", args.positional[2]));
    const std::string path = args.positional[0];
    const std::string target = args.positional[1];
    std::string format = args.Value("--to").value_or("");
    if (format.empty()) {
        // Without --to the output's extension names the format.
        format = QFileInfo(QString::fromStdString(target)).suffix().toLower().toStdString();
        if (format == "htm") format = "html";
    }
    static const std::set<std::string> kFormats = {"csv", "json", "html", "xlsx", "ics"};
    if (!kFormats.count(format)) throw TUsageError(Say("CliBadFormat", format));
    const bool toStream = target == "-";
    if (toStream && (format == "html" || format == "xlsx")) throw TUsageError(Say("CliNeedsFile", format));
    char separator = ',';
    if (args.Has("--events") && format != "ics")
        throw TUsageError(Say("CliOptionNotForCommand", "--events (" + format + ")"));
    if (const std::optional<std::string> s = args.Value("--separator")) {
        if (format != "csv") throw TUsageError(Say("CliOptionNotForCommand", "--separator (" + format + ")"));
        // The separator is a single byte, or a tab written as "tab" or as a backslash and a "t".
        // The quote and the line ends are refused because CSV uses them for quoting and for ending
        // records; a character beyond ASCII is more than one byte.
        if (*s == "tab" || *s == "\\t")
            separator = '\t';
        else if (s->size() == 1 && *s != "\"" && *s != "\r" && *s != "\n")
            separator = (*s)[0];
        else
            throw TUsageError(Say("CliBadSeparator", *s));
    }
    const std::string out = toStream ? target : AbsolutePath(target);
    // Writing the export would otherwise replace the base it was read from.
    if (!toStream && SameFile(out, AbsolutePath(path))) {
        console.Error(Say("CliOutputIsBase", {}, out));
        return exRefused;
    }

    TCatalogue catalogue(Setup(), console, window, *clock);
    std::unique_ptr<TBase> base = Open(path, false, 0, 0);
    if (!base) return exRefused;
    // Read before the base is moved into the catalogue, after which this pointer is empty.
    const bool protectedBase = base->hasPassword || base->hasRoPassword;
    catalogue.Bases.push_back(std::move(base));
    TBase& b = *catalogue.Bases.front();

    auto failed = [&](const std::string& reason = {}) {
        console.Error(Say("CliWriteFailed", reason, out));
        return int(exRefused);
    };
    auto write = [&](const std::function<bool(QIODevice&)>& writer) {
        return toStream ? WriteToStream(console.streams.out, writer) : WriteFileAtomically(out, writer);
    };

    if (format == "ics") {
        const std::string text =
            LoanCalendarText(b, Setup().DebtWarningDays, clock->Now(),
                             args.Has("--events") ? TLoanEntry::Event : TLoanEntry::Task);
        // A device may take fewer bytes than offered or return -1, so only the full count is a
        // success.
        if (!write([&](QIODevice& d) {
                return d.write(text.data(), qint64(text.size())) == qint64(text.size());
            }))
            return failed();
        return exOk;
    }
    if (format == "xlsx") {
        // The spreadsheet exporter reads the file itself and exports no protected base.
        if (protectedBase || b.ini->StrongKey) {
            console.Error(Say("CliProtectedExport", {}, b.ini->FileName));
            return exRefused;
        }
        // The session writes from the file and never sees the list that ShowAsList prepares, so
        // these options would have no effect; they are refused instead.
        for (const char* option : {"--columns", "--filter", "--reverse"})
            if (args.Has(option))
                throw TUsageError(Say("CliOptionNotForCommand", std::string(option) + " (xlsx)"));
        TCliTabulorPort port(console);
        tabulor::TTabulorSession session(port);
        // The session is driven as its window would be: the file name, then a press of Export that
        // checks the file, and only after a passed check the sort column and the writing. If the
        // check fails, the port has shown what the session had to say.
        session.FilNamChange(b.ini->FileName);
        session.btExportClick();
        if (!session.Checked()) return exRefused;
        if (const std::optional<std::string> sort = args.Value("--sort"))
            session.SetSortItem(ColumnNamed(b, *sort));
        // An empty text means success; otherwise it is the reason and goes into the message.
        const std::string failure = session.WriteWorkbookFile(out);
        if (!failure.empty()) return failed(failure);
        return exOk;
    }

    TRecordList list(catalogue, Setup(), console, *clock);
    ShowAsList(catalogue, list);
    if (format == "html") {
        THtmlOptions options;
        options.openAfterDone = false;
        // Holds back plain information from the export so that a script's error stream stays empty
        // on success; other messages still come through.
        console.quietInfo = true;
        return ExportHtml(list, options, out, console) ? int(exOk) : int(exRefused);
    }
    const TListTable table = ListTableOf(list);
    const bool ok = format == "csv" ? write([&](QIODevice& d) { return WriteListCsv(table, d, separator); })
                                    : write([&](QIODevice& d) { return WriteListJson(table, d); });
    return ok ? int(exOk) : failed();
}

// ---- overdue ---------------------------------------------------------------------------------------

int TProgram::Overdue() {
    if (args.positional.empty()) throw TUsageError(Say("CliMissingBase"));
    const int32_t days = OverdueDays();
    TCatalogue catalogue(Setup(), console, window, *clock);
    // A base that does not open is told and passed over, and the others are still reported. The
    // exit code remembers it at the end.
    bool refused = false;
    std::vector<TOverdueEntry> overdue;
    for (const std::string& path : args.positional) {
        // The index is the place the base is about to take. A refused base takes none: with the
        // second of three refused, the indexes given are 0, 1 and 1.
        std::unique_ptr<TBase> base = Open(path, true, days, int(catalogue.Bases.size()));
        if (!base) {
            refused = true;
            continue;
        }
        catalogue.Bases.push_back(std::move(base));
        // Copied now, because the next successful Open replaces scanned.
        overdue.insert(overdue.end(), scanned.begin(), scanned.end());
    }
    catalogue.OverdueList = std::move(overdue);
    TOverdueReminder reminder(catalogue);
    // The lines are made from the catalogue's overdue list, so that list has to be in place before
    // this call.
    reminder.Activate();
    if (args.Has("--mail")) {
        // A borrower with several overdue items has several lines but is named only once as
        // lacking an address.
        std::set<std::string> told;
        for (const TReminderLine& line : reminder.Lines)
            if (TrimView(line.mail).empty() && told.insert(line.borrower).second)
                console.Error(Say("CliNoMailAddress", {}, {}, {}, line.borrower));
        // From here on the reminder's links are printed by OpenInShell instead of being opened in
        // a mail program.
        console.printLinks = true;
        console.quietInfo = true;
        reminder.SendMails(console, *clock);
    } else if (!reminder.Lines.empty()) {
        std::vector<std::vector<std::string>> rows;
        rows.emplace_back();
        // Five titles over the five cells of each line below; the two must stay in step.
        for (int c = 1; c <= 5; ++c) rows.back().push_back(TOverdueReminder::ColumnTitle(c));
        for (const TReminderLine& line : reminder.Lines)
            rows.push_back({line.baseName, line.borrower, line.item, line.days, line.mail});
        console.Out(TableText(rows));
    }
    return refused ? exRefused : exOk;
}

// ---- import ----------------------------------------------------------------------------------------

// The mapping file: a JSON object naming, for a source column's title, the target column (a title or
// a number from 1) of an existing base, or the kind of column it becomes in a new one ("text",
// "digits", "date", …); null or "skip" leaves the column out.
std::optional<QJsonObject> ReadMapping(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    QJsonParseError error;
    // At most 1 MiB is read. A longer object is cut off, no longer parses and is refused like any
    // other bad mapping.
    const QJsonDocument doc = QJsonDocument::fromJson(file.read(1 << 20), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

int TProgram::Import() {
    // The steps are: open the target if it exists, load the source, place its columns, and then
    // either print the plan or write. The base gets its rows only after the mapping and the dialog
    // have accepted everything.
    if (args.positional.size() < 2)
        throw TUsageError(Say(args.positional.empty() ? "CliMissingBase" : "CliMissingSource"));
    if (args.positional.size() > 2) throw TUsageError(Say("CliTooManyArguments", args.positional[2]));
    const std::string basePath = AbsolutePath(args.positional[0]);
    const std::string source = AbsolutePath(args.positional[1]);
    const bool dryRun = args.Has("--dry-run");
    std::optional<QJsonObject> mapping;
    if (const std::optional<std::string> file = args.Value("--mapping")) {
        mapping = ReadMapping(AbsolutePath(*file));
        if (!mapping) throw TUsageError(Say("CliBadMapping", *file));
    }

    // An existing base is opened to be written (its log too, as the settings say); a missing one is
    // made from the source's design.
    const bool newBase = !QFileInfo::exists(QString::fromStdString(basePath));
    std::unique_ptr<TBase> target;
    if (!newBase) {
        TOpenOptions options;
        options.logEnabled = Setup().LogEnabled;
        // -1 stands for no limit and is used unless the log is both kept and limited.
        options.logLimitKB = Setup().LogEnabled && Setup().LogLimited ? Setup().LogMaxSizeLimit : -1;
        options.readOnly = dryRun;
        options.load.today = DayNumber(clock->Today());
        std::vector<TOverdueEntry> overdue;
        target = OpenBase(basePath, options, console, *clock, overdue);
        if (!target) {
            if (console.passwordNeeded) console.Error(Say("CliPasswordNeeded", {}, basePath));
            return exRefused;
        }
        // The base may have come up read-only although it was opened for writing, for instance
        // without its full password. Importing into it could not be saved, so it stops here.
        if (!dryRun && target->ini->ReadOnly) {
            console.Error(Say("MessageImportReadOnly"));
            return exRefused;
        }
    }
    // A trial run opens the file for reading only; the dialog, which takes no read-only target, is
    // shown the base as writable while it is made, and nothing is ever written of it.
    const bool readOnly = target && target->ini->ReadOnly;
    if (target && dryRun) target->ini->ReadOnly = false;
    TImportDialog dialog(source, target.get());
    // Put back right after the dialog is made, so that the lifted mark lasts for the constructor
    // alone.
    if (target) target->ini->ReadOnly = readOnly;
    if (const TSourceError error = dialog.Load(); error != TSourceError::None) {
        console.Error(Say(SourceErrorKey(error), {}, source));
        return exRefused;
    }
    dialog.intoNewBase = newBase;
    const std::vector<std::string> choices = dialog.Choices();
    if (mapping) {
        for (auto it = mapping->begin(); it != mapping->end(); ++it) {
            const std::string title = it.key().toStdString();
            // The number of titles serves as "not found", since no column can have it.
            size_t column = dialog.table.titles.size();
            for (size_t c = 0; c < dialog.table.titles.size(); ++c)
                if (SameText(TrimView(dialog.table.titles[c]), TrimView(title))) column = c;
            if (column == dialog.table.titles.size()) throw TUsageError(Say("CliUnknownSourceColumn", title));
            const std::string wanted =
                it.value().isNull() ? std::string("skip") : it.value().toString().toStdString();
            int choice = -1;
            if (newBase) {
                static const char* const kKinds[] = {"skip", "name1", "name2", "carrier", "text", "digits",
                                                     "time", "date",  "bool",  "single",  "multi"};
                // The position of a word in kKinds is the choice itself, so the words must keep
                // the order of the dialog's kinds. The interface language's own name for a kind is
                // understood too.
                for (int k = 0; k < kImportKindCount; ++k)
                    if (SameText(wanted, kKinds[k]) || SameText(wanted, choices[size_t(k)])) choice = k;
            } else if (SameText(wanted, "skip") || SameText(wanted, choices[0])) {
                choice = 0;
            } else {
                // Choice 0 leaves the column out, so the target's columns start at 1: the first
                // one, index 0, is choice 1.
                choice = ColumnNamed(*target, wanted) + 1;
            }
            if (choice < 0) throw TUsageError(Say("CliBadMapping", title + ": " + wanted));
            dialog.Choose(column, choice);
        }
    }

    // What would be done: each source column's place, then the counts of the preview.
    const std::vector<std::string> counts = dialog.CountLines();
    std::vector<std::vector<std::string>> rows;
    for (size_t c = 0; c < dialog.table.titles.size(); ++c)
        if (const int chosen = dialog.Chosen(c); chosen >= 0 && size_t(chosen) < choices.size())
            rows.push_back({dialog.table.titles[c], "→", choices[size_t(chosen)]});
    // A trial run ends here, before anything is accepted, created or written; for a new base not
    // even the file is made.
    if (dryRun) {
        console.Out(TableText(rows));
        for (const std::string& line : counts) console.Out(OneLine(line) + "\n");
        return exOk;
    }
    if (!dialog.Accept(console)) return exRefused;

    std::vector<int> map = dialog.targetOfSource;
    if (newBase) {
        // The new base is named after the source file without its last extension: "discs.2.csv"
        // gives "discs.2".
        const TBaseDesign design =
            dialog.Design(QFileInfo(QString::fromStdString(source)).completeBaseName().toStdString(), map);
        if (!CreateBaseFile(basePath, design, DayNumber(clock->Today()), &console)) return exRefused;
        TOpenOptions options;
        options.logEnabled = Setup().LogEnabled;
        std::vector<TOverdueEntry> overdue;
        // The file just made is opened in the ordinary way, so the rows go into a new base by the
        // same path as into an existing one.
        target = OpenBase(basePath, options, console, *clock, overdue);
        if (!target) return exRefused;
    }
    const TImportResult result = ImportRows(dialog.table, map, *target, *clock);
    // Written as the catalogue program writes a base it closes: the document, then the log.
    const bool written = target->ini->UpdateFile();
    if (target->log) target->log->WriteOut();
    if (!written) return exRefused;
    // The count goes to the error stream, so the output stream carries nothing but the plan of a
    // trial run.
    console.Error(Say("MessageImportDone", {}, {}, {}, {}, std::to_string(result.records)));
    return exOk;
}

// The options --lang and --settings, read before the rest so every message is in the language.
std::optional<std::string> EarlyValue(const std::vector<std::string>& args, const std::string& name) {
    // The first occurrence counts, as "--lang ru" or "--lang=ru", and nothing after "--" is looked
    // at. Nothing is refused here: an option without its value gives nullopt and is told later by
    // Parse, in the language loaded by then.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--") break;
        if (args[i] == name && i + 1 < args.size()) return args[i + 1];
        if (args[i].rfind(name + "=", 0) == 0) return args[i].substr(name.size() + 1);
    }
    return std::nullopt;
}

} // namespace

int Run(const std::vector<std::string>& arguments, const TStreams& streams) {
    TConsole console(streams);

    const std::optional<std::string> settings = EarlyValue(arguments, "--settings");
    std::vector<std::string> recent;
    // Settings come first, because they name the language; --lang then overrides it for this run.
    // Messages before this point would have no texts.
    LoadSettings(Setup(), settings ? AbsolutePath(*settings) : SettingsFilePath(), {1024, 600}, recent);
    LoadLanguage(Setup().Language);
    if (const std::optional<std::string> lang = EarlyValue(arguments, "--lang")) {
        std::string file = *lang;
        // "ru" becomes "ru.lng"; a name that already has an extension is taken as it is.
        if (QFileInfo(QString::fromStdString(file)).suffix().isEmpty()) file += ".lng";
        // A name, never a path: the languages are those of the program folder.
        if (file.find('/') == std::string::npos) LoadLanguage(file);
        if (file.find('/') != std::string::npos || LanguageTexts().Empty()) {
            // The failed attempt may have left no texts at all, so the settings' language is
            // loaded again, or the message itself would be empty.
            LoadLanguage(Setup().Language);
            console.Error(Say("CliLanguageNotFound", *lang));
            return exUsage;
        }
    }

    // A password is read from the input stream only: an argument shows in the process list and in
    // the shell's history, a variable in the process's environment.
    for (const std::string& arg : arguments)
        if (PasswordArgument(arg)) {
            // Only the part before "=" is repeated, so the password does not appear in the message
            // as well.
            console.Error(Say("CliPasswordArgument", arg.substr(0, arg.find('='))));
            return exUsage;
        }
    // Any variable whose name starts with ORVISTO and contains PASS, in any case, stops the run,
    // even if only help was asked for. The message names the variable and not its value.
    for (char** variable = environ; variable && *variable; ++variable) {
        const std::string name = std::string(*variable).substr(0, std::string(*variable).find('='));
        const std::string upper = UpperText(name);
        if (upper.rfind("ORVISTO", 0) == 0 &&
            (upper.find("PASSWORD") != std::string::npos || upper.find("PASS") != std::string::npos)) {
            console.Error(Say("CliPasswordEnvironment", name));
            return exUsage;
        }
    }

    try {
        const TArguments args = Parse(arguments);
        // Tested before the empty command: "--help" alone has no command either, but it was asked
        // for, so it goes to the output stream with exOk. A call without any command shows the
        // same text on the error stream and counts as a usage error.
        if (args.help) {
            console.Out(HelpText(Say(HelpKey(args.command))) + "\n");
            return exOk;
        }
        if (args.command.empty()) {
            console.Error(HelpText(Say("CliHelp")));
            return exUsage;
        }
        // The program has a console of its own on the same streams; the one in this function
        // serves the messages before and after it.
        TProgram program(args, streams);
        return program.Run();
    } catch (const TUsageError& error) {
        console.Error(error.message);
        console.Error(Say("CliSeeHelp"));
        return exUsage;
    }
}

} // namespace orvisto::cli
