/*
 * Brings a list from a CSV, TSV or XLSX file into a base and writes the shown list back out to a
 * file. TImportDialog keeps the state of an import: Load reads the source and proposes kinds and
 * target columns, Choose alters them, and Preview converts the rows against the writable target or
 * a base made in memory. The preview is kept until reset, so code that sets intoNewBase later must
 * call Invalidate. ImportCommand goes from Load through the dialog and, if wanted, the new base
 * file to ImportRows; ExportListCommand shares none of this state.
 */
#include "import/ImportCommand.h"

#include "import/XlsxSource.h"
#include "list/RecordList.h"
#include "output/ListExport.h"
#include "platform/Clock.h"
#include "platform/MainWindowPort.h"
#include "platform/UserInterface.h"
#include "storage/BaseCommands.h"
#include "storage/BaseDesign.h"
#include "storage/BaseFile.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "storage/Catalogue.h"
#include "storage/MyIniFiles.h"
#include "texts/FixedTexts.h"
#include "texts/LanguageTexts.h"

#include <QFileInfo>
#include <QSaveFile>

namespace orvisto {

// A base without ini, or with ReadOnly set, counts as no target. The pointer is dropped here, so
// the other methods need only test it for null. Inside the body the bare name means the parameter,
// hence this->target.
TImportDialog::TImportDialog(std::string fileName, TBase* target)
    : fileName(std::move(fileName)), target(target) {
    if (target && (!target->ini || target->ini->ReadOnly)) this->target = nullptr;
}
// Defaulted here because deleting scratch needs the full type of TBase, which the header only
// declares forward.
TImportDialog::~TImportDialog() = default;

TSourceError TImportDialog::Load() {
    // Both were made from the previous table and kinds; the next Preview call builds them again.
    preview.reset();
    scratch.reset();
    const TSourceError error = LooksLikeZip(fileName) ? ReadXlsxFile(fileName, 0, options.headerRow, table)
                                                      : ReadCsvFile(fileName, options, table);
    // A failed read returns before the options, kinds and targetOfSource are touched, so they keep
    // their earlier values.
    if (error != TSourceError::None) return error;
    // What was found becomes the choice, so changing one setting keeps the others.
    options.encoding = table.encoding;
    options.separator = table.separator;
    options.headerRow = table.headerRow;
    kinds = ProposeKinds(table);
    // One entry per source column: the index of a target column, or -1 to leave it out. Without a
    // target the vector still gets the full length, because Choose and Chosen check the column
    // against it.
    targetOfSource = target ? MatchColumns(table, *target) : std::vector<int>(table.titles.size(), -1);
    return error;
}

std::string TImportDialog::TargetName() const {
    return target ? target->name : std::string();
}

// The order is a contract with Chosen and Choose. For a new base, entry k is the kind numbered k;
// for a target, entry 0 leaves the column out and entry k + 1 is target column k.
std::vector<std::string> TImportDialog::Choices() const {
    std::vector<std::string> choices;
    if (intoNewBase) {
        for (int k = 0; k < kImportKindCount; ++k) choices.push_back(LangText(ImportKindKey(TImportKind(k))));
    } else {
        choices.push_back(LangText("ImportKindSkip"));
        if (target)
            for (int k = 0; k < target->cols; ++k) choices.push_back(target->columns[size_t(k)].name);
    }
    return choices;
}

int TImportDialog::Chosen(size_t column) const {
    if (intoNewBase) return column < kinds.size() ? int(kinds[column]) : 0;
    // Adding one turns -1 into entry 0, "leave out", and target column 2 into entry 3. A column
    // past the end also gives 0.
    return column < targetOfSource.size() ? targetOfSource[column] + 1 : 0;
}

// The inverse of Chosen. With targetOfSource {2, -1}, Choose(1, 3) gives k = 2, stores it for
// column 1 and finds it again at column 0, leaving {-1, 2}. Choice 0 gives k = -1 and skips that
// search, so several columns can be left out at once.
void TImportDialog::Choose(size_t column, int choice) {
    preview.reset();
    if (intoNewBase) {
        if (column < kinds.size() && choice >= 0 && choice < kImportKindCount)
            kinds[column] = TImportKind(choice);
        // The design follows from the kinds, so the base built from it goes together with the
        // preview.
        scratch.reset();
        return;
    }
    if (column >= targetOfSource.size()) return;
    const int k = choice - 1;
    targetOfSource[column] = k;
    // One target column takes one source column: an earlier choice of it is given up.
    if (k >= 0)
        for (size_t c = 0; c < targetOfSource.size(); ++c)
            if (c != column && targetOfSource[c] == k) targetOfSource[c] = -1;
}

TBaseDesign TImportDialog::Design(const std::string& name, std::vector<int>& columnOfSource) const {
    return DesignOfKinds(table, kinds, name, columnOfSource);
}

namespace {

// A base of the design in memory alone: what the converter needs of a target.
std::unique_ptr<TBase> ScratchBase(const TBaseDesign& design) {
    auto base = std::make_unique<TBase>();
    // cols and the length of columns must agree, since readers of a base use either one. The names
    // are read by the same index as the codes, so there must be at least as many.
    base->cols = int32_t(design.columnCodes.size());
    for (size_t i = 0; i < design.columnCodes.size(); ++i) {
        TColumnMetrics column;
        column.colType = design.columnCodes[i];
        column.name = design.columnNames[i];
        base->columns.push_back(column);
    }
    for (const std::string& dict : design.dictionaries) base->dictionaries.push_back({dict});
    base->carriers.assign(std::begin(kBuiltInCarriers), std::end(kBuiltInCarriers));
    return base;
}

} // namespace

// Converts on the first call and hands out the kept result afterwards. The reference holds until
// Load, Choose or Invalidate resets the preview.
const TImportPreview& TImportDialog::Preview() {
    if (!preview) {
        if (intoNewBase) {
            std::vector<int> map;
            // Design fills map, so it has to run before PreviewImport reads it. ScratchBase takes
            // no base name from the design, so an empty one will do.
            scratch = ScratchBase(Design(std::string(), map));
            preview = std::make_unique<TImportPreview>(PreviewImport(table, map, *scratch));
        } else if (target) {
            preview = std::make_unique<TImportPreview>(PreviewImport(table, targetOfSource, *target));
        } else {
            // With neither a new base nor a target, an empty preview keeps the dereference below
            // valid.
            preview = std::make_unique<TImportPreview>();
        }
    }
    return *preview;
}

std::vector<std::string> TImportDialog::PreviewTitles() {
    // Called for its effect: for a new base, scratch is filled by Preview and would be null before
    // it.
    Preview();
    std::vector<std::string> titles;
    const TBase* base = intoNewBase ? scratch.get() : target;
    if (base)
        for (const auto& column : base->columns) titles.push_back(column.name);
    return titles;
}

std::vector<std::string> TImportDialog::CountLines() {
    // The first three counts are listed even at zero; the others get a line only when there is
    // something to report.
    const TImportPreview& p = Preview();
    std::vector<std::string> lines = {
        LangText("ImportCountRecords", {}, {}, {}, std::to_string(p.records)),
        LangText("ImportCountEntries", {}, {}, {}, std::to_string(p.newEntries)),
        LangText("ImportCountRefused", {}, {}, {}, std::to_string(p.refused))};
    if (p.changed) lines.push_back(LangText("ImportCountChanged", {}, {}, {}, std::to_string(p.changed)));
    if (table.widerRows)
        lines.push_back(LangText("ImportWideRows", {}, {}, {}, std::to_string(table.widerRows)));
    if (table.invalidCharacters)
        lines.push_back(
            LangText("ImportInvalidCharacters", {}, {}, {}, std::to_string(table.invalidCharacters)));
    return lines;
}

bool TImportDialog::Accept(TUserInterface& ui) const {
    // One column that is not left out is enough. Left out means ikSkip among the kinds and a
    // negative index in the mapping.
    const bool any =
        intoNewBase ? std::any_of(kinds.begin(), kinds.end(), [](TImportKind k) { return k != ikSkip; })
                    : std::any_of(targetOfSource.begin(), targetOfSource.end(), [](int k) { return k >= 0; });
    if (!any) ui.ShowMessage(LangText("MessageImportNoColumns"), TMessageKind::Warning);
    return any;
}

// ---- The commands ------------------------------------------------------------------------------------

namespace {

std::string FolderOfBase(const TCatalogue& catalogue, int b) {
    // An index out of range, or a base without ini, gives an empty folder.
    if (b < 0 || size_t(b) >= catalogue.Bases.size() || !catalogue.Bases[size_t(b)]->ini) return {};
    return QFileInfo(QString::fromStdString(catalogue.Bases[size_t(b)]->ini->FileName))
        .absolutePath()
        .toStdString();
}

} // namespace

int64_t ImportCommand(TImportContext& c, int currentBase) {
    if (!c.askDialog) return 0;
    TFileChoice choice;
    choice.name = "ImportFile";
    choice.caption = LangText("ImportOpenDialogTitle");
    choice.folder = FolderOfBase(c.catalogue, currentBase);
    choice.filters = {LangText("ImportFileFilter"), FixedText(kAllFilesFilterText)};
    const std::optional<std::string> file = c.ui.ChooseOpenFile(choice);
    if (!file) return 0;

    // Stays null when currentBase is no valid index; the dialog then offers a new base alone.
    TBase* current = currentBase >= 0 && size_t(currentBase) < c.catalogue.Bases.size()
                         ? c.catalogue.Bases[size_t(currentBase)].get()
                         : nullptr;
    TImportDialog dialog(*file, current);
    if (const TSourceError error = dialog.Load(); error != TSourceError::None) {
        c.ui.ShowMessage(LangText(SourceErrorKey(error), *file), TMessageKind::Error);
        return 0;
    }
    // The open base is preset whenever it can be written to. No preview exists yet after Load, so
    // the flag can be set without Invalidate.
    dialog.intoNewBase = !dialog.CanImportIntoTarget();
    if (!c.askDialog(dialog)) return 0;

    int b = currentBase;
    // Serves as it is for an open base; for a new one Design fills it below with the places in the
    // new base.
    std::vector<int> map = dialog.targetOfSource;
    if (dialog.intoNewBase) {
        TFileChoice save = BaseFileChoice(true, current && current->ini ? current->ini->FileName : *file);
        save.caption = LangText("ImportSaveDialogTitle");
        save.fileName = QFileInfo(QString::fromStdString(*file)).completeBaseName().toStdString() + ".ovb";
        // Returning true turns the chosen path down, here because that file belongs to an open
        // base and must not be overwritten under it. The same test is made once more on the path
        // that comes back.
        save.refusedByCommand = [&](const std::string& path) {
            if (c.catalogue.IndexOfOpenBase(path) < 0) return false;
            c.ui.ShowMessage(LangText("MessageNoSavetoOpenedBase"), TMessageKind::Warning);
            return true;
        };
        const std::optional<std::string> path = c.ui.ChooseSaveFile(save);
        if (!path || c.catalogue.IndexOfOpenBase(*path) >= 0) return 0;
        // The new base is named after the source, not after the file it is saved in: "coins.2.csv"
        // gives the name "coins.2".
        const TBaseDesign design =
            dialog.Design(QFileInfo(QString::fromStdString(*file)).completeBaseName().toStdString(), map);
        if (!CreateBaseFile(*path, design, DayNumber(c.clock.Now().date()), &c.ui)) return 0;
        b = c.catalogue.OpenBaseFile(*path, false, false);
        if (b < 0) return 0;
    }
    // Looked up by index only now, because b may have just changed to the newly opened base.
    TBase& target = *c.catalogue.Bases[size_t(b)];
    // The dialog's own check covered the base open at the start; a base opened since then is
    // tested here, before any row is written.
    if (!target.ini || target.ini->ReadOnly) {
        c.ui.ShowMessage(LangText("MessageImportReadOnly"), TMessageKind::Warning);
        return 0;
    }

    // Declared outside run, which fills it by reference. asStep must therefore call run before it
    // returns, as the result is read right after.
    TImportResult result;
    const int64_t total = int64_t(dialog.table.rows.size());
    auto run = [&] {
        // The callback returns true to go on; without a progress function the import cannot be
        // cancelled this way.
        result = ImportRows(dialog.table, map, target, c.clock,
                            [&](int64_t done) { return !c.progress || c.progress(done, total); });
    };
    // Only an import into a base that was already open becomes an undo step; a base created for
    // the import is filled directly.
    if (!dialog.intoNewBase && c.asStep)
        c.asStep(b, run);
    else
        run();
    // Reports the end even after a cancelled run, when fewer rows were done; the answer is
    // ignored.
    if (c.progress) c.progress(total, total);

    // A cancelled import passes through here too: the base is sorted and shown, and the message
    // gives the number of records.
    c.window.SortBase(b);
    c.window.ShowBase(b, b, false);
    const std::string count = std::to_string(result.records);
    c.ui.ShowMessage(
        LangText(result.cancelled ? "MessageImportCancelled" : "MessageImportDone", {}, {}, {}, count));
    return result.records;
}

bool ExportListCommand(TRecordList& list, TUserInterface& ui, int b) {
    // b has to be the list's current base, since the table is taken from what the list shows.
    if (b < 0 || list.CurrentBase() != b || !list.ShowsRecords()) return false;
    const TListTable table = ListTableOf(list);
    if (!table.base) return false;
    TFileChoice choice;
    choice.name = "ExportList";
    choice.caption = LangText("ExportListDialogTitle");
    const QFileInfo baseFile(
        QString::fromStdString(table.base->ini ? table.base->ini->FileName : std::string()));
    choice.folder = baseFile.absolutePath().toStdString();
    choice.fileName = baseFile.completeBaseName().toStdString() + ".csv";
    choice.filters = {LangText("ExportListFilterCsv"), LangText("ExportListFilterTsv"),
                      LangText("ExportListFilterJson")};
    choice.defaultSuffix = "csv";
    const std::optional<std::string> path = ui.ChooseSaveFile(choice);
    if (!path) return false;
    // Lower case lets ".JSON" and ".Tsv" pick their formats too; any suffix but these two gives
    // comma-separated text.
    const QString suffix = QFileInfo(QString::fromStdString(*path)).suffix().toLower();
    // Written whole beside it, then put in its place: a failed export leaves the old file as it was.
    QSaveFile out(QString::fromStdString(*path));
    bool ok = out.open(QIODevice::WriteOnly);
    if (ok) {
        ok = suffix == "json" ? WriteListJson(table, out)
                              : WriteListCsv(table, out, suffix == "tsv" ? '\t' : ',');
        // Commit is reached only after the writer succeeded, and a failed commit counts as a
        // failed export.
        ok = ok && out.commit();
    }
    if (!ok) {
        out.cancelWriting();
        ui.ShowMessage(LangText("MessageExportListFailed", *path), TMessageKind::Error);
        return false;
    }
    ui.ShowMessage(LangText("MessageExportListDone", {}, {}, {}, std::to_string(table.records.size())));
    return true;
}

} // namespace orvisto
