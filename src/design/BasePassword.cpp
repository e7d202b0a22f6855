#include "design/BasePassword.h"

#include "platform/Clock.h"
#include "platform/UserInterface.h"
#include "storage/BaseFile.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "storage/SafeFile.h"
#include "storage/StrongBox.h"
#include "texts/LanguageTexts.h"

#include <QFile>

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
    request.noPasswordYet = !base.ini || (base.ini->Key.empty() && !base.ini->StrongKey);
    request.strongNow = base.ini && base.ini->StrongKey;
    return request;
}

bool MakeBaseStrong(TBase& base, std::shared_ptr<const TStrongKey> key, const TClock& clock) {
    if (!base.ini || !key) return false;
    TIniFile& ini = *base.ini;
    // Inside the container the base is a plain one: the specified protection would only be in
    // the way of another program reading it after the container.
    SetBasePassword(base, {}, TProtection::DeniedWithoutPassword, clock);
    ini.StrongKey = std::move(key);
    ini.Modified = true;
    if (!ini.UpdateFile()) return false;
    bool written = true;
    // The backup would keep the base as it was, in the clear: it becomes a copy of the container.
    const std::string backup = ChangeFileExt(ini.FileName, ".bak");
    if (PathExists(backup)) {
        QFile file(QString::fromStdString(ini.FileName));
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        written =
            !bytes.isEmpty() &&
            WriteFileAtomically(
                backup, [&](QIODevice& device) { return device.write(bytes) == bytes.size(); }, ini.FileName);
    }
    if (base.log) {
        base.log->Key.clear();
        base.log->StrongKey = ini.StrongKey;
        written = base.log->Rewrite() && written;
    }
    return written;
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
    TNewPasswordAnswer answer =
        ui.AskNewPassword(request.promptBaseName, request.noPasswordYet, request.strongNow);
    if (!answer.accepted || !base.ini) {
        WipeString(answer.password);
        return false;
    }
    if (answer.strong && !answer.password.empty()) {
        ui.ShowProgress(LangText("MessageStrongDeriving"));
        std::shared_ptr<const TStrongKey> key = TStrongKey::DeriveNew(answer.password); // wipes it
        ui.HideProgress();
        if (!key) {
            ui.ShowMessage(LangText("MessageStrongKeyFailed"), TMessageKind::Error);
            return false;
        }
        // A write that failed has been reported; the base stays strong in memory and is sealed
        // again at the next write-out.
        if (MakeBaseStrong(base, std::move(key), clock))
            ui.ShowMessage(LangText("MessageStrongDone"), TMessageKind::Info);
        return true;
    }
    if (request.strongNow) {
        const char* question = answer.password.empty() ? "MessageStrongToPlain" : "MessageStrongToWeak";
        if (!ui.AskYesNo(LangText(question))) {
            WipeString(answer.password);
            return false;
        }
        base.ini->StrongKey.reset();
        if (base.log) {
            // The log takes the new form at the closing too, whether or not entries are added.
            base.log->StrongKey.reset();
            base.log->LogModified = true;
        }
    }
    TPasswordResult result;
    result.passResult = prOk;
    result.passwordText = answer.password;
    result.readOnlyModeSelected = answer.readOnlyWithoutPassword;
    WipeString(answer.password);
    const bool changed = ApplyPasswordResult(base, result, clock);
    WipeString(result.passwordText);
    return changed;
}

void TPasswordEntry::SetRequest(const TPasswordRequest& request) {
    PromptBaseName = request.promptBaseName;
    PassMode = request.passMode;
    NoPasswordYet = request.noPasswordYet;
    StrongNow = request.strongNow;
}

TPasswordResult TPasswordEntry::MakeResult(bool readOnlyModeSelected, bool strongModeSelected) const {
    TPasswordResult result;
    result.passResult = PassResult;
    result.passwordText = PassResult == prOk ? PasswordText : std::string();
    result.readOnlyModeSelected = PassMode == pmSetPassword && readOnlyModeSelected;
    result.strongModeSelected = PassMode == pmSetPassword && strongModeSelected;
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
