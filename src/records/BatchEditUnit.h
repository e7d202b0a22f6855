#pragma once
// The dialog of changing many records at once: the column, the action its type offers, the value
// (typed, or chosen from the dictionary, the carriers or yes/no), and how many records change with
// the first ten before and after. Its rules are TBatchEditDialog's.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace orvisto {

class TBatchEditDialog;
class TUserInterface;

class TBatchEditForm : public QDialog {
    Q_OBJECT
public:
    TBatchEditForm(TUserInterface& ui, QWidget* parent = nullptr);
    // Shows the dialog modally over dialog; true when closed with OK (dialog.change set).
    bool Run(TBatchEditDialog& dialog);
    // The activation: texts and the columns of the dialog's base.
    void Prepare(TBatchEditDialog& dialog);

    QLabel* ColumnLabel = nullptr;
    QComboBox* ColumnBox = nullptr;
    QLabel* ActionLabel = nullptr;
    QComboBox* ActionBox = nullptr;
    QLabel* ValueLabel = nullptr;
    QLineEdit* ValueEdit = nullptr;
    QComboBox* ValueBox = nullptr; // carriers, yes/no
    QSpinBox* CarrierNumber = nullptr;
    QPushButton* btChoose = nullptr;
    QLabel* ReplaceLabel = nullptr;
    QLineEdit* ReplaceEdit = nullptr;
    QCheckBox* WholeValue = nullptr;
    QCheckBox* IgnoreCase = nullptr;
    QLabel* CountLabel = nullptr;
    QLabel* PreviewLabel = nullptr;
    QPlainTextEdit* PreviewText = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;

private:
    void ColumnChanged();
    void Refresh();
    void Gather();
    void btChooseClick();
    void btOkClick();

    TUserInterface& ui;
    TBatchEditDialog* dialog = nullptr;
    bool filling = false;
};

} // namespace orvisto
