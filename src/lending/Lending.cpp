/*
 * Carries out lending and returning on the rows of one base, from the selection in the list to the
 * tab shown again. Both commands collect record numbers, ask through TLendingWindows for what they
 * need, then log each record and change its row together with the base document. TDolgDialog is
 * the state they share with the date window. With marked rows a refused record is skipped and
 * gathered by reason, while the refusal of a single record ends the command. The key of the
 * current row is taken before the list is sorted and shown again, because its row number may
 * change in between.
 */
#include "lending/Lending.h"

#include "lending/LendingWindows.h"
#include "list/RecordList.h"
#include "platform/Clock.h"
#include "platform/MainWindowPort.h"
#include "platform/TextUtils.h"
#include "platform/UserInterface.h"
#include "settings/Settings.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "storage/Catalogue.h"
#include "storage/LogFile.h"
#include "storage/MyIniFiles.h"
#include "texts/LanguageTexts.h"

#include <algorithm>

namespace orvisto {

// LendRecords treats the two empty outcomes differently: no value ends the command, while an empty
// list makes it warn and ask again. An override has to keep them apart.
std::optional<std::vector<int>> TLendingWindows::ChooseBorrower(TBase& base, const std::string&,
                                                                TUserInterface& ui) {
    return ui.ChooseEntries(base, 0, false, {});
}

std::string TDolgDialog::Caption() const {
    return LangText(ReturnMode ? "DebtFormName2" : "DebtFormName1");
}

std::string TDolgDialog::DateLabel() const {
    return LangText(ReturnMode ? "DebtRetDate2" : "DebtRetDate1");
}

// Today itself passes, since only a later day is refused. With today at 45000, the day 45001 shows
// the message and leaves DebtDate as it was, while 45000 is stored.
bool TDolgDialog::Accept(int day, TUserInterface& ui, const TClock& clock) {
    const int today = DayNumber(clock.Today());
    if (day > today) {
        ui.ShowMessage(LangText("MessageIncorrectDate", {}, {}, {}, DottedDateText(today)),
                       TMessageKind::Warning);
        return false;
    }
    DebtDate = day;
    return true;
}

// Works character by character and moves an unfinished word to the next line. With width 8 and a
// measure of one per character, "lend book to" grows to "lend boo"; the "k" would make 9, so
// "lend" is flushed, "boo" is carried over, and the result is "lend" and "book to".
std::vector<std::string> WrapDialogText(std::string_view text, int width,
                                        const std::function<int(std::string_view)>& measure) {
    std::vector<std::string> lines;
    std::string line;
    // Where a character starts in line, so a cut never splits a UTF-8 sequence.
    auto flush = [&] {
        lines.push_back(line);
        line.clear();
    };
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        // Dropping the line feed makes a CR LF pair count as one break, since the carriage return
        // does the flush by itself.
        if (ch == '\n') {
            ++i;
            continue;
        }
        // Flushes even when line is empty, so two carriage returns in a row leave an empty line
        // between paragraphs.
        if (ch == '\r') {
            flush();
            ++i;
            continue;
        }
        // The lead byte tells the length of the sequence: 0xC3 starts two bytes, 0xE2 three. A
        // stray continuation byte falls through every test and counts as one.
        size_t len = 1;
        if (ch >= 0xF0)
            len = 4;
        else if (ch >= 0xE0)
            len = 3;
        else if (ch >= 0xC0)
            len = 2;
        // A sequence cut short at the end of text is taken as the bytes that are left.
        len = std::min(len, text.size() - i);
        const std::string_view piece = text.substr(i, len);
        i += len;
        // An empty line takes the character even if it is wider than width. Without that test a
        // very narrow width would put out an empty line first.
        if (measure(line + std::string(piece)) <= width || line.empty()) {
            line += piece;
            continue;
        }
        // A blank that no longer fits ends the line and is dropped, so the next line doesn't begin
        // with it.
        if (piece == " ") {
            flush();
            continue;
        }
        const size_t blank = line.rfind(' ');
        if (blank == std::string::npos) {
            flush();
            line = std::string(piece);
        } else {
            // What follows the last blank is the start of the current word. It has to be copied
            // out before resize cuts it off, and it then opens the next line.
            std::string rest = line.substr(blank + 1);
            line.resize(blank);
            flush();
            line = std::move(rest) + std::string(piece);
        }
    }
    // Empty text still gives one empty line, so the result has at least one entry. A carriage
    // return at the very end adds no further line.
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

namespace {

// Null for an index outside the catalogue; both commands then return before they touch the list.
TBase* BaseOf(TLendingContext& c, int b) {
    return b >= 0 && size_t(b) < c.catalogue.Bases.size() ? c.catalogue.Bases[size_t(b)].get() : nullptr;
}

// The name is merged from the first two columns, so a row too short to hold both has an empty
// name.
std::string NameOf(const TRow& row) {
    return row.size() > size_t(rfFirstColumn) + 1 ? MergeNames(row[rfFirstColumn], row[rfFirstColumn + 1])
                                                  : std::string();
}

// The records of one command refused for one reason: one record is told by its own message,
// several by one message that counts and names them.
struct TRefusals {
    std::vector<std::string> names;
    std::string first; // the own message of the first one
    // Only the first message is kept, because Text uses an own message just when there is a single
    // name. Later messages are dropped and their names counted.
    void Add(std::string name, std::string message) {
        if (names.empty()) first = std::move(message);
        names.push_back(std::move(name));
    }
    std::string Text(std::string_view manyKey) const {
        if (names.empty()) return {};
        return names.size() == 1 ? first : LangTextOfRecords(manyKey, names);
    }
};

// One message for every reason of refusal a command met, each reason a paragraph.
void TellRefusals(TUserInterface& ui,
                  std::initializer_list<std::pair<const TRefusals*, const char*>> reasons) {
    std::string text;
    for (const auto& [refusals, manyKey] : reasons) {
        // A reason that caught no record gives an empty part and is passed over, so nothing is
        // shown when no record was refused.
        const std::string part = refusals->Text(manyKey);
        if (part.empty()) continue;
        text += (text.empty() ? "" : "\r\r") + part;
    }
    if (!text.empty()) ui.ShowMessage(text, TMessageKind::Warning);
}

// A slot the row doesn't reach and a value that is no number both read as 0, which for rfDebtor
// means not lent and for rfOwner no owner.
int SlotInteger(const TRow& row, int slot) {
    return row.size() > size_t(slot) ? IntegerValue(row[size_t(slot)], 0) : 0;
}

// A contact number is the index in base.contacts. Number 0 stands for nobody, so it has no name
// even though the vector may hold an element there.
std::string ContactName(const TBase& base, int contact) {
    return contact > 0 && size_t(contact) < base.contacts.size() ? base.contacts[size_t(contact)].name
                                                                 : std::string();
}

// The records worked on: the marked rows in list order, or the current row alone (single mode).
std::vector<int> RecordsWorkedOn(TLendingContext& c, bool marked) {
    std::vector<int> records;
    // RecordOfRow is negative for a row that stands for no record. Such rows are left out, so the
    // result can be empty, and the commands stop on that.
    if (marked) {
        for (int r = 1; r < c.list.RowCount(); ++r)
            if (c.list.Marked(r))
                if (const int record = c.list.RecordOfRow(r); record >= 0) records.push_back(record);
    } else if (const int record = c.list.RecordOfRow(c.list.CurrentRow()); record >= 0) {
        records.push_back(record);
    }
    return records;
}

// Today's loans and returns show the time; others only their date, stamped at its midnight.
void Log(TLendingContext& c, TBase& base, uint8_t action, const TRow& row, int contact, int day) {
    if (!base.log) return;
    // The clock is read once, so the day and the time of day belong to the same moment even around
    // midnight.
    const QDateTime now = c.clock.Now();
    const int today = DayNumber(now.date());
    const bool isToday = day == today;
    // The whole part is the day number and the fraction the time of day. At 18:00 on day 45000
    // this is 45000 + 64800000 / 86400000 = 45000.75; a loan dated the day before is logged as
    // 44999.0.
    const double when = isToday ? today + now.time().msecsSinceStartOfDay() / 86400000.0 : double(day);
    base.log->AddEntry(action, isToday ? uint8_t(wpDate | wpTime) : uint8_t(wpDate), base, NameOf(row),
                       row[rfKey], std::to_string(contact), when);
}

// The row and the base document are changed together, so the list and the stored data tell the
// same. Zero for both contact and day clears a loan, which is how ReturnRecords uses it.
void SetLoan(TBase& base, TRow& row, int contact, int day) {
    row.Set(rfDebtor, std::to_string(contact));
    row.Set(rfGivenDate, std::to_string(day));
    const std::string key(row[rfKey]);
    WriteLoan(*base.ini, key, contact, day);
}

} // namespace

void LendRecords(TLendingContext& c, int b) {
    TBase* base = BaseOf(c, b);
    if (!base || !c.list.ShowsRecords()) return;
    // Has to come before MarkedRecordNames, so that the rows marked here are among the names and
    // records collected next.
    c.list.MarkGroupRows(b, c.list.CurrentRow(), true);
    std::string names;
    const bool marked = c.list.MarkedRecordNames(b, names);
    const std::vector<int> records = RecordsWorkedOn(c, marked);
    if (records.empty()) return;

    int contact = 0;
    // Cancelling leaves the command with nothing changed. An empty choice or contact 0 warns and
    // opens the chooser again, so past this loop contact is not 0.
    for (;;) {
        const auto chosen = c.windows.ChooseBorrower(*base, LangText("DebtSpecialCaption"), c.ui);
        if (!chosen) return;
        contact = chosen->empty() ? 0 : chosen->front();
        if (contact != 0) break;
        c.ui.ShowMessage(LangText("MessageNoNameSelected"), TMessageKind::Warning);
    }

    TDolgDialog dialog;
    dialog.ReturnMode = false;
    // One text serves both modes: the joined names of all marked records, or the name of the one
    // record. records[0] exists because an empty list has already returned.
    dialog.DialogText =
        LangText("MessageDebtRequest", {}, marked ? names : NameOf(base->base[size_t(records[0])]),
                 ContactName(*base, contact));
    if (!c.windows.AskDebtDate(dialog)) return;
    const int day = dialog.DebtDate;

    // Refusals of many marked records are told once, by reason, after the loop.
    TRefusals alreadyLent, ownOwner;
    for (const int record : records) {
        TRow& row = base->base[size_t(record)];
        // Tested first, so a record out on loan keeps its borrower and date and the user isn't
        // asked about its owner.
        if (const int lentTo = SlotInteger(row, rfDebtor); lentTo != 0) {
            std::string message = LangText("MessageAlreadyDebt", {}, NameOf(row), ContactName(*base, lentTo),
                                           DottedDateText(SlotInteger(row, rfGivenDate)));
            if (!marked) {
                c.ui.ShowMessage(message, TMessageKind::Warning);
                return;
            }
            alreadyLent.Add(NameOf(row), std::move(message));
            continue;
        }
        const int owner = SlotInteger(row, rfOwner);
        // Asked for each record that has an owner. A No skips that record among marked ones and
        // isn't added to the refusals, since the user has just decided it.
        if (owner != 0 &&
            !c.ui.AskYesNo(LangText("MessageAnotherOwner", {}, {}, ContactName(*base, owner)))) {
            if (!marked) return;
            continue;
        }
        // Contact is not 0 here, so a record without an owner can't match.
        if (contact == owner) {
            if (!marked) {
                c.ui.ShowMessage(LangText("MessageOwnerIsNotDebt"), TMessageKind::Warning);
                return;
            }
            ownOwner.Add(NameOf(row), LangText("MessageOwnerIsNotDebt"));
            continue;
        }
        Log(c, *base, laDebtRecord, row, contact, day);
        SetLoan(*base, row, contact, day);
    }
    TellRefusals(c.ui, {{&alreadyLent, "MessageAlreadyDebtMany"}, {&ownOwner, "MessageOwnerIsNotDebtMany"}});

    // The key identifies the record across SortBase and ShowBase. The row it ends up in is looked
    // up again afterwards.
    const std::string key = c.list.ShownRecordKey(b, c.list.CurrentRow());
    if (c.setup.DebtMoveToFirst) c.window.SortBase(b);
    c.window.ShowBase(b, b, false);
    c.list.SetCurrentRow(c.list.ShownRowOfKey(b, key));
    base->viewValid = false;
    // The callback is optional, and calling an empty std::function would throw.
    if (c.refreshInfo) c.refreshInfo();
}

// Takes the same path as LendRecords without choosing a contact: the borrower is read from each
// row, and the date is asked only if the settings want it.
void ReturnRecords(TLendingContext& c, int b) {
    TBase* base = BaseOf(c, b);
    if (!base || !c.list.ShowsRecords()) return;
    c.list.MarkGroupRows(b, c.list.CurrentRow(), true);
    std::string names;
    const bool marked = c.list.MarkedRecordNames(b, names);
    const std::vector<int> records = RecordsWorkedOn(c, marked);
    if (records.empty()) return;

    TRefusals notLent;
    TDolgDialog dialog;
    dialog.ReturnMode = true;
    bool anyLent = true;
    if (marked) {
        // Each borrower is named once in the question, in the order of first appearance. Marked
        // records with debtors 4, 0, 7 and 4 give 4 and 7.
        std::vector<int> borrowers;
        for (const int record : records)
            if (const int lentTo = SlotInteger(base->base[size_t(record)], rfDebtor);
                lentTo != 0 && std::find(borrowers.begin(), borrowers.end(), lentTo) == borrowers.end())
                borrowers.push_back(lentTo);
        anyLent = !borrowers.empty();
        std::string users;
        for (const int borrower : borrowers)
            users += (users.empty() ? "" : ", ") + ContactName(*base, borrower);
        dialog.DialogText = LangText("MessageReturnRequest", {}, names, users);
    } else {
        const TRow& row = base->base[size_t(records[0])];
        const int lentTo = SlotInteger(row, rfDebtor);
        if (lentTo == 0) {
            c.ui.ShowMessage(LangText("MessageNotDebt", {}, NameOf(row)), TMessageKind::Warning);
            return;
        }
        dialog.DialogText = LangText("MessageReturnRequest", {}, NameOf(row), ContactName(*base, lentTo));
    }

    if (anyLent) {
        // Without ConfirmReturning the dialog is not opened and the return counts as made today.
        int day = DayNumber(c.clock.Today());
        if (c.setup.ConfirmReturning) {
            if (!c.windows.AskDebtDate(dialog)) return;
            day = dialog.DebtDate;
        }
        for (const int record : records) {
            TRow& row = base->base[size_t(record)];
            // The borrower has to be read before SetLoan clears the slot, because the log entry
            // names who gave the record back.
            const int lentTo = SlotInteger(row, rfDebtor);
            if (lentTo == 0) {
                // Marked rows may mix lent and unlent records; the unlent ones are only collected
                // here and told in one message after the loop.
                notLent.Add(NameOf(row), LangText("MessageNotDebt", {}, NameOf(row)));
                continue;
            }
            Log(c, *base, laReturnRecord, row, lentTo, day);
            SetLoan(*base, row, 0, 0);
        }
        TellRefusals(c.ui, {{&notLent, "MessageNotDebtMany"}});
    }

    const std::string key = c.list.ShownRecordKey(b, c.list.CurrentRow());
    if (c.setup.DebtMoveToFirst) c.window.SortBase(b);
    c.window.ShowBase(b, b, false);
    if (c.setup.DebtMoveToFirst) c.list.SetCurrentRow(c.list.ShownRowOfKey(b, key));
    if (c.refreshInfo) c.refreshInfo();
}

} // namespace orvisto
