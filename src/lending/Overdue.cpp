/*
 * Turns the overdue entries waiting in the catalogue into lines the user can sort and mark, and
 * the marked lines into mailto links for the shell. Activate moves the pending list into Lines,
 * and a call with nothing pending keeps the lines already there. SendMails fills in missing
 * addresses and packs each marked line as address, borrower and reminder, each closed by a
 * carriage return; ComposeMails splits the text by threes, so both must keep that order.
 * CreateMail fills the same pending list from records picked in the list and opens the window on
 * it.
 */
#include "lending/Overdue.h"

#include "lending/Lending.h"
#include "lending/LendingWindows.h"
#include "list/RecordList.h"
#include "platform/Clock.h"
#include "platform/MainWindowPort.h"
#include "platform/TextUtils.h"
#include "platform/UserInterface.h"
#include "settings/Help.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "storage/Catalogue.h"
#include "storage/Sorting.h"
#include "texts/LanguageTexts.h"

#include <QDate>

#include <algorithm>
#include <unordered_map>

namespace orvisto {

// Activate runs before the scripted action, so the action finds the lines filled as they are in a
// shown window.
void TScriptedLendingWindows::ShowReminder(TOverdueReminder& reminder) {
    ++remindersShown;
    reminder.Activate();
    if (onReminder) onReminder(reminder);
}

void SortOverdue(std::vector<TOverdueEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const TOverdueEntry& a, const TOverdueEntry& b) {
        // Base comes first so that Activate meets all entries of a base in one run and indexes its
        // records once.
        if (a.base != b.base) return a.base < b.base;
        // The borrower's contact number compared as a text (so "10" before "2").
        if (const int c = CompareValues(a.debtor, b.debtor, ctText)) return c < 0;
        // The longest overdue loan of a borrower comes first: 30 days before 12. Equal entries
        // keep the order they arrived in.
        return a.days > b.days;
    });
}

void TOverdueReminder::Activate() {
    std::vector<TOverdueEntry>& pending = catalogue.OverdueList;
    if (pending.empty()) {
        // Back from the mail program: the lines stay, the button waits for a mark.
        mailEnabled = false;
        return;
    }
    SortOverdue(pending);
    Lines.clear();
    Lines.reserve(pending.size());
    // The keys are views of text held in the base's rows, so the rows must stay unchanged while
    // the map is in use. It is emptied before the next base is indexed.
    std::unordered_map<std::string_view, size_t> recordOfKey;
    int indexedBase = -1;
    for (const TOverdueEntry& entry : pending) {
        // An entry whose base index is outside the catalogue gives no line.
        if (entry.base < 0 || size_t(entry.base) >= catalogue.Bases.size()) continue;
        const TBase& base = *catalogue.Bases[size_t(entry.base)];
        if (entry.base != indexedBase) {
            // The first record of a key, as a search in stored order finds it.
            recordOfKey.clear();
            // Runs backwards so that the lowest index is written last and wins. For a key at
            // records 3 and 8, the 8 is stored first and then replaced by 3.
            for (size_t i = base.base.size(); i-- > 0;) recordOfKey[base.base[i][rfKey]] = i;
            indexedBase = entry.base;
        }
        TReminderLine line;
        line.baseName = base.name;
        line.borrower = DictValueText(base, 0, entry.debtor, false);
        line.mail = DictValueText(base, 0, entry.debtor, true);
        // An entry whose record isn't found still gets its line, just without the item's name.
        if (const auto it = recordOfKey.find(entry.key); it != recordOfKey.end()) {
            const TRow& row = base.base[it->second];
            if (row.size() > size_t(rfFirstColumn) + 1)
                line.item = MergeNames(row[rfFirstColumn], row[rfFirstColumn + 1]);
        }
        line.days = std::to_string(entry.days);
        // Remembers the position in the first order. SendMails goes by it after the user has
        // sorted by another column.
        line.place = int(Lines.size());
        Lines.push_back(std::move(line));
    }
    // The entries are used up here. Unless new ones are added, the next call takes the branch
    // above and leaves the lines alone.
    pending.clear();
    // Column 0 matches no sortable column, so the first click on any of them sorts forwards.
    sortColumn = 0;
    sortBack = false;
    mailEnabled = !Lines.empty();
}

