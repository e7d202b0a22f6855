#pragma once
// The user-interface port: the only way the core reaches the user. The Qt implementation opens real
// windows; tests use TScriptedUserInterface, which answers from a queue and keeps a transcript.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvisto {

class TBase;

enum class TPasswordOutcome { Ok, Cancel, ReadOnly };

// What a message reports: the box shows the matching icon (a failure is never shown as information).
enum class TMessageKind { Info, Warning, Error };

struct TPasswordAnswer {
    TPasswordOutcome outcome = TPasswordOutcome::Cancel;
    std::string password; // UTF-8; meaningful only with Ok
};

// The answer of the window that sets or removes a base's password.
struct TNewPasswordAnswer {
    bool accepted = false;
    std::string password;                 // empty when accepted: remove the password
    bool readOnlyWithoutPassword = false; // the protection chosen for someone without the password
    bool strong = false;                  // the strong protection (encrypted) was chosen
};

// What a file dialog shows: its title, the folder it starts in (empty: the current one), the
// proposed file name, the filters ("Orvistocatalog (*.ovb)", first one chosen) and the extension
// added to a name typed without one.
struct TFileChoice {
    std::string name; // the dialog's name ("OpenBase", "SaveBase")
    std::string caption;
    std::string folder;
    std::string fileName;
    std::vector<std::string> filters;
    std::string defaultSuffix;
    // Open only: the chosen file must exist (off: only its folder must, the opening reports the rest).
    bool mustExist = true;
    // Open only: several existing files may be chosen; they come back one a line ("\n" between).
    bool multiple = false;
    // Save only: a file the command refuses itself (and says why), such as an open base's. It is
    // handed back at once, before the dialog would ask whether to replace it.
    std::function<bool(const std::string&)> refusedByCommand;
};

class TUserInterface {
public:
    virtual ~TUserInterface() = default;

    // A plain message box with an OK button and the icon of its kind.
    virtual void ShowMessage(const std::string& text, TMessageKind kind = TMessageKind::Info) = 0;
    // A Yes/No question; true is Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    // The password prompt; allowReadOnly offers the read-only button.
    virtual TPasswordAnswer AskPassword(const std::string& caption, bool allowReadOnly) = 0;
    // The window that sets, changes or removes a base's password (noPasswordYet: the base has none).
    // strongNow: the base has the strong protection, which the window then offers first.
    virtual TNewPasswordAnswer AskNewPassword(const std::string& baseName, bool noPasswordYet,
                                              bool strongNow = false) = 0;
    // The text input box; nullopt when cancelled.
    virtual std::optional<std::string> AskText(const std::string& caption, const std::string& prompt,
                                               const std::string& initial) = 0;
    // The date dialog over day numbers; nullopt when cancelled.
    virtual std::optional<int> AskDate(const std::string& caption, int initialDay) = 0;
    // Choosing entries of dictionary `dictionary` of base (0: its contacts): the chosen entry numbers,
    // nullopt when cancelled. With multiple off at most one number comes back.
    virtual std::optional<std::vector<int>> ChooseEntries(TBase& base, int dictionary, bool multiple,
                                                          const std::vector<int>& preselected) = 0;
    // The file dialogs: the chosen file's full path, nullopt when cancelled. Saving asks before a file
    // that exists is replaced; declining returns to the dialog.
    virtual std::optional<std::string> ChooseOpenFile(const TFileChoice& choice) = 0;
    virtual std::optional<std::string> ChooseSaveFile(const TFileChoice& choice) = 0;
    // The folder dialog, starting in folder.
    virtual std::optional<std::string> ChooseFolder(const std::string& caption,
                                                    const std::string& folder) = 0;
    // The small progress message window, shown until HideProgress.
    virtual void ShowProgress(const std::string& text) = 0;
    virtual void HideProgress() = 0;
    // The shell's "open" of a URL, a mailto link or a file; false when nothing could open it.
    virtual bool OpenInShell(const std::string& target) = 0;
};

} // namespace orvisto
