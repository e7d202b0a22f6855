// Every text a window shows comes from the language files: a window file that shows a string
// literal of its own (English creeping back into a Russian interface) fails here.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TLiteral {
    std::string text;
    std::string before; // the code on the line before the literal
    int line = 0;
};

// The string literals of a C++ source, comments and include lines left out.
std::vector<TLiteral> Literals(const std::string& source) {
    std::vector<TLiteral> found;
    int line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        if (c == '\n') {
            ++line;
            lineStart = i + 1;
        } else if (c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
            while (i < source.size() && source[i] != '\n') ++i;
            --i;
        } else if (c == '/' && i + 1 < source.size() && source[i + 1] == '*') {
            const size_t end = source.find("*/", i + 2);
            for (size_t k = i; k < end && k < source.size(); ++k)
                if (source[k] == '\n') ++line;
            i = end == std::string::npos ? source.size() : end + 1;
        } else if (c == '#' && source.compare(i, 8, "#include") == 0) {
            while (i < source.size() && source[i] != '\n') ++i;
            --i;
        } else if (c == '\'') {
            // A character literal: skip it, escapes included.
            ++i;
            while (i < source.size() && source[i] != '\'') i += source[i] == '\\' ? 2 : 1;
        } else if (c == '"') {
            TLiteral literal;
            literal.line = line;
            literal.before = source.substr(lineStart, i - lineStart);
            ++i;
            while (i < source.size() && source[i] != '"') {
                if (source[i] == '\\' && i + 1 < source.size()) {
                    literal.text += source.substr(i, 2);
                    i += 2;
                } else {
                    literal.text += source[i++];
                }
            }
            found.push_back(literal);
        }
    }
    return found;
}

bool IsWindowFile(const fs::path& path) {
    const std::string stem = path.stem().string();
    return stem.rfind("Qt", 0) == 0 || (stem.size() > 4 && stem.compare(stem.size() - 4, 4, "Unit") == 0);
}

// The code before a literal on its line, earlier literals on it emptied.
std::string CodeBefore(const TLiteral& literal) {
    static const std::regex earlier("\"(?:[^\"\\\\]|\\\\.)*\"");
    return std::regex_replace(literal.before, earlier, "s");
}

// A literal a user would read: a Cyrillic letter, or words with a blank between them, or a word
// handed straight to a call that shows it.
bool LooksShown(const TLiteral& literal) {
    static const std::regex words("[A-Za-z]{2,}[,.:!?]? +[A-Za-z]{2,}");
    static const std::regex word("[A-Za-z]{2,}");
    static const std::regex shownCall(
        "\\b(setText|setWindowTitle|setToolTip|setPlaceholderText|setStatusTip|addItem|"
        "addTab|setTitle|setLabelText|setTabText|addAction|addMenu|QLabel|QPushButton|"
        "QCheckBox|QRadioButton|QGroupBox|QAction|QMenu|QMessageBox)\\s*\\(\\s*"
        "((QStringLiteral|QString::fromLatin1|QString::fromUtf8|QLatin1String)\\s*\\(\\s*)?$");
    for (unsigned char c : literal.text)
        if (c >= 0xD0 && c <= 0xD3) return true; // the lead byte of a Cyrillic letter
    if (std::regex_search(literal.text, words)) return true;
    return std::regex_search(literal.text, word) && std::regex_search(CodeBefore(literal), shownCall);
}

// Code that puts a literal on screen without it being a text of the interface.
bool AllowedByItsCall(const TLiteral& literal) {
    static const std::regex allowed(
        "\\b(translate|tr|setObjectName|setStyleSheet|setProperty|property|findChild|objectName|QFont|"
        "setFamily|"
        "fromTheme|setShortcut|QKeySequence|LangText\\w*|FixedText|TabText|WidgetText|ButtonText|Named|"
        "qWarning|qDebug|connect)\\b[^\"]*$");
    return std::regex_search(CodeBefore(literal), allowed);
}

// Literals that are the program's own names and marks rather than texts of a language.
const std::set<std::pair<std::string, std::string>> kAllowed = {
    {"TabulorUnit.cpp", "Tabulor v.2.01"},   // the exporter's caption, fixed with its version
    {"QtTabulorPort.cpp", "Tabulor"},        // and the title of its boxes
    {"SplashScreenUnit.cpp", "DejaVu Sans"}, // a font family
    // The editor of language files speaks fixed Russian; its Yes/No/Cancel buttons carry mnemonics.
    {"LexaraUnit.cpp", "&Да"},
    {"LexaraUnit.cpp", "&Нет"},
    {"LexaraUnit.cpp", "&Отмена"},
};

TEST(WindowLiterals, WindowsShowNoTextOfTheirOwn) {
    std::vector<std::string> offenders;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(ORVISTO_SOURCE_DIR) / "src")) {
        const fs::path& path = entry.path();
        if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) continue;
        if (!IsWindowFile(path)) continue;
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        for (const TLiteral& literal : Literals(bytes.str())) {
            if (!LooksShown(literal) || AllowedByItsCall(literal)) continue;
            if (kAllowed.count({path.filename().string(), literal.text})) continue;
            offenders.push_back(path.filename().string() + ":" + std::to_string(literal.line) + ": \"" +
                                literal.text + "\"");
        }
    }
    std::string list;
    for (const std::string& o : offenders) list += o + "\n";
    EXPECT_TRUE(offenders.empty()) << "window texts belong in the language files:\n" << list;
}

// The scanner itself: what counts as shown, and what a call makes harmless.
TEST(WindowLiterals, ScannerTellsShownTextsFromNames) {
    struct TCase {
        const char* code;
        bool offends;
    };
    const TCase cases[] = {
        {"label->setText(QStringLiteral(\"Base file:\"));", true},
        {"box.setWindowTitle(QStringLiteral(\"Tabulor\"));", true},
        {"new QPushButton(QStringLiteral(\"Export\"), this);", true},
        {"const char* items[] = {\"No export\", \"In one cell\"};", true},
        {"w->setText(QString::fromUtf8(\"Привет\"));", true},
        {"w->setObjectName(QStringLiteral(\"btOk\"));", false},
        {"Named(new QLabel(this), \"Label1\");", false},
        {"w->setText(WidgetText(LangText(\"ButtonOk\")));", false},
        {"QCoreApplication::translate(\"QFileDialog\", \"%1 already exists.\");", false},
        {"w->setStyleSheet(QStringLiteral(\"QLabel { color: red; }\"));", false},
        {"// a comment with \"Quoted words here\"", false},
        {"#include \"window/Some Unit.h\"", false},
        {"x = QStringLiteral(\"%1x%2\");", false},
        {"button->setText(QStringLiteral(\"…\"));", false},
    };
    for (const TCase& c : cases) {
        bool offends = false;
        for (const TLiteral& literal : Literals(c.code))
            offends = offends || (LooksShown(literal) && !AllowedByItsCall(literal));
        EXPECT_EQ(offends, c.offends) << c.code;
    }
}

} // namespace
