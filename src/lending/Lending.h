#pragma once
// Lending a record to a contact and taking it back: the current record or every marked one (with
// the group of the current record in a grouped base), the borrower chosen among the contacts, the
// date asked in the date dialog, the record changed in its row and in the base document, one log
// entry per record, and the list shown again in the borrowers' colours.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvisto {

class TCatalogue;
class TClock;
class TLendingWindows;
class TMainWindowPort;
class TRecordList;
class TUserInterface;
struct TSetup;

// The state of the date dialog, shared by both commands.
class TDolgDialog {
public:
    bool ReturnMode = false;
    std::string DialogText;
    int DebtDate = 0;

    std::string Caption() const;
    std::string DateLabel() const;
    // OK pressed with the date day: false (the message shown) when day lies after today, and the
    // field goes back to today; otherwise DebtDate = day.
    bool Accept(int day, TUserInterface& ui, const TClock& clock);
};

// The question wrapped to width: line feeds dropped, a carriage return forces a new line, a line
// breaks at its last blank before it would be too wide (the blank dropped), and a word longer than
// a line is cut where it exceeds it, no character lost. measure gives a text's width.
std::vector<std::string> WrapDialogText(std::string_view text, int width,
                                        const std::function<int(std::string_view)>& measure);

struct TLendingContext {
    TCatalogue& catalogue;
    TRecordList& list;
    TMainWindowPort& window;
    TUserInterface& ui;
    TLendingWindows& windows;
    const TSetup& setup;
    const TClock& clock;
    std::function<void()> refreshInfo;
};

// Each works on base b, the base of the current tab.
void LendRecords(TLendingContext& c, int b);
void ReturnRecords(TLendingContext& c, int b);

} // namespace orvisto
