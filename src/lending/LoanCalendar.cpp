/*
 * Turns the lent rows of a base into iCalendar text and saves it under a path the user picks. The
 * command counts the loans first, so a base without any gets a message before a file is asked for.
 * The text is then built whole in memory and written at once. Free text goes through CalendarText
 * and the finished line through FoldCalendarLine; this order matters, since the breaks put in by
 * folding would otherwise be escaped as text. The count and the entries both rest on IsLent, so
 * the number told to the user matches the file.
 */
#include "lending/LoanCalendar.h"

#include "platform/Clock.h"
#include "platform/TextUtils.h"
#include "platform/UserInterface.h"
#include "settings/Settings.h"
#include "storage/BaseFile.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "storage/Catalogue.h"
#include "storage/SafeFile.h"
#include "texts/FixedTexts.h"
#include "texts/LanguageTexts.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QIODevice>
#include <QString>

namespace orvisto {

namespace {

constexpr char kCrLf[] = "\r\n";

// Valid UTF-8 as it stands; bytes of another encoding (an old base) become U+FFFD.
std::string ValidUtf8(std::string_view text) {
    // One byte of 0x80 or more sends the whole text through QString, which replaces invalid
    // sequences. Plain ASCII is returned without that conversion.
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return QString::fromUtf8(text.data(), qsizetype(text.size())).toStdString();
    return std::string(text);
}

// The basic date form without separators: 5 March 2024 becomes 20240305.
std::string DateValue(const QDate& date) {
    return date.toString(QStringLiteral("yyyyMMdd")).toStdString();
}

// Letters, digits and "-" only: a UID that no reader mistakes for anything else.
std::string UidPart(std::string_view text) {
    std::string out;
    for (const char c : TrimView(text))
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-') out += c;
    // An empty part becomes "0", so the UID keeps the same number of parts. "a_1.b" gives "a1b",
    // and a value of signs alone gives "0".
    return out.empty() ? std::string("0") : out;
}

// What tells this base from others at every export: its creation day and its name, both kept in
// its file (its path may change when it is moved).
std::string BaseIdentity(const TBase& base) {
    // A change of either value changes the UIDs of all loans of the base, and a calendar would
    // then take them for new entries.
    const std::string created =
        base.ini ? base.ini->ReadString(BaseKey::Common, BaseKey::CreateDate, "") : "";
    const std::string name = base.ini ? base.ini->ReadString(BaseKey::Common, BaseKey::BaseName, "") : "";
    // The line feed keeps the two values apart, so "1" with "2a" and "12" with "a" don't give the
    // same source.
    const QByteArray source = QByteArray::fromStdString(created + '\n' + name);
    // The hash serves as a label of fixed length made of hex digits, which fit into a UID whatever
    // characters the name has. Sixteen digits keep 64 bits of it.
    return QCryptographicHash::hash(source, QCryptographicHash::Sha1).toHex().left(16).toStdString();
}

// The length test also covers LoanCalendarText, which reads rfGivenDate of a lent row without
// testing again.
bool IsLent(const TRow& row) {
    return row.size() > size_t(rfGivenDate) && IntegerValue(row[rfDebtor], 0) != 0;
}

void AddLine(std::string& out, std::string_view line) {
    out += FoldCalendarLine(line);
}

} // namespace

std::string CalendarText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        // Every character is read once from the source, so the backslashes put in by the other
        // cases are not escaped again. "Red, blue" followed by CR LF and "2" becomes "Red\,
        // blue\n2", with a backslash and an n for the break.
        case '\\':
            out += "\\\\";
            break;
        case ';':
            out += "\\;";
            break;
        case ',':
            out += "\\,";
            break;
        case '\r':
            // Steps over the line feed of a CR LF pair, which would otherwise give a second break.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\\n";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            // Other control characters are not allowed in a TEXT value.
            out += static_cast<unsigned char>(c) < 0x20 && c != '\t' ? ' ' : c;
        }
    }
    return out;
}