void TOverdueReminder::SortBy(int column) {
    if (column < 1 || column > 5) return;
    // Has to be worked out before sortColumn changes. Three clicks on column 3 sort forwards,
    // backwards and forwards again, while another column starts forwards.
    sortBack = column == sortColumn && !sortBack;
    sortColumn = column;
    static const std::vector<std::vector<std::string>> noDictionaries;
    TDictionaryCache cache(noDictionaries);
    auto text = [column](const TReminderLine& l) -> const std::string& {
        switch (column) {
        case 1:
            return l.baseName;
        case 2:
            return l.borrower;
        case 3:
            return l.item;
        case 4:
            return l.days;
        default:
            return l.mail;
        }
    };
    // The days are held as text and need the comparison by digits, so that "9" comes before "10".
    const int type = column == 4 ? ctDigits : ctText;
    std::stable_sort(Lines.begin(), Lines.end(), [&](const TReminderLine& a, const TReminderLine& b) {
        const int order = CompareValues(text(a), text(b), type, cache);
        // Backwards order tests for greater instead of reversing the result, so lines with equal
        // values keep their relative order both ways.
        return sortBack ? order > 0 : order < 0;
    });
}

std::string TOverdueReminder::ColumnTitle(int c) {
    return c >= 1 && c <= 5 ? LangText("DolgReminderTabName" + std::to_string(c)) : std::string();
}

// Columns 1 to 4 take shares of the width less 29, and the last takes the rest, not below 0. For
// 529 the shares are of 500: 18, 100, 125, 150, 50 and then 529 - 425 - 29 = 75.
std::vector<int> TOverdueReminder::ColumnWidths(int gridWidth) {
    const int x = gridWidth - 29;
    std::vector<int> w{18, int(x * 0.2), int(x * 0.25), int(x * 0.3), int(x * 0.1)};
    w.push_back(std::max(0, gridWidth - w[1] - w[2] - w[3] - w[4] - 29));
    return w;
}

void TOverdueReminder::UpdateMailEnabled() {
    mailEnabled = std::any_of(Lines.begin(), Lines.end(), [](const TReminderLine& l) { return l.marked; });
}

// A line number out of range changes no mark, but the button is still brought up to date.
void TOverdueReminder::ToggleMark(int line) {
    if (line >= 0 && size_t(line) < Lines.size()) Lines[size_t(line)].marked = !Lines[size_t(line)].marked;
    UpdateMailEnabled();
}

// Turns each mark over and doesn't set them all alike: with one of three lines marked, the other
// two are marked afterwards.
void TOverdueReminder::ToggleAll() {
    for (TReminderLine& line : Lines) line.marked = !line.marked;
    UpdateMailEnabled();
}

