#pragma once
// TBaseSetupForm: the base setup window. The column grid, the type and dictionary lists, the
// numbering, picture and carrier controls show TBaseSetup's state and forward every change to it.

#include "design/BaseSetup.h"

#include <QDialog>

#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QToolButton;

namespace orvisto {

class TUserInterface;

class TBaseSetupForm : public QDialog {
    Q_OBJECT

public:
    static constexpr int kHelpContext = 10;

    explicit TBaseSetupForm(TUserInterface& ui, QWidget* parent = nullptr);
    // Shows the window modally over state (filled by PrepareNew or PrepareChange); true on OK.
    bool Run(TBaseSetup& state);
    // The window's own showing without its loop (tests drive it then).
    void Prepare(TBaseSetup& state);

public slots:
    void btOkClick();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void ApplyTexts();
    void FillGrid();
    void FillDictionaries();
    void ShowRow();
    void ShowNumbering();
    void Collect();

    TUserInterface& ui;
    TBaseSetup* state = nullptr;
    bool filling = false;
    QLabel* BaseNameName;
    QLineEdit* BaseNameEdit;
    QTableWidget* SetupTable;
    QGroupBox* ColModesName;
    QButtonGroup* ColTypes;
    std::vector<QRadioButton*> typeButtons;
    QGroupBox* DictionName;
    QListWidget* Dictionaries;
    QToolButton* AddingCol;
    QToolButton* DeletingCol;
    QToolButton* AddingDict;
    QToolButton* DeletingDict;
    QCheckBox* AutoNumChecker;
    QCheckBox* GroupCheck;
    QLabel* FirstNumber;
    QSpinBox* FirNumEd;
    QLabel* AutoNumField;
    QComboBox* ANFieldSelector;
    QCheckBox* CopyPictures;
    QLineEdit* DirEdit;
    QPushButton* DirBrowse;
    QGroupBox* AdditionalCarriers;
    QPlainTextEdit* CarriersMemo;
    QPushButton* btOk;
    QPushButton* BtCancel;
};

} // namespace orvisto
