/*
 * Holds what the user edits while setting up a new base or changing an open one, and turns the
 * result into writes on the base's document. A command fills the state with PrepareNew or
 * PrepareChange, shows the window on it, checks the picture folder and only then writes. Names and
 * codes sit in two parallel lists whose entry 0 is the base's name, so row r is column r counted
 * from one. Deletions of stored columns and dictionaries are logged in order, because ApplyChange
 * must replay them on the records and sections in the same order.
 */
#include "design/BaseSetup.h"

#include "platform/Clock.h"
#include "platform/DesignWindows.h"
#include "platform/Paths.h"
#include "platform/UserInterface.h"
#include "storage/BaseDesign.h"
#include "storage/BaseFile.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "storage/Catalogue.h"
#include "storage/MyIniFiles.h"
#include "texts/FixedTexts.h"
#include "texts/LanguageTexts.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace orvisto {

namespace {

// The index is the type number, so the order must not change: PrepareNew and the filling of a
// damaged base take the first three as the fixed columns, and 3 and 4 are the types that need a
// dictionary.
const char* const kTypeKeys[10] = {"ColTypeName1",    "ColTypeName2", "ColTypeCarrier", "ColTypeSingleSel",
                                   "ColTypeMultiSel", "ColTypeText",  "ColTypeDigits",  "ColTypeTime",
                                   "ColTypeDate",     "ColTypeBool"};

// A code above 30 carries the type in its tens and the dictionary, counted from one, in its last
// digit: 42 is type 4 with dictionary 2. Smaller codes are the type itself. Whatever falls outside
// 0 to 9 afterwards, such as 30 or 120, counts as type 0.
int TypeOfCode(int c) {
    const int t = c > 30 ? c / 10 : c;
    return t >= 0 && t <= 9 ? t : 0;
}

} // namespace

// Resets every list and flag, so nothing of an earlier setup survives in the state. OldCols is 3
// because the three fixed columns count as existing ones: their type cannot be changed, even in a
// new base.
void TBaseSetup::PrepareNew() {
    NewBase = true;
    ColNames = {LangText("ColNamesName"), LangText(kTypeKeys[0]), LangText(kTypeKeys[1]),
                LangText(kTypeKeys[2])};
    ColCodes = {0, ctName1, ctName2, ctCarrier};
    FirstNumValue = 1;
    AutoNumOn = AutoGroupOn = CopyPicturesOn = false;
    AutoNumColumn = -1;
    BaseNameText = FixedText(kNewBaseNameText);
    PictureDirText.clear();
    BaseFileName.clear();
    OldCols = 3;
    OldDicts = 0;
    SetupBaseIndex = -1;
    DeletedCols.clear();
    DeletedDicts.clear();
    Dictionaries.clear();
    CarriersMemo.clear();
    DictIndex = -1;
    RebuildNumberColumns();
    SelectRow(1);
}

