#pragma once
// TPasswordForm: the small modal window that sets or removes a base's password and asks for it when
// a protected base is opened. Its rules are TPasswordEntry's; the window shows that state, forwards
// its buttons and reads its texts from the language at every activation.

#include "design/BasePassword.h"

#include <QDialog>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orvisto {

class TUserInterface;

class TPasswordForm : public QDialog, public TPasswordEntry {
    Q_OBJECT

public:
    static constexpr int kHelpContext = 13;

    // ui receives the window's messages; it may be null (no messages are shown then).
    explicit TPasswordForm(TUserInterface* ui, QWidget* parent = nullptr);

    // True when "read-only without password" is chosen (meaningful while setting a password).
    bool readOnlyModeSelected() const;
    // True when the strong protection (encrypted) is chosen.
    bool strongModeSelected() const;
    TPasswordResult Result() const { return MakeResult(readOnlyModeSelected(), strongModeSelected()); }

    // Closes the splash window if it is still up; set by the main window.
    static std::function<void()> CloseSplash;

public slots:
    void btOkClick();
    void btCancelClick();
    void btROnlyClick();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ApplyTexts();
    void UpdateGroupEnabled();
    void ApplySkin();
    void Message(const std::string& key);

    TUserInterface* ui;
    QLabel* EntPass;
    QLineEdit* PassEdit;
    QPushButton* btOk;
    QPushButton* btCancel;
    QGroupBox* NoPassModeBorder;
    QLabel* NoPassMode;
    QRadioButton* modeRO;
    QRadioButton* ModeDenied;
    QRadioButton* ModeStrong;
    QPushButton* btROnly;
};

} // namespace orvisto
