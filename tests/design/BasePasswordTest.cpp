/*
 * Checks on real files what setting, changing and removing a base's password leaves on disk, then
 * checks the password window's rules without showing a window. The storage tests write a small
 * plain base, protect it through SetBasePassword, save it and read the file again, both for its
 * flags and signature and for the raw stored values. A base must be opened with the key its file
 * has at that moment, so a second change passes on the password set by the first. The window tests
 * replay scripted clicks on a TPasswordEntry and compare its messages, its result and the texts it
 * still holds.
 */
#include "design/BasePassword.h"

#include "platform/Clock.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "storage/MyIniFiles.h"
#include "storage/TextCoDec.h"

#include "TestSupport.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

using namespace orvisto;
using orvisto::test::ReadFileBytes;
using orvisto::test::TTempFolder;

namespace {

// The signature and the check value both depend on this day, so the checks on them are given the
// same number.
constexpr int32_t kCreateDay = 45000; // 15.03.2023
// A day other than kCreateDay, so the test without a stored create date can tell the two apart.
const TFixedClock kClock(QDate(2026, 5, 4));

using TValues = std::map<std::pair<std::string, std::string>, std::string>;

// The values outside "Common" of the minimal base, as they are in the plain file.
const TValues& PlainValues() {
    // Static because the function returns a reference. Writing the base, the cipher checks and the
    // plain checks all loop over this one table, so a value added here is covered by all of them.
    static const TValues values = {
        {{"Format", "Cols"}, "3"},
        {{"Format", "Col0"}, "0"},
        {{"Format", "Col1"}, "1"},
        {{"Format", "Col2"}, "2"},
        {{"Format", "Dicts"}, "0"},
        {{"Columns", "Name1"}, "Artist"},
        {{"00001", "Ent"}, "45001"},
        {{"00001", "Col0"}, "Hidden Treasure"},
        {{"00001", "Col1"}, "Side B"},
        {{"00001", "Lines"}, "1"},
        {{"00001", "Line1"}, "a private note about the disc"},
    };
    return values;
}

// A minimal valid base, unprotected, written to disk.
void WriteMinimalBase(const std::string& path) {
    TIniFile ini(path, false);
    ini.WriteString("Common", "BaseName", "Family discs");
    ini.WriteString("Common", "LastID", "00001");
    ini.WriteInteger("Common", "MinorVersion", 201);
    ini.WriteInteger("Common", "CreateDate", kCreateDay);
    ini.WriteInteger("Common", "Password", 0);
    ini.WriteInteger("Common", "ReadOnly", 0);
    // The signature has to belong to the day stored under CreateDate, because ReadState checks it
    // against the day it gets for the file. The empty second argument means that it carries no
    // read-only password.
    ini.WriteString("Common", "Signature", MakeSignature(kCreateDay, ""));
    // No key has been applied to this document, so the values reach the disk as plain text.
    for (const auto& [where, value] : PlainValues()) ini.WriteString(where.first, where.second, value);
    ASSERT_TRUE(ini.UpdateFile());
}

// Opens the base as opening does: "Common" exempt, values deciphered with key.
std::unique_ptr<TBase> OpenBase(const std::string& path, const std::string& key) {
    auto base = std::make_unique<TBase>();
    base->ini = std::make_unique<TIniFile>(path, false);
    // Set before the key is applied, because the values of "Common" are plain on disk even in a
    // protected base. An empty key stands for a base without a password.
    base->ini->ExemptSection = "Common";
    base->ini->ApplyKey(key);
    // Only the document and the name are filled in, no records are loaded. The name is what
    // PasswordRequestFor must later give as the prompt's base name.
    base->name = "Family discs";
    return base;
}

// oldKey must be the key the file is ciphered with now, empty for a plain file. A failed
// ASSERT_TRUE leaves only this helper, so the calling test goes on and its own checks fail as
// well.
void Protect(const std::string& path, const std::string& oldKey, const std::string& password,
             TProtection mode) {
    auto base = OpenBase(path, oldKey);
    SetBasePassword(*base, password, mode, kClock);
    ASSERT_TRUE(base->ini->UpdateFile());
}

// What reopening the file tells about its protection.
struct TFileState {
    // The two flags stand for the two modes: password for a base that is denied without its
    // password, readOnly for one that can still be read. The tests expect at most one of them to
    // be set.
    bool password = false;
    bool readOnly = false;
    TSignatureCheck signature;
    bool hasCheckSum = false;
    std::string rawSumm; // as on disk
};

TFileState ReadState(const std::string& path) {
    TIniFile ini(path, true);
    ini.ExemptSection = "Common";
    TFileState state;
    state.password = ini.ReadBool("Common", "Password", false);
    state.readOnly = ini.ReadBool("Common", "ReadOnly", false);
    state.signature =
        CheckSignature(ini.ReadString("Common", "Signature", ""), SignatureCreateDay(ini, kClock));
    // The result is an index, so 0 is a hit too and only a negative number means that the section
    // is missing.
    state.hasCheckSum = ini.FindSection("CheckSum") >= 0;
    // No key was applied to this document, so this is the stored text itself. CheckValueMatches
    // takes it in this form, together with the password to try.
    state.rawSumm = ini.ReadString("CheckSum", "Summ", "");
    return state;
}

// Every value outside "Common" is on disk as the cipher of its plain text under key.
void ExpectValuesCipheredWith(const std::string& path, const std::string& key) {
    // Neither a key nor an exempt section is set here, so ReadString returns the stored characters
    // and the test deciphers them itself with the expected key.
    TIniFile raw(path, true);
    for (const auto& [where, plain] : PlainValues()) {
        // The fallback differs from every plain value and would pass the first check, so a missing
        // key has to be caught by the comparison of the deciphered text.
        const std::string onDisk = raw.ReadString(where.first, where.second, "<missing>");
        EXPECT_NE(onDisk, plain) << where.first << "/" << where.second << " is in the clear";
        EXPECT_EQ(TextCoDec::decode(onDisk, key), plain) << where.first << "/" << where.second;
    }
    EXPECT_EQ(raw.ReadString("Common", "BaseName", ""), "Family discs") << "\"Common\" stays plain";

    // The whole file is searched, "Common" with its signature included. The key must not be empty
    // here, because an empty string is found at position 0 and the check would fail; unprotected
    // files go to ExpectPlain instead.
    const std::string bytes = ReadFileBytes(path);
    EXPECT_EQ(bytes.find(key), std::string::npos) << "the password is in the file";
    EXPECT_EQ(bytes.find("Hidden Treasure"), std::string::npos);
    EXPECT_EQ(bytes.find(PlainCheckValue(kCreateDay)), std::string::npos);
}

// Reads without a key, so a value that is still ciphered shows up as a difference. A missing value
// reads as empty and fails too, since no value in the table is empty.
void ExpectPlain(const std::string& path) {
    TIniFile raw(path, true);
    for (const auto& [where, plain] : PlainValues())
        EXPECT_EQ(raw.ReadString(where.first, where.second, ""), plain) << where.first << "/" << where.second;
}

} // namespace