// Copies the base into the state without touching it; ApplyChange later compares the two to find
// what to write. The closing RebuildNumberColumns may already alter the copy: numbering is
// switched off in a base without a digits column.
void TBaseSetup::PrepareChange(const TBase& base, int b) {
    NewBase = false;
    ColNames = {LangText("ColNamesName")};
    ColCodes = {0};
    for (const TColumnMetrics& c : base.columns) {
        ColNames.push_back(c.name);
        ColCodes.push_back(c.colType);
    }
    // A damaged base may have fewer than the three fixed columns: they are there in the dialog.
    for (int i = Columns(); i < 3; ++i) {
        ColNames.push_back(LangText(kTypeKeys[i]));
        ColCodes.push_back(i);
    }
    // Rows up to OldCols are the stored columns, with their type locked. The lower limit of 3
    // covers the fixed columns just filled in for a damaged base.
    OldCols = std::min<int>(int(base.columns.size()), kMaxColumns);
    OldCols = std::max(OldCols, 3);
    while (Columns() > kMaxColumns) {
        ColNames.pop_back();
        ColCodes.pop_back();
    }
    Dictionaries.clear();
    // The first entry of a dictionary is its name. An empty dictionary still gets a place, as the
    // column codes refer to dictionaries by position.
    for (size_t d = 0; d < base.dictionaries.size() && int(Dictionaries.size()) < kMaxDictionaries; ++d)
        Dictionaries.push_back(base.dictionaries[d].empty() ? std::string() : base.dictionaries[d][0]);
    OldDicts = int(Dictionaries.size());
    AutoNumOn = base.autoNum;
    AutoGroupOn = base.autoGroup;
    AutoNumColumn = base.autoNumField;
    // A stored number below 1 is raised here, so it differs from the base's own and ApplyChange
    // writes the corrected value.
    FirstNumValue = std::max(1, base.firstNum);
    CopyPicturesOn = base.copyPicture;
    PictureDirText = PictureDirHere(base.pictureDir);
    BaseNameText = base.name;
    BaseFileName = base.ini ? base.ini->FileName : std::string();
    SetupBaseIndex = b;
    DeletedCols.clear();
    DeletedDicts.clear();
    CarriersMemo.clear();
    // The first six carriers are left out; the memo holds just those after them.
    for (size_t n = 6; n < base.carriers.size(); ++n) CarriersMemo.push_back(base.carriers[n]);
    DictIndex = Dictionaries.empty() ? -1 : 0;
    RebuildNumberColumns();
    SelectRow(1);
}

// A row out of range leaves the selection where it was, but the list of number columns is rebuilt
// either way.
void TBaseSetup::SelectRow(int r) {
    if (r >= 1 && r <= Columns()) Row = r;
    RebuildNumberColumns();
}

// Only a column added in this session may take another type, since the records already hold values
// for the stored ones. Types 0 to 2 are never offered, and 3 and 4 need at least one dictionary to
// point to.
bool TBaseSetup::TypeItemEnabled(int i) const {
    if (Row <= OldCols || Row > Columns() || i < 3 || i > 9) return false;
    return (i != 3 && i != 4) || !Dictionaries.empty();
}

int TBaseSetup::RowType() const {
    if (Row < 1 || Row > Columns()) return 0;
    return TypeOfCode(ColCodes[size_t(Row)]);
}

// Gives the dictionary counted from zero, so code 42 yields 1. The result is -1 for a type without
// a dictionary and for a number beyond the present list.
int TBaseSetup::RowDictionary() const {
    if (Row < 1 || Row > Columns()) return -1;
    const int c = ColCodes[size_t(Row)];
    if (c <= 30) return -1;
    const int k = c % 10 - 1;
    return k >= 0 && k < int(Dictionaries.size()) ? k : -1;
}

bool TBaseSetup::DictItemsEnabled() const {
    return Row > OldCols && Row <= Columns() && ColCodes[size_t(Row)] > 30;
}

// A selection type starts with the first dictionary: type 3 is stored as 31, type 4 as 41. The
// number columns are rebuilt because the row may have become a digits column or ceased to be one.
void TBaseSetup::ChooseType(int t) {
    if (!TypeItemEnabled(t)) return;
    ColCodes[size_t(Row)] = (t == 3 || t == 4) ? t * 10 + 1 : t;
    RebuildNumberColumns();
}

// The dictionary becomes the current one in any case; the column's code changes only for an added
// column of a selection type. With type 3 and k = 2 the code becomes 33.
void TBaseSetup::ChooseDictionary(int k) {
    if (k < 0 || k >= int(Dictionaries.size())) return;
    DictIndex = k;
    if (DictItemsEnabled()) ColCodes[size_t(Row)] = RowType() * 10 + k + 1;
}

void TBaseSetup::AddColumn() {
    if (!AddColEnabled()) return;
    ColNames.push_back(LangText("ColTupeNewColumn"));
    ColCodes.push_back(ctText);
    RebuildNumberColumns();
}

