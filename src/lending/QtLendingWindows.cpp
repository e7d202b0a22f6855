/*
 * Carries the lending commands' questions to Qt: the borrower choice goes to the callback, while
 * the date and overdue windows run through accessors that build them on demand.
 */
#include "lending/QtLendingWindows.h"

#include "lending/DolgFormUnit.h"
#include "lending/DolgReminderUnit.h"

namespace orvisto {

TQtLendingWindows::TQtLendingWindows(TUserInterface& ui, TBorrowerChooser chooseBorrower, const TClock& clock,
                                     QWidget* parent)
    : ui(ui), chooseBorrower(std::move(chooseBorrower)), clock(clock), parent(parent) {}

// Defined here, where both form headers are included: the unique_ptr members need complete types
// to delete, and the class's own header only declares them.
TQtLendingWindows::~TQtLendingWindows() = default;

std::optional<std::vector<int>> TQtLendingWindows::ChooseBorrower(TBase& base, const std::string& caption,
                                                                  TUserInterface& port) {
    // Calling an empty std::function throws, so it is tested first.
    if (!chooseBorrower) return TLendingWindows::ChooseBorrower(base, caption, port);
    return chooseBorrower(base, caption);
}

bool TQtLendingWindows::AskDebtDate(TDolgDialog& dialog) {
    return DolgForm().Run(dialog);
}

void TQtLendingWindows::ShowReminder(TOverdueReminder& reminder) {
    DolgReminder().Run(reminder);
}

TDolgForm& TQtLendingWindows::DolgForm() {
    if (!dolgForm) dolgForm = std::make_unique<TDolgForm>(ui, clock, parent);
    return *dolgForm;
}

TDolgReminder& TQtLendingWindows::DolgReminder() {
    if (!dolgReminder) dolgReminder = std::make_unique<TDolgReminder>(ui, clock, parent);
    return *dolgReminder;
}

} // namespace orvisto
