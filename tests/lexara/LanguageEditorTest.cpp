// The language editor's core: loading a master and a translation, the refusals of the three steps,
// the saved file byte for byte, the shipped language files through the editor and back into the
// catalogue's reader, failed saves, the close question and the grid's painting rules.
#include "ScriptedLexara.h"
#include "SpecialFiles.h"
#include "TestSupport.h"

#include "lexara/LanguageEditor.h"
#include "texts/LanguageTexts.h"

#include <QFile>
#include <QFileInfo>

#include <QDir>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace orvisto::lexara {
namespace {

using orvisto::test::Fixture;
using orvisto::test::ReadFileBytes;
using orvisto::test::TTempFolder;
using orvisto::test::WriteFileBytes;
using test::TScriptedLexara;

// These are paths, not contents. A test that saves a translation first makes a copy in its
// temporary folder.
const std::string kMaster = Fixture("lexara/master.lng");
const std::string kTranslation = Fixture("lexara/translation.lng");
const std::string kShippedRussian = ORVISTO_SOURCE_DIR "/data/languages/russian.lng";
const std::string kShippedEnglish = ORVISTO_SOURCE_DIR "/data/languages/english.lng";

struct TKeyText {
    std::string key, master, translation;
};

// Reduces the entries to the three compared texts, so that one EXPECT_EQ checks number, order and
// content together.
std::vector<TKeyText> KeyTexts(const TLanguageEditor& editor) {
    std::vector<TKeyText> out;
    for (const TLangEntry& e : editor.Entries()) out.push_back({e.EntryKey, e.MasterText, e.NewText});
    return out;
}

bool operator==(const TKeyText& a, const TKeyText& b) {
    return a.key == b.key && a.master == b.master && a.translation == b.translation;
}

// GoogleTest finds this function by the type of its argument and prints a failed comparison as
// readable text instead of raw bytes.
void PrintTo(const TKeyText& k, std::ostream* os) {
    *os << k.key << " | " << k.master << " | " << k.translation;
}

// No file of this process grows beyond `bytes` while alive, as on a full disk (SIGXFSZ ignored, so a
// write fails instead of ending the process).
class TFileSizeLimit {
public:
    // The limit holds for the whole process, not for one file, so an object of this class should
    // live only around the save under test.
    explicit TFileSizeLimit(rlim_t bytes) {
        // Comes before the limit is lowered, because the default action of this signal ends the
        // process.
        previous = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        // Only the soft limit goes down. The hard one stays, so the destructor can raise the soft
        // limit again without special rights.
        small.rlim_cur = bytes;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    // Undone in reverse order: the limit is lifted before the signal gets its old handling back,
    // so the small limit never meets the default action.
    ~TFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    // A copy would restore the limit and the signal a second time, at a moment of its own.
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit saved{};
    void (*previous)(int) = nullptr;
};

// The editor never opens a real dialog here. It asks the scripted interface, which hands out the
// queued file names and answers and collects the messages. The interface is declared first because
// the editor is built on it. The helpers take the editor through its steps: Empty, MasterLoaded,
// Editing.
class LanguageEditorTest : public ::testing::Test {
protected:
    TScriptedLexara ui;
    TLanguageEditor editor{ui};
    TTempFolder folder;

