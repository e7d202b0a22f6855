#pragma once
// The lending windows that commands open over core state: the date dialog of lending and return and
// the overdue window. The main window implements it with the real windows; tests use
// TScriptedLendingWindows, which runs a scripted action on the window's state instead.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvisto {

class TBase;
class TDolgDialog;
class TUserInterface;
class TOverdueReminder;

class TLendingWindows {
public:
    virtual ~TLendingWindows() = default;
    // The contacts in choice mode under caption: the chosen contact (none marked: an empty list),
    // nullopt when cancelled. Without a window of its own it is the port's chooser.
    virtual std::optional<std::vector<int>> ChooseBorrower(TBase& base, const std::string& caption,
                                                           TUserInterface& ui);
    // The date dialog over dialog's ReturnMode and DialogText; true when closed with OK, DebtDate set.
    virtual bool AskDebtDate(TDolgDialog& dialog) = 0;
    // The overdue window, modal, over the reminder (filled from its pending list when it is shown).
    virtual void ShowReminder(TOverdueReminder& reminder) = 0;
};

class TScriptedLendingWindows : public TLendingWindows {
public:
    std::function<bool(TDolgDialog&)> onDate;
    std::function<void(TOverdueReminder&)> onReminder;
    int datesShown = 0;
    int remindersShown = 0;

    bool AskDebtDate(TDolgDialog& dialog) override {
        ++datesShown;
        return onDate ? onDate(dialog) : false;
    }
    void ShowReminder(TOverdueReminder& reminder) override;
};

} // namespace orvisto
