#pragma once
// TInfoSvodkaForm: the read-only view of a record's description (info), of all its values (summary)
// or of the base's log, with bold titles; its text can be printed through the report form. The texts
// are the core's (RecordViews.h); the window shows them and forwards its two buttons.

#include "output/RecordViews.h"

#include <QDialog>

#include <memory>

class QPushButton;
class QTextDocument;
class QTextEdit;

namespace orvisto {

class TBase;

class TInfoSvodkaForm : public QDialog {
    Q_OBJECT

public:
    static constexpr int kHelpContext = 14;

    explicit TInfoSvodkaForm(QWidget* parent = nullptr);
    ~TInfoSvodkaForm() override;

    // Set by the caller before each showing: the mode, the base and the record (-1 for the log).
    TViewMode ViewMode = TViewMode::Info;
    const TBase* ViewBase = nullptr;
    int ViewRecord = -1;

    QTextEdit& Rich() { return *rich; }

public slots:
    void btPrintClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormActivate();

    QTextEdit* rich;
    QPushButton* btOk;
    QPushButton* btPrint;
    std::unique_ptr<QTextDocument> document;
};

} // namespace orvisto