// Works in two passes: the first settles an address for each marked line or removes its mark, the
// second packs what is still marked. The result is the number of mails the shell took.
int TOverdueReminder::SendMails(TUserInterface& ui, const TClock& clock) {
    // Whatever column the user sorted by, a borrower's lines stand together as they did first: each
    // borrower is asked for an address once and gets the fewest mails.
    std::vector<TReminderLine*> ordered;
    ordered.reserve(Lines.size());
    for (TReminderLine& line : Lines) ordered.push_back(&line);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TReminderLine* a, const TReminderLine* b) { return a->place < b->place; });
    // lastBorrower is the one asked last, and entered is the address given for them. Three marked
    // lines of one borrower without an address lead to one question, whose answer fills all three.
    std::string lastBorrower, entered;
    for (TReminderLine* marked : ordered) {
        TReminderLine& line = *marked;
        if (!line.marked) continue;
        // An address typed for one borrower must not reach the next one's lines.
        if (line.borrower != lastBorrower) entered.clear();
        if (!TrimView(line.mail).empty()) continue;
        if (!entered.empty()) {
            line.mail = entered;
            continue;
        }
        // A borrower asked without result isn't asked again; their further lines lose the mark
        // too.
        if (line.borrower == lastBorrower) {
            line.marked = false;
            continue;
        }
        const auto answer = ui.AskText(LangText("DolgMailRequestHeader", {}, {}, line.borrower),
                                       LangText("DolgMailRequest"), {});
        lastBorrower = line.borrower;
        // Cancelling the question and answering with blanks come to the same: an empty address,
        // which takes the line out of this round.
        const std::string address(answer ? TrimView(*answer) : std::string_view());
        if (address.empty()) {
            line.marked = false;
        } else {
            entered = address;
            line.mail = address;
        }
    }

    std::string request;
    for (TReminderLine* marked : ordered) {
        TReminderLine& line = *marked;
        if (!line.marked) continue;
        // The mark goes as soon as the line is packed, whether or not a mail program opens later.
        line.marked = false;
        request += line.mail + '\r' + line.borrower + '\r' +
                   LangText("DolgMailReminding", {}, line.item, {}, line.days) + '\r';
    }
    int mails = 0;
    // When every marked line was dropped for want of an address, no mail is attempted and no
    // message appears.
    if (!request.empty()) {
        mails = ComposeMails(request, ui, clock);
        if (mails > 0)
            ui.ShowMessage(LangText("DolgMailCreated") + " " + std::to_string(mails));
        else
            ui.ShowMessage(LangText("DolgMailNotOpened"), TMessageKind::Warning);
    }
    UpdateMailEnabled();
    return mails;
}

namespace {

// Compared with weights from MailWeight and not with the length of the link, which can be longer
// once it is encoded.
constexpr size_t kMailLimit = 380;
constexpr std::string_view kLineBreak = "%0D%0A";

// The weight the limit measures a mail's text by, before it is encoded: a blank counts three (it
// was to become "%20"), any other character one.
size_t MailWeight(std::string_view text) {
    // "a b" weighs 1 + 3 + 1 = 5, and an accented letter of two bytes weighs 1.
    size_t weight = 0;
    for (const char c : text) {
        if (c == ' ')
            weight += 3;
        else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) // one per character, not per byte
            weight += 1;
    }
    return weight;
}

// A mail being built: the link as it will be handed over, and the weight of its text.
struct TMail {
    std::string link;
    size_t weight = 0;

    // Replaces the link and the weight completely, so one TMail serves for mail after mail. The
    // weight begins with address, subject and greeting, which leaves less room for reminders when
    // these are long.
    void Start(std::string_view address, std::string_view name, const std::string& subject) {
        const std::string greeting = LangText("DolgMailGreeting", {}, {}, name);
        link = "mailto:" + PercentEncode(address, "@") + "?Subject=" + PercentEncode(subject) +
               "&body=" + PercentEncode(greeting) + std::string(kLineBreak);
        weight = MailWeight("mailto:") + MailWeight(address) + MailWeight("?Subject=") + MailWeight(subject) +
                 MailWeight("&body=") + MailWeight(greeting) + kLineBreak.size();
    }
    // lineWeight must already include the line break, as ComposeMails passes it; nothing is added
    // for it here.
    void Append(std::string_view line, size_t lineWeight) {
        link += PercentEncode(line) + std::string(kLineBreak);
        weight += lineWeight;
    }
};

} // namespace

