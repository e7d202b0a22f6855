#pragma once
// TSetupForm: the settings dialog, seven tabs over the settings record with the skin preview and the
// list of installed languages. Its rules are TSetupDialogState's; the window shows that state, turns
// its controls' changes into it and paints the sample grid with the record list's painting.

#include "settings/SetupDialog.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabBar;

namespace orvisto {

struct TSetup;

// The preview's sample grid: three columns, five rows, painted from the dialog's state.
class TSampleTable : public QWidget {
    Q_OBJECT

public:
    TSampleTable(const TSetupDialogState& state, const TSetup& setup, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const TSetupDialogState& state;
    const TSetup& setup;
};

class TSetupForm : public QDialog {
    Q_OBJECT

public:
    static constexpr int kHelpContext = 21;
    static constexpr int kTabCount = 7;

    TSetupForm(TSetup& setup, QWidget* parent = nullptr);

    // Shows the dialog modally over setup; true when it was closed with OK (setup then holds the
    // choices, with SkinChanged and LanguageChanged set as they changed).
    bool Run();

    const TSetupDialogState& State() const { return state; }

public slots:
    void btOkClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormActivate();
    void ApplyTexts();
    void ApplyEnabling();
    void ShowControls();
    void SkinListClick();
    void LangListClick();
    void SetupTabChange(int index);

    TSetup& setup;
    TSetupDialogState state;
    bool loading = false;

    QTabBar* SetupTab = nullptr;
    QStackedWidget* panels = nullptr;
    // Tab 0.
    QCheckBox* OpenBases = nullptr;
    QCheckBox* LoadFilters = nullptr;
    QCheckBox* MakeBackUp = nullptr;
    QCheckBox* WarningDoubleNames = nullptr;
    QCheckBox* AssociateFiles = nullptr;
    QCheckBox* AutoSave = nullptr;
    QLabel* ASMinutesLabel = nullptr;
    QSpinBox* ASMinutes = nullptr;
    // Tab 1.
    QCheckBox* NewRecShow = nullptr;
    QLabel* NewRecDaysLabel = nullptr;
    QSpinBox* NewRecDays = nullptr;
    QLabel* ShowHints = nullptr;
    std::array<QRadioButton*, 3> hintButtons{};
    QLabel* DoubleClickLabel = nullptr;
    QComboBox* DoubleClickAction = nullptr;
    QCheckBox* ShowImages = nullptr;
    QCheckBox* ShowInfo = nullptr;
    QCheckBox* AutoColSizing = nullptr;
    // Tab 2.
    QCheckBox* CollatedSort = nullptr;
    QCheckBox* DebttoFirst = nullptr;
    QCheckBox* DebtReminder = nullptr;
    QLabel* DebtReminderDaysLabel = nullptr;
    QSpinBox* DebtReminderDays = nullptr;
    // Tab 3.
    QLabel* CnfLabel = nullptr;
    QCheckBox* CnfDel = nullptr;
    QCheckBox* CnfMultiDel = nullptr;
    QCheckBox* CnfDictdel = nullptr;
    QCheckBox* CnfReturn = nullptr;
    QCheckBox* CnfExit = nullptr;
    // Tab 4.
    QCheckBox* cbLogFile = nullptr;
    QCheckBox* cbLogFileLimited = nullptr;
    QLabel* RxLogLimitLabel = nullptr;
    QSpinBox* RxLogLimit = nullptr;
    // Tab 5.
    QLabel* SkinListLabel = nullptr;
    QListWidget* SkinList = nullptr;
    QLabel* PreViewLabel = nullptr;
    std::array<QLabel*, 6> previewImages{};
    TSampleTable* sampletable = nullptr;
    // Tab 6.
    QLabel* LangListLabel = nullptr;
    QListWidget* LangList = nullptr;
    QLabel* AuthorLabel = nullptr;

    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;
};

} // namespace orvisto
