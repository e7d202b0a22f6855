#include "settings/Settings.h"

#include "storage/BaseFormat.h"
#include "storage/MyIniFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

namespace orvisto {

namespace {

constexpr char kInterface[] = "Interface";
constexpr char kMainFormMetrics[] = "MainFormMetrics";
constexpr char kRecentList[] = "RecentList";
constexpr char kOpenedBases[] = "OpenedBases";
constexpr char kFilters[] = "Filters";
constexpr char kBase[] = "Base";
constexpr char kLog[] = "Log";
constexpr char kFilter[] = "Filter";
constexpr char kPrinting[] = "Printing";
constexpr char kConfirmations[] = "Confirmations";
constexpr char kColors[] = "Colors";

// The recent-files menu holds at most this many entries.
constexpr int kMaxRecentFiles = 9;
// A damaged count must not make us read billions of missing keys; no real list comes near this.
constexpr int kMaxStoredEntries = 1000;

using G = TSettingGroup;

constexpr TSettingKey Text(G group, const char* section, const char* key, std::string TSetup::*field,
                           const char* defaultValue) {
    TSettingKey k{group, section, key, TSettingType::Text};
    k.text = field;
    k.textDefault = defaultValue;
    return k;
}

constexpr TSettingKey Integer(G group, const char* section, const char* key, int32_t TSetup::*field,
                              int32_t defaultValue) {
    TSettingKey k{group, section, key, TSettingType::Integer};
    k.number = field;
    k.numberDefault = defaultValue;
    return k;
}

// A number read from the file but never written into it: kept only when the user puts it there.
constexpr TSettingKey ReadOnlyInteger(const char* section, const char* key, int32_t TSetup::*field,
                                      int32_t defaultValue, int32_t minValue, int32_t maxValue) {
    TSettingKey k = Integer(G::Rest, section, key, field, defaultValue);
    k.minValue = minValue;
    k.maxValue = maxValue;
    k.written = false;
    return k;
}

constexpr TSettingKey YesNo(G group, const char* section, const char* key, bool TSetup::*field,
                            bool defaultValue) {
    TSettingKey k{group, section, key, TSettingType::YesNo};
    k.yesNo = field;
    k.numberDefault = defaultValue ? 1 : 0;
    return k;
}

constexpr TSettingKey Colour(const char* key, int32_t TSetup::*field, int32_t defaultValue) {
    TSettingKey k{G::Rest, kColors, key, TSettingType::Colour};
    k.number = field;
    k.numberDefault = defaultValue;
    return k;
}

// A colour whose default is the value read for another colour key of the table.
constexpr TSettingKey ColourDefaultingTo(const char* key, int32_t TSetup::*field, int32_t TSetup::*from) {
    TSettingKey k = Colour(key, field, 0);
    k.defaultFrom = from;
    return k;
}

constexpr TSettingKey ReadOnlyText(const char* section, const char* key, std::string TSetup::*field,
                                   const char* defaultValue) {
    TSettingKey k = Text(G::Rest, section, key, field, defaultValue);
    k.written = false;
    return k;
}

// In reading order; each group is also written in this order.
const TSettingKey kSettingKeys[] = {
    Text(G::Front, kInterface, "Language", &TSetup::Language, "russian.lng"),
    Text(G::Front, kInterface, "Skin", &TSetup::Skin, "default.bmp"),
    YesNo(G::InfoPanel, kInterface, "ShowInfo", &TSetup::ShowInfo, true),
    YesNo(G::InfoPanel, kInterface, "ShowPicture", &TSetup::ShowPicture, true),
    YesNo(G::View, kInterface, "AutoSizeCols", &TSetup::AutoSizeCols, true),
    YesNo(G::View, kInterface, "NewCDSignShow", &TSetup::NewCDSignShow, true),
    Integer(G::View, kInterface, "NewCDSignDays", &TSetup::NewCDSignDays, 15),
    YesNo(G::View, kInterface, "DebtMoveToFirst", &TSetup::DebtMoveToFirst, false),
    YesNo(G::View, kInterface, "CollatedSort", &TSetup::CollatedSort, true),
    YesNo(G::View, kInterface, "SaveFilters", &TSetup::SaveFilters, false),
    YesNo(G::View, kInterface, "SaveBaseList", &TSetup::SaveBaseList, true),
    Integer(G::View, kInterface, "ShowHints", &TSetup::ShowHints, 1),
    YesNo(G::Rest, kBase, "MakeBackUp", &TSetup::MakeBackUp, false),
    YesNo(G::Rest, kBase, "WarningDoubleNames", &TSetup::WarningDoubleNames, false),
    YesNo(G::Rest, kBase, "AssociateFiles", &TSetup::AssociateFiles, false),
    Integer(G::Rest, kInterface, "DoubleClickAction", &TSetup::DoubleClickAction, 0),
    YesNo(G::Rest, kBase, "DebtWarnings", &TSetup::DebtWarnings, false),
    Integer(G::Rest, kBase, "DebtWarningDays", &TSetup::DebtWarningDays, 15),
    YesNo(G::Rest, kBase, "AutoSave", &TSetup::AutoSave, true),
    Integer(G::Rest, kBase, "AutoSaveMinutes", &TSetup::AutoSaveMinutes, 20),
    YesNo(G::Rest, kLog, "Enabled", &TSetup::LogEnabled, true),
    Integer(G::Rest, kLog, "MaxSizeLimit", &TSetup::LogMaxSizeLimit, 200),
    YesNo(G::Rest, kLog, "Limited", &TSetup::LogLimited, true),
    YesNo(G::Rest, kFilter, "UseWildCards", &TSetup::UseWildCards, true),
    YesNo(G::Rest, kFilter, "AsSubString", &TSetup::AsSubString, true),
    YesNo(G::Rest, kPrinting, "Descriptions", &TSetup::PrintDescriptions, true),
    YesNo(G::Rest, kPrinting, "EmptySplitter", &TSetup::PrintEmptySplitter, true),
    YesNo(G::Rest, kPrinting, "DataInLine", &TSetup::PrintDataInLine, true),
    YesNo(G::Rest, kConfirmations, "DeleteRecord", &TSetup::ConfirmDeleteRecord, true),
    YesNo(G::Rest, kConfirmations, "MultiDelete", &TSetup::ConfirmMultiDelete, true),
    YesNo(G::Rest, kConfirmations, "DeleteFromDict", &TSetup::ConfirmDeleteFromDict, true),
    YesNo(G::Rest, kConfirmations, "Returning", &TSetup::ConfirmReturning, true),
    YesNo(G::Rest, kConfirmations, "Exiting", &TSetup::ConfirmExiting, true),
    YesNo(G::Rest, kInterface, "ColorsFromSkin", &TSetup::ColorsFromSkin, true),
    Colour("TableFont", &TSetup::TableFont, SystemColour(scWindowText)),
    Colour("TableBackGround", &TSetup::TableBackGround, SystemColour(scWindow)),
    Colour("TableHeaderFont", &TSetup::TableHeaderFont, SystemColour(scButtonText)),
    Colour("TableHeaderBackGround", &TSetup::TableHeaderBackGround, SystemColour(scButtonFace)),
    Colour("TableSelectedFont", &TSetup::TableSelectedFont, SystemColour(scHighlightText)),
    Colour("TableSelectedBackGround", &TSetup::TableSelectedBackGround, SystemColour(scHighlight)),
    Colour("TableSelectedCellBackGround", &TSetup::TableSelectedCellBackGround, RgbColour(0, 0, 255)),
    Colour("TableOwnerFont", &TSetup::TableOwnerFont, RgbColour(0, 0, 255)),
    ColourDefaultingTo("TableOwnerBackGround", &TSetup::TableOwnerBackGround, &TSetup::TableBackGround),
    Colour("TableDebtorFont", &TSetup::TableDebtorFont, RgbColour(255, 0, 0)),
    ColourDefaultingTo("TableDebtorBackGround", &TSetup::TableDebtorBackGround, &TSetup::TableBackGround),
    Colour("FormFont", &TSetup::FormFont, SystemColour(scWindowText)),
    Colour("FormBackGround", &TSetup::FormBackGround, SystemColour(scButtonFace)),
    ReadOnlyInteger(kBase, "UndoSteps", &TSetup::UndoSteps, 100, 1, 10000),
    ReadOnlyText(kBase, "ProductText", &TSetup::ProductText, kDefaultProductText),
    ReadOnlyText("Help", "HomePage", &TSetup::HomePage, kDefaultHomePage),
    ReadOnlyText("Help", "Mail", &TSetup::AuthorMail, kDefaultAuthorMail),
};

void ReadKey(TIniFile& ini, const TSettingKey& k, TSetup& setup) {
    switch (k.type) {
    case TSettingType::Text:
        setup.*k.text = ini.ReadString(k.section, k.key, k.textDefault);
        break;
    case TSettingType::Integer:
    case TSettingType::Colour: {
        const int32_t fallback = k.defaultFrom ? setup.*k.defaultFrom : k.numberDefault;
        // A setting of the dialog keeps any valid integer as read, even outside the dialog's range:
        // the dialog shows the nearest bound, and a choice without a command does nothing.
        const int32_t value = ini.ReadInteger(k.section, k.key, fallback);
        setup.*k.number = value < k.minValue || value > k.maxValue ? fallback : value;
        break;
    }
    case TSettingType::YesNo:
        setup.*k.yesNo = ini.ReadBool(k.section, k.key, k.numberDefault != 0);
        break;
    }
}

bool HasLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

// The store keeps one line per key: a line break inside a value would split it into foreign lines.
std::string OneLine(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return text;
}

void WriteKey(TIniFile& ini, const TSettingKey& k, const TSetup& setup) {
    if (!k.written) return;
    switch (k.type) {
    case TSettingType::Text:
        ini.WriteString(k.section, k.key, OneLine(setup.*k.text));
        break;
    case TSettingType::Integer:
    case TSettingType::Colour:
        ini.WriteInteger(k.section, k.key, setup.*k.number);
        break;
    case TSettingType::YesNo:
        ini.WriteBool(k.section, k.key, setup.*k.yesNo);
        break;
    }
}

void ReadGroup(TIniFile& ini, TSettingGroup group, TSetup& setup) {
    for (const TSettingKey& k : kSettingKeys)
        if (k.group == group) ReadKey(ini, k, setup);
}

void WriteGroup(TIniFile& ini, TSettingGroup group, const TSetup& setup) {
    for (const TSettingKey& k : kSettingKeys)
        if (k.group == group) WriteKey(ini, k, setup);
}

std::string Numbered(const char* prefix, int k) {
    return prefix + std::to_string(k);
}
std::string FilterCountKey(int base) {
    return "Filter_" + std::to_string(base) + "_count";
}
std::string FilterTextKey(int base, int j) {
    return "Filter_" + std::to_string(base) + "_" + std::to_string(j);
}

bool IsFile(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).isFile();
}

// The store writes through a temporary file beside the settings file and renames it over the old
// one, so a folder we cannot write makes the file unwritable even when the file itself is not.
// The effective user counts, as it does for the file operations themselves.
bool FolderWritable(const std::string& path) {
    const QString folder = QFileInfo(QString::fromStdString(path)).absolutePath();
    return ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

} // namespace

TSetup::TSetup() : ProductText(kDefaultProductText) {}

TSetup& Setup() {
    static TSetup setup;
    return setup;
}

std::span<const TSettingKey> SettingKeys() {
    return kSettingKeys;
}

void LoadSettings(TSetup& setup, const std::string& path, const TSettingsWindowInputs& inputs,
                  std::vector<std::string>& recentFiles) {
    TIniFile ini(path, false);
    setup.SettingsReadOnly = ini.ReadOnly || !FolderWritable(path);

    ReadGroup(ini, G::Front, setup);

    int32_t vertical = ini.ReadInteger(kMainFormMetrics, "VerticalSplitter", 100);
    if (vertical < 30 || vertical > inputs.mainWindowWidth - 30) vertical = 100;
    setup.VerticalSplitter = vertical;
    setup.HorizontalSplitter =
        ini.ReadInteger(kMainFormMetrics, "HorizontalSplitter", inputs.infoPanelHeight / 2);

    ReadGroup(ini, G::InfoPanel, setup);

    // Recent files stay listed even when they no longer exist: opening one reports it then.
    const int recentCount = std::min(ini.ReadInteger(kRecentList, "Files", 0), kMaxRecentFiles);
    recentFiles.clear();
    for (int k = 1; k <= recentCount; ++k) {
        std::string name = ini.ReadString(kRecentList, Numbered("File", k), "");
        if (!name.empty()) recentFiles.push_back(std::move(name));
    }

    // Bases that vanished are dropped; the others keep their stored position, which finds their filter.
    setup.BasesToOpen.clear();
    const int baseCount = std::min(ini.ReadInteger(kOpenedBases, "Bases", 0), kMaxStoredEntries);
    if (baseCount > 0) {
        for (int k = 1; k <= baseCount; ++k) {
            std::string name = ini.ReadString(kOpenedBases, Numbered("Base", k), "");
            if (!name.empty() && IsFile(name)) setup.BasesToOpen.push_back({std::move(name), k - 1});
        }
        setup.OpenedTab = ini.ReadInteger(kOpenedBases, "Opened", -1);
    }

    ReadGroup(ini, G::View, setup);
    ReadGroup(ini, G::Rest, setup);

    // Nothing was changed, so freeing the store writes nothing; make sure of it.
    ini.ReadOnly = true;

    SetProductText(setup.ProductText);
}

std::vector<std::vector<std::string>> LoadBaseFilters(const std::string& path, const TSetup& setup) {
    std::vector<std::vector<std::string>> filters(setup.BasesToOpen.size());
    if (!setup.SaveFilters || setup.BasesToOpen.empty()) return filters;
    TIniFile ini(path, true);
    for (size_t i = 0; i < filters.size(); ++i) {
        const int position = setup.BasesToOpen[i].position;
        const int count = std::min(ini.ReadInteger(kFilters, FilterCountKey(position), 0), kMaxStoredEntries);
        for (int j = 0; j < count; ++j)
            filters[i].push_back(ini.ReadString(kFilters, FilterTextKey(position, j), ""));
    }
    return filters;
}

void SaveSettings(const TSetup& setup, const std::string& path, const TSessionState& session,
                  TUserInterface* ui) {
    // Reading the current file first keeps what others wrote into it (the window placements).
    TIniFile ini(path, false, ui);
    // A file that cannot be written is silently left as it is.
    if (!FolderWritable(path)) ini.ReadOnly = true;

    WriteGroup(ini, G::Front, setup);
    ini.WriteInteger(kMainFormMetrics, "VerticalSplitter", setup.VerticalSplitter);
    ini.WriteInteger(kMainFormMetrics, "HorizontalSplitter", setup.HorizontalSplitter);
    WriteGroup(ini, G::InfoPanel, setup);

    // A name with a line break cannot be stored as one value; such a file is left out of the menu.
    std::vector<const std::string*> recent;
    for (const std::string& name : session.recentFiles)
        if (!HasLineBreak(name)) recent.push_back(&name);
    ini.EraseSection(kRecentList);
    ini.WriteInteger(kRecentList, "Files", int32_t(recent.size()));
    for (size_t k = 0; k < recent.size(); ++k)
        ini.WriteString(kRecentList, Numbered("File", int(k + 1)), *recent[k]);

    const int tabs = int(session.openBases.size());
    ini.EraseSection(kOpenedBases);
    if (setup.SaveBaseList) {
        ini.WriteInteger(kOpenedBases, "Bases", tabs);
        if (tabs > 0) {
            // An unstorable name is written empty, so the later bases keep their positions.
            for (int k = 1; k <= tabs; ++k) {
                const std::string& name = session.openBases[k - 1];
                ini.WriteString(kOpenedBases, Numbered("Base", k), HasLineBreak(name) ? std::string() : name);
            }
            ini.WriteInteger(kOpenedBases, "Opened", session.currentTab);
        }
    }

    WriteGroup(ini, G::View, setup);

    ini.EraseSection(kFilters);
    if (setup.SaveFilters && setup.SaveBaseList && tabs > 0) {
        ini.WriteInteger(kFilters, "FiltersCount", tabs);
        static const std::vector<std::string> kNoFilter;
        for (int i = 0; i < tabs; ++i) {
            const auto& filter = size_t(i) < session.filters.size() ? session.filters[i] : kNoFilter;
            ini.WriteInteger(kFilters, FilterCountKey(i), int32_t(filter.size()));
            for (size_t j = 0; j < filter.size(); ++j)
                ini.WriteString(kFilters, FilterTextKey(i, int(j)), OneLine(filter[j]));
        }
    }

    WriteGroup(ini, G::Rest, setup);
    // Freeing the store writes the file out, unless it is read-only.
}

QColor ResolveColor(int32_t value) {
    if (!IsSystemColour(value)) {
        const auto v = uint32_t(value);
        return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
    }
    struct TRole {
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
    };
    constexpr auto A = QPalette::Active;
    // Indexed by system colour index. Grids are drawn on Base with Text, as item views are.
    static const TRole kRoles[] = {
        {A, QPalette::Button},                           // 0 scroll bar
        {A, QPalette::Window},                           // 1 background (desktop)
        {A, QPalette::Highlight},                        // 2 active caption
        {A, QPalette::Mid},                              // 3 inactive caption
        {A, QPalette::Window},                           // 4 menu
        {A, QPalette::Base},                             // 5 window
        {A, QPalette::Shadow},                           // 6 window frame
        {A, QPalette::WindowText},                       // 7 menu text
        {A, QPalette::Text},                             // 8 window text
        {A, QPalette::HighlightedText},                  // 9 caption text
        {A, QPalette::Button},                           // 10 active border
        {A, QPalette::Button},                           // 11 inactive border
        {A, QPalette::Dark},                             // 12 application workspace
        {A, QPalette::Highlight},                        // 13 highlight
        {A, QPalette::HighlightedText},                  // 14 highlight text
        {A, QPalette::Button},                           // 15 button face
        {A, QPalette::Dark},                             // 16 button shadow
        {QPalette::Disabled, QPalette::Text},            // 17 grey text
        {A, QPalette::ButtonText},                       // 18 button text
        {QPalette::Inactive, QPalette::HighlightedText}, // 19 inactive caption text
        {A, QPalette::Light},                            // 20 button highlight
        {A, QPalette::Shadow},                           // 21 3D dark shadow
        {A, QPalette::Midlight},                         // 22 3D light
        {A, QPalette::ToolTipText},                      // 23 info text
        {A, QPalette::ToolTipBase},                      // 24 info background
        {A, QPalette::Text},                             // 25 (unused)
        {A, QPalette::Link},                             // 26 hot light
        {A, QPalette::Highlight},                        // 27 active caption gradient
        {A, QPalette::Mid},                              // 28 inactive caption gradient
        {A, QPalette::Highlight},                        // 29 menu highlight
        {A, QPalette::Window},                           // 30 menu bar
    };
    const uint32_t index = uint32_t(value) & 0x7FFFFFFFu;
    const QPalette palette = QGuiApplication::palette();
    // An index no system has falls back to the grid's text colour rather than to nothing.
    if (index >= std::size(kRoles)) return palette.color(A, QPalette::Text);
    return palette.color(kRoles[index].group, kRoles[index].role);
}

} // namespace orvisto