    // A copy of a file in the temporary folder, so saving over it harms no fixture.
    std::string Copy(const std::string& from, const std::string& name) {
        const std::string to = folder.File(name);
        WriteFileBytes(to, ReadFileBytes(from));
        return to;
    }
    void LoadMaster(const std::string& path) {
        ui.filesToOpen.push_back(path);
        editor.LoadMasterClick();
        ASSERT_EQ(editor.State(), TEditorState::MasterLoaded) << path;
    }
    void LoadTranslation(const std::string& path) {
        ui.filesToOpen.push_back(path);
        editor.LoadNewClick();
        ASSERT_EQ(editor.State(), TEditorState::Editing) << path;
    }
    // Queues the name for the save dialog and takes the step for a new translation. The file
    // itself appears only with the first successful save.
    void CreateNew(const std::string& path) {
        ui.filesToSave.push_back(path);
        editor.CreateNewClick();
        ASSERT_EQ(editor.State(), TEditorState::Editing) << path;
    }
    // Gives the index into Entries(), which is one less than the grid row, as row 0 of the grid
    // holds the titles. An unknown key is reported as a failure and answered with 0, so the caller
    // goes on with the first entry.
    size_t RowOf(const std::string& key) const {
        for (size_t i = 0; i < editor.Entries().size(); ++i)
            if (editor.Entries()[i].EntryKey == key) return i;
        ADD_FAILURE() << "no entry " << key;
        return 0;
    }
};

TEST_F(LanguageEditorTest, MasterGivesHeadingsAndEntriesInFileOrder) {
    LoadMaster(kMaster);
    EXPECT_EQ(editor.MasterPath(), kMaster);
    EXPECT_EQ(editor.MasterName(), "Русский");
    EXPECT_EQ(editor.MasterCredit(), "Команда Orvisto");
    // A heading is an entry whose key and text are both the whole line, its letter case kept. A
    // value is split off at the first "=", so MenuFilter keeps the second one in its text. The
    // backslash and n of MessageExit stay two characters and are not turned into a line break.
    const std::vector<TKeyText> expected = {
        {"$HDR$Общие кнопки", "$HDR$Общие кнопки", ""},
        {"ButtonOk", "ОК", ""},
        {"ButtonCancel", "Отмена", ""},
        {"$hdr$Главное меню", "$hdr$Главное меню", ""},
        {"MenuBase", "База", ""},
        {"MenuRecord", "Запись", ""},
        {"MessageExit", "Выйти из программы?\\nВсе базы будут сохранены.", ""},
        {"MenuFilter", "Фильтр = по колонкам", ""},
    };
    EXPECT_EQ(KeyTexts(editor), expected);
    EXPECT_TRUE(ui.messages.empty());
    // The master can be chosen once: its own button goes dead while the two for the translation
    // come alive.
    EXPECT_TRUE(editor.TranslationButtonsEnabled());
    EXPECT_FALSE(editor.LoadMasterEnabled());
    EXPECT_FALSE(editor.EditorShown());
}

TEST_F(LanguageEditorTest, TranslationFillsTheMasterEntriesByKeyInAnyCase) {
    LoadMaster(kMaster);
    LoadTranslation(kTranslation);
    EXPECT_EQ(editor.NewName(), "English");
    EXPECT_EQ(editor.NewCredit(), "Orvisto team");
    // The list keeps the master's entries and order; the translation only fills the third column.
    // Keys it gives no text for stay in the list with an empty one.
    const std::vector<TKeyText> expected = {
        {"$HDR$Общие кнопки", "$HDR$Общие кнопки", ""},
        {"ButtonOk", "ОК", "OK"},
        {"ButtonCancel", "Отмена", ""},
        {"$hdr$Главное меню", "$hdr$Главное меню", ""},
        // Of the two lines of one key the later holds.
        {"MenuBase", "База", "A later Base"},
        {"MenuRecord", "Запись", "Record"},
        {"MessageExit", "Выйти из программы?\\nВсе базы будут сохранены.",
         "Quit the program?\\nAll bases will be saved."},
        {"MenuFilter", "Фильтр = по колонкам", ""},
    };
    EXPECT_EQ(KeyTexts(editor), expected);
    // Filling the entries from a file is no edit: there is nothing to save, and the name and
    // credit lines of a loaded translation stay locked.
    EXPECT_FALSE(editor.Unsaved());
    EXPECT_FALSE(editor.SaveEnabled());
    EXPECT_FALSE(editor.HeaderEditable());
    EXPECT_FALSE(editor.TranslationButtonsEnabled());
}

TEST_F(LanguageEditorTest, RepeatedMasterKeyGivesTheFirstEntryTheTranslation) {
    // The second argument tells the master (true) from the translation (false). "Key" and "key"
    // stay two entries of the master although lookups ignore case, and the translated text goes to
    // the first of them alone.
    editor.LoadEntries("LanguageName = A\nCopyright = B\nKey = one\nkey = two\n", true);
    editor.LoadEntries("LANGUAGENAME = C\ncopyright = D\nKEY = translated\n", false);
    ASSERT_EQ(editor.Entries().size(), 2u);
    EXPECT_EQ(editor.Entries()[0].NewText, "translated");
    EXPECT_EQ(editor.Entries()[1].NewText, "");
    EXPECT_EQ(editor.NewName(), "C");
    EXPECT_EQ(editor.NewCredit(), "D");
}

TEST_F(LanguageEditorTest, WindowTextsTellTheFormatsLineBreakAndNameTheRealButton) {
    // Translators write what the files hold: a backslash and n.
    EXPECT_EQ(texts::HelpText().rfind("\\n - ", 0), 0u) << texts::HelpText();
    // A slash in place of the backslash would teach translators an escape the format does not
    // have.
    EXPECT_EQ(texts::HelpText().find("/n"), std::string::npos);
    const std::string refusal = texts::kFileExists;
    // The refusal must quote the caption as the button shows it. Both come from constants, so
    // changing the caption alone makes this fail.
    EXPECT_NE(refusal.find(std::string("\"") + texts::kLoadNew + "\""), std::string::npos) << refusal;
    for (const char* button : {texts::kLoadMaster, texts::kLoadNew, texts::kCreateNew, texts::kSave})
        if (refusal.find(button) != std::string::npos) return;
    ADD_FAILURE() << "the refusal names no button of the window";
}

TEST_F(LanguageEditorTest, KeyTranslatedTwiceKeepsTheLaterText) {
    struct TCase {
        const char* translation;
        const char* key;
        const char* other;
    };
    // key and other are the texts expected for the master's two entries. In the last case the
    // empty line does not wipe out the earlier text, so "first" stays.
    const TCase cases[] = {
        {"Key = first\nkey = second\n", "second", ""},
        {"KEY = first\nOther = x\nKey = third\n", "third", "x"},
        {"Key = only\n", "only", ""},
        {"Key = first\nKey =\n", "first", ""}, // a line that ends in its "=" is no entry
    };
    for (const TCase& c : cases) {
        // The same editor serves all cases. The third expects an empty text where the second left
        // "x", so loading a master has to start the list anew.
        editor.LoadEntries("LanguageName = A\nCopyright = B\nKey = one\nOther = two\n", true);
        editor.LoadEntries(std::string("LanguageName = C\nCopyright = D\n") + c.translation, false);
        EXPECT_EQ(editor.Entries()[0].NewText, c.key) << c.translation;
        EXPECT_EQ(editor.Entries()[1].NewText, c.other) << c.translation;
    }
}

TEST_F(LanguageEditorTest, MasterTextThatLooksLikeAHeadingIsAnOrdinaryEntry) {
    // An entry is a heading by its key, not by its master text. This text only looks like one, so
    // the entry keeps its memo text, is painted grey like other master cells and is saved as "Key
    // = ..." and not as a bare heading line.
    editor.LoadEntries("LanguageName = A\nCopyright = B\nKey = $HDR$text\n", true);
    editor.LoadEntries("Key = translated\n", false);
    ASSERT_EQ(editor.Entries().size(), 1u);
    EXPECT_FALSE(editor.Entries()[0].IsHeading());
    EXPECT_EQ(editor.MemoText(0), "$HDR$text");
    // Grid row 1 is entry 0, because row 0 holds the titles.
    EXPECT_EQ(EntryCellPaint(editor.Entries(), 1, 0, false, true).background, TCellColour::FixedGrey);
    EXPECT_EQ(TranslationFileBytes("N", "C", editor.Entries()),
              "LanguageName = N\r\nCopyright = C\r\nKey = translated\r\n");
}

TEST_F(LanguageEditorTest, HeaderLinesAfterBothAreSetChangeNothing) {
    // As the catalogue's settings dialog reads a header: it stops once both values are there.
    editor.LoadEntries("LanguageName = First\nlanguagename = Second\nCopyright = C\nLanguageName = Third\n",
                       true);
    EXPECT_EQ(editor.MasterName(), "Second");
    EXPECT_EQ(editor.MasterCredit(), "C");
    EXPECT_TRUE(editor.Entries().empty());
}

TEST_F(LanguageEditorTest, SavingWritesTheTranslationByteForByte) {
    LoadMaster(kMaster);
    LoadTranslation(Copy(kTranslation, "english.lng"));
    // SaveClick writes even though nothing was changed and the button would be disabled, so the
    // file is compared after a plain load and save.
    EXPECT_TRUE(editor.SaveClick());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ReadFileBytes(folder.File("english.lng")), ReadFileBytes(Fixture("lexara/saved.lng")));
    EXPECT_FALSE(editor.Unsaved());
}

TEST_F(LanguageEditorTest, NewFileHoldsOnlyTheTypedEntriesAndTheHeadings) {
    LoadMaster(kMaster);
    CreateNew(folder.File("deutsch.lng"));
    EXPECT_TRUE(editor.HeaderEditable());
    // Choosing the name creates nothing on the disk, so a translation given up before saving
    // leaves no empty file behind.
    EXPECT_FALSE(orvisto::test::FileExists(folder.File("deutsch.lng")));
    editor.SetNewName("Deutsch");
    editor.SetNewCredit("Orvisto-Team");
    editor.SetNewText(RowOf("MenuRecord"), "Datensatz");
    editor.SetNewText(RowOf("ButtonCancel"), "   "); // blank counts as untranslated
    // An edit aimed at a heading is dropped: the heading is saved below exactly as the master has
    // it.
    editor.SetNewText(RowOf("$HDR$Общие кнопки"), "headings take no text");
    EXPECT_TRUE(editor.SaveEnabled());
    ASSERT_TRUE(editor.SaveClick());
    // Headings are written even if nothing below them is translated. Entries without a text are
    // left out, so ButtonOk, never typed, and ButtonCancel, typed as blanks, do not appear.
    EXPECT_EQ(ReadFileBytes(folder.File("deutsch.lng")), "LanguageName = Deutsch\r\n"
                                                         "Copyright = Orvisto-Team\r\n"
                                                         "$HDR$Общие кнопки\r\n"
                                                         "$hdr$Главное меню\r\n"
                                                         "MenuRecord = Datensatz\r\n");
    EXPECT_FALSE(editor.SaveEnabled());
}

TEST_F(LanguageEditorTest, TypedLineBreaksAreSavedAsTheEscapeOfTheFormat) {
    LoadMaster(kMaster);
    CreateNew(folder.File("new.lng"));
    editor.SetNewName("New\r\nName");
    editor.SetNewCredit("Credit");
    // All three kinds of line break in one text. "\r\n" must give one escape, not two, and the
    // name line above follows the same rule. A raw break would split the entry into two lines of
    // the file.
    editor.SetNewText(RowOf("ButtonOk"), "one\ntwo\r\nthree\rfour");
    ASSERT_TRUE(editor.SaveClick());
    const std::string bytes = ReadFileBytes(folder.File("new.lng"));
    EXPECT_EQ(bytes, "LanguageName = New\\nName\r\nCopyright = Credit\r\n$HDR$Общие кнопки\r\n"
                     "ButtonOk = one\\ntwo\\nthree\\nfour\r\n$hdr$Главное меню\r\n");
    // Reads the saved bytes back with the catalogue's own reader, which turns the escape into
    // "\r", the break its messages use.
    LoadLanguageFromBytes(bytes);
    EXPECT_EQ(LangText("ButtonOk"), "one\rtwo\rthree\rfour");
}

TEST_F(LanguageEditorTest, ShippedTranslationIsCompleteAndSurvivesSavingUnchanged) {
    LoadMaster(kShippedRussian);
    LoadTranslation(Copy(kShippedEnglish, "english.lng"));
    size_t texts = 0;
    for (const TLangEntry& entry : editor.Entries()) {
        if (entry.IsHeading()) continue;
        ++texts;
        EXPECT_FALSE(entry.NewText.empty()) << entry.EntryKey << " is not translated";
    }
    // Keeps the loop above from passing on a list that is empty or cut short.
    EXPECT_GT(texts, 300u);
    ASSERT_TRUE(editor.SaveClick());

    const std::string original = ReadFileBytes(kShippedEnglish);
    const std::string saved = ReadFileBytes(folder.File("english.lng"));
    const TLanguageHeader before = ReadLanguageHeaderFromBytes(original);
    const TLanguageHeader after = ReadLanguageHeaderFromBytes(saved);
    EXPECT_TRUE(after.isLanguage);
    EXPECT_EQ(after.languageName, before.languageName);
    EXPECT_EQ(after.copyright, before.copyright);

    // Every key of either file, looked up as the catalogue does.
    std::set<std::string> keys;
    LoadLanguageFromBytes(original);
    // Collects the keys of both files. A key that only one of them has is then looked up in both,
    // and the difference shows.
    for (const TLanguageEntry& e : LanguageTexts().Entries()) keys.insert(e.key);
    // A copy, because loading the next language replaces the table it is taken from.
    const std::vector<TLanguageEntry> originalEntries = LanguageTexts().Entries();
    LoadLanguageFromBytes(saved);
    for (const TLanguageEntry& e : LanguageTexts().Entries()) keys.insert(e.key);
    std::vector<std::string> savedTexts, originalTexts;
    // There is one language table for the process, so these texts are fetched before the original
    // is loaded again. Both rounds fill the placeholders with the same values, so any difference
    // comes from the files.
    for (const std::string& key : keys) savedTexts.push_back(LangText(key, "b", "rec", "u", "d"));
    LoadLanguageFromBytes(original);
    for (const std::string& key : keys) originalTexts.push_back(LangText(key, "b", "rec", "u", "d"));
    EXPECT_EQ(savedTexts, originalTexts);
    // The set holds the keys of both files together. If it is no larger than the original's list,
    // the saved file has brought in no key of its own.
    EXPECT_EQ(keys.size(), originalEntries.size()) << "the saved file has keys the original has not";
    // Leaves the shared table empty for the tests that follow.
    LoadLanguageFromBytes({});
}

TEST_F(LanguageEditorTest, VeryLongValuesRoundTrip) {
    // Far longer than any real text, to show that no step cuts a value at a fixed length. The
    // translation gets a "y" in front, so that mixing it up with the master's text would be
    // noticed.
    const std::string longValue(200000, 'x');
    WriteFileBytes(folder.File("master.lng"),
                   "LanguageName = M\r\nCopyright = C\r\nLong = " + longValue + "\r\n");
    WriteFileBytes(folder.File("long.lng"),
                   "LanguageName = L\r\nCopyright = C\r\nLong = y" + longValue + "\r\n");
    LoadMaster(folder.File("master.lng"));
    LoadTranslation(folder.File("long.lng"));
    ASSERT_EQ(editor.Entries().size(), 1u);
    EXPECT_EQ(editor.Entries()[0].NewText, "y" + longValue);
    ASSERT_TRUE(editor.SaveClick());
    EXPECT_EQ(ReadFileBytes(folder.File("long.lng")),
              "LanguageName = L\r\nCopyright = C\r\nLong = y" + longValue + "\r\n");
}

// Files the master step refuses or takes.
struct TMasterCase {
    const char* name;
    std::string path;
    bool accepted;
};

TEST_F(LanguageEditorTest, MasterStepRefusesWhatIsNoLanguageFile) {
    // The length is given because the first byte is zero: without it the string would end there
    // and the file would be empty.
    WriteFileBytes(folder.File("binary.lng"), std::string("\0\x01\x02=\xFF\xFE", 6));
    const std::vector<TMasterCase> cases = {
        {"no copyright", Fixture("lexara/noheader.lng"), false},
        {"Windows-1251 bytes", Fixture("lexara/cp1251.lng"), false},
        {"binary", folder.File("binary.lng"), false},
        {"missing", folder.File("missing.lng"), false},
        {"folder", folder.Path(), false},
        {"byte-order mark", Fixture("lexara/bom.lng"), true},
    };
    for (const TMasterCase& c : cases) {
        // A new editor for each case, since an accepted master moves the state on and the next
        // case has to start from Empty.
        TScriptedLexara script;
        TLanguageEditor fresh(script);
        script.filesToOpen.push_back(c.path);
        fresh.LoadMasterClick();
        EXPECT_EQ(fresh.State() == TEditorState::MasterLoaded, c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_TRUE(script.messages.empty()) << c.name;
        } else {
            EXPECT_EQ(script.messages, std::vector<std::string>{texts::kNotLanguageFile}) << c.name;
            // A refused file must leave nothing half loaded behind.
            EXPECT_TRUE(fresh.Entries().empty()) << c.name;
        }
    }
}

TEST_F(LanguageEditorTest, ByteOrderMarkIsNotPartOfTheFirstKey) {
    LoadMaster(Fixture("lexara/bom.lng"));
    // If the mark stayed in front of the first key, that line would not be known as the language
    // name.
    EXPECT_EQ(editor.MasterName(), "Deutsch");
    ASSERT_EQ(editor.Entries().size(), 1u);
    EXPECT_EQ(editor.Entries()[0].EntryKey, "ButtonOk");
}

TEST_F(LanguageEditorTest, CancelledMasterDialogChangesNothing) {
    // An empty optional stands for a dialog closed with Cancel.
    ui.filesToOpen.push_back(std::nullopt);
    editor.LoadMasterClick();
    EXPECT_EQ(editor.State(), TEditorState::Empty);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(LanguageEditorTest, MasterChosenAsTranslationAsksAgain) {
    const std::string master = Copy(kMaster, "master.lng");
    // Another file whose name differs only in letter case is no master.
    const std::string otherCase = Copy(kTranslation, "MASTER.lng");
    LoadMaster(master);
    // The first two picks are one file, once by its plain path and once by a detour through the
    // parent folder. Comparing the paths as text would miss the second. The last pick differs in
    // letter case only and is accepted as a file of its own.
    ui.filesToOpen = {master,
                      folder.Path() + "/../" +
                          QFileInfo(QString::fromStdString(folder.Path())).fileName().toStdString() +
                          "/master.lng",
                      otherCase};
    editor.LoadNewClick();
    EXPECT_EQ(ui.messages, (std::vector<std::string>{texts::kMasterNotEditable, texts::kMasterNotEditable}));
    EXPECT_EQ(editor.State(), TEditorState::Editing);
    EXPECT_EQ(editor.EditPath(), otherCase);
}

TEST_F(LanguageEditorTest, CancelAfterTheMasterRefusalEndsTheStep) {
    LoadMaster(kMaster);
    ui.filesToOpen = {kMaster, std::nullopt};
    editor.LoadNewClick();
    EXPECT_EQ(ui.messages, std::vector<std::string>{texts::kMasterNotEditable});
    // The refusal asks again until another file or Cancel comes, and Cancel falls back to the
    // loaded master, not to an empty editor.
    EXPECT_EQ(editor.State(), TEditorState::MasterLoaded);
}

TEST_F(LanguageEditorTest, MasterReachedThroughALinkIsTheMaster) {
    const std::string master = Copy(kMaster, "master.lng");
    ASSERT_TRUE(QFile::link(QString::fromStdString(master), QString::fromStdString(folder.File("link.lng"))));
    LoadMaster(master);
    // The link has another name but leads to the master, so saving through it would overwrite the
    // file being translated from. The comparison has to follow links.
    ui.filesToOpen = {folder.File("link.lng"), std::nullopt};
    editor.LoadNewClick();
    EXPECT_EQ(ui.messages, std::vector<std::string>{texts::kMasterNotEditable});
    EXPECT_EQ(editor.State(), TEditorState::MasterLoaded);
}

TEST_F(LanguageEditorTest, TranslationThatIsNoLanguageFileEndsTheStep) {
    LoadMaster(kMaster);
    ui.filesToOpen = {Fixture("lexara/cp1251.lng")};
    editor.LoadNewClick();
    EXPECT_EQ(ui.messages, std::vector<std::string>{texts::kNotLanguageFile});
    EXPECT_EQ(editor.State(), TEditorState::MasterLoaded);
    // One dialog for the master and one for the translation. Unlike the choice of the master
    // itself, a file that is no language file does not bring the dialog up again.
    EXPECT_EQ(ui.openDialogs, 2);
}

TEST_F(LanguageEditorTest, NewFileMustNotExistYet) {
    LoadMaster(kMaster);
    const std::string existing = Copy(kTranslation, "english.lng");
    // The existing file is picked twice and refused both times; only Cancel ends the asking. Its
    // bytes must not have been touched meanwhile.
    ui.filesToSave = {existing, existing, std::nullopt};
    editor.CreateNewClick();
    EXPECT_EQ(ui.messages, (std::vector<std::string>{texts::kFileExists, texts::kFileExists}));
    EXPECT_EQ(editor.State(), TEditorState::MasterLoaded);
    EXPECT_EQ(ReadFileBytes(existing), ReadFileBytes(kTranslation));

    ui.messages.clear();
    // After a refusal a free name is taken in the same step, without another click on the button.
    ui.filesToSave = {existing, folder.File("new.lng")};
    editor.CreateNewClick();
    EXPECT_EQ(ui.messages, std::vector<std::string>{texts::kFileExists});
    EXPECT_EQ(editor.EditPath(), folder.File("new.lng"));
    // A new translation starts with an empty name, and saving refuses it until one is typed.
    EXPECT_EQ(editor.NewName(), "");
}

TEST_F(LanguageEditorTest, SaveRefusesAMissingNameOrCreditLine) {
    LoadMaster(kMaster);
    CreateNew(folder.File("new.lng"));
    editor.SetNewText(RowOf("ButtonOk"), "OK");
    EXPECT_FALSE(editor.SaveClick());
    editor.SetNewName("  ");
    EXPECT_FALSE(editor.SaveClick());
    editor.SetNewName("Deutsch");
    EXPECT_FALSE(editor.SaveClick());
    // The name is checked before the credit line. The first two tries stop at the name, as blanks
    // count as none, and only the third gets as far as the missing author.
    EXPECT_EQ(ui.messages,
              (std::vector<std::string>{texts::kNoLangName, texts::kNoLangName, texts::kNoAuthor}));
    EXPECT_TRUE(editor.Unsaved());
    EXPECT_FALSE(orvisto::test::FileExists(folder.File("new.lng")));
}

TEST_F(LanguageEditorTest, FailedSaveKeepsTheOldFileAndTheUnsavedMark) {
    LoadMaster(kMaster);
    const std::string path = Copy(kTranslation, "english.lng");
    LoadTranslation(path);
    editor.SetNewText(RowOf("ButtonCancel"), "Cancel");
    // A folder without write permission takes no new file and lets none be replaced, although the
    // old file itself is still writable.
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0555), 0);
    {
        // Permission bits do not hold back root, so the save has to run without those rights. The
        // folder's mode is changed outside this block.
        orvisto::test::TScopedUnprivileged unprivileged;
        EXPECT_FALSE(editor.SaveClick());
    }
    ::chmod(folder.Path().c_str(), 0777);
    EXPECT_EQ(ui.messages, std::vector<std::string>{texts::kCannotSave});
    // The text must still count as unsaved. Otherwise the window could close without a question
    // and the typed text would be lost.
    EXPECT_TRUE(editor.Unsaved());
    EXPECT_TRUE(editor.SaveEnabled());
    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(kTranslation));

    // The next try, with the folder writable again, writes it.
    EXPECT_TRUE(editor.SaveClick());
    EXPECT_NE(ReadFileBytes(path).find("ButtonCancel = Cancel\r\n"), std::string::npos);
}

