#pragma once
// The record editor without widgets: one record's names, carrier, column values, description, owner
// and pictures while it is edited, the rules of each kind of value cell, and saving into the base's
// row, its document and its log. TRecordEdit shows this state and forwards its controls here.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QImage;

namespace orvisto {

class TBase;
class TClock;
class TUserInterface;
struct TSetup;

// The next free automatic number of base: -1 when automatic numbering is off, else the smallest
// n >= firstNum that no record's number slot holds as exactly that decimal text. One pass over the
// records.
int32_t NextAutoNumber(const TBase& base);
// The free automatic numbers of a base from one pass over its records, handed out smallest first:
// the numbering command fills every gap without looking at the records again.
class TFreeNumbers {
public:
    explicit TFreeNumbers(const TBase& base);
    // The smallest number not in use and not taken yet; it counts as used afterwards.
    int32_t Take();

private:
    int64_t first = 1;
    std::vector<uint8_t> used; // used[i]: first + i is in use
    size_t cursor = 0;
};

// The user column (from 0) that holds the automatic number, or -1 when numbering is off or
// autoNumField names no user column.
int AutoNumberColumn(const TBase& base);

// Blanks removed, letters upper-cased (every script).
std::string NormalizeName(std::string_view name);
// Both non-empty and equal.
bool SameName(std::string_view a, std::string_view b);

// The stored forms of a time and a date cell as typed (masks "00:00" and "00-00-0000"): empty when
// the text makes no valid time or date.
std::string TimeCellValue(std::string_view text);
std::string DateCellValue(std::string_view text);

enum class TCellEditor { Text, Digits, Time, Date, YesNo, Dictionary };

struct TShownPicture {
    std::string path; // full file name
    int position = 0; // 1-based in PictureNames
    int width = 0;
    int height = 0;
};

class TRecordEditor {
public:
    TRecordEditor(TUserInterface& ui, const TSetup& setup, const TClock& clock)
        : ui(ui), setup(setup), clock(clock) {}

    // ---- The caller's fields -----------------------------------------------------------------------
    enum TMode : uint8_t { NewRecord = 0, EditExisting = 1, CloneRecord = 2 };
    uint8_t EditMode = NewRecord;
    int EditRowIndex = -1;
    std::string SavedKey; // the key of the record the last save in modes 0 and 2 made

    // Fills the editor for base (activation); baseFolder is the base file's folder with a separator.
    void Fill(TBase& base, const std::string& baseFolder);

    TBase* Base() const { return base; }
    const std::string& BaseFolder() const { return baseFolder; }
    std::string Caption() const;
    static constexpr int kHelpContext = 16;

    // ---- Names and carrier -------------------------------------------------------------------------
    std::string firstName;
    std::string secondName;
    std::string carrierNumber = "1"; // the carrier number field's text
    int carrierIndex = 0;            // in CarrierItems: 0 the blank item
    std::vector<std::string> CarrierItems() const;
    std::string ColumnName(int column) const; // base column 0, 1, 2, ...
    void CarrierUp();
    void CarrierDown();

    // ---- The fields grid ---------------------------------------------------------------------------
    std::vector<std::pair<std::string, std::string>> FieldValues; // (column name, value) per user column
    int32_t FieldType(int j) const;
    TCellEditor EditorOf(int j) const;
    // The edit mask of a time or date cell ("" for the others).
    std::string InputMask(int j) const;
    // What the value cell shows.
    std::string CellText(int j) const;
    // The edited text handed back (text, digits, time, date and yes/no cells).
    void CommitCell(int j, std::string_view text);
    // A key typed in a yes/no cell: true when it set the value.
    bool YesNoKey(int j, char32_t key);
    void ToggleYesNo(int j);
    // Opens the chooser for a dictionary cell; true when the value changed.
    bool ChooseDictionary(int j);

    // ---- Description and owner ---------------------------------------------------------------------
    std::string description;
    int OwnerContact = 0;
    bool ownerChecked = false;
    std::string OwnerName() const;
    // The owner check box was checked or unchecked by the user.
    void SetOwnerChecked(bool checked);
    // The owner field's button (also what checking the box does).
    void ChooseOwner();

    // ---- Pictures ----------------------------------------------------------------------------------
    std::vector<std::string> PictureNames; // as stored; an emptied entry is removed
    std::vector<TShownPicture> ShownPictures;
    void RebuildPictures();
    // A file chosen in the picture dialog: copied into the picture folder when the base asks for it,
    // then appended relative to the base folder. False when nothing was added.
    bool AddPicture(const std::string& file);
    // Files dropped on the picture list or chosen together: each added as AddPicture adds one; a
    // file that is no picture QImageReader can read is refused with its name. How many were added.
    int AddPictures(const std::vector<std::string>& files);
    // An image pasted from the clipboard: written as a PNG file into the base's picture folder under
    // a fresh name, and added. False when nothing was added (a message said why).
    bool AddPastedPicture(const QImage& image);
    // The add button: the picture file dialog (several files at once), then AddPictures.
    bool ChooseAndAddPicture();

    // ---- Changes -----------------------------------------------------------------------------------
    // Something differs from what the editor was filled with (the window hands its fields in first).
    bool HasChanges() const;
    // The shown picture of that grid row is removed from the record (its file stays).
    void RemovePicture(int shownRow);
    bool DeletePictureEnabled() const { return !ShownPictures.empty(); }

    int LoadedLines = 0;

    // ---- OK ----------------------------------------------------------------------------------------
    // Validates and writes the record; false keeps the window open (a message was shown or the
    // duplicate question answered No).
    bool Save();
    // The window closed: the field values go.
    void Closed() { FieldValues.clear(); }

private:
    int32_t ColumnType(int column) const;
    struct TFilled {
        std::string firstName, secondName, carrierNumber, description;
        int carrierIndex = 0, ownerContact = 0;
        bool ownerChecked = false;
        std::vector<std::pair<std::string, std::string>> fieldValues;
        std::vector<std::string> pictureNames;
        bool operator==(const TFilled&) const = default;
    };
    TFilled Current() const;
    TFilled filled;

    TUserInterface& ui;
    const TSetup& setup;
    const TClock& clock;
    TBase* base = nullptr;
    std::string baseFolder;
};

} // namespace orvisto
