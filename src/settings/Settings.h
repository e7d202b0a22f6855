#pragma once
// The program settings: the record TSetup, the settings file "Orvisto2.ini" that fills it at start and
// receives it at exit, and the colour values it holds. Every plain key lives in one table (SettingKeys)
// that both LoadSettings and SaveSettings walk, so a key is named, typed and defaulted in one place.

#include "storage/CatalogueSetup.h"

#include <QColor>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvisto {

class TUserInterface;

// Colours are 32-bit values: a system colour is 0x80000000 + the system colour index (so it is stored
// as a negative number); any other value holds red in the lowest byte, green next, blue third.
constexpr int32_t SystemColour(int index) {
    return static_cast<int32_t>(0x80000000u | uint32_t(index));
}
constexpr int32_t RgbColour(int red, int green, int blue) {
    return int32_t(uint32_t(red & 0xFF) | (uint32_t(green & 0xFF) << 8) | (uint32_t(blue & 0xFF) << 16));
}
inline bool IsSystemColour(int32_t value) {
    return value < 0;
}

// The system colour indexes the settings use by default.
enum TSystemColourIndex : int {
    scWindow = 5,
    scWindowText = 8,
    scHighlight = 13,
    scHighlightText = 14,
    scButtonFace = 15,
    scButtonText = 18,
};

// A system colour becomes the matching palette role of the running style (QGuiApplication::palette());
// an ordinary colour is taken from its bytes.
QColor ResolveColor(int32_t value);

struct TBaseToOpen {
    std::string fileName;
    int position = 0; // 0-based place in the stored list; the stored filter is found by it
    bool operator==(const TBaseToOpen&) const = default;
};

inline constexpr char kDefaultHomePage[] = "https://orvisto.example.org/";
inline constexpr char kDefaultAuthorMail[] = "author@orvisto.example.org";

// The settings of opening, saving and closing bases (MakeBackUp, DebtWarnings, DebtWarningDays,
// LogEnabled, LogLimited, LogMaxSizeLimit, AutoSave, AutoSaveMinutes, ConfirmExiting) are its
// TCatalogueSetup part, DebtMoveToFirst its TSortSetup part.
struct TSetup : TCatalogueSetup, TSortSetup {
    std::string Language = "russian.lng";
    // The stored bases that exist at start; the start-up code reopens them and then clears the list.
    std::vector<TBaseToOpen> BasesToOpen;
    int32_t OpenedTab = 0;
    std::string Skin = "default.bmp";
    int32_t VerticalSplitter = 100;
    int32_t HorizontalSplitter = 0; // its default depends on the info panel: LoadSettings sets it
    bool ShowInfo = true;
    bool ShowPicture = true;
    bool AutoSizeCols = true;
    bool NewCDSignShow = true;
    int32_t NewCDSignDays = 15;
    bool SaveBaseList = true;
    bool SaveFilters = false;
    int32_t ShowHints = 1; // 0 none, 1 plain hints, 2 the record's summary
    bool AssociateFiles = false;
    bool WarningDoubleNames = false;
    int32_t DoubleClickAction = 0; // 0 edit, 1 summary, 2 add, 3 clone, 4 filter, 5 lend, 6 return
    bool UseWildCards = true;
    bool AsSubString = true;
    bool PrintDescriptions = true;
    bool PrintEmptySplitter = true;
    bool PrintDataInLine = true;
    bool ConfirmDeleteRecord = true;
    bool ConfirmMultiDelete = true;
    bool ConfirmDeleteFromDict = true;
    bool ConfirmReturning = true;
    bool ColorsFromSkin = true;
    int32_t TableBackGround = SystemColour(scWindow);
    int32_t TableFont = SystemColour(scWindowText);
    int32_t TableHeaderFont = SystemColour(scButtonText);
    int32_t TableHeaderBackGround = SystemColour(scButtonFace);
    int32_t TableSelectedFont = SystemColour(scHighlightText);
    int32_t TableSelectedBackGround = SystemColour(scHighlight);
    int32_t TableSelectedCellBackGround = RgbColour(0, 0, 255);
    int32_t TableOwnerFont = RgbColour(0, 0, 255);
    int32_t TableOwnerBackGround = SystemColour(scWindow);
    int32_t TableDebtorFont = RgbColour(255, 0, 0);
    int32_t TableDebtorBackGround = SystemColour(scWindow);
    int32_t FormFont = SystemColour(scWindowText);
    int32_t FormBackGround = SystemColour(scButtonFace);
    bool SkinChanged = false;      // not stored: set by the settings dialog
    bool LanguageChanged = false;  // not stored: set by the settings dialog
    bool SettingsReadOnly = false; // not stored: the settings file cannot be written
    // The product text of base signatures: read from the settings, never written back.
    std::string ProductText;
    // The Help menu's links (section "Help", keys "HomePage" and "Mail"): read, never written back.
    std::string HomePage = kDefaultHomePage;
    std::string AuthorMail = kDefaultAuthorMail;
    // The steps each open base keeps for undo ("UndoSteps" of "Base"): read, never written back.
    int32_t UndoSteps = 100;

