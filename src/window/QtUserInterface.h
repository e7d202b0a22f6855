#pragma once
// The user-interface port on Qt Widgets: message boxes, the password window, the input box, the
// date dialog, the file dialogs, and the shell through QDesktopServices.

#include "platform/UserInterface.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace orvisto {

class TPasswordForm;

class TQtUserInterface : public TUserInterface {
public:
    explicit TQtUserInterface(QWidget* parent = nullptr);
    ~TQtUserInterface() override;
    TQtUserInterface(const TQtUserInterface&) = delete;
    TQtUserInterface& operator=(const TQtUserInterface&) = delete;

    void ShowMessage(const std::string& text, TMessageKind kind = TMessageKind::Info) override;
    bool AskYesNo(const std::string& text) override;
    TPasswordAnswer AskPassword(const std::string& caption, bool allowReadOnly) override;
    TNewPasswordAnswer AskNewPassword(const std::string& baseName, bool noPasswordYet,
                                      bool strongNow = false) override;
    std::optional<std::string> AskText(const std::string& caption, const std::string& prompt,
                                       const std::string& initial) override;
    std::optional<int> AskDate(const std::string& caption, int initialDay) override;
    std::optional<std::vector<int>> ChooseEntries(TBase& base, int dictionary, bool multiple,
                                                  const std::vector<int>& preselected) override;
    std::optional<std::string> ChooseOpenFile(const TFileChoice& choice) override;
    std::optional<std::string> ChooseSaveFile(const TFileChoice& choice) override;
    std::optional<std::string> ChooseFolder(const std::string& caption, const std::string& folder) override;
    void ShowProgress(const std::string& text) override;
    void HideProgress() override;
    bool OpenInShell(const std::string& target) override;

    // The one password window, created on first use; the password command shows the same one.
    TPasswordForm& PasswordForm();
    // Chooses entries of a dictionary: the window that sets the port up gives its dictionary editor,
    // so the port needs no window of a subsystem. Unset, nothing is chosen.
    std::function<std::optional<std::vector<int>>(TBase& base, int dictionary, bool multiple,
                                                  const std::vector<int>& preselected)>
        chooseEntries;

    // Called with true before a message box or prompt opens and with false after it closed, so a
    // window that stays on top (the start-up splash) can step back while the user is asked.
    std::function<void(bool open)> onModal;

    // A mailto link is opened only when the desktop names a program for it (xdg-mime): xdg-open
    // starts and reports success without one. Set by the main window for the running program; a
    // port made elsewhere hands every link on.
    bool askDesktopForMailProgram = false;

    // The main window's message window; until it is set, progress is not shown.
    std::function<void(const std::string&)> onShowProgress;
    std::function<void()> onHideProgress;

private:
    QWidget* parent;
    QPointer<TPasswordForm> passwordForm;
};

} // namespace orvisto
