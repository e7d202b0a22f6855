#pragma once
// The overdue window's state: the lines of items away too long (from the scan at opening or from the
// create-mail command), their marks, and the e-mail button that turns the marked lines into reminder
// mails. Also the composition of those mails into "mailto:" links handed to the shell.

#include <string>
#include <string_view>
#include <vector>

namespace orvisto {

class TCatalogue;
class TClock;
class TUserInterface;
struct TLendingContext;
struct TOverdueEntry;

struct TReminderLine {
    bool marked = true;
    std::string baseName; // column 1
    std::string borrower; // column 2: the borrower's name
    std::string item;     // column 3: the record's names
    std::string days;     // column 4
    std::string mail;     // column 5: the borrower's address
    int place = 0;        // the line's place in the order the window first showed
};

class TOverdueReminder {
public:
    explicit TOverdueReminder(TCatalogue& catalogue) : catalogue(catalogue) {}

    // The window's activation: with a pending list, the lines are rebuilt from it in sorted order
    // and every line starts marked; the pending list is emptied. Without one the lines stay.
    void Activate();
    // The title of grid column c (0: none).
    static std::string ColumnTitle(int c);
    // The widths of the six columns for a grid of gridWidth pixels.
    static std::vector<int> ColumnWidths(int gridWidth);

    void ToggleMark(int line);
    // The title row's mark cell: every line's mark toggled on its own.
    void ToggleAll();
    bool MailEnabled() const { return mailEnabled; }

    // A click on the title of column c (1 to 5): the lines sorted stably by it, ascending, or the
    // other way round when it is already the sort column. Days compare as numbers, the rest as the
    // record list compares texts. The mails still take the lines in their first order.
    void SortBy(int column);
    // The column the lines are sorted by (0: the first order) and whether descending.
    int SortColumn() const { return sortColumn; }
    bool SortBack() const { return sortBack; }

    // The e-mail button: asks for missing addresses, composes the marked lines into mails, unmarks
    // them and tells how many were opened. The number of mails opened.
    int SendMails(TUserInterface& ui, const TClock& clock);

    std::vector<TReminderLine> Lines;

private:
    void UpdateMailEnabled();

    TCatalogue& catalogue;
    bool mailEnabled = false;
    int sortColumn = 0;
    bool sortBack = false;
};

// Sorts the entries by base, then by borrower text (ordinal), then longest away first; entries
// that compare equal keep their order.
void SortOverdue(std::vector<TOverdueEntry>& entries);

// Composes the mail request (groups of address, name and reminder line, each line ended by a
// carriage return) into mailto links, one mail per address unless its text would weigh more than
// 380 (a blank three, any other character one; measured before the link is percent-encoded), and
// hands each to the shell. The number of mails opened.
int ComposeMails(std::string_view request, TUserInterface& ui, const TClock& clock);

// The create-mail command on base b: the marked records (or the current one) that are lent go to
// the overdue window, which is shown when any are.
void CreateMail(TLendingContext& c, TOverdueReminder& reminder, int b);

} // namespace orvisto
