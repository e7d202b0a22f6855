/*
 * Pairs the entries of a master language file with their translation and writes the result as a
 * language file. The master is read first and fixes the rows and their order; a translation only
 * fills in texts by key, so keys the master lacks are dropped and not saved. The state goes from
 * Empty to MasterLoaded to Editing and never back, and a click or edit outside its state does
 * nothing. Edits set the unsaved flag, a successful save clears it and the close question reads
 * it. The painting functions at the end keep no state.
 */
#include "lexara/LanguageEditor.h"

#include "platform/RegularFile.h"
#include "platform/TextUtils.h"
#include "storage/SafeFile.h"
#include "texts/LanguageTexts.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QString>
#include <QStringDecoder>

#include <fcntl.h>
#include <unistd.h>

namespace orvisto::lexara {

namespace texts {
std::string HelpText() {
    return "\\n - переход на новую строку. Актуально только для подсказок. (n - в нижнем регистре!)\r\n"
           "%Date% - Заменяется на дату (время)        %BaseFile% - Заменяется на имя базы\r\n"
           "%User% - Заменяется на имя контакта      %RecName% - Заменяется на название записи\r\n"
           "Для информации о количестве записей:\r\n"
           "%All% - Все записи      %Show% - Показанные записи      %Debt% - Отданные в долг";
}
} // namespace texts

namespace {

constexpr std::string_view kHeading = "$HDR$";

// decode() is lazy: building the QString does the decoding, so text is needed before hasError()
// means anything.
bool IsUtf8(const std::string& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return !decoder.hasError();
}

// The same file under any of its names (a link, ".."). Names that differ in letter case name two
// files here.
bool SameFile(const std::string& a, const std::string& b) {
    const QFileInfo fa(QString::fromStdString(a)), fb(QString::fromStdString(b));
    if (fa.absoluteFilePath() == fb.absoluteFilePath()) return true;
    // canonicalFilePath() is empty for a file that does not exist; without the isEmpty test two
    // missing files would count as the same.
    const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
    return !ca.isEmpty() && ca == cb;
}

// The file may be written by this user: opening it for writing, without truncating it, is allowed.
bool MayWrite(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting on a FIFO without a reader; it fails instead, and the
    // answer is no.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// Byte offsets where the code points of a UTF-8 text begin, and the text's size at the end.
std::vector<size_t> CodePointStarts(std::string_view text) {
    // Continuation bytes have the form 10xxxxxx and start nothing: "aя", one byte and two, gives
    // 0, 1, 3. An empty text gives just 0.
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

} // namespace

bool IsHeadingText(std::string_view text) {
    if (text.size() < kHeading.size()) return false;
    for (size_t i = 0; i < kHeading.size(); ++i) {
        char c = text[i];
        // Only ASCII letters are folded, so the locale plays no part.
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != kHeading[i]) return false;
    }
    return true;
}

// By its key: no key of an entry begins with "$HDR$" (such a line is a heading), while a master text
// may, and that entry is translated like any other.
bool TLangEntry::IsHeading() const {
    return IsHeadingText(EntryKey);
}

TFileHeader ReadLanguageFileHeader(const std::string& path) {
    TFileHeader header;
    // Only a regular file: the open of a FIFO named like a language file would wait for ever.
    const auto file = OpenRegularFileForReading(path);
    if (!file) return header;
    header.bytes = file->readAll().toStdString();
    // bytes is already filled here although isLanguage stays false, so callers must test
    // isLanguage before loading the bytes.
    if (!IsUtf8(header.bytes)) return header;
    const TLanguageHeader read = ReadLanguageHeaderFromBytes(header.bytes);
    header.isLanguage = read.isLanguage;
    header.languageName = read.languageName;
    header.copyright = read.copyright;
    return header;
}

std::string AsOneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            // CR LF is one break and yields one "\n"; a lone CR or LF yields one as well.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string TranslationFileBytes(std::string_view languageName, std::string_view copyright,
                                 const std::vector<TLangEntry>& entries) {
    std::string out;
    auto line = [&out](std::string_view a, std::string_view b = {}) {
        out.append(a);
        out.append(b);
        out += "\r\n";
    };
    // A raw line break in a value would start a new line of the file. Texts the setters have
    // already flattened pass through unchanged.
    line("LanguageName = ", AsOneLine(languageName));
    line("Copyright = ", AsOneLine(copyright));
    for (const TLangEntry& entry : entries) {
        if (entry.IsHeading()) {
            line(entry.EntryKey);
        } else if (!TrimView(entry.NewText).empty()) {
            line(entry.EntryKey + " = ", AsOneLine(entry.NewText));
        }
    }
    return out;
}

TLanguageEditor::TLanguageEditor(TLexaraUserInterface& ui) : ui(ui) {}

// The master must be loaded before a translation: firstOfKey, built from the master, is the only
// way a translated line finds its entry.
void TLanguageEditor::LoadEntries(std::string_view bytes, bool asMaster) {
    if (asMaster) {
        entries.clear();
        firstOfKey.clear();
        masterName.clear();
        masterCredit.clear();
    } else {
        newName.clear();
        newCredit.clear();
    }
    std::string& name = asMaster ? masterName : newName;
    std::string& credit = asMaster ? masterCredit : newCredit;
    ForEachLanguageLine(bytes, [&](const TLanguageLine& line) {
        if (line.heading) {
            if (asMaster) entries.push_back({std::string(line.text), std::string(line.text), {}});
            return true;
        }
        const bool isName = SameText(line.key, "LanguageName");
        // Header lines never become entries. Names "A" and "B", then credit "C", then name "D"
        // leave "B" and "C", as both are set by the time "D" comes.
        if (isName || SameText(line.key, "Copyright")) {
            // As the catalogue reads a header: a later line replaces an earlier one until both are set.
            if (name.empty() || credit.empty()) (isName ? name : credit) = std::string(line.value);
            return true;
        }
        if (asMaster) {
            // Must come before the push_back, while entries.size() is still the index of the new
            // entry. For a repeated key try_emplace keeps the first index, though the repeat still
            // gets its own row.
            firstOfKey.try_emplace(UpperText(line.key), entries.size());
            entries.push_back({std::string(line.key), std::string(line.value), {}});
        } else if (const auto it = firstOfKey.find(UpperText(line.key)); it != firstOfKey.end()) {
            // Of a key the translation holds twice the later text wins: the translator's last word.
            entries[it->second].NewText = std::string(line.value);
        }
        return true;
    });
}

void TLanguageEditor::LoadMasterClick() {
    if (state != TEditorState::Empty) return;
    const auto path = ui.ChooseFileToOpen();
    if (!path) return;
    const TFileHeader header = ReadLanguageFileHeader(*path);
    if (!header.isLanguage) {
        ui.ShowMessage(texts::kNotLanguageFile);
        return;
    }
    // Kept for LoadNewClick, which compares the file chosen for editing with it.
    masterPath = *path;
    LoadEntries(header.bytes, true);
    state = TEditorState::MasterLoaded;
}

void TLanguageEditor::LoadNewClick() {
    if (state != TEditorState::MasterLoaded) return;
    // Only choosing the master asks again. A cancel or a file that is no language file ends the
    // click with the state unchanged, so the button still works.
    for (;;) {
        const auto path = ui.ChooseFileToOpen();
        if (!path) return;
        const TFileHeader header = ReadLanguageFileHeader(*path);
        if (!header.isLanguage) {
            ui.ShowMessage(texts::kNotLanguageFile);
            return;
        }
        // Saving replaces the whole file at editPath, so editing the master would overwrite it
        // with the translation.
        if (SameFile(*path, masterPath)) {
            ui.ShowMessage(texts::kMasterNotEditable);
            continue;
        }
        editPath = *path;
        // Makes HeaderEditable() false, so name and credit stay as the file gave them.
        newFile = false;
        LoadEntries(header.bytes, false);
        ShowEditor();
        return;
    }
}

void TLanguageEditor::CreateNewClick() {
    if (state != TEditorState::MasterLoaded) return;
    for (;;) {
        const auto path = ui.ChooseFileToSave();
        if (!path) return;
        if (PathExists(*path)) {
            ui.ShowMessage(texts::kFileExists);
            continue;
        }
        editPath = *path;
        // Opens name and credit for typing. Nothing is created on disk before SaveClick.
        newFile = true;
        newName.clear();
        newCredit.clear();
        ShowEditor();
        return;
    }
}

void TLanguageEditor::ShowEditor() {
    state = TEditorState::Editing;
    // Even a new file starts as saved: closing before anything is typed asks no question.
    unsaved = false;
}

bool TLanguageEditor::SaveClick() {
    if (state != TEditorState::Editing) return false;
    if (TrimView(newName).empty()) {
        ui.ShowMessage(texts::kNoLangName);
        return false;
    }
    if (TrimView(newCredit).empty()) {
        ui.ShowMessage(texts::kNoAuthor);
        return false;
    }
    const std::string bytes = TranslationFileBytes(newName, newCredit, entries);
    // A write-protected file stays as it is, as creating it over would have failed: the rename that
    // replaces it would not ask.
    const bool writable = !PathExists(editPath) || MayWrite(editPath);
    // The && keeps a protected file from being touched, and a short write counts as a failure.
    const bool written = writable && WriteFileAtomically(editPath, [&bytes](QIODevice& device) {
                             return device.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
                         });
    if (!written) {
        ui.ShowMessage(texts::kCannotSave);
        return false;
    }
    // Reached only after a successful write; the returns above leave the flag as it was, which
    // CloseQuery relies on.
    unsaved = false;
    return true;
}

bool TLanguageEditor::CloseQuery() {
    if (!unsaved) return true;
    switch (ui.AskYesNoCancel(texts::kNotSaved)) {
    case TCloseAnswer::Cancel:
        return false;
    case TCloseAnswer::No:
        return true;
    case TCloseAnswer::Yes:
        SaveClick();
        // A refused or failed save leaves unsaved set, so answering Yes then keeps the window open
        // and the typed texts are not lost.
        return !unsaved;
    }
    // Each TCloseAnswer has returned above; any other value keeps the window open.
    return false;
}

void TLanguageEditor::SetNewText(size_t row, std::string_view text) {
    if (state != TEditorState::Editing || row >= entries.size() || entries[row].IsHeading()) return;
    std::string line = AsOneLine(text);
    // Compared after flattening, in the form that is stored, so setting the same text again does
    // not mark the translation unsaved.
    if (line == entries[row].NewText) return;
    entries[row].NewText = std::move(line);
    MarkUnsaved();
}

void TLanguageEditor::SetNewName(std::string_view text) {
    if (!HeaderEditable()) return;
    std::string line = AsOneLine(text);
    if (line == newName) return;
    newName = std::move(line);
    MarkUnsaved();
}

void TLanguageEditor::SetNewCredit(std::string_view text) {
    if (!HeaderEditable()) return;
    std::string line = AsOneLine(text);
    if (line == newCredit) return;
    newCredit = std::move(line);
    MarkUnsaved();
}

std::string TLanguageEditor::MemoText(size_t row) const {
    // The range test also catches a row of -1, which becomes a huge size_t.
    if (row >= entries.size() || entries[row].IsHeading()) return {};
    return entries[row].MasterText;
}

TEntryCellPaint EntryCellPaint(const std::vector<TLangEntry>& entries, size_t gridRow, int col, bool selected,
                               bool highlightUntranslated) {
    TEntryCellPaint paint;
    if (gridRow == 0) {
        paint.background = TCellColour::ButtonFace;
        paint.bold = true;
        paint.text = col == 0 ? texts::kMasterTitle : texts::kNewTitle;
        return paint;
    }
    // Grid rows count from 1 here, so gridRow equal to entries.size() is still the last entry.
    if (gridRow > entries.size()) {
        paint.paint = false;
        return paint;
    }
    const TLangEntry& entry = entries[gridRow - 1];
    if (entry.IsHeading()) {
        if (col != 0) {
            paint.paint = false;
            return paint;
        }
        paint.spanBoth = true;
        paint.background = TCellColour::LightYellow;
        paint.textColour = TTextColour::Blue;
        // LoadEntries stores a heading's line as both key and master text, so the prefix is there
        // to cut and substr cannot throw. "$HDR$Menu" shows as "Menu".
        paint.text = entry.MasterText.substr(kHeading.size());
        return paint;
    }
    if (col == 0) {
        paint.background = TCellColour::FixedGrey;
        paint.text = entry.MasterText;
        return paint;
    }
    if (highlightUntranslated && TrimView(entry.NewText).empty()) paint.background = TCellColour::Pink;
    // Comes after the pink test so that a selected cell is navy even when untranslated.
    if (selected) {
        paint.background = TCellColour::Navy;
        paint.textColour = TTextColour::White;
        paint.bold = true;
    }
    paint.text = entry.NewText;
    return paint;
}

std::string FitEntryText(std::string_view text, int cellWidth,
                         const std::function<int(std::string_view)>& textWidth) {
    const int room = cellWidth - 4;
    // An empty text must leave here: its starts would hold one offset, and hi below would wrap
    // round.
    if (text.empty() || textWidth(text) <= room) return std::string(text);
    static constexpr std::string_view kEllipsis = "…";
    // There is one offset more than code points. "abcde" has 6, so hi starts at 4: all five were
    // just found too wide.
    const std::vector<size_t> starts = CodePointStarts(text);
    // The longest prefix that fits with the ellipsis after it; widths grow with the prefix.
    size_t lo = 0, hi = starts.size() - 2; // counts of code points kept
    auto fits = [&](size_t kept) {
        std::string candidate(text.substr(0, starts[kept]));
        candidate += kEllipsis;
        return textWidth(candidate) <= room;
    };
    // Not even the ellipsis fits, so the cell stays empty. Past this point fits(lo) holds
    // throughout the search.
    if (!fits(0)) return {};
    while (lo < hi) {
        // Rounded up so that each pass shrinks the range: with lo 2 and hi 3, mid is 3, while
        // rounding down would give 2 and lo = mid would loop for ever.
        const size_t mid = lo + (hi - lo + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    std::string out(text.substr(0, starts[lo]));
    out += kEllipsis;
    return out;
}

int EntryColumnWidth(int gridWidth) {
    // An odd pixel is dropped: width 639 leaves 601, so 300 for each column. A width of 38 or less
    // gives 0, never a negative width.
    return gridWidth > 38 ? (gridWidth - 38) / 2 : 0;
}

} // namespace orvisto::lexara