// In this mode the base can be read without asking for anything: the signature carries the
// password, and opening takes the key from there. So ReadOnly is set, Password is not, and no
// check value is needed to prove an entry.
TEST(BasePassword, ReadOnlyPasswordTravelsInTheSignatureAndCiphersTheValues) {
    // The signature has to give each password back exactly, including letters outside ASCII, the
    // space and the punctuation mark.
    for (const std::string password : {"Secret", "Пароль 7", "Zq9!"}) {
        SCOPED_TRACE(password);
        TTempFolder folder;
        const std::string path = folder.File("discs.ovb");
        WriteMinimalBase(path);
        Protect(path, "", password, TProtection::ReadOnlyWithoutPassword);

        const TFileState state = ReadState(path);
        EXPECT_TRUE(state.readOnly);
        EXPECT_FALSE(state.password);
        EXPECT_FALSE(state.hasCheckSum);
        ASSERT_TRUE(state.signature.valid);
        EXPECT_EQ(state.signature.readOnlyPassword, password);
        ExpectValuesCipheredWith(path, password);

        // Reopened with the password the signature gives, every value reads back.
        auto base = OpenBase(path, state.signature.readOnlyPassword);
        EXPECT_EQ(base->ini->ReadString("00001", "Line1", ""), "a private note about the disc");
    }
}

