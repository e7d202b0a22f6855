// The scripted user answers the file dialogs as a user would, the save dialog's replace question
// included, and says so loudly when a test did not script an answer.
#include "platform/ScriptedUserInterface.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace orvisto;
using namespace orvisto::test;

namespace {

TFileChoice Choice(const std::string& caption, const std::string& folder) {
    TFileChoice choice;
    choice.caption = caption;
    choice.folder = folder;
    return choice;
}

TEST(ScriptedUserInterface, FileDialogsAnswerInOrderAndAskBeforeReplacing) {
    TTempFolder folder;
    const std::string taken = folder.File("taken.ovb");
    const std::string other = folder.File("other.ovb");
    // Only this file exists, so only choosing it can raise the replace question.
    WriteFileBytes(taken, "x");
    // The two vectors are the scripted answers in the order they are used; chosen and questions
    // are the expected result and the number of replace questions.
    struct TCase {
        const char* what;
        std::vector<std::optional<std::string>> files;
        std::vector<bool> replace;
        std::optional<std::string> chosen;
        size_t questions;
    };
    const TCase cases[] = {
        {"a new name", {other}, {}, other, 0},
        {"cancelled", {std::nullopt}, {}, std::nullopt, 0},
        {"replacing agreed", {taken}, {true}, taken, 1},
        {"replacing declined, then a new name", {taken, other}, {false}, other, 1},
        {"replacing declined, then cancelled", {taken, std::nullopt}, {false}, std::nullopt, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new user for each case keeps unused answers from leaking into the next one.
        TScriptedUserInterface user;
        // All answers are queued before the dialog is called. In the fourth case it takes "taken",
        // gets No to replacing, and then takes "other".
        for (const auto& f : c.files) user.AnswerFile(f);
        for (const bool yes : c.replace) user.AnswerYesNo(yes);
        EXPECT_EQ(user.ChooseSaveFile(Choice("Save", folder.Path())), c.chosen);
        EXPECT_TRUE(user.AllAnswersUsed());
        // Declining a replacement goes on within the same dialog, so it is recorded once even when
        // two file answers are used.
        EXPECT_EQ(user.TextsOf(TInteraction::Kind::SaveFile),
                  (std::vector<std::string>{"Save | " + folder.Path()}));
        EXPECT_EQ(user.TextsOf(TInteraction::Kind::Question).size(), c.questions);
    }

    // Opening takes a file that exists without a question; the folder dialog answers from the same queue.
    TScriptedUserInterface user;
    // The order matters: the open dialog takes the first answer and the folder dialog the second.
    user.AnswerFile(taken);
    user.AnswerFile(folder.Path());
    EXPECT_EQ(user.ChooseOpenFile(Choice("Open", "")), std::optional<std::string>(taken));
    EXPECT_EQ(user.ChooseFolder("Pictures", "/start"), std::optional<std::string>(folder.Path()));
    // Records hold the caption and the folder with a bar between them; an empty folder leaves the
    // part after the bar empty.
    EXPECT_EQ(user.TextsOf(TInteraction::Kind::OpenFile), (std::vector<std::string>{"Open | "}));
    EXPECT_EQ(user.TextsOf(TInteraction::Kind::Folder), (std::vector<std::string>{"Pictures | /start"}));
    EXPECT_TRUE(user.TextsOf(TInteraction::Kind::Question).empty());
}

TEST(ScriptedUserInterface, AnUnscriptedDialogFailsLoudly) {
    TScriptedUserInterface user;
    // With nothing queued the call throws instead of inventing a cancel, which a test could
    // mistake for a real answer.
    EXPECT_THROW(user.ChooseOpenFile(Choice("Open", "")), TScriptedUserInterface::Unscripted);
    EXPECT_THROW(user.AskNewPassword("Discs", true), TScriptedUserInterface::Unscripted);
    user.AnswerNewPassword({true, "pw", false});
    EXPECT_EQ(user.AskNewPassword("Discs", false).password, "pw");
    // Both password calls are listed, so a dialog is recorded before its answer is looked up, even
    // if that lookup throws.
    EXPECT_EQ(user.TextsOf(TInteraction::Kind::NewPassword),
              (std::vector<std::string>{"Discs [no password yet]", "Discs"}));
}

} // namespace
