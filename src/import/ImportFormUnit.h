#pragma once
// The import dialog: the source's encoding, separator and header row, the target (a new base or the
// open one), per source column its kind or target column, the preview of the first rows with the
// refused, changed and added values marked, and the counts.

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace orvisto {

class TImportDialog;
class TUserInterface;

class TImportForm : public QDialog {
    Q_OBJECT
public:
    TImportForm(TUserInterface& ui, QWidget* parent = nullptr);
    // Shows the dialog modally; true when closed with OK.
    bool Run(TImportDialog& dialog);
    // The activation: texts, choices and the preview of dialog.
    void Prepare(TImportDialog& dialog);

    QLabel* FileLabel = nullptr;
    QRadioButton* rbNewBase = nullptr;
    QRadioButton* rbOpenBase = nullptr;
    QLabel* EncodingLabel = nullptr;
    QComboBox* EncodingBox = nullptr;
    QLabel* SeparatorLabel = nullptr;
    QComboBox* SeparatorBox = nullptr;
    QCheckBox* HeaderBox = nullptr;
    QTableWidget* MappingTable = nullptr;
    QTableWidget* PreviewTable = nullptr;
    QLabel* CountsLabel = nullptr;
    QLabel* LegendLabel = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;

private:
    void FillMapping();
    void FillPreview();
    void ShowChosen();
    void SourceOptionChanged();
    void btOkClick();

    TUserInterface& ui;
    TImportDialog* dialog = nullptr;
    bool filling = false;
};

} // namespace orvisto