// A stored column needs the user's consent and is logged; one added in this session just
// disappears, as no record has values for it.
bool TBaseSetup::DeleteColumn(TUserInterface& ui) {
    if (!DeleteColEnabled()) return false;
    const int r = Row;
    if (r <= OldCols) {
        if (!ui.AskYesNo(LangText("MessageEraseExistsColumn"))) return false;
        // Logged from zero and in the numbering at this moment, with earlier deletions already
        // applied. Deleting row 4 twice logs 3 and 3, the second standing for what was row 5.
        DeletedCols.push_back(r - 1);
        --OldCols;
    }
    ColNames.erase(ColNames.begin() + r);
    ColCodes.erase(ColCodes.begin() + r);
    // The numbering column follows the columns that move up.
    if (AutoNumColumn == r)
        AutoNumColumn = -1;
    else if (AutoNumColumn > r)
        --AutoNumColumn;
    if (Row > Columns()) Row = Columns();
    // If the numbering column itself was deleted, this picks the first remaining digits column, or
    // switches numbering off when there is none.
    RebuildNumberColumns();
    return true;
}

bool TBaseSetup::AddDictionary(TUserInterface& ui) {
    if (!AddDictEnabled()) return false;
    const auto name = ui.AskText(LangText("ShortGetDictName"), LangText("FullGetDictName"), {});
    if (!name) return false;
    Dictionaries.push_back(*name);
    if (DictIndex < 0) DictIndex = 0;
    return true;
}

bool TBaseSetup::RenameDictionary(int k, TUserInterface& ui) {
    if (k < 0 || k >= int(Dictionaries.size())) return false;
    const auto name =
        ui.AskText(LangText("ShortGetDictName"), LangText("FullGetDictName"), Dictionaries[size_t(k)]);
    if (!name) return false;
    Dictionaries[size_t(k)] = *name;
    return true;
}

// A dictionary still used by a column is refused, so no code is left pointing to nothing. Like
// columns, stored dictionaries are logged in the numbering of the moment, but counted from one.
bool TBaseSetup::DeleteDictionary(TUserInterface& ui) {
    const int k = DictIndex;
    if (k < 0 || k >= int(Dictionaries.size())) return false;
    for (size_t i = 1; i < ColCodes.size(); ++i)
        if (ColCodes[i] > 30 && ColCodes[i] % 10 == k + 1) {
            ui.ShowMessage(LangText("MessageUsedDict"), TMessageKind::Warning);
            return false;
        }
    if (k < OldDicts) {
        if (!ui.AskYesNo(LangText("MessageEraseExistsDict"))) return false;
        DeletedDicts.push_back(k + 1);
        --OldDicts;
    }
    // Codes follow the dictionaries that move up: after dictionary 2 is deleted, 43 becomes 42.
    // Dictionary 1 and codes without a dictionary stay as they are.
    for (size_t i = 1; i < ColCodes.size(); ++i)
        if (ColCodes[i] > 30 && ColCodes[i] % 10 > k + 1) --ColCodes[i];
    Dictionaries.erase(Dictionaries.begin() + k);
    DictIndex = Dictionaries.empty() ? -1 : 0;
    return true;
}

// Keeps the numbering settings consistent with the column codes, so it has to run after each
// change that adds, removes or retypes a column. A numbering column that is no longer a digits
// column gives way to the first one that is.
void TBaseSetup::RebuildNumberColumns() {
    NumberColumns.clear();
    for (size_t i = 1; i < ColCodes.size(); ++i)
        if (ColCodes[i] == ctDigits) NumberColumns.push_back(int(i));
    if (NumberColumns.empty()) {
        AutoNumOn = AutoGroupOn = false;
        return;
    }
    if (std::find(NumberColumns.begin(), NumberColumns.end(), AutoNumColumn) == NumberColumns.end())
        AutoNumColumn = NumberColumns.front();
}

