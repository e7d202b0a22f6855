#pragma once
// The overdue window: base, borrower, item, days away and address of each overdue loan, marks in the
// first column and the button that sends reminder mails for the marked lines.

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace orvisto {

class TClock;
class TOverdueReminder;
class TUserInterface;

class TDolgReminder : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 23;
    static constexpr int kMinimumWidth = 480;
    static constexpr int kMinimumHeight = 168;

    TDolgReminder(TUserInterface& ui, const TClock& clock, QWidget* parent = nullptr);
    // Shows the window modally over reminder.
    void Run(TOverdueReminder& reminder);
    // The activation: the reminder takes its pending lines and the grid shows them.
    void Prepare(TOverdueReminder& reminder);

    QTableWidget* Grid = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btEmail = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FillGrid();
    void ShowMarks();
    void FitColumns();
    void CellClicked(int row, int column);
    void HeaderClicked(int section);
    void btEmailClick();

    TUserInterface& ui;
    const TClock& clock;
    TOverdueReminder* reminder = nullptr;
    friend class TReminderCellDelegate;
};

} // namespace orvisto
