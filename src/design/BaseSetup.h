#pragma once
// The base setup dialog's state and rules: a new base's design or the change of an open base's
// structure (columns with their types, dictionaries, numbering, pictures, carriers). OK writes a
// new base's file, or carries every rename and deletion into the open base's document and writes
// it out as one step: when the write-out fails, the document is as it was.

#include <string>
#include <vector>

namespace orvisto {

class TBase;
class TCatalogue;
class TClock;
class TDesignWindows;
class TUserInterface;

class TBaseSetup {
public:
    static constexpr int kMaxColumns = 63;
    static constexpr int kMaxDictionaries = 8;

    bool NewBase = true;
    std::vector<std::string> ColNames; // item 0 the grid's header, item i column i - 1
    std::vector<int> ColCodes;         // item i the type code of column i - 1
    int OldCols = 3;
    int OldDicts = 0;
    bool AutoNumOn = false, AutoGroupOn = false, CopyPicturesOn = false;
    int FirstNumValue = 1;
    int AutoNumColumn = -1;
    std::string BaseNameText;
    std::string PictureDirText;
    std::string BaseFileName;
    int SetupBaseIndex = -1;
    std::vector<int> DeletedCols;
    std::vector<int> DeletedDicts;
    std::vector<int> NumberColumns;
    std::vector<std::string> Dictionaries; // names
    std::vector<std::string> CarriersMemo; // one line each
    int Row = 1;                           // the grid's current row
    int DictIndex = -1;                    // the selected dictionary, -1 none

    // Every showing: for a new base the defaults, for a change the base's own structure.
    void PrepareNew();
    void PrepareChange(const TBase& base, int b);
    int Columns() const { return int(ColNames.size()) - 1; }

    // ---- The current row in the two lists ----
    void SelectRow(int r);
    bool TypeItemEnabled(int i) const;
    int RowType() const;       // the radio shown for the current row
    int RowDictionary() const; // the dictionary item checked for it (from 0), -1 none
    bool DictItemsEnabled() const;
    bool DeleteColEnabled() const { return Row > 3 && Row <= Columns(); }
    bool AddColEnabled() const { return int(ColNames.size()) < kMaxColumns + 1; }
    bool DeleteDictEnabled() const { return !Dictionaries.empty(); }
    bool AddDictEnabled() const { return int(Dictionaries.size()) < kMaxDictionaries; }

    void ChooseType(int t);
    void ChooseDictionary(int k);
    void AddColumn();
    // Asks before an existing column goes; false when nothing was deleted.
    bool DeleteColumn(TUserInterface& ui);
    bool AddDictionary(TUserInterface& ui);
    bool RenameDictionary(int k, TUserInterface& ui);
    bool DeleteDictionary(TUserInterface& ui);

    // ---- Numbering ----
    void RebuildNumberColumns();
    bool NumberingEnabled() const { return !NumberColumns.empty(); }
    int ChooserIndex() const;
    void ChooseNumberColumn(int index);
    void FirstNumUp() { ++FirstNumValue; }
    void FirstNumDown() {
        if (FirstNumValue > 1) --FirstNumValue;
    }
    void SetAutoNum(bool on);
    void SetAutoGroup(bool on);
    bool FirstNumEnabled() const { return AutoNumOn; }
    bool AutoNumFieldEnabled() const { return AutoNumOn || AutoGroupOn; }
    bool DirEditEnabled() const { return CopyPicturesOn; }
    // The picture folder's chooser, starting at PictureDirText (a folder within the base's own one
    // may be given relative to it). A folder typed that does not exist yet is created first; one
    // that cannot be created is refused with a message and nothing changes. False when nothing
    // was chosen.
    bool ChoosePictureFolder(TUserInterface& ui);

    // ---- OK ----
    // OK with copying on: the picture folder (a relative one taken from the base file's folder) is
    // made when it is not there; when it cannot be, the user is told and false comes back (the
    // window stays open).
    bool PictureFolderReady(TUserInterface& ui) const;
    // OK of a new base first asks where its file goes; false when that was cancelled (the window
    // stays open).
    bool ChooseNewBaseFile(TUserInterface& ui);
    // A new base: its file written (the old content of a file of that name dropped). False when the
    // write-out failed (the store has said so).
    bool WriteNewBase(const std::string& fileName, const TClock& clock) const;
    // A change: the structure into base's document and the file written, as one step. False when
    // the write-out failed: the document is then as it was.
    bool ApplyChange(TBase& base) const;
};

// The new-base command: the dialog, then the save dialog for its file, the file written and opened.
// The opened base's index, -1 when cancelled or failed.
int NewBaseCommand(TCatalogue& catalogue, TDesignWindows& windows, TUserInterface& ui, const TClock& clock);
// The base setup command on base b (not for a read-only base): the dialog; on OK the change
// carried into the base and its file, then the base read afresh. Its new index, -1 when nothing
// changed.
int ConfigureBaseCommand(TCatalogue& catalogue, int b, TDesignWindows& windows, TUserInterface& ui);

} // namespace orvisto