// Translates a column number into a place in the chooser: with digits columns 4 and 7 and
// numbering on 7, the index is 1. ChooseNumberColumn goes the other way.
int TBaseSetup::ChooserIndex() const {
    const auto at = std::find(NumberColumns.begin(), NumberColumns.end(), AutoNumColumn);
    return at == NumberColumns.end() ? -1 : int(at - NumberColumns.begin());
}

void TBaseSetup::ChooseNumberColumn(int index) {
    if (index >= 0 && index < int(NumberColumns.size())) AutoNumColumn = NumberColumns[size_t(index)];
}

// Switching off is obeyed at any time; switching on has no effect while numbering is not enabled.
void TBaseSetup::SetAutoNum(bool on) {
    AutoNumOn = on && NumberingEnabled();
}
void TBaseSetup::SetAutoGroup(bool on) {
    AutoGroupOn = on && NumberingEnabled();
}

bool TBaseSetup::ChooseNewBaseFile(TUserInterface& ui) {
    TFileChoice choice;
    choice.name = "SaveBase";
    choice.caption = LangText("BaseSaveDialogTitle");
    choice.fileName = BaseNameText;
    choice.filters = {FixedText(kBaseFileFilterText)};
    choice.defaultSuffix = "ovb";
    const auto path = ui.ChooseSaveFile(choice);
    if (!path) return false;
    BaseFileName = *path;
    return true;
}

namespace {

// The folder exists or could be made; else the user is told and false comes back.
bool FolderReady(const QString& folder, TUserInterface& ui) {
    if (QFileInfo(folder).isDir() || QDir().mkpath(folder)) return true;
    ui.ShowMessage(LangText("MessageFolderNotCreated", QDir::toNativeSeparators(folder).toStdString()),
                   TMessageKind::Error);
    return false;
}

} // namespace

// The starting folder is created if it is missing, before the dialog opens on it. PictureDirText
// changes only once the chosen folder is ready, so a cancelled or failed choice keeps the old
// text.
bool TBaseSetup::ChoosePictureFolder(TUserInterface& ui) {
    QString start = QString::fromStdString(PictureDirText).trimmed();
    if (!start.isEmpty() && QDir::isRelativePath(start)) {
        // Stored relative to the base's folder; a new base has none yet to start from.
        start = BaseFileName.empty()
                    ? QString()
                    : QFileInfo(QString::fromStdString(BaseFileName)).absoluteDir().filePath(start);
    }
    if (!start.isEmpty() && !FolderReady(start, ui)) return false;
    const auto chosen = ui.ChooseFolder(LangText("CopyPictures"), start.toStdString());
    if (!chosen || chosen->empty()) return false;
    if (!FolderReady(QString::fromStdString(*chosen), ui)) return false;
    PictureDirText = *chosen;
    return true;
}

// True also means there is nothing to prepare, as when copying is off or no folder is given. A
// relative folder is resolved against the base's file, so BaseFileName must be set before the
// call.
bool TBaseSetup::PictureFolderReady(TUserInterface& ui) const {
    const QString typed = QString::fromStdString(StoredPathHere(PictureDirText)).trimmed();
    // A folder on a drive of the older platform cannot be made here; copying will say why it fails.
    if (!CopyPicturesOn || typed.isEmpty() || typed.contains(QLatin1Char(':'))) return true;
    const QString folder = QDir::isRelativePath(typed)
                               ? QFileInfo(QString::fromStdString(BaseFileName)).absoluteDir().filePath(typed)
                               : typed;
    return FolderReady(QDir::cleanPath(folder), ui);
}

bool TBaseSetup::WriteNewBase(const std::string& fileName, const TClock& clock) const {
    TBaseDesign design;
    design.name = BaseNameText;
    // Entry 0 is the base's name row and is skipped, in the codes as well.
    design.columnNames.assign(ColNames.begin() + 1, ColNames.end());
    design.columnCodes.assign(ColCodes.begin() + 1, ColCodes.end());
    design.dictionaries = Dictionaries;
    design.autoNum = AutoNumOn;
    design.autoGroup = AutoGroupOn;
    design.firstNum = FirstNumValue;
    design.autoNumField = AutoNumColumn;
    design.copyPicture = CopyPicturesOn;
    design.pictureDir = StoredPictureDir(PictureDirText, fileName);
    design.carriers = CarriersMemo;
    TIniFile ini(fileName, false, nullptr);
    // The qualification is needed: inside the class the plain name finds this member function and
    // hides the free one.
    orvisto::WriteNewBase(ini, design, DayNumber(clock.Today()));
    return ini.UpdateFile();
}

