/*
 * Passes each lending question to a Qt form, creating the date and reminder forms when first
 * needed and reusing them afterwards.
 */
#include "lending/QtLendingWindows.h"

#include "dictionaries/DictioUnit.h"
#include "lending/DolgFormUnit.h"
#include "lending/DolgReminderUnit.h"
#include "window/QtUserInterface.h"

namespace orvisto {

TQtLendingWindows::TQtLendingWindows(TUserInterface& ui, TQtUserInterface* qui, const TClock& clock,
                                     QWidget* parent)
    : ui(ui), qui(qui), clock(clock), parent(parent) {}

// Defined here, where the form types are complete; the header only declares them, and unique_ptr
// needs the full type to delete them.
TQtLendingWindows::~TQtLendingWindows() = default;

std::optional<std::vector<int>> TQtLendingWindows::ChooseBorrower(TBase& base, const std::string& caption,
                                                                  TUserInterface& port) {
    // Without the Qt interface the base class asks through the port it was given.
    if (!qui) return TLendingWindows::ChooseBorrower(base, caption, port);
    return qui->DictioForm().ChooseEntries(base, 0, false, {}, caption);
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
