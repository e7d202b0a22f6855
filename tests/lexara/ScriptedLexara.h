#pragma once
// The language editor's dialogs answered from a script: the file each dialog gives (nullopt for a
// cancel), the answers to the close question, and a transcript of everything shown.

#include "lexara/LanguageEditor.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace orvisto::lexara::test {

class TScriptedLexara : public TLexaraUserInterface {
public:
    std::deque<std::optional<std::string>> filesToOpen, filesToSave;
    std::deque<TCloseAnswer> closeAnswers;
    std::vector<std::string> messages;  // ShowMessage texts
    std::vector<std::string> questions; // AskYesNoCancel texts
    int openDialogs = 0, saveDialogs = 0;

    std::optional<std::string> ChooseFileToOpen() override {
        ++openDialogs;
        return Next(filesToOpen, "open dialog");
    }
    std::optional<std::string> ChooseFileToSave() override {
        ++saveDialogs;
        return Next(filesToSave, "save dialog");
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    TCloseAnswer AskYesNoCancel(const std::string& text) override {
        questions.push_back(text);
        if (closeAnswers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text;
            return TCloseAnswer::Cancel;
        }
        const TCloseAnswer answer = closeAnswers.front();
        closeAnswers.pop_front();
        return answer;
    }

private:
    static std::optional<std::string> Next(std::deque<std::optional<std::string>>& queue, const char* what) {
        if (queue.empty()) {
            ADD_FAILURE() << "unexpected " << what;
            return std::nullopt;
        }
        auto answer = queue.front();
        queue.pop_front();
        return answer;
    }
};

} // namespace orvisto::lexara::test
