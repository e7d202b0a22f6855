#pragma once
// The import of a list into a new base or the open one, and the list's export for the way back:
// the dialog's state (the source as read with the user's choices of encoding, separator and header
// row, the target, the kinds or target columns of the source columns, the preview), and the
// commands of the menu.

#include "import/CsvSource.h"
#include "import/Importer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvisto {

class TBase;
class TCatalogue;
class TClock;
class TMainWindowPort;
class TRecordList;
class TUserInterface;

class TImportDialog {
public:
    // target: the base to import into when the user keeps it (-1: none open, or not writable).
    TImportDialog(std::string fileName, TBase* target);
    ~TImportDialog();

    // Reads the source afresh with options; the kinds and the mapping are proposed anew.
    TSourceError Load();
    const std::string fileName;
    TCsvOptions options;
    TSourceTable table;

    // Into a new base (kinds) or into target (targetOfSource).
    bool intoNewBase = true;
    bool CanImportIntoTarget() const { return target != nullptr; }
    std::string TargetName() const;
    std::vector<TImportKind> kinds;
    std::vector<int> targetOfSource;
    // The choices of a source column's list: a kind each for a new base, else "(leave out)" and the
    // target's columns; and the chosen one's place in that list.
    std::vector<std::string> Choices() const;
    int Chosen(size_t column) const;
    void Choose(size_t column, int choice);

    // The preview's column titles and rows, and the counts as lines of text.
    const TImportPreview& Preview();
    std::vector<std::string> PreviewTitles();
    std::vector<std::string> CountLines();
    void Invalidate() { preview.reset(); }

    // The design of the new base and each source column's place in it.
    TBaseDesign Design(const std::string& name, std::vector<int>& columnOfSource) const;
    // false after a message when nothing would be imported.
    bool Accept(TUserInterface& ui) const;

private:
    TBase* target;
    std::unique_ptr<TBase> scratch; // the new base as designed, for the preview
    std::unique_ptr<TImportPreview> preview;
};

struct TImportContext {
    TCatalogue& catalogue;
    TRecordList& list;
    TMainWindowPort& window;
    TUserInterface& ui;
    const TClock& clock;
    // The dialog: true when closed with OK. Unset, the import does nothing.
    std::function<bool(TImportDialog&)> askDialog;
    // Rows done of all; false when the user cancels. May be unset.
    std::function<bool(int64_t done, int64_t total)> progress;
    // Runs the import into an open base b as one undo step; unset, it runs as it is.
    std::function<void(int b, const std::function<void()>&)> asStep;
};

// "Import…": the file chosen, read, the dialog, then the records into the current base or a new one
// (its file chosen, created and opened). The number of records imported.
int64_t ImportCommand(TImportContext& c, int currentBase);

// "Export as CSV / JSON": the shown records of the list, as it shows them, into a file chosen: JSON
// for ".json", tab-separated for ".tsv", else comma-separated CSV. False when nothing was written.
bool ExportListCommand(TRecordList& list, TUserInterface& ui, int b);

} // namespace orvisto
