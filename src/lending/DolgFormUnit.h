#pragma once
// The date dialog of lending and return: the question, the date picked from a calendar (never
// typed), OK and Cancel. It shows a TDolgDialog's state and hands OK's date to it.

#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;

namespace orvisto {

class TClock;
class TDolgDialog;
class TUserInterface;

class TDolgForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 17;
    static constexpr int kWidth = 310;

    TDolgForm(TUserInterface& ui, const TClock& clock, QWidget* parent = nullptr);
    // Shows the dialog modally over dialog; true when closed with OK (DebtDate set).
    bool Run(TDolgDialog& dialog);
    // Fills the window from dialog, as its activation does.
    void Prepare(TDolgDialog& dialog);

    QLabel* Question = nullptr;
    QLabel* DateLabel = nullptr;
    QDateEdit* DateField = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;

private:
    void btOkClick();

    TUserInterface& ui;
    const TClock& clock;
    TDolgDialog* dialog = nullptr;
};

} // namespace orvisto
