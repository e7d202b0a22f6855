#pragma once
// The language editor's core: the entries of a master language file beside their translation, the
// three steps of a run (master, translation or new file, editing), saving the translation as a
// language file, the close question and the painting rules of the entry grid. It reaches the user
// only through TLexaraUserInterface, so every flow is tested without a window.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvisto::lexara {

// The window's own texts are fixed Russian ones; they are not looked up in language files.
namespace texts {
inline constexpr const char* kCaption = "Orvistocatalog Language Editor 1.1";
inline constexpr const char* kLoadMaster = "Загрузить исходный языковый файл";
inline constexpr const char* kMasterLang = "Исходный язык:";
inline constexpr const char* kLoadNew = "Загрузить редактируемый файл";
inline constexpr const char* kCreateNew = "Создать новый языковый файл";
inline constexpr const char* kLangName = "Название нового языка";
inline constexpr const char* kLangAuthor = "© создателя";
inline constexpr const char* kNewCheck = "Выделять непереведенные";
inline constexpr const char* kSave = "Сохранить";
inline constexpr const char* kOpenTitle = "Открытие языкового файла";
inline constexpr const char* kSaveTitle = "Сохранение языкового файла";
inline constexpr const char* kFileFilter = "Языковые файлы Orvistocatalog 2 (*.lng) |*.lng";
inline constexpr const char* kMasterTitle = "Фраза исходного языка";
inline constexpr const char* kNewTitle = "Фраза нового языка";
inline constexpr const char* kNotLanguageFile =
    "Файл  не является языковым файлом программы Orvistocatalog 2";
inline constexpr const char* kMasterNotEditable = "Нельзя редактировать мастер-файл.";
// Names the button as it is captioned (kLoadNew).
inline constexpr const char* kFileExists = "Для редактирования существующего языкового файла воспользуйтесь\r"
                                           "кнопкой \"Загрузить редактируемый файл\"";
inline constexpr const char* kNoLangName = "Не введено название языка!";
inline constexpr const char* kNoAuthor = "Не введен копирайт автора!";
inline constexpr const char* kCannotSave = "Невозможно сохранить!";
inline constexpr const char* kNotSaved = "Язык не сохранен. Сохранить ?";
// Lines joined by CR LF.
std::string HelpText();
} // namespace texts

// One master line that is a heading or an entry, in master file order.
struct TLangEntry {
    std::string EntryKey;   // trimmed key; for a heading the whole trimmed line ("$HDR$...")
    std::string MasterText; // the master's value; for a heading the line again
    std::string NewText;    // the translation, empty until loaded or typed

    bool IsHeading() const;
};

// A text begins with "$HDR$", case ignored.
bool IsHeadingText(std::string_view text);

enum class TCloseAnswer { Yes, No, Cancel };

// How the editor reaches the user: the two file dialogs (nullopt when cancelled; each starts with an
// empty file name), plain messages and the close question.
class TLexaraUserInterface {
public:
    virtual ~TLexaraUserInterface() = default;
    // The open dialog (OpenLng): an existing file.
    virtual std::optional<std::string> ChooseFileToOpen() = 0;
    // The save dialog (SaveLng): a file name, existing or not.
    virtual std::optional<std::string> ChooseFileToSave() = 0;
    // Texts may hold carriage returns between lines.
    virtual void ShowMessage(const std::string& text) = 0;
    virtual TCloseAnswer AskYesNoCancel(const std::string& text) = 0;
};

enum class TEditorState { Empty, MasterLoaded, Editing };

// The header of a language file on a full path: the rules of ReadLanguageHeader, and a file that is
// not UTF-8 (a Windows-1251 file of an older program, a binary file) is no language file.
struct TFileHeader {
    bool isLanguage = false;
    std::string languageName;
    std::string copyright;
    std::string bytes; // the file as read, for loading its entries without a second read
};
TFileHeader ReadLanguageFileHeader(const std::string& path);