// Here the signature must not give the password away, so the check value is the only means of
// telling a right entry from a wrong one. It is tested with the entry and the create day together.
TEST(BasePassword, FullPasswordIsProvedByTheCheckValue) {
    for (const std::string password : {"Secret", "Пароль 7"}) {
        SCOPED_TRACE(password);
        TTempFolder folder;
        const std::string path = folder.File("discs.ovb");
        WriteMinimalBase(path);
        Protect(path, "", password, TProtection::DeniedWithoutPassword);

        const TFileState state = ReadState(path);
        EXPECT_TRUE(state.password);
        EXPECT_FALSE(state.readOnly);
        ASSERT_TRUE(state.signature.valid);
        EXPECT_EQ(state.signature.readOnlyPassword, "") << "a full password is never recoverable";
        ASSERT_TRUE(state.hasCheckSum);
        EXPECT_TRUE(CheckValueMatches(state.rawSumm, password, kCreateDay));
        // For "Secret" this entry differs only in the case of its first letter; for the other
        // password it is simply a different word.
        EXPECT_FALSE(CheckValueMatches(state.rawSumm, "secret", kCreateDay)) << "case counts";
        EXPECT_FALSE(CheckValueMatches(state.rawSumm, "", kCreateDay));
        ExpectValuesCipheredWith(path, password);

        auto base = OpenBase(path, password);
        EXPECT_EQ(base->ini->ReadString("00001", "Col0", ""), "Hidden Treasure");
    }
}

