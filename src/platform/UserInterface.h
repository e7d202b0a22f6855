#pragma once
// The user-interface port: the only way the core reaches the user. The Qt implementation opens real
// windows; tests use TScriptedUserInterface, which answers from a queue and keeps a transcript.

#include <optional>
#include <string>
#include <vector>

namespace orvisto {

class TBase;

enum class TPasswordOutcome { Ok, Cancel, ReadOnly };

struct TPasswordAnswer {
    TPasswordOutcome outcome = TPasswordOutcome::Cancel;
    std::string password;  // UTF-8; meaningful only with Ok
};

class TUserInterface {
public:
    virtual ~TUserInterface() = default;

    // A plain message box with an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // A Yes/No question; true is Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    // The password prompt; allowReadOnly offers the read-only button.
    virtual TPasswordAnswer AskPassword(const std::string& caption, bool allowReadOnly) = 0;
    // The text input box; nullopt when cancelled.
    virtual std::optional<std::string> AskText(const std::string& caption, const std::string& prompt,
                                               const std::string& initial) = 0;
    // The date dialog over day numbers; nullopt when cancelled.
    virtual std::optional<int> AskDate(const std::string& caption, int initialDay) = 0;
    // Choosing entries of dictionary `dictionary` of base (0: its contacts): the chosen entry numbers,
    // nullopt when cancelled. With multiple off at most one number comes back.
    virtual std::optional<std::vector<int>> ChooseEntries(const TBase& base, int dictionary, bool multiple,
                                                          const std::vector<int>& preselected) = 0;
    // The small progress message window, shown until HideProgress.
    virtual void ShowProgress(const std::string& text) = 0;
    virtual void HideProgress() = 0;
    // The shell's "open" of a URL, a mailto link or a file; false when nothing could open it.
    virtual bool OpenInShell(const std::string& target) = 0;
};

}  // namespace orvisto
