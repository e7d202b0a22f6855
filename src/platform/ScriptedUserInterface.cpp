/*
 * Plays the user for code that talks through TUserInterface. An interaction is first written to
 * the transcript; if it needs an answer, the oldest one in the matching queue is then taken, so a
 * question without an answer is on record even though it throws. The open, save and folder dialogs
 * draw on one queue, so their answers must be queued in the order the dialogs appear. Messages,
 * progress and shell calls use up no answers.
 */
#include "platform/ScriptedUserInterface.h"

#include <filesystem>

namespace orvisto {

namespace {
// The value is moved out before pop_front destroys its element. what and text serve only the
// exception, as in "no scripted answer for question: replace /tmp/a.ovb".
template <class Queue> auto takeFront(Queue& queue, const char* what, const std::string& text) {
    if (queue.empty())
        throw TScriptedUserInterface::Unscripted(std::string("no scripted answer for ") + what + ": " + text);
    auto value = std::move(queue.front());
    queue.pop_front();
    return value;
}
} // namespace

void TScriptedUserInterface::ShowMessage(const std::string& text, TMessageKind kind) {
    transcript.push_back({TInteraction::Kind::Message, text, kind});
}

bool TScriptedUserInterface::AskYesNo(const std::string& text) {
    transcript.push_back({TInteraction::Kind::Question, text});
    return takeFront(yesNo, "question", text);
}

TPasswordAnswer TScriptedUserInterface::AskPassword(const std::string& caption, bool allowReadOnly) {
    transcript.push_back(
        {TInteraction::Kind::Password, caption + (allowReadOnly ? " [read-only allowed]" : "")});
    TPasswordAnswer answer = takeFront(passwords, "password prompt", caption);
    // A script that presses a button the prompt does not show is a mistake in the test, so it
    // throws. The answer has already left the queue by then.
    if (answer.outcome == TPasswordOutcome::ReadOnly && !allowReadOnly)
        throw Unscripted("read-only button is not offered here: " + caption);
    return answer;
}

TNewPasswordAnswer TScriptedUserInterface::AskNewPassword(const std::string& baseName, bool noPasswordYet,
                                                          bool strongNow) {
    transcript.push_back(
        {TInteraction::Kind::NewPassword,
         baseName + (noPasswordYet ? " [no password yet]" : "") + (strongNow ? " [strong]" : "")});
    return takeFront(newPasswords, "password window", baseName);
}

// initial is only recorded, never used as a default: a test that accepts the proposed text must
// queue that text itself.
std::optional<std::string> TScriptedUserInterface::AskText(const std::string& caption,
                                                           const std::string& prompt,
                                                           const std::string& initial) {
    transcript.push_back({TInteraction::Kind::Text, caption + " | " + prompt + " | " + initial});
    return takeFront(texts, "text input", prompt);
}

std::optional<int> TScriptedUserInterface::AskDate(const std::string& caption, int initialDay) {
    transcript.push_back({TInteraction::Kind::Date, caption + " | " + std::to_string(initialDay)});
    return takeFront(dates, "date dialog", caption);
}

// Recorded as, for example, "dictionary 2 multiple 5 9", the trailing numbers being the
// preselected entries. The same text appears in the exception when no answer is queued.
std::optional<std::vector<int>> TScriptedUserInterface::ChooseEntries(TBase&, int dictionary, bool multiple,
                                                                      const std::vector<int>& preselected) {
    std::string text = "dictionary " + std::to_string(dictionary) + (multiple ? " multiple" : " single");
    for (int n : preselected) text += " " + std::to_string(n);
    transcript.push_back({TInteraction::Kind::Choice, text});
    return takeFront(choices, "chooser", text);
}

namespace {
std::string FileChoiceText(const TFileChoice& choice) {
    std::string text = choice.caption + " | " + choice.folder;
    if (!choice.fileName.empty()) text += " | " + choice.fileName;
    return text;
}
} // namespace

std::optional<std::string> TScriptedUserInterface::ChooseOpenFile(const TFileChoice& choice) {
    transcript.push_back({TInteraction::Kind::OpenFile, FileChoiceText(choice)});
    return takeFront(files, "open dialog", choice.caption);
}

// One call makes one SaveFile entry, however many file answers it goes through; each overwrite
// question adds a Question entry of its own.
std::optional<std::string> TScriptedUserInterface::ChooseSaveFile(const TFileChoice& choice) {
    transcript.push_back({TInteraction::Kind::SaveFile, FileChoiceText(choice)});
    for (;;) {
        std::optional<std::string> path = takeFront(files, "save dialog", choice.caption);
        std::error_code error;
        // A cancelled dialog returns before the path is looked at. With the error argument exists
        // does not throw, and a path that cannot be examined counts as free.
        if (!path || !std::filesystem::exists(*path, error)) return path;
        // Comes before the question, so a refused file needs no yes/no answer in the script.
        if (choice.refusedByCommand && choice.refusedByCommand(*path)) return path;
        // With files "a.ovb" and "b.ovb" queued, only the first existing, and No scripted, the
        // loop takes both and returns "b.ovb".
        if (AskYesNo("replace " + *path)) return path;
    }
}

std::optional<std::string> TScriptedUserInterface::ChooseFolder(const std::string& caption,
                                                                const std::string& folder) {
    transcript.push_back({TInteraction::Kind::Folder, caption + " | " + folder});
    return takeFront(files, "folder dialog", caption);
}

void TScriptedUserInterface::ShowProgress(const std::string& text) {
    transcript.push_back({TInteraction::Kind::ProgressShown, text});
    // A flag, not a count: a single HideProgress ends several ShowProgress calls.
    progressVisible = true;
}

void TScriptedUserInterface::HideProgress() {
    transcript.push_back({TInteraction::Kind::ProgressHidden, {}});
    progressVisible = false;
}

bool TScriptedUserInterface::OpenInShell(const std::string& target) {
    transcript.push_back({TInteraction::Kind::Shell, target});
    // The same result for every call until ShellSucceeds changes it.
    return shellResult;
}

std::vector<std::string> TScriptedUserInterface::Messages() const {
    return TextsOf(TInteraction::Kind::Message);
}

std::vector<std::string> TScriptedUserInterface::TextsOf(TInteraction::Kind kind) const {
    std::vector<std::string> out;
    for (const auto& i : transcript)
        if (i.kind == kind) out.push_back(i.text);
    return out;
}

// Walks the transcript in the same order and with the same filter as Messages, so equal indexes in
// both lists belong to the same message.
std::vector<TMessageKind> TScriptedUserInterface::MessageKinds() const {
    std::vector<TMessageKind> out;
    for (const auto& i : transcript)
        if (i.kind == TInteraction::Kind::Message) out.push_back(i.messageKind);
    return out;
}

} // namespace orvisto