// The bytes of a translation file: the two header lines, then the headings and the translated
// entries in master order, each line ended by CR LF, UTF-8 without a byte-order mark.
std::string TranslationFileBytes(std::string_view languageName, std::string_view copyright,
                                 const std::vector<TLangEntry>& entries);

// A typed text as one line of a language file: every line break becomes the two characters "\n".
std::string AsOneLine(std::string_view text);

class TLanguageEditor {
public:
    explicit TLanguageEditor(TLexaraUserInterface& ui);

    // The buttons.
    void LoadMasterClick();
    void LoadNewClick();
    void CreateNewClick();
    // True when the file was written.
    bool SaveClick();
    // Whether the window may close, after the question when the translation is unsaved.
    bool CloseQuery();

    // Edits. Row is an index into Entries(); a heading takes no translation.
    void SetNewText(size_t row, std::string_view text);
    void SetNewName(std::string_view text);
    void SetNewCredit(std::string_view text);

    // Reads a language file's bytes as master or as translation.
    void LoadEntries(std::string_view bytes, bool asMaster);

    TEditorState State() const { return state; }
    const std::vector<TLangEntry>& Entries() const { return entries; }
    const std::string& MasterPath() const { return masterPath; }
    const std::string& EditPath() const { return editPath; }
    const std::string& MasterName() const { return masterName; }
    const std::string& MasterCredit() const { return masterCredit; }
    const std::string& NewName() const { return newName; }
    const std::string& NewCredit() const { return newCredit; }
    bool Unsaved() const { return unsaved; }

    // What the window enables and shows.
    bool LoadMasterEnabled() const { return state == TEditorState::Empty; }
    bool TranslationButtonsEnabled() const { return state == TEditorState::MasterLoaded; }
    bool EditorShown() const { return state == TEditorState::Editing; }
    bool SaveEnabled() const { return EditorShown() && unsaved; }
    // The name and credit line are typed only for a new file.
    bool HeaderEditable() const { return EditorShown() && newFile; }
    // The text the master memo shows for a row: empty for a heading.
    std::string MemoText(size_t row) const;

private:
    void ShowEditor();
    void MarkUnsaved() { unsaved = true; }

    TLexaraUserInterface& ui;
    TEditorState state = TEditorState::Empty;
    std::string masterPath, editPath;
    std::string masterName, masterCredit, newName, newCredit;
    std::vector<TLangEntry> entries;
    std::unordered_map<std::string, size_t> firstOfKey; // upper-cased key -> first master entry
    bool unsaved = false;
    bool newFile = false;
};

// The entry grid's painting rules. Grid row 0 is the title row, grid row i + 1 shows entry i.
enum class TCellColour { Grid, Pink, FixedGrey, ButtonFace, Navy, LightYellow };
enum class TTextColour { GridFont, Blue, White };

inline constexpr uint32_t kPink = 0xFFCFFC;
inline constexpr uint32_t kFixedGrey = 0xECEDE8;
inline constexpr uint32_t kNavy = 0x000080;
inline constexpr uint32_t kLightYellow = 0xFFFFE0;
inline constexpr uint32_t kBlue = 0x0000FF;

struct TEntryCellPaint {
    bool paint = true;     // false: column 1 of a heading row, covered by column 0
    bool spanBoth = false; // a heading row's cell covers both columns
    TCellColour background = TCellColour::Grid;
    TTextColour textColour = TTextColour::GridFont;
    bool bold = false;
    std::string text; // before fitting to the cell
};

TEntryCellPaint EntryCellPaint(const std::vector<TLangEntry>& entries, size_t gridRow, int col, bool selected,
                               bool highlightUntranslated);

// The text cut to fit: code points dropped from the end, and "…" put in their place, until it is no
// wider than cellWidth - 4. A text that fits stays whole.
std::string FitEntryText(std::string_view text, int cellWidth,
                         const std::function<int(std::string_view)>& textWidth);

// Each of the two grid columns for a grid of the given width.
int EntryColumnWidth(int gridWidth);

} // namespace orvisto::lexara