TEST_F(LanguageEditorTest, FullDiskKeepsTheOldFileAndLeavesNoTemporaryFile) {
    LoadMaster(kMaster);
    const std::string path = Copy(kTranslation, "english.lng");
    LoadTranslation(path);
    // Four times the limit set below, so the save can start its file but fails while writing it.
    editor.SetNewText(RowOf("ButtonCancel"), std::string(4096, 'c'));
    {
        TFileSizeLimit limit(1024);
        EXPECT_FALSE(editor.SaveClick());
    }
    EXPECT_EQ(ui.messages, std::vector<std::string>{texts::kCannotSave});
    EXPECT_TRUE(editor.Unsaved());
    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(kTranslation));
    // The translation is the only file left in the folder: what was written before the failure has
    // been removed.
    EXPECT_EQ(QDir(QString::fromStdString(folder.Path())).entryList(QDir::Files), QStringList{"english.lng"});
}

TEST_F(LanguageEditorTest, WriteProtectedFileIsNotReplaced) {
    LoadMaster(kMaster);
    const std::string path = Copy(kTranslation, "english.lng");
    LoadTranslation(path);
    editor.SetNewText(RowOf("ButtonCancel"), "Cancel");
    // The folder stays writable here, and replacing a file by renaming needs only the folder's
    // permission. The editor has to respect the protection of the file itself.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    {
        orvisto::test::TScopedUnprivileged unprivileged;
        EXPECT_FALSE(editor.SaveClick());
    }
    EXPECT_EQ(ui.messages, std::vector<std::string>{texts::kCannotSave});
    EXPECT_TRUE(editor.Unsaved());
    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(kTranslation));
}

