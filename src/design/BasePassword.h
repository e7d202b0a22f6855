#pragma once
// The password of a base: the rules of the password window (setting a password twice, removing it,
// asking for it at opening) and the change of a base's protection in its document. The window only
// shows this state and forwards its buttons here, so every rule is testable without widgets.

#include <memory>
#include <string>
#include <string_view>

namespace orvisto {

class TBase;
class TClock;
class TStrongKey;
class TUserInterface;

// What a protected base allows to someone who does not know its password.
enum class TProtection { ReadOnlyWithoutPassword, DeniedWithoutPassword };

// Gives base the password (empty: none) with the chosen protection: the cipher key for the next
// write-out, "Password", "ReadOnly", "Signature" and the "CheckSum" section of "Common". The file
// takes the new protection at its next write-out; the base stays open and writable.
void SetBasePassword(TBase& base, const std::string& password, TProtection mode, const TClock& clock);

// PassMode values of the password window.
enum TPassMode : int { pmSetPassword = 0, pmAskReadOnly = 1, pmAskFull = 2 };
// PassResult values.
enum TPassResult : int { prOk = 0, prCancelled = 1, prReadOnly = 2 };

// The caller's input to the window.
struct TPasswordRequest {
    std::string promptBaseName;
    int passMode = pmSetPassword;
    bool noPasswordYet = true;
    bool strongNow = false; // the base has the strong protection: the window offers it first
};

// The window's output.
struct TPasswordResult {
    int passResult = prCancelled;
    std::string passwordText;          // empty with prOk while setting: remove the password
    bool readOnlyModeSelected = false; // setting only: "read-only without password" was chosen
    bool strongModeSelected = false;   // setting only: the strong protection (encrypted) was chosen
};

// The request of the password command on an open base.
TPasswordRequest PasswordRequestFor(const TBase& base);
// Steps after the window closed: nothing unless OK, else the new protection. True when changed.
bool ApplyPasswordResult(TBase& base, const TPasswordResult& result, const TClock& clock);

// The password command on an open base: the password window through the port, then the new
// protection. True when the protection changed.
//
// The strong protection (a new password with it chosen) seals the base at once: its file, its log
// and its backup (when there is one) are written again as containers, so none of them keeps the
// old form in the clear; the user hears that copies made elsewhere stay readable. Leaving the
// strong protection (for the specified one or none) is asked first, as the file then lies weakly
// protected or plain from its next write-out on.
bool ChangeBasePassword(TBase& base, TUserInterface& ui, const TClock& clock);

// Gives base the strong protection under key: the specified protection is removed from the
// document ("Password", "ReadOnly" 0, no "CheckSum", the plain signature, no cipher key) and every
// write-out seals it. Then writes the base, its log and its backup as above; false when one of
// them could not be written (the store or the log has said why).
bool MakeBaseStrong(TBase& base, std::shared_ptr<const TStrongKey> key, const TClock& clock);

// What the window does after OK.
struct TOkOutcome {
    bool close = false;     // close the window (after the message, if any)
    bool clearEdit = false; // empty the edit (the confirmation step begins)
    std::string messageKey; // language key of the message to show first; empty: none
};

// The state machine of the password window.
class TPasswordEntry {
public:
    int EntryStep = 1;      // 1 first entry, 2 confirmation (setting only)
    std::string FirstEntry; // the first entry, kept for the confirmation
    std::string PromptBaseName;
    int PassMode = pmSetPassword;
    bool NoPasswordYet = true;
    bool StrongNow = false;
    std::string PasswordText; // the result
    int PassResult = prCancelled;

    void SetRequest(const TPasswordRequest& request);
    TPasswordResult MakeResult(bool readOnlyModeSelected, bool strongModeSelected = false) const;

    // Every activation of the window.
    void Show();
    TOkOutcome OkClicked(const std::string& editText);
    void CancelClicked();
    void ReadOnlyClicked();

    // The mode group's label and radio buttons are enabled.
    bool GroupEnabled(std::string_view editText) const { return !editText.empty() || EntryStep != 1; }
    bool ModeGroupVisible() const { return PassMode == pmSetPassword; }
    bool ReadOnlyButtonVisible() const { return PassMode == pmAskReadOnly; }
    // Language key of the prompt label.
    const char* EntryCaptionKey() const { return EntryStep == 1 ? "EntPassCaption" : "ReEntPassCaption"; }

private:
    void Forget(std::string& secret);
};

} // namespace orvisto
