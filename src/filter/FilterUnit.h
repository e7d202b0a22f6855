#pragma once
// TFilterForm: the filter dialog's window. The grid shows and edits TFilterDialog's hidden grid row
// by row; the editor of each row follows its column type; the check boxes write the settings.

#include "filter/FilterDialog.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QTableView;

namespace orvisto {

class TFilterModel;
class TUserInterface;
struct TSetup;

class TFilterForm : public QDialog {
    Q_OBJECT

public:
    static constexpr int kHelpContext = 8;

    TFilterForm(TSetup& setup, TUserInterface& ui, QWidget* parent = nullptr);
    ~TFilterForm() override;

    // Shows the window modally over dialog (filled by Activate); true on OK.
    bool Run(TBase& base, TFilterDialog& dialog);
    // The window's own showing without its loop (tests drive it then).
    void Prepare(TBase& base, TFilterDialog& dialog);

    // The dictionary chooser of a grid row (from 1).
    void OpenChooser(int row);

public slots:
    void btOkClick();
    void btClearClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Enter on a condition cell edits it, Enter in a cell editor only commits it; Ctrl+Enter is OK.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ApplyTexts();
    void PlaceWindow();

    TSetup& setup;
    TUserInterface& ui;
    TBase* base = nullptr;
    TFilterDialog* dialog = nullptr;
    TFilterModel* model;
    QTableView* RXFilter;
    QPushButton* btOk;
    QPushButton* btCancel;
    QPushButton* btClear;
    QCheckBox* WildCards;
    QCheckBox* SubString;
};

} // namespace orvisto
