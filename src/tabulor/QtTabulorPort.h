#pragma once
// The exporter's port on Qt Widgets: message boxes, the file dialogs, the shell.

#include "tabulor/TabulorPort.h"

class QWidget;

namespace orvisto::tabulor {

class TQtTabulorPort : public TTabulorPort {
public:
    void ShowMessage(const std::string& text) override;
    std::optional<std::string> ChooseBaseFile(const std::string& current) override;
    std::optional<std::string> AskPassword(const std::string& baseFile) override;
    std::optional<std::string> ChooseWorkbookFile(const std::string& suggestedPath) override;
    bool OpenInShell(const std::string& path) override;
    void ProcessEvents() override;

    QWidget* parent = nullptr; // the window the dialogs belong to
};

} // namespace orvisto::tabulor
