#pragma once
// The loans of a base as an iCalendar file (RFC 5545), for a calendar or task program: one VTODO
// per lent record with the item, the borrower (name, phone, mail), the lending date and the date it
// is due back (the lending date plus the reminder days). Each loan has a UID of its own that stays
// the same at every export, so a calendar that reads the file again updates its tasks instead of
// adding copies, and a new loan of the same record is a new task.

#include <QDateTime>

#include <cstdint>
#include <string>
#include <string_view>

namespace orvisto {

class TBase;
class TCatalogue;
class TClock;
class TUserInterface;
struct TSetup;

// A TEXT value: backslash, semicolon and comma escaped, line breaks (CR LF, CR or LF) as "\n".
std::string CalendarText(std::string_view text);
// A content line folded as the format requires: no line longer than 75 octets, each continuation
// starting with a blank, never inside a UTF-8 character; every line ends in CR LF.
std::string FoldCalendarLine(std::string_view line);

// What each loan becomes: a task due back (VTODO, which task lists and most calendars show), or an
// all-day event on the day it is due (VEVENT, for calendars that show no tasks).
enum class TLoanEntry { Task, Event };

// The number of lent records of the base.
int LentRecordCount(const TBase& base);
// The calendar of the base's loans, due dueDays after lending; stamp is the time of the export.
std::string LoanCalendarText(const TBase& base, int32_t dueDays, const QDateTime& stamp,
                             TLoanEntry entry = TLoanEntry::Task);
// Writes it to path through a temporary file renamed over it. False when it could not be written.
bool WriteLoanCalendar(const TBase& base, int32_t dueDays, const QDateTime& stamp, const std::string& path,
                       TLoanEntry entry = TLoanEntry::Task);

// The command of the main window on base b: asks where the calendar goes (beside the base, named
// after it) and writes it, due after the reminder days of the settings; tells the user how many
// loans it holds, or that the base has none.
void ExportLoanCalendarCommand(TCatalogue& catalogue, TUserInterface& ui, const TSetup& setup,
                               const TClock& clock, int b);

} // namespace orvisto