int ComposeMails(std::string_view request, TUserInterface& ui, const TClock& clock) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < request.size(); ++i) {
        if (request[i] != '\r') line += request[i];
        // Also closes a last field that has no carriage return after it. Empty fields are kept,
        // because dropping one would shift the groups of three.
        if (request[i] == '\r' || i + 1 == request.size()) {
            lines.emplace_back(TrimView(line));
            line.clear();
        }
    }
    const std::string subject = LangText("DolgMailSubject", {}, {}, {},
                                         clock.Today().toString(QStringLiteral("dd-MM-yyyy")).toStdString());

    int opened = 0;
    TMail mail;
    std::string address;
    bool linesInMail = false;
    auto open = [&] {
        // Nothing has been started before the first group, so the first call has no link to open.
        if (mail.link.empty()) return;
        // Only a link the shell took counts: without a mail program nothing opened.
        if (ui.OpenInShell(mail.link)) ++opened;
        mail.link.clear();
    };
    for (size_t g = 0; g < lines.size(); g += 3) {
        const std::string& to = lines[g];
        const std::string name = g + 1 < lines.size() ? lines[g + 1] : std::string();
        const std::string reminder = g + 2 < lines.size() ? lines[g + 2] : std::string();
        // A group without an address is skipped, and the mail being built goes on with the next
        // group.
        if (to.empty()) continue;
        // Only neighbouring groups with the same address share a mail, which is why SendMails puts
        // a borrower's lines together.
        if (mail.link.empty() || to != address) {
            open();
            address = to;
            mail.Start(to, name, subject);
            linesInMail = false;
        }
        // Measured on the text as written; the encoding that follows never moves a line.
        const size_t weight = MailWeight(reminder) + kLineBreak.size();
        // A mail of weight 300 and a line of 90 would make 390, over 380, so the mail is opened
        // and the line begins a new one. The test of linesInMail lets a line too heavy for any
        // mail go out alone, and no mail goes out with just its greeting.
        if (linesInMail && mail.weight + weight > kMailLimit) {
            open();
            mail.Start(to, name, subject);
        }
        mail.Append(reminder, weight);
        linesInMail = true;
    }
    // The loop opens a mail only when the next one begins, so the last one is still waiting here.
    open();
    return opened;
}

void CreateMail(TLendingContext& c, TOverdueReminder& reminder, int b) {
    if (b < 0 || size_t(b) >= c.catalogue.Bases.size() || !c.list.ShowsRecords()) return;
    TBase& base = *c.catalogue.Bases[size_t(b)];
    std::string names;
    const bool marked = c.list.MarkedRecordNames(b, names);
    std::vector<int> records;
    if (marked) {
        for (int r = 1; r < c.list.RowCount(); ++r)
            if (c.list.Marked(r))
                if (const int record = c.list.RecordOfRow(r); record >= 0) records.push_back(record);
    } else if (const int record = c.list.RecordOfRow(c.list.CurrentRow()); record >= 0) {
        records.push_back(record);
    }
    // Entries left from before would otherwise be shown together with the records chosen now.
    c.catalogue.OverdueList.clear();
    const int today = DayNumber(c.clock.Today());
    for (const int record : records) {
        const TRow& row = base.base[size_t(record)];
        const int debtor = row.size() > size_t(rfDebtor) ? IntegerValue(row[rfDebtor], 0) : 0;
        // An unlent record is reported and passed over, and the remaining ones still get their
        // entries.
        if (debtor == 0) {
            const std::string name = row.size() > size_t(rfFirstColumn) + 1
                                         ? MergeNames(row[rfFirstColumn], row[rfFirstColumn + 1])
                                         : std::string();
            c.ui.ShowMessage(LangText("MessageNotDebtNoMail", {}, name), TMessageKind::Warning);
            continue;
        }
        // The days count from lending: given on day 44970 and looked at on 45000, the entry says
        // 30. A missing or unreadable date counts as today and gives 0.
        const int given = row.size() > size_t(rfGivenDate) ? IntegerValue(row[rfGivenDate], today) : today;
        c.catalogue.OverdueList.push_back(
            {b, std::string(row[rfDebtor]), std::string(row[rfKey]), today - given});
    }
    // With no entries the window stays closed, since Activate would keep the lines of an earlier
    // run.
    if (!c.catalogue.OverdueList.empty()) c.windows.ShowReminder(reminder);
    c.window.ShowBase(b, b, false);
}

} // namespace orvisto
