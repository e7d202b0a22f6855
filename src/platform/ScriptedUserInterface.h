#pragma once
// A user who answers from a queue, for tests: every interaction is appended to the transcript with
// its final text, and a question with no scripted answer fails loudly instead of blocking.

#include "platform/UserInterface.h"

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvisto {

struct TInteraction {
    enum class Kind {
        Message,
        Question,
        Password,
        NewPassword,
        Text,
        Date,
        Choice,
        OpenFile,
        SaveFile,
        Folder,
        ProgressShown,
        ProgressHidden,
        Shell
    };
    Kind kind;
    std::string text;
    TMessageKind messageKind = TMessageKind::Info; // Message only
};

class TScriptedUserInterface : public TUserInterface {
public:
    struct Unscripted : std::logic_error {
        using std::logic_error::logic_error;
    };

    // Answers, consumed in order by the matching kind of interaction.
    void AnswerYesNo(bool yes) { yesNo.push_back(yes); }
    void AnswerPassword(TPasswordOutcome outcome, std::string password = {}) {
        passwords.push_back({outcome, std::move(password)});
    }
    void AnswerNewPassword(TNewPasswordAnswer answer) { newPasswords.push_back(std::move(answer)); }
    void AnswerText(std::optional<std::string> text) { texts.push_back(std::move(text)); }
    void AnswerDate(std::optional<int> day) { dates.push_back(day); }
    void AnswerChoice(std::optional<std::vector<int>> entries) { choices.push_back(std::move(entries)); }
    // The file dialogs' answers (full paths; nullopt: cancelled), one queue for the three kinds. A save
    // answer naming a file that exists is followed by the overwrite question, answered by AnswerYesNo;
    // No takes the next file answer, as the dialog stays open.
    void AnswerFile(std::optional<std::string> path) { files.push_back(std::move(path)); }
    void ShellSucceeds(bool ok) { shellResult = ok; }

    void ShowMessage(const std::string& text, TMessageKind kind = TMessageKind::Info) override;
    bool AskYesNo(const std::string& text) override;
    TPasswordAnswer AskPassword(const std::string& caption, bool allowReadOnly) override;
    TNewPasswordAnswer AskNewPassword(const std::string& baseName, bool noPasswordYet,
                                      bool strongNow = false) override;
    std::optional<std::string> AskText(const std::string& caption, const std::string& prompt,
                                       const std::string& initial) override;
    std::optional<int> AskDate(const std::string& caption, int initialDay) override;
    std::optional<std::vector<int>> ChooseEntries(TBase& base, int dictionary, bool multiple,
                                                  const std::vector<int>& preselected) override;
    std::optional<std::string> ChooseOpenFile(const TFileChoice& choice) override;
    std::optional<std::string> ChooseSaveFile(const TFileChoice& choice) override;
    std::optional<std::string> ChooseFolder(const std::string& caption, const std::string& folder) override;
    void ShowProgress(const std::string& text) override;
    void HideProgress() override;
    bool OpenInShell(const std::string& target) override;

    const std::vector<TInteraction>& Transcript() const { return transcript; }
    // The texts of the plain messages only, in order.
    std::vector<std::string> Messages() const;
    // The texts of the interactions of one kind, in order.
    std::vector<std::string> TextsOf(TInteraction::Kind kind) const;
    // The kinds of the plain messages, in the same order.
    std::vector<TMessageKind> MessageKinds() const;
    bool ProgressVisible() const { return progressVisible; }
    // True when every scripted answer was used.
    bool AllAnswersUsed() const {
        return yesNo.empty() && passwords.empty() && newPasswords.empty() && texts.empty() && dates.empty() &&
               choices.empty() && files.empty();
    }
    void ClearTranscript() { transcript.clear(); }

private:
    std::vector<TInteraction> transcript;
    std::deque<bool> yesNo;
    std::deque<TPasswordAnswer> passwords;
    std::deque<TNewPasswordAnswer> newPasswords;
    std::deque<std::optional<std::string>> files;
    std::deque<std::optional<std::string>> texts;
    std::deque<std::optional<int>> dates;
    std::deque<std::optional<std::vector<int>>> choices;
    bool shellResult = true;
    bool progressVisible = false;
};

} // namespace orvisto
