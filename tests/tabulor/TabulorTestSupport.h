/*
 * Plays the user and the desktop for the exporter's tests: dialog answers queued beforehand are
 * handed out in order, while messages, suggested names and opened paths are recorded for the
 * assertions. An answer has to be queued before the action that opens its dialog. SmallBase
 * supplies the input for those actions, patched as the test needs.
 */
#pragma once
// Shared by the exporter's tests: a scripted port and fixture bases copied into a temporary folder.

#include "tabulor/TabulorPort.h"

#include "TestSupport.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace orvisto::tabulor::test {

class TScriptedTabulorPort : public TTabulorPort {
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    std::optional<std::string> ChooseBaseFile(const std::string&) override { return Next(baseAnswers); }
    std::optional<std::string> ChooseWorkbookFile(const std::string& suggested) override {
        suggestions.push_back(suggested);
        return Next(workbookAnswers);
    }
    bool OpenInShell(const std::string& path) override {
        opened.push_back(path);
        return shellWorks;
    }

    std::deque<std::optional<std::string>> baseAnswers, workbookAnswers;
    std::vector<std::string> messages, suggestions, opened;
    bool shellWorks = true;

private:
    static std::optional<std::string> Next(std::deque<std::optional<std::string>>& answers) {
        // An unscripted dialog fails the test yet returns as if it were cancelled, so the run goes
        // on.
        if (answers.empty()) {
            ADD_FAILURE() << "a dialog was opened that the test did not answer";
            return std::nullopt;
        }
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// The small fixture base, with each (from, to) replacement applied, written as name in folder.
inline std::string SmallBase(const orvisto::test::TTempFolder& folder,
                             const std::vector<std::pair<std::string, std::string>>& changes = {},
                             const std::string& name = "small.ovb") {
    std::string bytes = orvisto::test::ReadFileBytes(orvisto::test::Fixture("tabulor/small.ovb"));
    for (const auto& [from, to] : changes) {
        // Only the first occurrence is replaced, and each change searches the result of the
        // earlier ones, so their order can matter. A text that is not found fails the test instead
        // of leaving the base unpatched unnoticed.
        const size_t at = bytes.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) bytes.replace(at, from.size(), to);
    }
    const std::string path = folder.File(name);
    orvisto::test::WriteFileBytes(path, bytes);
    return path;
}

} // namespace orvisto::tabulor::test