// The close question: what each answer does, and whether the window may close.
struct TCloseCase {
    const char* name;
    bool typeName; // a new file with its name typed, so that saving succeeds
    TCloseAnswer answer;
    bool closes;
    bool written;
};

TEST_F(LanguageEditorTest, CloseQuestion) {
    const std::vector<TCloseCase> cases = {
        {"cancel keeps the window", true, TCloseAnswer::Cancel, false, false},
        {"no closes without saving", true, TCloseAnswer::No, true, false},
        {"yes saves and closes", true, TCloseAnswer::Yes, true, true},
        {"yes with no name saves nothing and stays", false, TCloseAnswer::Yes, false, false},
    };
    for (const TCloseCase& c : cases) {
        TScriptedLexara script;
        TLanguageEditor fresh(script);
        // The position in the table makes a file name for each case. With a shared name, the file
        // saved by one case would be refused as existing in a later one.
        const std::string path =
            folder.File(std::string("close-") + std::to_string(&c - cases.data()) + ".lng");
        script.filesToOpen.push_back(kMaster);
        fresh.LoadMasterClick();
        script.filesToSave.push_back(path);
        fresh.CreateNewClick();
        EXPECT_TRUE(fresh.CloseQuery()) << c.name << ": nothing typed, nothing asked";
        EXPECT_TRUE(script.questions.empty()) << c.name;
        if (c.typeName) {
            fresh.SetNewName("Deutsch");
            fresh.SetNewCredit("Orvisto");
        }
        // Entry 0 is a heading and takes no text, so the first real entry is edited. This alone
        // makes the translation unsaved, also in the case without a name.
        fresh.SetNewText(1, "OK");
        script.closeAnswers.push_back(c.answer);
        // Yes closes the window only if the save succeeds. With no name the save is refused, so
        // the window stays and the text is kept.
        EXPECT_EQ(fresh.CloseQuery(), c.closes) << c.name;
        EXPECT_EQ(script.questions, std::vector<std::string>{texts::kNotSaved}) << c.name;
        EXPECT_EQ(orvisto::test::FileExists(path), c.written) << c.name;
        // Answering No closes the window but does not clear the mark; only a written file does.
        EXPECT_EQ(fresh.Unsaved(), !c.written) << c.name;
    }
}

