/*
 * Changes the protection of an open base and runs the state machine behind the password window.
 * ChangeBasePassword builds a request, gets the answer through the port and hands it as a
 * TPasswordResult to ApplyPasswordResult, which calls SetBasePassword only for prOk.
 * TPasswordEntry keeps the typed texts between button clicks: SetRequest sets the mode, Show must
 * reset the step and the result before the first click, and MakeResult reads out the outcome once
 * a button has ended the entry.
 */
#include "design/BasePassword.h"

#include "platform/Clock.h"
#include "platform/UserInterface.h"
#include "storage/BaseFile.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"

#include <algorithm>

namespace orvisto {

// An empty password takes the first branch whatever the mode. The pair ReadOnly/Password ends as
// 0/0 without a password, 1/0 for read-only without it and 0/1 for denied without it.
void SetBasePassword(TBase& base, const std::string& password, TProtection mode, const TClock& clock) {
    if (!base.ini) return;
    TIniFile& ini = *base.ini;
    // "Common" stays plain, so the flags and the signature written below can be read before any
    // password is known.
    ini.ExemptSection = BaseKey::Common;
    // Every value outside "Common" is enciphered with the new key from the next write-out on.
    ini.SetKey(password);

    // Taken before the signature is replaced: the same day goes into the new signature and into
    // the check value, so the two agree.
    const int32_t day = SignatureCreateDay(ini, clock);
    if (password.empty()) {
        ini.WriteInteger(BaseKey::Common, BaseKey::ReadOnly, 0);
        ini.WriteInteger(BaseKey::Common, BaseKey::Password, 0);
        ini.EraseSection(BaseKey::CheckSum);
        ini.WriteString(BaseKey::Common, BaseKey::Signature, MakeSignature(day, {}));
    } else if (mode == TProtection::ReadOnlyWithoutPassword) {
        // The read-only password travels in the signature, so everyone can still read the base.
        ini.WriteInteger(BaseKey::Common, BaseKey::ReadOnly, 1);
        ini.WriteInteger(BaseKey::Common, BaseKey::Password, 0);
        // A check value left from an earlier "denied" protection would not match the new key.
        ini.EraseSection(BaseKey::CheckSum);
        ini.WriteString(BaseKey::Common, BaseKey::Signature, MakeSignature(day, password));
    } else {
        ini.WriteInteger(BaseKey::Common, BaseKey::ReadOnly, 0);
        ini.WriteInteger(BaseKey::Common, BaseKey::Password, 1);
        ini.WriteString(BaseKey::Common, BaseKey::Signature, MakeSignature(day, {}));
        // Plain here; the store enciphers it with the password like every value outside "Common".
        ini.WriteString(BaseKey::CheckSum, BaseKey::CheckValue, PlainCheckValue(day));
    }
}

TPasswordRequest PasswordRequestFor(const TBase& base) {
    TPasswordRequest request;
    request.promptBaseName = base.name;
    request.passMode = pmSetPassword;
    // A base that is read-only without its password also has a key in force, so it counts as
    // having one.
    request.noPasswordYet = !base.ini || base.ini->Key.empty();
    return request;
}

bool ApplyPasswordResult(TBase& base, const TPasswordResult& result, const TClock& clock) {
    if (result.passResult != prOk) return false;
    SetBasePassword(base, result.passwordText,
                    result.readOnlyModeSelected ? TProtection::ReadOnlyWithoutPassword
                                                : TProtection::DeniedWithoutPassword,
                    clock);
    return true;
}

bool ChangeBasePassword(TBase& base, TUserInterface& ui, const TClock& clock) {
    const TPasswordRequest request = PasswordRequestFor(base);
    const TNewPasswordAnswer answer = ui.AskNewPassword(request.promptBaseName, request.noPasswordYet);
    TPasswordResult result;
    result.passResult = answer.accepted ? prOk : prCancelled;
    result.passwordText = answer.password;
    result.readOnlyModeSelected = answer.readOnlyWithoutPassword;
    return ApplyPasswordResult(base, result, clock);
}

void TPasswordEntry::SetRequest(const TPasswordRequest& request) {
    PromptBaseName = request.promptBaseName;
    PassMode = request.passMode;
    NoPasswordYet = request.noPasswordYet;
}

TPasswordResult TPasswordEntry::MakeResult(bool readOnlyModeSelected) const {
    TPasswordResult result;
    result.passResult = PassResult;
    // Any outcome but prOk hands out no text, and the read-only choice counts only while setting.
    result.passwordText = PassResult == prOk ? PasswordText : std::string();
    result.readOnlyModeSelected = PassMode == pmSetPassword && readOnlyModeSelected;
    return result;
}

void TPasswordEntry::Forget(std::string& secret) {
    // The characters are overwritten first because clear() only resets the length and may leave
    // them in the buffer.
    std::fill(secret.begin(), secret.end(), '\0');
    secret.clear();
}

void TPasswordEntry::Show() {
    EntryStep = 1;
    PassResult = prCancelled;
    // The window is reused: nothing typed for an earlier base may leak into this answer.
    Forget(FirstEntry);
    Forget(PasswordText);
}

// While setting, "abc" then "abc" closes with prOk, and "abc" then "Abc" closes with a message and
// prCancelled. The asking modes take the text as typed, even empty, and compare it with nothing
// here.
TOkOutcome TPasswordEntry::OkClicked(const std::string& editText) {
    TOkOutcome outcome;
    if (PassMode != pmSetPassword) {
        PasswordText = editText;
        PassResult = prOk;
        outcome.close = true;
        return outcome;
    }
    if (EntryStep == 1) {
        if (editText.empty()) {
            if (NoPasswordYet) {
                // There is no password to remove: close stays false, so the window waits for
                // another entry.
                outcome.messageKey = "NoEmptyPassword";
                return outcome;
            }
            outcome.messageKey = "PasswordReset";
            Forget(PasswordText);
            // prOk with an empty text is what leads SetBasePassword into its removing branch.
            PassResult = prOk;
            outcome.close = true;
            return outcome;
        }
        FirstEntry = editText;
        EntryStep = 2;
        outcome.clearEdit = true;
        return outcome;
    }
    // Confirmation: exact comparison, case included.
    if (editText != FirstEntry) {
        outcome.messageKey = "PasswordsNotEqual";
        // A mismatch ends the whole attempt, and the base keeps the protection it had.
        PassResult = prCancelled;
        Forget(PasswordText);
    } else {
        PassResult = prOk;
        PasswordText = FirstEntry;
    }
    Forget(FirstEntry);
    outcome.close = true;
    return outcome;
}

void TPasswordEntry::CancelClicked() {
    PassResult = prCancelled;
    Forget(PasswordText);
    Forget(FirstEntry);
}

void TPasswordEntry::ReadOnlyClicked() {
    // A result of its own lets the caller tell this button from a cancelled window;
    // ApplyPasswordResult changes nothing for either.
    PassResult = prReadOnly;
    Forget(PasswordText);
    Forget(FirstEntry);
}

} // namespace orvisto
