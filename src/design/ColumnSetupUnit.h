#pragma once
// TColumnSetupForm: the column layout window, a check list of the columns in display order with
// buttons that move the selected one. Its rules are TColumnSetup's.

#include "design/ColumnSetup.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace orvisto {

class TColumnSetupForm : public QDialog {
    Q_OBJECT

public:
    static constexpr int kHelpContext = 15;

    explicit TColumnSetupForm(QWidget* parent = nullptr);
    // Shows the window modally over layout (filled by Show); true on OK.
    bool Run(TColumnSetup& layout);
    // The window's own showing without its loop (tests drive it then).
    void Prepare(TColumnSetup& layout);

private:
    void Refill();
    void UpdateButtons();
    void ItemChanged(QListWidgetItem* item);

    TColumnSetup* layout = nullptr;
    bool filling = false;
    QLabel* TableHeader;
    QListWidget* Columns;
    QPushButton* btOk;
    QPushButton* btCancel;
    QPushButton* btUp;
    QPushButton* btDown;
};

} // namespace orvisto