TEST_F(LanguageEditorTest, EditsBeforeTheEditingStepAreIgnored) {
    // No file is loaded yet, so there is no entry 0. The edit must be dropped before the list is
    // looked at.
    editor.SetNewText(0, "x");
    editor.SetNewName("x");
    EXPECT_FALSE(editor.Unsaved());
    LoadMaster(kMaster);
    LoadTranslation(kTranslation);
    editor.SetNewName("Other"); // a loaded translation keeps its header
    // An index past the end of the list is ignored as well.
    editor.SetNewText(99, "x");
    editor.SetNewText(RowOf("ButtonOk"), "OK"); // the same text changes nothing
    EXPECT_FALSE(editor.Unsaved());
    EXPECT_EQ(editor.NewName(), "English");
    // The memo shows the master's text of an entry, and an empty one for a heading.
    EXPECT_EQ(editor.MemoText(RowOf("MenuBase")), "База");
    EXPECT_EQ(editor.MemoText(RowOf("$HDR$Общие кнопки")), "");
}

// The grid's painting, cell by cell.
struct TPaintCase {
    const char* name;
    size_t gridRow;
    int col;
    bool selected;
    bool highlight;
    bool paint;
    bool span;
    TCellColour background;
    TTextColour textColour;
    bool bold;
    std::string text;
};

