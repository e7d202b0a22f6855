#pragma once
// The settings dialog's state without widgets: the values of its controls loaded from TSetup (number
// fields held inside their bounds), the enabling rules, the installed skins and languages with the
// selected entries, the sample grid of the skin preview, and OK's write-back with the change flags.
// TSetupForm (SetupUnit.h) shows this state and forwards its controls' events here.

#include "settings/CellPaint.h"

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace orvisto {

struct TSetup;

// A number field: its bounds and step; a value outside the bounds shows and stores as the nearest.
struct TNumberRange {
    int32_t min;
    int32_t max;
    int32_t step;
    int32_t Clamp(int32_t value) const { return value < min ? min : value > max ? max : value; }
};

inline constexpr TNumberRange kAutoSaveMinutesRange{10, 90, 5};
inline constexpr TNumberRange kNewRecDaysRange{1, 99, 1};
inline constexpr TNumberRange kDebtReminderDaysRange{1, 999, 1};
inline constexpr TNumberRange kLogLimitRange{1, 1024, 1};

struct TLanguageChoice {
    std::string fileName;
    std::string languageName;
    std::string copyright;
};

// The columns of the sample grid and its five rows (row 0 the heading).
inline constexpr int kSampleColumnWidths[3] = {18, 28, 128};
inline constexpr int kSampleRows = 5;

class TSetupDialogState {
public:
    // The controls, named after them.
    bool OpenBases = false;
    bool LoadFilters = false;
    bool MakeBackUp = false;
    bool WarningDoubleNames = false;
    bool AssociateFiles = false;
    bool AutoSave = false;
    int32_t ASMinutes = 0;
    bool NewRecShow = false;
    int32_t NewRecDays = 0;
    int32_t ShowHints = 0;         // the checked radio button: 0 shNoHint, 1 shShowHint, 2 shShowSvod
    int32_t DoubleClickAction = 0; // item index 0 to 6
    bool ShowImages = false;
    bool ShowInfo = false;
    bool AutoColSizing = false;
    bool CollatedSort = false;
    bool DebttoFirst = false;
    bool DebtReminder = false;
    int32_t DebtReminderDays = 0;
    bool CnfDel = false;
    bool CnfMultiDel = false;
    bool CnfDictdel = false;
    bool CnfReturn = false;
    bool CnfExit = false;
    bool cbLogFile = false;
    bool cbLogFileLimited = false;
    int32_t RxLogLimit = 0;

    // FormActivate: every control from setup, then the skins of skins/ and the languages of
    // languages/ of the program folder, the stored ones selected (names compared without case).
    void Load(const TSetup& setup);
    // btOkClick: the controls into setup; a different skin or language is loaded and flagged.
    void Store(TSetup& setup) const;

    // Enabling rules.
    bool LoadFiltersEnabled() const { return OpenBases; }
    bool ASMinutesEnabled() const { return AutoSave; }
    bool NewRecDaysEnabled() const { return NewRecShow; }
    bool DebtReminderDaysEnabled() const { return DebtReminder; }
    bool LogLimitedEnabled() const { return cbLogFile; }
    bool LogLimitEnabled() const { return cbLogFile && cbLogFileLimited; }

    // Skins: the file names listed, the selected one (-1 none) and its picture for the preview.
    const std::vector<std::string>& Skins() const { return skins; }
    int SelectedSkin() const { return selectedSkin; }
    // SkinListClick: selects entry index and reads its picture (a null image when unreadable).
    void SelectSkin(int index);
    const QImage& PreviewSkin() const { return previewSkin; }
    // The toolbar buttons whose normal pictures the preview shows, in its order.
    static const std::vector<int>& PreviewButtons();
    QImage PreviewPicture(int k) const;

    // Languages: the listed files with their names and credit lines, the selected one (-1 none).
    const std::vector<TLanguageChoice>& Languages() const { return languages; }
    int SelectedLanguage() const { return selectedLanguage; }
    void SelectLanguage(int index);
    // The selected language's credit line; empty when none is selected.
    std::string AuthorText() const;

    // The sample grid's cell (col 0 to 2, row 0 to 4), painted like the record list with the
    // current colours and the previewed skin's marks (its skin pixels and icons refer to PreviewSkin).
    TCellPaint SampleCell(const TSetup& setup, int col, int row) const;
    static std::string SampleText(int col, int row);

private:
    std::vector<std::string> skins;
    int selectedSkin = -1;
    QImage previewSkin;
    std::vector<TLanguageChoice> languages;
    int selectedLanguage = -1;
};

// The installed skins: the "*.bmp" files of the skins folder that are plain files (hidden ones and
// folders left out) and can be read as pictures, by name.
std::vector<std::string> InstalledSkins();
// The installed languages: the "*.lng" files of the languages folder with both header entries in
// UTF-8, by name.
std::vector<TLanguageChoice> InstalledLanguages();

} // namespace orvisto
