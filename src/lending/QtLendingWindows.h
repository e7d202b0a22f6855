#pragma once
// The lending windows on Qt: the date dialog and the overdue window, each made on first use and kept
// for the rest of the run; the borrower is chosen in the port's dictionary editor.

#include "lending/LendingWindows.h"

#include <memory>

class QWidget;

namespace orvisto {

class TClock;
class TDolgForm;
class TDolgReminder;
class TQtUserInterface;

class TQtLendingWindows : public TLendingWindows {
public:
    // qui, when given, lends its dictionary editor to choose the borrower under its caption.
    TQtLendingWindows(TUserInterface& ui, TQtUserInterface* qui, const TClock& clock, QWidget* parent);
    ~TQtLendingWindows() override;

    std::optional<std::vector<int>> ChooseBorrower(TBase& base, const std::string& caption,
                                                   TUserInterface& ui) override;
    bool AskDebtDate(TDolgDialog& dialog) override;
    void ShowReminder(TOverdueReminder& reminder) override;

    TDolgForm& DolgForm();
    TDolgReminder& DolgReminder();

private:
    TUserInterface& ui;
    TQtUserInterface* qui;
    const TClock& clock;
    QWidget* parent;
    std::unique_ptr<TDolgForm> dolgForm;
    std::unique_ptr<TDolgReminder> dolgReminder;
};

} // namespace orvisto