TEST(EntryCellPaint, FollowsTheGridRules) {
    const std::vector<TLangEntry> entries = {
        {"$HDR$Кнопки", "$HDR$Кнопки", ""},
        {"ButtonOk", "ОК", "OK"},
        {"ButtonCancel", "Отмена", " "},
    };
    using C = TCellColour;
    using T = TTextColour;
    // Grid row 0 holds the titles, so entry n is in row n + 1 and row 4 lies past the three
    // entries. A heading is drawn once, from column 0 across both, and keeps its yellow even when
    // selected. The selection outranks the pink of a text that is still blank, and without the
    // highlight a blank text looks like a translated one.
    const std::vector<TPaintCase> cases = {
        {"title master", 0, 0, false, true, true, false, C::ButtonFace, T::GridFont, true,
         texts::kMasterTitle},
        {"title new", 0, 1, false, true, true, false, C::ButtonFace, T::GridFont, true, texts::kNewTitle},
        {"heading spans", 1, 0, false, true, true, true, C::LightYellow, T::Blue, false, "Кнопки"},
        {"heading selected", 1, 0, true, true, true, true, C::LightYellow, T::Blue, false, "Кнопки"},
        {"heading column 1", 1, 1, false, true, false, false, C::Grid, T::GridFont, false, ""},
        {"master column", 2, 0, false, true, true, false, C::FixedGrey, T::GridFont, false, "ОК"},
        {"translated", 2, 1, false, true, true, false, C::Grid, T::GridFont, false, "OK"},
        {"translated selected", 2, 1, true, true, true, false, C::Navy, T::White, true, "OK"},
        {"blank highlighted", 3, 1, false, true, true, false, C::Pink, T::GridFont, false, " "},
        {"blank not highlighted", 3, 1, false, false, true, false, C::Grid, T::GridFont, false, " "},
        {"blank selected", 3, 1, true, true, true, false, C::Navy, T::White, true, " "},
        {"past the end", 4, 1, false, true, false, false, C::Grid, T::GridFont, false, ""},
    };
    for (const TPaintCase& c : cases) {
        const TEntryCellPaint p = EntryCellPaint(entries, c.gridRow, c.col, c.selected, c.highlight);
        EXPECT_EQ(p.paint, c.paint) << c.name;
        // For a cell that is not painted the other values mean nothing. In those table rows they
        // only fill the columns.
        if (!p.paint) continue;
        EXPECT_EQ(p.spanBoth, c.span) << c.name;
        EXPECT_EQ(p.background, c.background) << c.name;
        EXPECT_EQ(p.textColour, c.textColour) << c.name;
        EXPECT_EQ(p.bold, c.bold) << c.name;
        EXPECT_EQ(p.text, c.text) << c.name;
    }
}

