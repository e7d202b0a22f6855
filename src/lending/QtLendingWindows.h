#pragma once
// The lending windows on Qt: the date dialog and the overdue window, each made on first use and kept
// for the rest of the run; the borrower is chosen in the dictionary editor the main window gives.

#include "lending/LendingWindows.h"

#include <functional>
#include <memory>

class QWidget;

namespace orvisto {

class TClock;
class TDolgForm;
class TDolgReminder;

class TQtLendingWindows : public TLendingWindows {
public:
    // Chooses the borrower under the command's caption (the main window's dictionary editor).
    using TBorrowerChooser =
        std::function<std::optional<std::vector<int>>(TBase& base, const std::string& caption)>;
    // Without chooseBorrower the port chooses the borrower.
    TQtLendingWindows(TUserInterface& ui, TBorrowerChooser chooseBorrower, const TClock& clock,
                      QWidget* parent);
    ~TQtLendingWindows() override;

    std::optional<std::vector<int>> ChooseBorrower(TBase& base, const std::string& caption,
                                                   TUserInterface& ui) override;
    bool AskDebtDate(TDolgDialog& dialog) override;
    void ShowReminder(TOverdueReminder& reminder) override;

    TDolgForm& DolgForm();
    TDolgReminder& DolgReminder();

private:
    TUserInterface& ui;
    TBorrowerChooser chooseBorrower;
    const TClock& clock;
    QWidget* parent;
    std::unique_ptr<TDolgForm> dolgForm;
    std::unique_ptr<TDolgReminder> dolgReminder;
};

} // namespace orvisto