// Writes the state into the open document and saves it. Only the document changes, not the fields
// of the base, which must be reloaded afterwards.
bool TBaseSetup::ApplyChange(TBase& base) const {
    if (!base.ini) return false;
    TIniFile& ini = *base.ini;
    // One step for the user's data: the document as it stands is kept (in its enciphered form)
    // and put back when the write-out fails.
    const std::string before = ini.Serialize();
    const bool wasModified = ini.Modified;
    const std::string key = ini.Key;

    const char* c = BaseKey::Common;
    if (BaseNameText != base.name) ini.WriteString(c, BaseKey::BaseName, BaseNameText);
    if (AutoNumOn != base.autoNum) ini.WriteBool(c, BaseKey::AutoNum, AutoNumOn);
    if (AutoGroupOn != base.autoGroup) ini.WriteBool(c, BaseKey::AutoGroup, AutoGroupOn);
    if (FirstNumValue != base.firstNum) ini.WriteInteger(c, BaseKey::FirstNum, FirstNumValue);
    if (AutoNumColumn != base.autoNumField) ini.WriteInteger(c, BaseKey::AutoNumField, AutoNumColumn);
    if (CopyPicturesOn != base.copyPicture) ini.WriteBool(c, BaseKey::CopyPicture, CopyPicturesOn);
    // Compared in the form shown: a folder stored with backslashes that was left alone stays so.
    if (PictureDirText != PictureDirHere(base.pictureDir))
        ini.WriteString(c, BaseKey::PictureDir, StoredPictureDir(PictureDirText, ini.FileName));

    const int cols = Columns();
    // A deletion moves every later column's width and place too, even when an added column keeps
    // the count: the layout is reset then as well.
    const bool countChanged = cols != int(base.columns.size()) || !DeletedCols.empty();
    ini.WriteInteger(BaseKey::Format, BaseKey::Cols, cols);
    // Two numberings meet here: names, widths and places use keys counted from one, while
    // ColumnKey counts from zero, as DeletedCols does.
    for (int i = 0; i < cols; ++i) {
        const std::string n = std::to_string(i + 1);
        ini.WriteString(BaseKey::Columns, BaseKey::ColumnName + n, ColNames[size_t(i + 1)]);
        if (countChanged) {
            ini.WriteInteger(BaseKey::Format, ColumnKey(i), ColCodes[size_t(i + 1)]);
            ini.WriteInteger(BaseKey::Columns, BaseKey::ColumnWidth + n, 0);
            ini.WriteBool(BaseKey::Columns, BaseKey::ColumnShow + n, true);
            ini.WriteInteger(BaseKey::Columns, BaseKey::ColumnOrder + n, i + 1);
        }
    }
    // Deleting a dictionary can lead here: with the same columns, a stored code 42 may have become
    // 41 and must be saved to match the renumbered sections.
    if (!countChanged) {
        // Defensive: a code that differs from the stored one at its place is written all the same.
        for (int i = 0; i < cols; ++i)
            if (ColCodes[size_t(i + 1)] != base.columns[size_t(i)].colType)
                ini.WriteInteger(BaseKey::Format, ColumnKey(i), ColCodes[size_t(i + 1)]);
    }
    ini.WriteInteger(BaseKey::Format, BaseKey::Dicts, int(Dictionaries.size()));
    WriteCarriers(ini, CarriersMemo);

    // Each deletion drops its column's key and moves every later one down by one; prepared once,
    // carried into each record in one walk over its lines.
    const int span = cols + int(DeletedCols.size());
    // The range covers the columns as they were before the deletions. With five columns and 3
    // logged twice, each step drops key 3 and moves key 4 to 3, so both columns go. Another order
    // of the steps would remove the wrong values.
    std::vector<TIniFile::TKeyChanges> steps(DeletedCols.size());
    for (size_t k = 0; k < DeletedCols.size(); ++k) {
        const int deleted = DeletedCols[k];
        steps[k].Delete(ColumnKey(deleted));
        for (int m = deleted + 1; m < span; ++m) steps[k].Rename(ColumnKey(m), ColumnKey(m - 1));
    }
    if (!steps.empty()) {
        for (int32_t j = 1; j <= base.lastId; ++j) {
            const std::string section = RecordKey(j);
            // An erased record's number is looked up in the sections' index (built by the writes
            // above), not searched for through every section.
            if (ini.FindSection(section) < 0) continue;
            // The default marks a missing key: a section without an "Entered" value is left
            // unchanged.
            if (ini.ReadView(section, BaseKey::Entered, "\x01") == "\x01") continue;
            for (const TIniFile::TKeyChanges& step : steps) ini.ChangeKeys(section, step);
        }
    }
    // The section is erased first so that its number is free for the next one: after deleting 2,
    // section 3 becomes 2, then 4 becomes 3. Names are written after this, when the sections have
    // their final numbers.
    for (const int d : DeletedDicts) {
        ini.EraseSection(DictSection(d));
        for (int m = d + 1; m <= kMaxDictionaries; ++m) ini.RenameSection(DictSection(m), DictSection(m - 1));
    }
    for (size_t d = 0; d < Dictionaries.size(); ++d)
        ini.WriteString(DictSection(int(d) + 1), BaseKey::DictName, Dictionaries[d]);

    if (ini.UpdateFile()) return true;
    // The saved bytes are enciphered, so the key has to be applied again after loading. The
    // modified flag returns to its earlier value, leaving changes that were pending before still
    // pending.
    ini.LoadFromBytes(before);
    if (!key.empty()) ini.ApplyKey(key);
    ini.Modified = wasModified;
    return false;
}