std::string FoldCalendarLine(std::string_view line) {
    constexpr size_t kMaxOctets = 75;
    std::string out;
    // Counts the octets left on the current line. A line of 160 ASCII characters comes out as 75,
    // then a blank with 74, then a blank with 11.
    size_t room = kMaxOctets;
    size_t i = 0;
    while (i < line.size()) {
        // The whole UTF-8 character starting at i.
        size_t length = 1;
        // Bytes of the form 10xxxxxx continue a character, so length ends at the next lead byte or
        // at the end of the line.
        while (i + length < line.size() && (static_cast<unsigned char>(line[i + length]) & 0xC0) == 0x80)
            ++length;
        // A character that doesn't fit moves over whole: with one octet left, a two-byte character
        // starts the continuation and the line before it ends at 74. The leading blank takes one
        // octet of the new line.
        if (length > room) {
            out += "\r\n ";
            room = kMaxOctets - 1;
        }
        out.append(line.substr(i, length));
        room -= length;
        i += length;
    }
    return out + kCrLf;
}

int LentRecordCount(const TBase& base) {
    int count = 0;
    for (const TRow& row : base.base)
        if (IsLent(row)) ++count;
    return count;
}

std::string LoanCalendarText(const TBase& base, int32_t dueDays, const QDateTime& stamp, TLoanEntry entry) {
    const bool task = entry == TLoanEntry::Task;
    const char* component = task ? "VTODO" : "VEVENT";
    std::string out;
    AddLine(out, "BEGIN:VCALENDAR");
    AddLine(out, "VERSION:2.0");
    AddLine(out, "PRODID:-//Orvisto//Orvisto2 2.01//EN");
    AddLine(out, "CALSCALE:GREGORIAN");
    AddLine(out, "X-WR-CALNAME:" + CalendarText(ValidUtf8(base.name)));
    const std::string identity = BaseIdentity(base);
    // The time stamp is in UTC, while today below is the day in the stamp's own zone. At 00:30 on
    // the 10th in UTC+2 the stamp reads 22:30 on the 9th, yet today is the 10th.
    const std::string stampText =
        stamp.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toStdString();
    const int32_t today = DayNumber(stamp.date());
    for (const TRow& row : base.base) {
        if (!IsLent(row)) continue;
        const int32_t debtor = IntegerValue(row[rfDebtor], 0);
        // A lending date that is no number counts as today, as the reminder counts it.
        const int32_t lent = IntegerValue(row[rfGivenDate], today);
        const QDate lentOn = DateOfDayNumber(lent);
        // A day number that gives no valid date leaves due invalid as well, and the lines below
        // then do without it. Lent on 5 March with 30 days, a loan is due on 4 April.
        const QDate due = lentOn.isValid() ? lentOn.addDays(dueDays) : QDate();
        const std::string item = row.size() > size_t(rfFirstColumn) + 1
                                     ? MergeNames(row[rfFirstColumn], row[rfFirstColumn + 1])
                                     : "";
        const std::string borrower = DictValueText(base, 0, row[rfDebtor], false);

        AddLine(out, std::string("BEGIN:") + component);
        // The event of a loan is another entry than its task: a calendar holding both keeps both.
        AddLine(out, "UID:orvisto-" + identity + "-" + UidPart(row[rfKey]) + "-" + UidPart(row[rfDebtor]) +
                         "-" + UidPart(row[rfGivenDate]) + (task ? "" : "-due"));
        AddLine(out, "DTSTAMP:" + stampText);
        // With dueDays 0 both dates are equal, so the start is left out and the task keeps only
        // its due date.
        if (task) {
            // A task's start must lie before its due date.
            if (lentOn.isValid() && (!due.isValid() || due > lentOn))
                AddLine(out, "DTSTART;VALUE=DATE:" + DateValue(lentOn));
            if (due.isValid()) AddLine(out, "DUE;VALUE=DATE:" + DateValue(due));
        } else {
            // An event can't do without a day, so a loan whose due date is unknown is put on the
            // day of the export.
            const QDate day = due.isValid() ? due : stamp.date();
            AddLine(out, "DTSTART;VALUE=DATE:" + DateValue(day));
            // The end date of an all-day event is exclusive: one on 4 April ends on 5 April.
            AddLine(out, "DTEND;VALUE=DATE:" + DateValue(day.addDays(1)));
            // The entry is a reminder and doesn't mark the borrower's day as busy time.
            AddLine(out, "TRANSP:TRANSPARENT");
        }
        AddLine(out,
                "SUMMARY:" + CalendarText(ValidUtf8(LangText("CalendarLoanSummary", {}, item, borrower))));
        const std::string lentText = lentOn.isValid() ? DottedDateText(lent) : std::string();
        AddLine(out, "DESCRIPTION:" + CalendarText(ValidUtf8(LangText("CalendarLoanDescription", {}, item,
                                                                      borrower, lentText))));
        // A debtor number outside the contacts still gives an entry, only without its CONTACT
        // line.
        if (debtor > 0 && size_t(debtor) < base.contacts.size()) {
            const TContacts& contact = base.contacts[size_t(debtor)];
            // Empty parts leave no separator behind: without a phone the result is name, comma,
            // mail. CalendarText escapes these commas afterwards, so they stay part of one value.
            std::string reach = contact.name;
            for (const std::string* part : {&contact.phone, &contact.mail})
                if (!TrimView(*part).empty())
                    reach += (reach.empty() ? "" : ", ") + std::string(TrimView(*part));
            if (!reach.empty()) AddLine(out, "CONTACT:" + CalendarText(ValidUtf8(reach)));
        }
        if (task) AddLine(out, "STATUS:NEEDS-ACTION");
        AddLine(out, std::string("END:") + component);
    }
    AddLine(out, "END:VCALENDAR");
    return out;
}