    TSetup();
    bool operator==(const TSetup&) const = default;
};

// The one settings record of the program.
TSetup& Setup();

// ---- The table of plain keys ---------------------------------------------------------------------

enum class TSettingType { Text, Integer, YesNo, Colour };

// Where a key is read and written among the keys with their own rules (splitters, lists, filters).
enum class TSettingGroup {
    Front,     // before the splitters
    InfoPanel, // after the splitters, before the recent list and the open bases
    View,      // after the open bases, before the filters
    Rest,      // after the filters
};

struct TSettingKey {
    TSettingGroup group;
    const char* section;
    const char* key;
    TSettingType type;
    std::string TSetup::*text = nullptr; // Text
    int32_t TSetup::*number = nullptr;   // Integer and Colour
    bool TSetup::*yesNo = nullptr;       // YesNo
    const char* textDefault = "";
    int32_t numberDefault = 0; // yes/no: 1 or 0
    // When set, the default is the value already read into this field (read earlier in the table).
    int32_t TSetup::*defaultFrom = nullptr;
    // Only for numbers the program adds beyond the dialog's settings: outside this range, the default.
    int32_t minValue = INT32_MIN;
    int32_t maxValue = INT32_MAX;
    bool written = true; // false: read only, kept in the file as the user wrote it
};

std::span<const TSettingKey> SettingKeys();

// ---- Reading and writing the settings file -------------------------------------------------------

// Values that depend on the main window, passed in so the settings stay free of widgets.
struct TSettingsWindowInputs {
    int mainWindowWidth;
    int infoPanelHeight;
};

// Fills setup from the settings file at path, and recentFiles (newest first). A missing file or key
// gives the defaults; the file is never written here.
void LoadSettings(TSetup& setup, const std::string& path, const TSettingsWindowInputs& inputs,
                  std::vector<std::string>& recentFiles);

// The stored filter texts of setup.BasesToOpen: element i belongs to BasesToOpen[i], read by its
// position in the stored list. Empty lists when SaveFilters is off or nothing is stored.
std::vector<std::vector<std::string>> LoadBaseFilters(const std::string& path, const TSetup& setup);

// What the main window holds at exit besides the settings record.
struct TSessionState {
    std::vector<std::string> recentFiles; // newest first
    std::vector<std::string> openBases;   // file names in tab order
    int currentTab = -1;
    std::vector<std::vector<std::string>> filters; // per tab, one text per column
};

// Writes the settings into the file at path, keeping every section and key it does not know (the
// window placements). A file or folder that cannot be written is left alone without a message; ui
// hears of a write-out that failed.
void SaveSettings(const TSetup& setup, const std::string& path, const TSessionState& session,
                  TUserInterface* ui = nullptr);

} // namespace orvisto