// Returns -1 when the user cancels or the picture folder cannot be made, before any base is
// written. The file is chosen ahead of the folder check, which resolves a relative folder against
// it.
int NewBaseCommand(TCatalogue& catalogue, TDesignWindows& windows, TUserInterface& ui, const TClock& clock) {
    TBaseSetup state;
    state.PrepareNew();
    if (!windows.ShowBaseSetup(state)) return -1;
    if (state.BaseFileName.empty() && !state.ChooseNewBaseFile(ui)) return -1;
    if (!state.PictureFolderReady(ui)) return -1;
    // A failed write-out has been reported by the store; the opening then says what is there.
    state.WriteNewBase(state.BaseFileName, clock);
    return catalogue.OpenBaseFile(state.BaseFileName, true, false);
}

// Refuses an index out of range and a base that is read-only or has no document. EditorOpen is set
// just while the window is shown. The folder is checked before ApplyChange, so a failure there
// leaves the document untouched.
int ConfigureBaseCommand(TCatalogue& catalogue, int b, TDesignWindows& windows, TUserInterface& ui) {
    if (b < 0 || size_t(b) >= catalogue.Bases.size()) return -1;
    TBase& base = *catalogue.Bases[size_t(b)];
    if (!base.ini || base.ini->ReadOnly) return -1;
    TBaseSetup state;
    state.PrepareChange(base, b);
    catalogue.EditorOpen = true;
    const bool ok = windows.ShowBaseSetup(state);
    catalogue.EditorOpen = false;
    if (!ok || !state.PictureFolderReady(ui)) return -1;
    // Written with the base's key in force: a protected base never lies unciphered on disk, and
    // it is read afresh from its document without asking for its password again.
    if (!state.ApplyChange(base)) return -1;
    return catalogue.ReloadBase(b);
}

} // namespace orvisto
