/*
 * Loads one record of a base into plain editable fields and later writes them back to the row, the
 * ini document and, when the base has one, the log. The caller sets EditMode and EditRowIndex
 * first and then calls Fill, which resets the fields, reads the record and keeps a snapshot for
 * HasChanges. Edits to cells, owner and pictures gather in the editor's own members until Save
 * validates them and puts them into the row. ShownPictures is derived from PictureNames and is
 * rebuilt whenever a method here changes those names. The free functions handle automatic numbers,
 * name comparison and typed times and dates.
 */
#include "records/RecordEditor.h"

#include "dictionaries/DictEditor.h"
#include "platform/Clock.h"
#include "platform/TextUtils.h"
#include "platform/UserInterface.h"
#include "records/RecordPictures.h"
#include "settings/Settings.h"
#include "storage/BaseFile.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "storage/LogFile.h"
#include "texts/FixedTexts.h"
#include "texts/LanguageTexts.h"

#include <QBuffer>
#include <QDate>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <QTime>

#include <algorithm>
#include <array>
#include <charconv>

namespace orvisto {

namespace {

std::string Trimmed(std::string_view text) {
    return std::string(TrimView(text));
}

// The integer of a slot that should hold a number; 0 when it does not.
int32_t NumberOf(std::string_view text) {
    return ParseInteger(text).value_or(0);
}

// Characters first to last (1-based, code points) of a text padded with blanks to at least length.
QString Part(const QString& padded, int first, int last) {
    // Part("12:34", 4, 5) becomes mid(3, 2) and gives "34".
    return padded.mid(first - 1, last - first + 1);
}

int64_t DigitsOf(const QString& part) {
    return DigitsToInt(part.toStdString(), 0);
}

} // namespace

// ---- Helpers -------------------------------------------------------------------------------------------

int AutoNumberColumn(const TBase& base) {
    // autoNumField counts all base columns from 1 and the first three are fixed, so 4 is user
    // column 0.
    if (!base.autoNum || base.autoNumField < 4 || base.autoNumField > base.cols) return -1;
    return base.autoNumField - 4;
}

// Marks which candidate numbers the records already hold, so that Take only has to walk the flags.
// With N records at most N numbers are in use, so one of N + 1 candidates must be free: firstNum 5
// and 3 records need flags for 5 to 8 only.
TFreeNumbers::TFreeNumbers(const TBase& base) : first(base.firstNum) {
    const size_t slot = size_t(int64_t(base.autoNumField) + 9);
    const size_t records = base.base.size();
    // Only the numbers firstNum to firstNum + records can be the next one; a flag each.
    used.assign(records + 1, 0);
    // Without a number column every candidate stays free. This also stops a negative field from
    // being used as a wrapped, huge slot index.
    if (base.autoNumField < 1) return;
    // Sorted rows lie scattered in memory. Rows go in chunks: first a short loop that only finds
    // where each row's text lies (the processor overlaps the misses on the rows' buffers) and asks
    // for that text, then the texts are read.
    constexpr size_t kChunk = 64;
    // The views point into the rows' own buffers, so the rows must not change while a chunk is
    // read.
    std::array<std::string_view, kChunk> texts;
    for (size_t begin = 0; begin < records; begin += kChunk) {
        const size_t end = std::min(records, begin + kChunk);
        for (size_t r = begin; r < end; ++r) {
            // The next chunk's rows are asked for meanwhile, so that their texts are found quickly.
            if (r + kChunk < records) base.base[r + kChunk].Prefetch();
            const TRow& row = base.base[r];
            std::string_view& text = texts[r - begin];
            // A row too short to hold the slot counts as having no number.
            text = slot < row.size() ? row[slot] : std::string_view();
            __builtin_prefetch(text.data());
        }
        for (size_t r = begin; r < end; ++r) {
            const std::string_view text = texts[r - begin];
            // The longest 32-bit number, "-2147483648", has 11 characters; anything longer cannot
            // match.
            if (text.empty() || text.size() > 11) continue;
            int32_t value = 0;
            const auto [last, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            // Exact text only: "007" or "+7" does not hold 7.
            if (error != std::errc() || last != text.data() + text.size()) continue;
            if (text[0] == '0' && text.size() > 1) continue;
            // Rejects "-0" and forms such as "-05", which a number written as decimal text never
            // takes.
            if (text[0] == '-' && (text.size() < 2 || text[1] == '0')) continue;
            // The difference is taken in 64 bits, so a large value and a negative first cannot
            // overflow it. Values outside the flagged range are ignored, as they cannot affect the
            // next free number.
            const int64_t index = int64_t(value) - first;
            if (index >= 0 && uint64_t(index) <= records) used[size_t(index)] = 1;
        }
    }
}

// The cursor only moves forward, since a used number is never released; many calls together still
// pass over the flags once.
int32_t TFreeNumbers::Take() {
    while (cursor < used.size() && used[cursor]) ++cursor;
    // Every flagged number is taken, so the range grows by one and the numbering goes on past it.
    if (cursor == used.size()) used.push_back(0);
    used[cursor] = 1;
    return int32_t(first + int64_t(cursor));
}

// Each call scans all records again; to hand out several numbers, keep one TFreeNumbers and call
// Take repeatedly.
int32_t NextAutoNumber(const TBase& base) {
    if (!base.autoNum) return -1;
    return TFreeNumbers(base).Take();
}

// "Abba Gold" and "ABBAGOLD" both become "ABBAGOLD". Only the plain space is removed; tabs and
// other blanks stay. Working on bytes is fine in UTF-8, where a space byte is never part of a
// longer character.
std::string NormalizeName(std::string_view name) {
    std::string text;
    text.reserve(name.size());
    for (const char c : name)
        if (c != ' ') text.push_back(c);
    return UpperText(text);
}

// Two empty names must not match, or a record without a second name would look like a duplicate of
// every other such record.
bool SameName(std::string_view a, std::string_view b) {
    return !a.empty() && a == b;
}

// Reads the hour from characters 1 to 2 and the minute from 4 to 5; whatever stands at 3 is not
// checked. Padding makes these positions exist in short text. "24:00" gives hour 24 and so an
// empty result.
std::string TimeCellValue(std::string_view text) {
    QString padded = QString::fromUtf8(text.data(), qsizetype(text.size()));
    while (padded.size() < 5) padded += QLatin1Char(' ');
    const int64_t hour = DigitsOf(Part(padded, 1, 2));
    const int64_t minute = DigitsOf(Part(padded, 4, 5));
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return {};
    return TimeColumnText(int(hour), int(minute));
}

// Takes day, month and year by position, in that order, without checking the separators. The
// calendar is checked too: "31-04-2024" gives an empty result because April has 30 days.
std::string DateCellValue(std::string_view text) {
    QString padded = QString::fromUtf8(text.data(), qsizetype(text.size()));
    while (padded.size() < 10) padded += QLatin1Char(' ');
    const int64_t day = DigitsOf(Part(padded, 1, 2));
    const int64_t month = DigitsOf(Part(padded, 4, 5));
    const int64_t year = DigitsOf(Part(padded, 7, 10));
    if (year < 1 || year > 9999 || !QDate::isValid(int(year), int(month), int(day))) return {};
    return DateColumnText(QDate(int(year), int(month), int(day)));
}

// ---- Filling ---------------------------------------------------------------------------------------------

int32_t TRecordEditor::ColumnType(int column) const {
    // A column the base does not have is treated as text, so callers need no range check of their
    // own.
    if (!base || column < 0 || size_t(column) >= base->columns.size()) return ctText;
    return base->columns[size_t(column)].colType;
}

std::string TRecordEditor::ColumnName(int column) const {
    if (!base || column < 0 || size_t(column) >= base->columns.size()) return {};
    return base->columns[size_t(column)].name;
}

// The blank item in front makes index 0 mean no carrier, and the base's first carrier has index 1.
// Save relies on this when it packs the index into the stored number.
std::vector<std::string> TRecordEditor::CarrierItems() const {
    std::vector<std::string> items{" "};
    if (base) items.insert(items.end(), base->carriers.begin(), base->carriers.end());
    return items;
}

std::string TRecordEditor::Caption() const {
    return LangText(EditMode == EditExisting  ? "RecordEditorEditRec"
                    : EditMode == CloneRecord ? "RecordEditorCloneRec"
                                              : "RecordEditorNewRec");
}

void TRecordEditor::Fill(TBase& b, const std::string& folder) {
    // The editor keeps a plain pointer and does not own the base, which must outlive its use here.
    base = &b;
    baseFolder = folder;
    FieldValues.clear();
    // The first three columns are the two names and the carrier; the rest are user columns. A base
    // with fewer than three columns gets none.
    const int userColumns = std::max(0, int(b.columns.size()) - 3);
    for (int j = 0; j < userColumns; ++j) FieldValues.emplace_back(ColumnName(j + 3), std::string());
    carrierNumber = "1";
    carrierIndex = 0;
    firstName.clear();
    secondName.clear();
    description.clear();
    ownerChecked = false;
    OwnerContact = 0;
    PictureNames.clear();
    ShownPictures.clear();
    LoadedLines = 0;

    // An index outside the base leaves the fields blank instead of failing; Save later refuses it
    // when an existing record is being edited.
    const bool withRow = EditMode != NewRecord && EditRowIndex >= 0 && size_t(EditRowIndex) < b.base.size();
    if (withRow) {
        const TRow& row = b.base[size_t(EditRowIndex)];
        // Rows may be shorter than the column list, and a slot they lack reads as empty text.
        auto slot = [&](size_t s) { return s < row.size() ? row.Text(s) : std::string(); };
        firstName = slot(rfFirstColumn);
        secondName = slot(rfFirstColumn + 1);
        // Save stores carrier index times 64 plus number in this one slot. A negative or
        // unreadable value is taken as 0, which means no carrier and is shown as the blank item
        // with number 1.
        const int32_t v = std::max(0, NumberOf(slot(rfFirstColumn + 2)));
        const int number = CarrierNumber(v);
        const int index = number == 0 ? 0 : CarrierList(v);
        carrierNumber = std::to_string(number == 0 ? 1 : number);
        // An index past the end of the carrier list falls back to the blank item.
        carrierIndex = index < int(CarrierItems().size()) ? index : 0;
        for (int j = 0; j < userColumns; ++j)
            FieldValues[size_t(j)].second = slot(size_t(rfFirstColumn) + 3 + size_t(j));

        const std::string key = slot(rfKey);
        TIniFile& ini = *b.ini;
        // A damaged count reads, and the save deletes, no more lines than the section holds.
        LoadedLines = DescriptionCount(ini, key, slot(rfLines));
        std::string text;
        for (int n = 1; n <= LoadedLines; ++n) {
            // The line feed goes between lines only, so the text does not end with an extra blank
            // line.
            if (n > 1) text += '\n';
            text += ini.ReadString(key, LineKey(n), "");
        }
        description = text;
        const int images = PictureCount(ini, key, slot(rfImages));
        for (int n = 1; n <= images; ++n) {
            std::string name = ini.ReadString(key, ImageKey(n), "");
            // Takes off at most one double quote at each end, each on its own. A name that ends up
            // empty still gets its entry, so the later ones keep their stored positions.
            if (!name.empty() && name.front() == '"') name.erase(0, 1);
            if (!name.empty() && name.back() == '"') name.pop_back();
            PictureNames.push_back(std::move(name));
        }
        // Contact 0 stands for no owner, and negative or unreadable values are treated the same
        // way.
        OwnerContact = std::max(0, NumberOf(slot(rfOwner)));
        ownerChecked = OwnerContact != 0;
    }
    // Must come after PictureNames is filled, and also runs without a row so that the shown list
    // is empty.
    RebuildPictures();

    const int numberColumn = AutoNumberColumn(b);
    // A clone is another disc: it takes the next number rather than its original's.
    if (numberColumn >= 0 && size_t(numberColumn) < FieldValues.size() &&
        (EditMode == CloneRecord || TrimView(FieldValues[size_t(numberColumn)].second).empty())) {
        // An existing record with a blank number gets one here as well. As this runs before the
        // snapshot is taken, the number given does not count as a change by the user.
        const int32_t next = NextAutoNumber(b);
        if (next != -1) FieldValues[size_t(numberColumn)].second = std::to_string(next);
    }
    // What the window shows now is what "no changes" means.
    filled = Current();
}

// The number stops at 63 because it shares one stored value with the carrier index, which is
// multiplied by 64. Text that is no number counts as 1, so the first step up gives 2.
void TRecordEditor::CarrierUp() {
    const int n = ParseInteger(TrimView(carrierNumber)).value_or(1);
    carrierNumber = std::to_string(std::clamp(n + 1, 1, 63));
}

// Clamping comes after the step: 1 stays 1, and a typed 99 drops straight to 63.
void TRecordEditor::CarrierDown() {
    const int n = ParseInteger(TrimView(carrierNumber)).value_or(1);
    carrierNumber = std::to_string(std::clamp(n - 1, 1, 63));
}

// ---- Cells -----------------------------------------------------------------------------------------------

int32_t TRecordEditor::FieldType(int j) const {
    return ColumnType(j + 3);
}

// The single place that decides how a cell is edited, shown and stored; InputMask, CellText and
// CommitCell all switch on its answer, so a new kind must be handled in each. Dictionary types
// from 50 up do not get the dictionary editor.
TCellEditor TRecordEditor::EditorOf(int j) const {
    const int32_t t = FieldType(j);
    if (IsDictColumn(t) && t < 50) return TCellEditor::Dictionary;
    switch (t) {
    case ctDigits:
        return TCellEditor::Digits;
    case ctTime:
        return TCellEditor::Time;
    case ctDate:
        return TCellEditor::Date;
    case ctBool:
        return TCellEditor::YesNo;
    default:
        return TCellEditor::Text;
    }
}

// The masks fix the character positions that TimeCellValue and DateCellValue cut out, so a changed
// mask needs a matching change there.
std::string TRecordEditor::InputMask(int j) const {
    switch (EditorOf(j)) {
    case TCellEditor::Time:
        return "00:00;_";
    case TCellEditor::Date:
        return "00-00-0000;_";
    default:
        return {};
    }
}

std::string TRecordEditor::CellText(int j) const {
    if (j < 0 || size_t(j) >= FieldValues.size() || !base) return {};
    const std::string& value = FieldValues[size_t(j)].second;
    switch (EditorOf(j)) {
    case TCellEditor::YesNo:
        // Any value but "1" shows as unchecked, including the empty value of a cell nobody has
        // set.
        return LangText(value == "1" ? "FieldChecked" : "FieldNonChecked");
    case TCellEditor::Dictionary:
        // The stored value is a list of entry numbers; only the display turns it into names.
        return DictValueText(*base, DictOfColumn(FieldType(j)), value, false);
    default:
        return value;
    }
}

void TRecordEditor::CommitCell(int j, std::string_view text) {
    if (j < 0 || size_t(j) >= FieldValues.size()) return;
    std::string& value = FieldValues[size_t(j)].second;
    switch (EditorOf(j)) {
    case TCellEditor::Text:
        value = Trimmed(text);
        break;
    // Other characters are dropped rather than refused: "12-34a" is stored as "1234" and "-5" as
    // "5". Leading zeros stay.
    case TCellEditor::Digits: {
        std::string digits;
        for (const char c : TrimView(text))
            if (c >= '0' && c <= '9') digits.push_back(c);
        value = digits;
        break;
    }
    case TCellEditor::Time:
        // Text that makes no valid time empties the cell; the previous value is not kept.
        value = TimeCellValue(text);
        break;
    case TCellEditor::Date:
        value = DateCellValue(text);
        break;
    // The typed text is compared, ignoring case, with the words CellText shows in the current
    // language. Anything else leaves the value as it was.
    case TCellEditor::YesNo: {
        const std::string typed = UpperText(TrimView(text));
        if (typed == UpperText(TrimView(LangText("FieldChecked"))))
            value = "1";
        else if (typed == UpperText(TrimView(LangText("FieldNonChecked"))))
            value = "0";
        break;
    }
    // Typed text is ignored because the value holds entry numbers, which ChooseDictionary sets.
    case TCellEditor::Dictionary:
        break;
    }
}

// Accepts Latin and Cyrillic letters whatever the interface language is. The Cyrillic Н means no
// and only looks like a Latin H, which is not accepted.
bool TRecordEditor::YesNoKey(int j, char32_t key) {
    if (j < 0 || size_t(j) >= FieldValues.size() || EditorOf(j) != TCellEditor::YesNo) return false;
    std::string& value = FieldValues[size_t(j)].second;
    if (key == U'1' || key == U'Y' || key == U'y' || key == U'Д' || key == U'д')
        value = "1";
    else if (key == U'0' || key == U'N' || key == U'n' || key == U'Н' || key == U'н')
        value = "0";
    else
        return false;
    return true;
}

void TRecordEditor::ToggleYesNo(int j) {
    if (j < 0 || size_t(j) >= FieldValues.size() || EditorOf(j) != TCellEditor::YesNo) return;
    std::string& value = FieldValues[size_t(j)].second;
    // An empty value counts as no, so the first toggle gives "1".
    value = value == "1" ? "0" : "1";
}

bool TRecordEditor::ChooseDictionary(int j) {
    if (!base || j < 0 || size_t(j) >= FieldValues.size() || EditorOf(j) != TCellEditor::Dictionary)
        return false;
    const int32_t t = FieldType(j);
    std::string& value = FieldValues[size_t(j)].second;
    const auto chosen = ui.ChooseEntries(*base, DictOfColumn(t), IsMultiChoice(t), EntryNumbers(value));
    // Cancelling keeps the old value. A confirmed choice returns true even when it is empty or the
    // same as before.
    if (!chosen) return false;
    value = JoinEntryNumbers(*chosen);
    return true;
}

// ---- Owner -----------------------------------------------------------------------------------------------

std::string TRecordEditor::OwnerName() const {
    if (!base || OwnerContact <= 0 || size_t(OwnerContact) >= base->contacts.size()) return {};
    return base->contacts[size_t(OwnerContact)].name;
}

// Checking the box opens the chooser, which then sets ownerChecked again from its outcome, so the
// box cannot stay checked without a contact. Unchecking forgets the contact.
void TRecordEditor::SetOwnerChecked(bool checked) {
    ownerChecked = checked;
    if (checked) {
        ChooseOwner();
    } else {
        OwnerContact = 0;
    }
}

void TRecordEditor::ChooseOwner() {
    if (!base) return;
    const auto chosen = ui.ChooseEntries(
        *base, 0, false, OwnerContact > 0 ? std::vector<int>{OwnerContact} : std::vector<int>{});
    if (!chosen) {
        // Cancelled: nothing changes (a box just checked goes back to what the owner says).
        ownerChecked = OwnerContact != 0;
        return;
    }
    // Confirming with nothing selected removes the owner, unlike cancelling, which keeps it.
    OwnerContact = chosen->empty() ? 0 : std::max(0, chosen->front());
    ownerChecked = OwnerContact != 0;
}

// ---- Pictures --------------------------------------------------------------------------------------------

void TRecordEditor::RebuildPictures() {
    // Entries that are empty or whose picture size cannot be read are not shown, yet they stay in
    // PictureNames. The position keeps the link: with names a, empty, c the shown rows 0 and 1
    // have positions 1 and 3.
    ShownPictures.clear();
    for (size_t j = 0; j < PictureNames.size(); ++j) {
        if (PictureNames[j].empty()) continue;
        const std::string path = ResolvePictureName(PictureNames[j], baseFolder);
        if (const auto size = PictureSize(path))
            ShownPictures.push_back({path, int(j) + 1, size->width(), size->height()});
    }
}

bool TRecordEditor::AddPicture(const std::string& file) {
    if (!base || file.empty()) return false;
    std::string name = file;
    // The copy is made first so that the record refers to the copy and not to the chosen file. A
    // failed copy gives an empty name and nothing is added.
    if (base->copyPicture) {
        name = CopyPictureToBase(file, *base, baseFolder, ui);
        if (name.empty()) return false;
    }
    PictureNames.push_back(MakeRelativeName(name, baseFolder));
    RebuildPictures();
    return true;
}

int TRecordEditor::AddPictures(const std::vector<std::string>& files) {
    int added = 0;
    for (const std::string& file : files) {
        if (file.empty()) continue;
        QImageReader reader(QString::fromStdString(file));
        // A refused file does not stop the others. The check is made here because AddPicture
        // itself does not test whether the file is a picture.
        if (!reader.canRead()) {
            ui.ShowMessage(LangText("MessagePictureNotImage",
                                    QFileInfo(QString::fromStdString(file)).fileName().toStdString()),
                           TMessageKind::Warning);
            continue;
        }
        if (AddPicture(file)) ++added;
    }
    return added;
}

// A pasted image has no file to refer to, so one is written whether or not the base copies its
// pictures. The image is encoded in memory first, and a failed encoding leaves no file behind.
bool TRecordEditor::AddPastedPicture(const QImage& image) {
    if (!base || image.isNull()) return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return false;
    const std::string file = WritePictureToBase(bytes, ".png", *base, baseFolder, ui);
    if (file.empty()) return false;
    PictureNames.push_back(MakeRelativeName(file, baseFolder));
    RebuildPictures();
    return true;
}

bool TRecordEditor::ChooseAndAddPicture() {
    TFileChoice choice;
    choice.name = "OpenPict";
    choice.caption = LangText("OpenImageTitle");
    choice.folder = baseFolder;
    choice.filters = {PictureFileFilter(), FixedText(kAllFilesFilterText)};
    choice.multiple = true;
    const auto file = ui.ChooseOpenFile(choice);
    if (!file) return false;
    // Several chosen files come as one text, a line each.
    std::vector<std::string> files;
    for (const QString& f : QString::fromStdString(*file).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        files.push_back(f.toStdString());
    // True as soon as one file was added, even if others were refused.
    return AddPictures(files) > 0;
}

TRecordEditor::TFilled TRecordEditor::Current() const {
    // The values match the members of TFilled by position, so the order must be the same. A new
    // editable field has to be added to both, or HasChanges will not notice it.
    return {firstName,    secondName,   carrierNumber, description, carrierIndex,
            OwnerContact, ownerChecked, FieldValues,   PictureNames};
}

bool TRecordEditor::HasChanges() const {
    // The description field gives its lines back with line feeds, whatever they were.
    auto lines = [](std::string text) {
        // "a\r\nb\r\n" becomes "a\nb": each line end turns into one line feed, and those at the
        // end are dropped.
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r') {
                out += '\n';
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            } else {
                out += text[i];
            }
        }
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    };
    // Works on copies, so the comparison leaves the description being edited alone.
    TFilled now = Current(), then = filled;
    now.description = lines(now.description);
    then.description = lines(then.description);
    return !(now == then);
}

void TRecordEditor::RemovePicture(int shownRow) {
    if (shownRow < 0 || size_t(shownRow) >= ShownPictures.size()) return;
    const int position = ShownPictures[size_t(shownRow)].position;
    // The entry is emptied, not erased, so the positions of the other pictures stay valid; Save
    // skips empty entries.
    if (position >= 1 && size_t(position) <= PictureNames.size()) PictureNames[size_t(position) - 1].clear();
    RebuildPictures();
}

// ---- Saving ----------------------------------------------------------------------------------------------

bool TRecordEditor::Save() {
    // Every check and question comes before the first write, so a false result leaves the base's
    // rows and lastId as they were. Keep new checks above the point where lastId is raised.
    if (!base) return false;
    TBase& b = *base;
    const std::string first = Trimmed(firstName);
    const std::string second = Trimmed(secondName);
    if (first.empty() && second.empty()) {
        ui.ShowMessage(LangText("MessageNoNames"));
        return false;
    }
    // Names are compared crosswise, so a new second name "Abba" also matches a stored first name
    // "ABBA". A clone with unchanged names matches its own original.
    if (setup.WarningDoubleNames && EditMode != EditExisting && !b.base.empty()) {
        const std::string a = NormalizeName(firstName), bn = NormalizeName(secondName);
        for (const TRow& row : b.base) {
            if (row.size() <= size_t(rfFirstColumn) + 1) continue;
            const std::string c = NormalizeName(row[rfFirstColumn]),
                              d = NormalizeName(row[rfFirstColumn + 1]);
            if (SameName(a, c) || SameName(a, d) || SameName(bn, c) || SameName(bn, d)) {
                if (!ui.AskYesNo(LangText("MessageDoubleNames", {},
                                          MergeNames(row[rfFirstColumn], row[rfFirstColumn + 1]))))
                    return false;
                // One Yes is enough: the search ends at the first match and later duplicates are
                // not asked about.
                break;
            }
        }
    }

    const bool newRow = EditMode != EditExisting;
    if (!newRow && (EditRowIndex < 0 || size_t(EditRowIndex) >= b.base.size())) return false;
    // A damaged base with fewer than the three fixed columns still gets rows that hold them.
    const size_t slotCount =
        size_t(std::max<int32_t>({b.cols, int32_t(b.columns.size()), 3})) + size_t(rfFirstColumn);
    // For a new record the index may be -1; the wrapped value is replaced below, before it is
    // used.
    size_t rowIndex = size_t(EditRowIndex);
    // The time is read once so that the entry date and the log entry agree even around midnight.
    const QDateTime now = clock.Now();
    if (newRow) {
        ++b.lastId;
        TRow row(slotCount);
        row.Set(rfKey, RecordKey(b.lastId));
        row.Set(rfEntered, std::to_string(DayNumber(now.date())));
        for (const TRowField f : {rfOwner, rfDebtor, rfGivenDate, rfLines, rfImages}) row.Set(f, "0");
        b.base.push_back(std::move(row));
        rowIndex = b.base.size() - 1;
        SavedKey = RecordKey(b.lastId);
    }
    // Taken only after the append, which may move the rows and leave an earlier reference
    // dangling.
    TRow& row = b.base[rowIndex];
    if (row.size() < slotCount) row.Resize(slotCount);
    // The old count must be read before rfImages is overwritten further down, because
    // SaveEditedRecord needs it.
    const int oldImages = PictureCount(*b.ini, row[rfKey], row[rfImages]);

    row.Set(rfFirstColumn, first);
    row.Set(rfFirstColumn + 1, second);
    int32_t carrier = 0;
    if (carrierIndex > 0 && carrierIndex < int(CarrierItems().size())) {
        const int number = std::clamp(ParseInteger(TrimView(carrierNumber)).value_or(1), 1, 63);
        // Carrier index 2 with number 5 is stored as 2 * 64 + 5 = 133. Keeping the number within 1
        // to 63 stops it from spilling into the index. With the blank item the slot stays 0 and
        // the typed number is not stored.
        carrier = carrierIndex * 64 + number;
    }
    row.Set(rfFirstColumn + 2, std::to_string(carrier));
    for (size_t j = 0; j < FieldValues.size() && size_t(rfFirstColumn) + 3 + j < row.size(); ++j)
        row.Set(size_t(rfFirstColumn) + 3 + j, FieldValues[j].second);
    row.Set(rfOwner, std::to_string(ownerChecked ? OwnerContact : 0));

    const std::string key = row.Text(rfKey);
    // Built from the finished row, so the document receives the same values, including the debtor
    // and given date that the editor does not change.
    TRecordData record;
    record.entered = row.Text(rfEntered);
    record.owner = row.Text(rfOwner);
    record.debtor = row.Text(rfDebtor);
    record.givenDate = row.Text(rfGivenDate);
    for (size_t c = 0; c < 3; ++c) record.columns.push_back(row.Text(size_t(rfFirstColumn) + c));
    for (size_t j = 0; j < FieldValues.size() && size_t(rfFirstColumn) + 3 + j < row.size(); ++j)
        record.columns.push_back(row.Text(size_t(rfFirstColumn) + 3 + j));

    // Description: blank lines at both ends go, the rest is trimmed as a whole and cut into lines;
    // blank lines inside are dropped.
    {
        // The added line end closes the last line, which the loop would otherwise miss. The pair
        // "\r\n" yields an empty piece that is dropped, so "a\n\nb" gives the two lines "a" and
        // "b". Inner lines keep their own leading blanks.
        const std::string whole = Trimmed(description) + "\r\n";
        size_t start = 0;
        for (size_t i = 0; i < whole.size(); ++i) {
            if (whole[i] != '\r' && whole[i] != '\n') continue;
            const std::string piece = whole.substr(start, i - start);
            if (!TrimView(piece).empty()) record.lines.push_back(piece);
            start = i + 1;
        }
    }
    for (const std::string& name : PictureNames)
        if (!name.empty()) record.images.push_back(name);
    SaveEditedRecord(*b.ini, key, record, newRow, LoadedLines, oldImages);
    // Counts what was actually written, without blank lines and removed pictures, since Fill reads
    // these slots to know how much to load.
    row.Set(rfLines, std::to_string(record.lines.size()));
    row.Set(rfImages, std::to_string(record.images.size()));

    if (b.log) {
        // Whole days plus the fraction of the day, with 86400000 milliseconds to a day: 18:00 adds
        // 0.75.
        const double when = DayNumber(now.date()) + now.time().msecsSinceStartOfDay() / 86400000.0;
        b.log->AddEntry(newRow ? laNewRecord : laEditRecord, wpDate | wpTime, b, MergeNames(first, second),
                        key, "", when);
    }
    return true;
}

} // namespace orvisto