TEST(FitEntryText, CutsWholeCharactersAndEndsInAnEllipsis) {
    // Ten pixels a character, the ellipsis too.
    const auto width = [](std::string_view text) {
        int points = 0;
        // Counts the bytes that begin a character: those of the form 10xxxxxx continue one in
        // UTF-8. The ellipsis takes three octets but counts once.
        for (unsigned char c : text) points += (c & 0xC0) != 0x80;
        return points * 10;
    };
    struct TCase {
        std::string text;
        int cellWidth;
        std::string fitted;
    };
    // Four pixels of the cell are kept as margin. At 63 there are 59 left, room for five
    // characters, the ellipsis being one of them. In the last case 100 pixels hold nine letters
    // and the ellipsis.
    const std::vector<TCase> cases = {
        {"Запись", 64, "Запись"}, // exactly fits: 60 <= 64 - 4
        {"Запись", 63, "Запи…"},  // 50 <= 59
        {"Запись", 14, "…"},      // nothing but the ellipsis
        {"Запись", 13, ""},       // not even that
        {"", 0, ""},
        {std::string(100000, 'x'), 104, std::string(9, 'x') + "…"},
    };
    for (const TCase& c : cases) EXPECT_EQ(FitEntryText(c.text, c.cellWidth, width), c.fitted) << c.cellWidth;
}

