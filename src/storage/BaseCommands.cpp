/*
 * Links the main window's open, save and save-as actions to the catalogue. Opening and saving
 * under another name first build a file choice that starts in the given base's folder, let the
 * user answer it, then hand the chosen path to the catalogue. A plain save writes the document
 * directly, without a dialog. A cancelled dialog changes nothing.
 */
#include "storage/BaseCommands.h"

#include "platform/UserInterface.h"
#include "storage/BaseModel.h"
#include "storage/Catalogue.h"
#include "storage/MyIniFiles.h"
#include "texts/FixedTexts.h"
#include "texts/LanguageTexts.h"

#include <QFileInfo>

namespace orvisto {

namespace {

// An index out of range (such as -1 for no tab) and an entry without a document both give an empty
// name.
std::string FileNameOf(const TCatalogue& catalogue, int b) {
    if (b < 0 || size_t(b) >= catalogue.Bases.size() || !catalogue.Bases[size_t(b)]->ini) return {};
    return catalogue.Bases[size_t(b)]->ini->FileName;
}

} // namespace

TFileChoice BaseFileChoice(bool save, const std::string& baseFile) {
    TFileChoice choice;
    choice.name = save ? "SaveBase" : "OpenBase";
    choice.caption = LangText(save ? "SaveDialogTitle" : "OpenDialogTitle");
    if (!baseFile.empty())
        choice.folder = QFileInfo(QString::fromStdString(baseFile)).absolutePath().toStdString();
    choice.filters = {FixedText(kBaseFileFilterText), FixedText(kAllFilesFilterText)};
    choice.defaultSuffix = "ovb";
    choice.mustExist = false;
    return choice;
}

int OpenBaseCommand(TCatalogue& catalogue, TUserInterface& ui, int currentBase) {
    // With currentBase -1 the name is empty, so the choice carries no starting folder.
    const std::optional<std::string> file =
        ui.ChooseOpenFile(BaseFileChoice(false, FileNameOf(catalogue, currentBase)));
    if (!file) return -1;
    return catalogue.OpenBaseFile(*file, false, false);
}

bool SaveBaseCommand(TCatalogue& catalogue, TUserInterface& ui, int b) {
    if (b < 0 || size_t(b) >= catalogue.Bases.size()) return false;
    TIniFile* ini = catalogue.Bases[size_t(b)]->ini.get();
    // Checked before the progress message, so a refused save shows nothing.
    if (!ini || ini->ReadOnly) return false;
    ui.ShowProgress(LangText("MessageSavingBase"));
    // The result is kept so that the progress message goes away after a failed write too.
    const bool written = ini->UpdateFile();
    ui.HideProgress();
    return written;
}

bool SaveBaseAsCommand(TCatalogue& catalogue, TUserInterface& ui, int b) {
    const std::string current = FileNameOf(catalogue, b);
    if (current.empty()) return false;
    TFileChoice choice = BaseFileChoice(true, current);
    // An open base is refused before anyone asks whether to replace it.
    choice.refusedByCommand = [&catalogue](const std::string& path) {
        return catalogue.IndexOfOpenBase(path) >= 0;
    };
    const std::optional<std::string> file = ui.ChooseSaveFile(choice);
    if (!file) return false;
    // SaveAs gets only the path; b has served for the check and the starting folder.
    return catalogue.SaveAs(*file);
}

} // namespace orvisto