// Each case applies its steps to one file and checks the end state only. In "full, then read-only"
// the plain file is first protected with "Secret", then opened with that key and protected with
// "Other". After that the check value must be gone and the signature must give "Other".
TEST(BasePassword, ChangingAndRemovingTheProtection) {
    struct Case {
        const char* name;
        // An empty password removes the protection, whichever mode stands beside it.
        std::vector<std::pair<std::string, TProtection>> steps; // password and mode, applied in order
    };
    const auto RO = TProtection::ReadOnlyWithoutPassword;
    const auto Denied = TProtection::DeniedWithoutPassword;
    const Case cases[] = {
        {"full, then removed", {{"Secret", Denied}, {"", Denied}}},
        {"read-only, then removed", {{"Secret", RO}, {"", RO}}},
        {"full, then read-only", {{"Secret", Denied}, {"Other", RO}}},
        {"read-only, then full", {{"Secret", RO}, {"Other", Denied}}},
        {"never protected, removed", {{"", Denied}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTempFolder folder;
        const std::string path = folder.File("discs.ovb");
        WriteMinimalBase(path);
        // Follows the cipher the file has at the moment: empty for the fresh base, then the
        // password of the step just done. With any other key the next step would start from values
        // that were not deciphered properly.
        std::string key;
        for (const auto& [password, mode] : c.steps) {
            Protect(path, key, password, mode);
            key = password;
        }
        // The last step alone decides what is expected, since no flag, signature password or check
        // value of an earlier step may survive it.
        const auto [password, mode] = c.steps.back();
        const TFileState state = ReadState(path);
        ASSERT_TRUE(state.signature.valid);
        if (password.empty()) {
            EXPECT_FALSE(state.password);
            EXPECT_FALSE(state.readOnly);
            EXPECT_FALSE(state.hasCheckSum);
            EXPECT_EQ(state.signature.readOnlyPassword, "");
            ExpectPlain(path);
        } else {
            EXPECT_EQ(state.readOnly, mode == RO);
            EXPECT_EQ(state.password, mode == Denied);
            EXPECT_EQ(state.hasCheckSum, mode == Denied) << "a read-only base carries no check value";
            EXPECT_EQ(state.signature.readOnlyPassword, mode == RO ? password : "");
            ExpectValuesCipheredWith(path, password);
            // Both cases that end protected use "Other" in their last step, so a hit here could
            // only be left over from the first step.
            EXPECT_EQ(ReadFileBytes(path).find("Secret"), std::string::npos) << "the old password is gone";
        }
    }
}

// Without a stored create date the signature is made for the clock's day, so it is checked against
// that day directly.
TEST(BasePassword, SignatureDateIsTodayWhenTheBaseHasNoCreateDate) {
    TTempFolder folder;
    const std::string path = folder.File("discs.ovb");
    WriteMinimalBase(path);
    {
        // UpdateFile is not called in this block. The test relies on the document being written
        // when ini goes out of scope, before Protect opens the same file.
        TIniFile ini(path, false);
        ini.DeleteKey("Common", "CreateDate");
        ini.Modified = true; // DeleteKey alone does not mark the document
    }
    Protect(path, "", "Secret", TProtection::ReadOnlyWithoutPassword);
    TIniFile ini(path, true);
    const TSignatureCheck check =
        CheckSignature(ini.ReadString("Common", "Signature", ""), DayNumber(kClock.Today()));
    ASSERT_TRUE(check.valid);
    EXPECT_EQ(check.readOnlyPassword, "Secret");
    EXPECT_EQ(ini.ReadString("Common", "CreateDate", ""), "") << "the command adds no date";
}

// Follows the command on both sides of the window: the request made from the base, and the
// window's answer applied to it. noPasswordYet must turn false once the base has a key, because
// the window then takes an empty entry as a wish to remove the password instead of refusing it.
TEST(BasePassword, CommandRequestAndResult) {
    TTempFolder folder;
    const std::string path = folder.File("discs.ovb");
    WriteMinimalBase(path);

    auto base = OpenBase(path, "");
    TPasswordRequest request = PasswordRequestFor(*base);
    EXPECT_EQ(request.promptBaseName, "Family discs");
    EXPECT_EQ(request.passMode, pmSetPassword);
    EXPECT_TRUE(request.noPasswordYet);

    // Anything but OK changes nothing.
    for (int cancelled : {int(prCancelled), int(prReadOnly)}) {
        // The last field is the choice of mode: true asks for the read-only protection, false, as
        // used further down, for the full one.
        EXPECT_FALSE(ApplyPasswordResult(*base, {cancelled, "Secret", true}, kClock));
        EXPECT_FALSE(base->ini->Modified);
        EXPECT_EQ(base->ini->Key, "");
    }
    // Applying the answer leaves the document marked as modified, so the caller still has to write
    // it with UpdateFile.
    ASSERT_TRUE(ApplyPasswordResult(*base, {prOk, "Secret", true}, kClock));
    EXPECT_TRUE(base->ini->Modified);
    EXPECT_FALSE(base->hasRoPassword) << "the fields describe the file as opened";
    ASSERT_TRUE(base->ini->UpdateFile());
    EXPECT_EQ(ReadState(path).signature.readOnlyPassword, "Secret");

    // The values are ciphered by now, so the password just set is the key for this second change,
    // which turns the read-only protection into a full one.
    auto reopened = OpenBase(path, "Secret");
    EXPECT_FALSE(PasswordRequestFor(*reopened).noPasswordYet);
    ASSERT_TRUE(ApplyPasswordResult(*reopened, {prOk, "Secret", false}, kClock));
    ASSERT_TRUE(reopened->ini->UpdateFile());
    EXPECT_TRUE(ReadState(path).password);
}

// ---- The window's rules ----------------------------------------------------------------------------

namespace {

// One user action on the window.
struct TAction {
    enum Kind { Ok, Cancel, ReadOnly } kind;
    std::string text; // typed before OK
};
TAction Ok(std::string text) {
    return {TAction::Ok, std::move(text)};
}
const TAction kCancel{TAction::Cancel, {}};
const TAction kReadOnly{TAction::ReadOnly, {}};

struct TRun {
    // The language keys of the messages in the order they came up, not the translated texts.
    std::vector<std::string> messages;
    bool closed = false;
};

// Show comes first because it puts the entry back to its first step. Each action then calls the
// method behind its button. After OK the outcome says whether the window closes; the other two
// buttons close it in any case.
TRun Drive(TPasswordEntry& entry, const std::vector<TAction>& actions) {
    TRun run;
    entry.Show();
    for (const auto& a : actions) {
        EXPECT_FALSE(run.closed) << "action after the window closed";
        switch (a.kind) {
        case TAction::Ok: {
            const TOkOutcome o = entry.OkClicked(a.text);
            if (!o.messageKey.empty()) run.messages.push_back(o.messageKey);
            // The edit is emptied exactly when the window moves on to the confirmation. With the
            // entries "", "abc", "abc" the first click is refused with a message and clears
            // nothing, the second reaches step 2 and clears, and the third closes the window.
            EXPECT_EQ(o.clearEdit, !o.close && entry.EntryStep == 2 && o.messageKey.empty());
            run.closed = o.close;
            break;
        }
        case TAction::Cancel:
            entry.CancelClicked();
            run.closed = true;
            break;
        case TAction::ReadOnly:
            entry.ReadOnlyClicked();
            run.closed = true;
            break;
        }
    }
    return run;
}

} // namespace

TEST(PasswordEntry, Rules) {
    struct Case {
        const char* name;
        // 0 sets a password, 1 asks for the password of a read-only base and 2 for that of a fully
        // protected one.
        int passMode;
        bool noPasswordYet;
        std::vector<TAction> actions;
        std::vector<std::string> messages;
        bool closed;
        int passResult;
        // Empty in every case that does not end with prOk, so a cancelled or failed entry hands no
        // text to the caller.
        std::string passwordText;
    };
    // An empty first entry depends on the request: it is refused while the base has no password,
    // removes an existing one, and is accepted as typed by the read-only prompt. Two different
    // entries do not lead to another try; the window closes with prCancelled.
    const Case cases[] = {
        {"empty first entry refused", 0, true, {Ok("")}, {"NoEmptyPassword"}, false, prCancelled, ""},
        {"refused, then set",
         0,
         true,
         {Ok(""), Ok("abc"), Ok("abc")},
         {"NoEmptyPassword"},
         true,
         prOk,
         "abc"},
        {"empty entry removes", 0, false, {Ok("")}, {"PasswordReset"}, true, prOk, ""},
        {"two equal entries", 0, true, {Ok("Abc 1"), Ok("Abc 1")}, {}, true, prOk, "Abc 1"},
        {"protected base, new password", 0, false, {Ok("new"), Ok("new")}, {}, true, prOk, "new"},
        {"different entries", 0, true, {Ok("abc"), Ok("abd")}, {"PasswordsNotEqual"}, true, prCancelled, ""},
        {"case counts", 0, true, {Ok("Secret"), Ok("secret")}, {"PasswordsNotEqual"}, true, prCancelled, ""},
        {"empty confirmation", 0, false, {Ok("abc"), Ok("")}, {"PasswordsNotEqual"}, true, prCancelled, ""},
        {"cancel after first entry", 0, true, {Ok("abc"), kCancel}, {}, true, prCancelled, ""},
        {"read-only prompt", 1, false, {Ok("pw")}, {}, true, prOk, "pw"},
        {"read-only prompt, empty", 1, false, {Ok("")}, {}, true, prOk, ""},
        {"read-only button", 1, false, {kReadOnly}, {}, true, prReadOnly, ""},
        {"full prompt", 2, false, {Ok("Pw Ä")}, {}, true, prOk, "Pw Ä"},
        {"full prompt cancelled", 2, false, {kCancel}, {}, true, prCancelled, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPasswordEntry entry;
        entry.SetRequest({"Discs", c.passMode, c.noPasswordYet});
        const TRun run = Drive(entry, c.actions);
        EXPECT_EQ(run.messages, c.messages);
        EXPECT_EQ(run.closed, c.closed);
        EXPECT_EQ(entry.PassResult, c.passResult);
        EXPECT_EQ(entry.PasswordText, c.passwordText);
        // Checked only after closing, because an open window needs the first entry for the
        // comparison with the second.
        if (run.closed) {
            EXPECT_EQ(entry.FirstEntry, "") << "no copy of the entry stays behind";
        }
    }
}

TEST(PasswordEntry, ConfirmationStepAndReuse) {
    TPasswordEntry entry;
    entry.SetRequest({"Discs", pmSetPassword, true});
    entry.Show();
    EXPECT_STREQ(entry.EntryCaptionKey(), "EntPassCaption");
    const TOkOutcome first = entry.OkClicked("abc");
    EXPECT_FALSE(first.close);
    EXPECT_TRUE(first.clearEdit);
    EXPECT_EQ(entry.EntryStep, 2);
    EXPECT_STREQ(entry.EntryCaptionKey(), "ReEntPassCaption");
    // The result stays at cancelled until the second entry matches, so leaving the window halfway
    // changes nothing in the base.
    EXPECT_EQ(entry.PassResult, prCancelled);
    ASSERT_TRUE(entry.OkClicked("abc").close);
    // The argument is the mode chosen in the window. It is passed on when a password is being set
    // and dropped for a prompt, as the last checks of this test show.
    EXPECT_EQ(entry.MakeResult(true).passwordText, "abc");
    EXPECT_TRUE(entry.MakeResult(true).readOnlyModeSelected);

    // The window is reused: showing it again starts over and forgets the last answer.
    entry.SetRequest({"Other", pmAskFull, false});
    entry.Show();
    EXPECT_EQ(entry.EntryStep, 1);
    EXPECT_EQ(entry.PassResult, prCancelled);
    EXPECT_EQ(entry.PasswordText, "");
    EXPECT_FALSE(entry.MakeResult(true).readOnlyModeSelected) << "the mode choice belongs to setting only";
    EXPECT_EQ(entry.MakeResult(false).passwordText, "");
}

TEST(PasswordEntry, VisibilityAndGroupEnabled) {
    struct Case {
        int passMode;
        bool group;
        bool readOnlyButton;
    };
    for (const Case c : {Case{0, true, false}, Case{1, false, true}, Case{2, false, false}}) {
        TPasswordEntry entry;
        // Set directly, without a request or Show, so both answers have to come from the mode
        // alone.
        entry.PassMode = c.passMode;
        EXPECT_EQ(entry.ModeGroupVisible(), c.group) << c.passMode;
        EXPECT_EQ(entry.ReadOnlyButtonVisible(), c.readOnlyButton) << c.passMode;
    }
    TPasswordEntry entry;
    entry.Show();
    EXPECT_FALSE(entry.GroupEnabled(""));
    EXPECT_TRUE(entry.GroupEnabled("a"));
    // This moves the entry to its second step, where the edit starts out empty. If the group still
    // followed the text, the choice of mode would be locked just as the user confirms.
    entry.OkClicked("abc");
    EXPECT_TRUE(entry.GroupEnabled("")) << "during the confirmation the choice stays open";
}