TEST(EntryColumnWidth, HalfOfTheGridLessItsMargin) {
    // The margin is 38: (838 - 38) / 2 = 400, and (639 - 38) / 2 = 300.5 gives 300. For 20 the
    // result would be negative, so the width is held at 0.
    EXPECT_EQ(EntryColumnWidth(838), 400);
    EXPECT_EQ(EntryColumnWidth(639), 300); // rounded toward zero
    EXPECT_EQ(EntryColumnWidth(20), 0);
}

} // namespace
} // namespace orvisto::lexara

// A FIFO, a socket, a folder or a device chosen as a language file is no language file, at once.
TEST(LanguageFileHeader, AFileThatIsNoRegularFileIsNoLanguageFile) {
    orvisto::test::TTempFolder folder;
    for (const orvisto::test::TSpecialFile& special : orvisto::test::MakeSpecialFiles(folder, ".lng")) {
        orvisto::lexara::TFileHeader header;
        // Set to true beforehand, so that the false expected below has to come from the reading
        // and not from the initial value.
        header.isLanguage = true;
        // Opening a FIFO for reading can wait for a writer that never comes. The call therefore
        // runs under a check that it returns at once.
        EXPECT_TRUE(orvisto::test::ReturnsAtOnce(
            [&] { header = orvisto::lexara::ReadLanguageFileHeader(special.path); }, special))
            << special.kind << ": the reading waited";
        EXPECT_FALSE(header.isLanguage) << special.kind;
    }
}
