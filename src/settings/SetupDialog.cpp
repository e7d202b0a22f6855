/*
 * Carries the settings between a TSetup record and the state of the settings dialog, and works out
 * what the dialog previews. Load copies the record, brings numbers into range and lists the
 * installed skins and languages, so it has to run before Store, which overwrites the record from
 * that state. SelectSkin and SelectLanguage keep the chosen indexes either valid or -1, and the
 * other methods index the lists relying on this. A skin choice only changes the preview picture
 * until Store loads it for the program. SampleCell combines that picture with the colours of the
 * record it is given.
 */
#include "settings/SetupDialog.h"

#include "platform/Paths.h"
#include "platform/TextUtils.h"
#include "settings/Settings.h"
#include "settings/Skins.h"
#include "texts/FixedTexts.h"
#include "texts/LanguageTexts.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QStringDecoder>

#include <algorithm>
#include <iterator>

namespace orvisto {

namespace {

// Plain files of a folder matching pattern (hidden files and folders left out), sorted by name so
// the lists do not follow the file system's order.
std::vector<std::string> FilesOf(const std::string& folder, const char* pattern) {
    const QDir dir(QString::fromStdString(folder));
    // QDir matches the pattern without regard to letter case unless told otherwise, so "*.bmp"
    // also finds "A.BMP". A missing folder gives an empty list.
    const QStringList names = dir.entryList({QString::fromLatin1(pattern)}, QDir::Files | QDir::Readable,
                                            QDir::Name | QDir::IgnoreCase);
    std::vector<std::string> files;
    files.reserve(size_t(names.size()));
    for (const QString& name : names) files.push_back(name.toStdString());
    return files;
}

// Returns the first match or -1. The comparison is SameText, so the entry found may be spelled
// differently from the wanted name; Store later copies the list's spelling into the setting.
template <class List, class Name> int IndexOfName(const List& list, const std::string& wanted, Name name) {
    for (size_t i = 0; i < list.size(); ++i)
        if (SameText(name(list[i]), wanted)) return int(i);
    return -1;
}

bool IsUtf8(const std::string& text) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoded text is dropped; decoding only makes the decoder notice bad bytes. For example,
    // 0xCF followed by 0xF0 fails, because 0xCF needs a continuation byte after it, while pure
    // ASCII passes.
    const QString decoded = decoder.decode(QByteArrayView(text.data(), qsizetype(text.size())));
    return !decoder.hasError();
}

TPaintColour Value(int32_t colour) {
    return {TPaintColour::Source::Value, colour, 0, 0};
}
TPaintColour Pixel(QPoint at) {
    return {TPaintColour::Source::SkinPixel, 0, at.x(), at.y()};
}
TSkinIcon Icon(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

// The sample grid's marks: column 1 of rows 1 to 4.
char SampleMark(int row) {
    switch (row) {
    case 1:
        return 'N';
    case 3:
        return 'D';
    case 4:
        return 'O';
    // Row 2, like the header row, has no mark; callers test this 0 as false.
    default:
        return 0;
    }
}

} // namespace

std::vector<std::string> InstalledSkins() {
    std::vector<std::string> skins;
    const std::string folder = ProgramFolder() + "skins/";
    for (std::string& name : FilesOf(folder, "*.bmp")) {
        // A file that is no picture would leave every picture blank once chosen; it is not offered.
        QImageReader reader(QString::fromStdString(folder + name));
        // The name is moved only now, after the reader has got its path from it. canRead checks
        // the format without decoding the whole picture.
        if (reader.canRead()) skins.push_back(std::move(name));
    }
    return skins;
}

std::vector<TLanguageChoice> InstalledLanguages() {
    std::vector<TLanguageChoice> languages;
    for (std::string& name : FilesOf(ProgramFolder() + "languages/", "*.lng")) {
        const TLanguageHeader header = ReadLanguageHeader(name);
        // A file of an older program in an 8-bit code page would show its name and texts garbled.
        if (header.isLanguage && IsUtf8(header.languageName) && IsUtf8(header.copyright))
            languages.push_back({std::move(name), header.languageName, header.copyright});
    }
    return languages;
}

// Out-of-range numbers are clamped here because LoadSettings keeps them as read: a stored
// ShowHints of 7 shows as 2, and a following Store writes 2 into the record.
void TSetupDialogState::Load(const TSetup& s) {
    OpenBases = s.SaveBaseList;
    LoadFilters = s.SaveFilters;
    MakeBackUp = s.MakeBackUp;
    WarningDoubleNames = s.WarningDoubleNames;
    AssociateFiles = s.AssociateFiles;
    AutoSave = s.AutoSave;
    ASMinutes = kAutoSaveMinutesRange.Clamp(s.AutoSaveMinutes);
    NewRecShow = s.NewCDSignShow;
    NewRecDays = kNewRecDaysRange.Clamp(s.NewCDSignDays);
    ShowHints = std::clamp(s.ShowHints, 0, 2);
    DoubleClickAction = std::clamp(s.DoubleClickAction, 0, 6);
    ShowImages = s.ShowPicture;
    ShowInfo = s.ShowInfo;
    AutoColSizing = s.AutoSizeCols;
    CollatedSort = s.CollatedSort;
    DebttoFirst = s.DebtMoveToFirst;
    DebtReminder = s.DebtWarnings;
    DebtReminderDays = kDebtReminderDaysRange.Clamp(s.DebtWarningDays);
    CnfDel = s.ConfirmDeleteRecord;
    CnfMultiDel = s.ConfirmMultiDelete;
    CnfDictdel = s.ConfirmDeleteFromDict;
    CnfReturn = s.ConfirmReturning;
    CnfExit = s.ConfirmExiting;
    cbLogFile = s.LogEnabled;
    cbLogFileLimited = s.LogLimited;
    RxLogLimit = kLogLimitRange.Clamp(s.LogMaxSizeLimit);

    skins = InstalledSkins();
    // The list must be filled first, since SelectSkin checks the index against it. A skin that is
    // not installed gives -1, which clears the preview and makes Store leave the setting alone.
    SelectSkin(IndexOfName(skins, s.Skin, [](const std::string& n) -> const std::string& { return n; }));

    languages = InstalledLanguages();
    selectedLanguage = IndexOfName(languages, s.Language,
                                   [](const TLanguageChoice& l) -> const std::string& { return l.fileName; });
}

// SkinChanged and LanguageChanged are only ever raised here, not reset, so whoever reacts to them
// has to clear them.
void TSetupDialogState::Store(TSetup& s) const {
    s.SaveBaseList = OpenBases;
    s.SaveFilters = LoadFilters; // stored even while disabled
    s.MakeBackUp = MakeBackUp;
    s.WarningDoubleNames = WarningDoubleNames;
    s.AssociateFiles = AssociateFiles;
    s.AutoSave = AutoSave;
    // Clamped again, since the field may have changed after Load.
    s.AutoSaveMinutes = kAutoSaveMinutesRange.Clamp(ASMinutes);
    s.NewCDSignShow = NewRecShow;
    s.NewCDSignDays = kNewRecDaysRange.Clamp(NewRecDays);
    s.ShowHints = std::clamp(ShowHints, 0, 2);
    s.DoubleClickAction = std::clamp(DoubleClickAction, 0, 6);
    s.ShowPicture = ShowImages;
    s.ShowInfo = ShowInfo;
    s.AutoSizeCols = AutoColSizing;
    s.CollatedSort = CollatedSort;
    s.DebtMoveToFirst = DebttoFirst;
    s.DebtWarnings = DebtReminder;
    s.DebtWarningDays = kDebtReminderDaysRange.Clamp(DebtReminderDays);
    s.ConfirmDeleteRecord = CnfDel;
    s.ConfirmMultiDelete = CnfMultiDel;
    s.ConfirmDeleteFromDict = CnfDictdel;
    s.ConfirmReturning = CnfReturn;
    s.ConfirmExiting = CnfExit;
    s.LogEnabled = cbLogFile;
    s.LogLimited = cbLogFileLimited;
    s.LogMaxSizeLimit = kLogLimitRange.Clamp(RxLogLimit);

    // LoadSkin runs only when the name really differs. The second SameText test is needed because
    // the first branch is also skipped when loading fails, and then the old name must stay.
    if (selectedSkin >= 0) {
        const std::string& skin = skins[size_t(selectedSkin)];
        // A skin that cannot be loaded any more keeps the one in use.
        if (!SameText(skin, s.Skin) && LoadSkin(skin)) {
            s.Skin = skin;
            s.SkinChanged = true;
        } else if (SameText(skin, s.Skin)) {
            s.Skin = skin; // the name as the file has it, when the setting's letter case differed
        }
    }
    if (selectedLanguage >= 0) {
        const std::string& language = languages[size_t(selectedLanguage)].fileName;
        // A difference in letter case alone neither reloads the texts nor raises LanguageChanged.
        if (!SameText(language, s.Language)) {
            s.Language = language;
            LoadLanguage(language);
            s.LanguageChanged = true;
        } else {
            s.Language = language; // the name as the file has it
        }
    }
}

void TSetupDialogState::SelectSkin(int index) {
    if (index < 0 || size_t(index) >= skins.size()) {
        selectedSkin = -1;
        previewSkin = QImage();
        return;
    }
    selectedSkin = index;
    // The index stays selected even if the picture comes back null; PreviewPicture and SampleCell
    // test for that themselves.
    previewSkin = ReadSkin(skins[size_t(index)]);
}

// The order fixes the meaning of k in PreviewPicture: 0 is the new-base button, 5 the print
// button.
const std::vector<int>& TSetupDialogState::PreviewButtons() {
    static const std::vector<int> buttons{kNewBaseButton,  kOpenBaseButton, kSaveAsButton,
                                          kColSetupButton, kPasswordButton, kPrintButton};
    return buttons;
}

QImage TSetupDialogState::PreviewPicture(int k) const {
    const auto& buttons = PreviewButtons();
    // The negative test comes before the cast, which would turn -1 into a huge number.
    if (previewSkin.isNull() || k < 0 || size_t(k) >= buttons.size()) return QImage();
    return ToolbarPicture(previewSkin, buttons[size_t(k)], kStateNormal);
}

void TSetupDialogState::SelectLanguage(int index) {
    // Any index outside the list becomes -1, so Store and AuthorText need to check only the sign.
    selectedLanguage = index >= 0 && size_t(index) < languages.size() ? index : -1;
}

std::string TSetupDialogState::AuthorText() const {
    return selectedLanguage < 0 ? std::string() : languages[size_t(selectedLanguage)].copyright;
}

std::string TSetupDialogState::SampleText(int col, int row) {
    // Column 2 indexes the texts by row, so there must be exactly one per sample row.
    static_assert(std::size(kSkinSampleTexts) == kSampleRows);
    if (row < 0 || row >= kSampleRows) return {};
    if (col == 2) return FixedText(kSkinSampleTexts[row]);
    if (col == 1 && SampleMark(row)) return std::string(1, SampleMark(row));
    if (col == 0 && (row == 1 || row == 2)) return "1";
    return {};
}

// Later assignments override earlier ones. In row 3 (mark D), column 2 starts with the table
// background and ends with the debtor background and font; column 1 starts with the header
// colours, then takes the lent mark's skin pixel, its icon and the debtor font.
TCellPaint TSetupDialogState::SampleCell(const TSetup& setup, int col, int row) const {
    TCellPaint p;
    if (col < 0 || col > 2 || row < 0 || row >= kSampleRows) return p;
    p.paint = true;
    // The two left columns and the top row are drawn as headers.
    const bool fixed = col < 2 || row == 0;
    const char mark = row > 0 ? SampleMark(row) : 0;
    const std::string text = SampleText(col, row);

    p.brush = Value(fixed ? setup.TableHeaderBackGround : setup.TableBackGround);
    p.line = fixed ? setup.TableHeaderFont : setup.TableHeaderBackGround;
    if (col >= 2 && row > 0) {
        if (mark == 'O') p.brush = Value(setup.TableOwnerBackGround);
        if (mark == 'D') p.brush = Value(setup.TableDebtorBackGround);
    }
    // Without a preview picture the mark cells keep the header background and get no icon.
    if (!previewSkin.isNull()) {
        auto markAt = [&](TMark m) {
            p.brush = Pixel(MarkBackgroundPoint(m));
            p.icons.push_back(Icon(MarkRect(m)));
        };
        // The text of column 0 is never painted; it only decides that rows 1 and 2 get the row
        // mark.
        if (col == 0 && !text.empty()) markAt(TMark::Row);
        if (col == 1 && mark == 'O') markAt(TMark::Owner);
        if (col == 1 && mark == 'N') markAt(TMark::New);
        if (col == 1 && mark == 'D') markAt(TMark::Lent);
    }

    p.font = setup.TableFont;
    if (fixed) {
        p.bold = row == 0;
        p.font = setup.TableHeaderFont;
    }
    // This must follow the header font above, so that the mark also colours the two fixed columns
    // of its row.
    if (row > 0 && mark == 'O') p.font = setup.TableOwnerFont;
    if (row > 0 && mark == 'D') p.font = setup.TableDebtorFont;
    // The left columns show their marks as icons, so their letters and digits are not passed on as
    // text.
    if (col >= 2) p.text = text;
    return p;
}

} // namespace orvisto
