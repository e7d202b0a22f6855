/*
 * Merges the entries of another base file into the rows of the dictionary editor. ImportEntries
 * asks for the file, opens it, turns its contacts or one chosen dictionary into plain rows and
 * hands them to AppendEntries, which leaves out entries that were already there and numbers the
 * rest. The rows are copies, so the source can be released as soon as the import returns.
 */
#include "dictionaries/DictImport.h"

#include "dictionaries/DictEditor.h"
#include "platform/TextUtils.h"
#include "platform/UserInterface.h"
#include "storage/BaseFile.h"
#include "storage/BaseModel.h"
#include "storage/MyIniFiles.h"
#include "texts/FixedTexts.h"
#include "texts/LanguageTexts.h"

#include <QFileInfo>

#include <unordered_set>

namespace orvisto {

// Blanks and control characters are dropped before upper-casing: "Main St 5" and "main st5" both
// give "MAINST5". The cast keeps the bytes of non-ASCII letters, which would be negative, and so
// dropped, where char is signed.
std::string SameEntryKey(std::string_view text) {
    std::string squeezed;
    squeezed.reserve(text.size());
    for (const char c : text)
        if (static_cast<unsigned char>(c) > 32) squeezed += c;
    return UpperText(squeezed);
}

int TDictEditor::AppendEntries(const std::vector<TDictRow>& source) {
    searchText.clear();
    // Each source entry is compared with the rows that were there before, never with one imported
    // just now: an entry that stands twice in the source comes twice.
    const bool placeholder = rows.size() == 1 && TrimView(rows[0].cells[1]).empty();
    std::unordered_set<std::string> before;
    // A blank placeholder is no entry to compare with, so its key stays out of the set.
    if (!placeholder)
        for (const TDictRow& r : rows) before.insert(SameEntryKey(r.cells[1]));
    bool fillPlaceholder = placeholder;
    int count = 0;
    for (const TDictRow& s : source) {
        const std::string_view text = TrimView(s.cells[1]);
        // Only the text column decides: a contact whose name is already there is skipped even when
        // its phone differs. Skipped rows use up no number, as NewEntry comes later.
        if (text.empty() || before.count(SameEntryKey(text)) != 0) continue;
        TDictRow row = s;
        row.cells[1] = std::string(text);
        row.marked = false;
        row.entry = NewEntry();
        if (fillPlaceholder) {
            rows[0] = std::move(row);
            fillPlaceholder = false;
        } else {
            rows.push_back(std::move(row));
        }
        ++count;
    }
    if (count > 0) changed = true;
    Sort();
    return count;
}

namespace {

// The source's contacts as rows of the contacts grid.
std::vector<TDictRow> ContactRows(const TBase& source) {
    std::vector<TDictRow> rows;
    // Index 0 is skipped, as in EntryRows. The row's entry stays -1 here; AppendEntries gives it a
    // number of the edited base.
    for (size_t n = 1; n < source.contacts.size(); ++n) {
        const TContacts& c = source.contacts[n];
        TDictRow row;
        row.cells[kDictTextCol] = c.name;
        row.cells[kContactPhoneCol] = c.phone;
        row.cells[kContactMailCol] = c.mail;
        row.cells[kContactCommentCol] = c.comment;
        row.cells[kContactDebtColourCol] = ColourPairText({c.debtFont, c.debtBack});
        row.cells[kContactOwnerColourCol] = ColourPairText({c.ownerFont, c.ownerBack});
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<TDictRow> EntryRows(const std::vector<std::string>& list) {
    std::vector<TDictRow> rows;
    // list[0] is the dictionary's name, which ImportEntries offers in the choice, so entries start
    // at 1; an empty list gives no rows.
    for (size_t n = 1; n < list.size(); ++n) {
        TDictRow row;
        row.cells[kDictTextCol] = list[n];
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

int ImportEntries(TDictEditor& editor, TUserInterface& ui, TDictChoice& choice, const TClock& clock) {
    editor.ClearSearch();
    TFileChoice dialog;
    dialog.name = "OpenImport";
    dialog.caption = LangText("OpenDialogTitle");
    if (const TBase* target = editor.Base(); target && target->ini)
        dialog.folder = QFileInfo(QString::fromStdString(target->ini->FileName)).absolutePath().toStdString();
    dialog.filters = {FixedText(kBaseFileFilterText)};
    dialog.defaultSuffix = "ovb";
    const std::optional<std::string> file = ui.ChooseOpenFile(dialog);
    if (!file) return -1;

    // Read-only, and released when the import ends.
    const std::unique_ptr<TBase> source = OpenSourceBase(*file, ui, clock);
    if (!source) return -1;

    std::vector<TDictRow> rows;
    if (editor.Contacts()) {
        rows = ContactRows(*source);
    } else {
        if (source->dicts <= 0 || source->dictionaries.empty()) {
            ui.ShowMessage(LangText("MessageDictsNotFound"), TMessageKind::Warning);
            return -1;
        }
        std::vector<std::string> names;
        // An empty list still adds a blank name, so the chosen position fits source->dictionaries
        // without conversion.
        for (const auto& list : source->dictionaries) names.push_back(list.empty() ? std::string() : list[0]);
        const std::optional<int> chosen = choice.ChooseSourceDictionary(names);
        if (!chosen || *chosen < 0 || size_t(*chosen) >= source->dictionaries.size()) return -1;
        rows = EntryRows(source->dictionaries[size_t(*chosen)]);
    }
    const int count = editor.AppendEntries(rows);
    // A count of 0 is reported too: the import ran, but found nothing new.
    ui.ShowMessage(LangText("MessageImportedRecords", {}, {}, {}, std::to_string(count)));
    return count;
}

} // namespace orvisto
