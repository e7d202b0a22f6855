#pragma once
// The column mapping dialog of copying records into another base: one drop-down list of the
// compatible target columns per source column.

#include <QDialog>

#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace orvisto {

class TCopyToDialog;
class TUserInterface;

class TCopyToForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 18;
    TCopyToForm(TUserInterface& ui, QWidget* parent = nullptr);
    // Shows the dialog modally over dialog; true when closed with OK (ColumnMap set).
    bool Run(TCopyToDialog& dialog);
    // The activation: texts and one list per source column.
    void Prepare(TCopyToDialog& dialog);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* SName = nullptr;
    QLabel* dName = nullptr;
    QWidget* scBox = nullptr;
    std::vector<QComboBox*> ColumnChoice;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;

private:
    void btOkClick();
    void FreeColumns();

    TUserInterface& ui;
    TCopyToDialog* dialog = nullptr;
    std::vector<QLabel*> columnLabels;
};

} // namespace orvisto