bool WriteLoanCalendar(const TBase& base, int32_t dueDays, const QDateTime& stamp, const std::string& path,
                       TLoanEntry entry) {
    const std::string text = LoanCalendarText(base, dueDays, stamp, entry);
    // The callback reports success only if every byte was taken, so a short write counts as a
    // failure.
    return WriteFileAtomically(path, [&](QIODevice& out) {
        return out.write(text.data(), qint64(text.size())) == qint64(text.size());
    });
}

void ExportLoanCalendarCommand(TCatalogue& catalogue, TUserInterface& ui, const TSetup& setup,
                               const TClock& clock, int b) {
    if (b < 0 || size_t(b) >= catalogue.Bases.size()) return;
    const TBase& base = *catalogue.Bases[size_t(b)];
    const int loans = LentRecordCount(base);
    if (loans == 0) {
        ui.ShowMessage(LangText("CalendarNoLoans", base.name));
        return;
    }
    const QFileInfo baseFile(QString::fromStdString(base.ini ? base.ini->FileName : std::string()));
    TFileChoice choice;
    choice.name = "SaveCalendar";
    choice.caption = LangText("CalendarSaveDialogTitle");
    choice.folder = baseFile.absolutePath().toStdString();
    // Only the last suffix is replaced, so a base file "my.books.dat" suggests "my.books.ics".
    choice.fileName = baseFile.completeBaseName().toStdString() + ".ics";
    choice.filters = {LangText("CalendarFileFilter"), FixedText(kAllFilesFilterText)};
    choice.defaultSuffix = "ics";
    const std::optional<std::string> path = ui.ChooseSaveFile(choice);
    // No path means the user cancelled, which ends the command without a message.
    if (!path) return;
    // No entry kind is passed, so the command writes tasks, the default.
    if (!WriteLoanCalendar(base, setup.DebtWarningDays, clock.Now(), *path)) {
        ui.ShowMessage(LangText("CalendarExportFailed", *path), TMessageKind::Error);
        return;
    }
    ui.ShowMessage(LangText("CalendarExportDone", {}, {}, {}, std::to_string(loans)));
}

} // namespace orvisto
