#pragma once
// TMainForm: the exporter's one window. It shows the session's state and forwards its controls'
// events; every rule lives in TTabulorSession.

#include "tabulor/TabulorSession.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;

namespace orvisto::tabulor {

class TMainForm : public QDialog {
    Q_OBJECT
public:
    explicit TMainForm(TTabulorPort& port, QWidget* parent = nullptr);
    ~TMainForm() override;

    TTabulorSession& Session() { return session; }

    // The form's controls, by their names.
    QLabel* Label1 = nullptr;
    QLineEdit* FilNam = nullptr;
    QToolButton* FilNamBrowse = nullptr;
    QGroupBox* AddGroup = nullptr;
    QRadioButton* AddGroupItems[3] = {};
    QCheckBox* GrayLines = nullptr;
    QCheckBox* CellBorders = nullptr;
    QPushButton* btExport = nullptr;
    QPushButton* btExit = nullptr;
    QWidget* pan = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* ComboSort = nullptr;

private:
    void FormCreate();
    void FilNamChange(const QString& text);
    void btExportClick();
    void btExitClick();
    void ShowState();

    TTabulorSession session;
    QButtonGroup* addButtons = nullptr;
    bool showing = false;
    bool waitCursor = false;
};

} // namespace orvisto::tabulor
