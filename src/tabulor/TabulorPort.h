#pragma once
// What the exporter asks of the user and the desktop. Its texts are fixed English (it has no
// language files), and it needs three things the catalogue's port does not give in this form:
// choosing the base file, choosing where the workbook goes, opening the workbook. The Qt
// implementation opens the real dialogs; tests answer from a script.

#include <optional>
#include <string>

namespace orvisto::tabulor {

class TTabulorPort {
public:
    virtual ~TTabulorPort() = default;
    // A plain message box with an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // The browse dialog of the base file name ("*.ovb", the file must exist); nullopt when cancelled.
    virtual std::optional<std::string> ChooseBaseFile(const std::string& current) = 0;
    // The save dialog for the workbook, starting at suggestedPath; it asks before overwriting a
    // file. nullopt when cancelled.
    virtual std::optional<std::string> ChooseWorkbookFile(const std::string& suggestedPath) = 0;
    // Opens the file with the desktop's program for it; false when nothing could open it.
    virtual bool OpenInShell(const std::string& path) = 0;
    // The password of a base with the strong protection (a line edit showing no characters);
    // nullopt when cancelled. A port that cannot ask refuses such bases.
    virtual std::optional<std::string> AskPassword(const std::string& /*baseFile*/) { return std::nullopt; }
    // Lets pending window events run (the window shows its state while a large base is written).
    virtual void ProcessEvents() {}
};

} // namespace orvisto::tabulor
