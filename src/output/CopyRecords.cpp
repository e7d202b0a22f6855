/*
 * Copies the marked records of the shown base, or the current one, into another open base. A
 * dialog object first pairs source columns with target columns by type. Each record then gets a
 * new key in the target, and its cells, description lines and pictures are written to the target's
 * ini and appended to its rows in memory. Dictionary entries and carrier kinds are numbered
 * separately in each base, so they travel by their text, and texts the target lacks are added to
 * it. The choice of columns and, where needed, the password come before the first change, so a
 * refusal there leaves both bases as they were.
 */
#include "output/CopyRecords.h"

#include "list/RecordList.h"
#include "platform/Clock.h"
#include "platform/MainWindowPort.h"
#include "platform/TextUtils.h"
#include "platform/UserInterface.h"
#include "records/RecordPictures.h"
#include "storage/BaseFile.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "storage/Catalogue.h"
#include "storage/LogFile.h"
#include "storage/MyIniFiles.h"
#include "storage/StrongBox.h"
#include "texts/LanguageTexts.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace orvisto {

// Tells whether a source column of type s may fill a target column of type t. The relation is
// one-way: a date may go into a text column, but a text column cannot fill a date.
bool CanCopyColumn(int s, int t) {
    switch (s) {
    case ctName1:
    case ctName2:
    case ctCarrier:
    case ctText:
    case ctBool:
        return t == s;
    case ctDigits:
    case ctTime:
    case ctDate:
        return t == ctText || t == s;
    default:
        break;
    }
    // A single choice fits into a multiple choice, but not the reverse, because a multiple cell
    // can hold several entries separated by semicolons.
    if (IsSingleChoice(s)) return t == ctText || IsSingleChoice(t) || IsMultiChoice(t);
    if (IsMultiChoice(s)) return t == ctText || IsMultiChoice(t);
    return false;
}

// Both bases are held by reference and must outlive the dialog. Candidates and Chosen run parallel
// to the source columns: Chosen[i] is a position in Candidates[i], not a target column number.
TCopyToDialog::TCopyToDialog(const TBase& source, const TBase& target) : source(source), target(target) {
    for (int i = 0; i < source.cols; ++i) {
        const int type = source.columns[size_t(i)].colType;
        std::vector<int> offered;
        for (int k = 0; k < target.cols; ++k)
            if (CanCopyColumn(type, target.columns[size_t(k)].colType)) offered.push_back(k);
        // For types above ctCarrier the first choice is -1, "do not copy", and it is preselected:
        // matches at target columns 2 and 5 give {-1, 2, 5} with Chosen 0, so nothing is copied
        // until the user picks. Types up to ctCarrier get no such choice and start on their first
        // matching column.
        if (!offered.empty() && type > ctCarrier) offered.insert(offered.begin(), -1);
        Chosen.push_back(offered.empty() ? -1 : 0);
        Candidates.push_back(std::move(offered));
    }
    // Until Accept fills the map, no source column has a target.
    ColumnMap.assign(size_t(source.cols), -1);
}

std::string TCopyToDialog::Caption() const {
    return LangText("CopyToFormCaption", source.name);
}
std::string TCopyToDialog::TargetLabel() const {
    return LangText("CopytoFormLabel", target.name);
}
std::string TCopyToDialog::SourceColumnName(int column) const {
    return source.columns[size_t(column)].name;
}
std::string TCopyToDialog::CandidateText(int candidate) const {
    return candidate < 0 ? std::string(" ") : target.columns[size_t(candidate)].name;
}

// Turns the chosen positions into target column numbers, with an out-of-range position counting as
// "do not copy". When it returns false the map is only partly renewed and must not be used; the
// next call fills it again from the first column.
bool TCopyToDialog::Accept(TUserInterface& ui) {
    for (size_t i = 0; i < Candidates.size(); ++i) {
        const int chosen = Chosen[i];
        ColumnMap[i] =
            chosen >= 0 && size_t(chosen) < Candidates[i].size() ? Candidates[i][size_t(chosen)] : -1;
        if (ColumnMap[i] < 0) continue;
        // Only the entries before i are searched, and this call has already set those, so values
        // left from an earlier attempt cannot cause a false clash. Two source columns on one
        // target would overwrite each other's cell.
        if (std::find(ColumnMap.begin(), ColumnMap.begin() + ptrdiff_t(i), ColumnMap[i]) !=
            ColumnMap.begin() + ptrdiff_t(i)) {
            ui.ShowMessage(LangText("MessageNoCopyToOne"), TMessageKind::Warning);
            return false;
        }
    }
    return true;
}

// The form in which dictionary texts and carrier names are compared: upper case with every space
// removed, so "Hard Rock" and "hardrock" both become "HARDROCK" and count as one entry.
std::string FoldedText(std::string_view text) {
    std::string upper = UpperText(text);
    std::erase(upper, ' ');
    return upper;
}

namespace {

std::string Folded(std::string_view text) {
    return FoldedText(text);
}

// Turns a stored cell such as "3;7" into the texts of entries 3 and 7. Parts that are no number,
// are below 1 or lie beyond the dictionary are dropped silently, so the result can be shorter than
// the cell's list.
std::vector<std::string> EntryTexts(const TBase& base, int dict, std::string_view value) {
    std::vector<std::string> texts;
    // Dictionary d is item d - 1 of the list.
    if (dict < 1 || size_t(dict) > base.dictionaries.size()) return texts;
    const auto& entries = base.dictionaries[size_t(dict - 1)];
    size_t start = 0;
    while (start <= value.size()) {
        // Without a further semicolon find gives npos, which min cuts to the end of the value;
        // start then becomes size + 1 and ends the loop.
        const size_t end = std::min(value.find(';', start), value.size());
        const std::string_view part = TrimView(value.substr(start, end - start));
        if (const auto n = ParseInteger(part); n && *n > 0 && size_t(*n) < entries.size())
            texts.push_back(entries[size_t(*n)]);
        start = end + 1;
    }
    return texts;
}

// The target's dictionaries by their folded texts, each built on its first use: a copy looks up
// every text of every record, so a scan of the whole dictionary per text would not do.
class TFoldedEntries {
public:
    // The number of slots is fixed here, so the target must not gain dictionaries while this
    // object is in use; entries may be added if they are reported through Added.
    explicit TFoldedEntries(const TBase& target) : folded(target.dictionaries.size()) {}
    // The first entry (from 1) whose folded text is that, or 0.
    size_t Find(const std::vector<std::string>& entries, size_t dict, const std::string& text) {
        auto& index = folded[dict];
        if (!index) {
            index.emplace();
            index->reserve(entries.size());
            // emplace keeps the first number stored for a text, so of two entries that fold alike
            // the lower one is found. Slot 0 is skipped because 0 means "not found".
            for (size_t e = 1; e < entries.size(); ++e) index->emplace(Folded(entries[e]), e);
        }
        const auto it = index->find(text);
        return it == index->end() ? 0 : it->second;
    }
    void Added(size_t dict, std::string text, size_t entry) {
        // An index not built yet needs no update: its first Find reads the new entry from the
        // dictionary itself.
        if (folded[dict]) folded[dict]->emplace(std::move(text), entry);
    }

private:
    std::vector<std::optional<std::unordered_map<std::string, size_t>>> folded;
};

// The entry numbers of texts in the target dictionary, appending the texts it lacks.
std::string TargetEntries(TBase& target, TFoldedEntries& index, int dict,
                          const std::vector<std::string>& texts) {
    // dict counts from 1, while the vector and the index count from 0, hence the dict - 1 below.
    if (dict < 1 || size_t(dict) > target.dictionaries.size()) return {};
    auto& entries = target.dictionaries[size_t(dict - 1)];
    std::string value;
    for (const std::string& text : texts) {
        std::string folded = Folded(text);
        size_t found = index.Find(entries, size_t(dict - 1), folded);
        if (!found) {
            // The size before the append is the new entry's number: with slots 0 to 4 present, the
            // new text becomes entry 5. DictLast is stored as that same number.
            found = entries.size();
            entries.push_back(text);
            // Without this, the next record with the same text would miss the index and append the
            // text a second time.
            index.Added(size_t(dict - 1), std::move(folded), found);
            const std::string section = DictSection(dict);
            target.ini->WriteInteger(section, BaseKey::DictLast, int32_t(found));
            target.ini->WriteString(section, std::to_string(found), text);
        }
        value += (value.empty() ? "" : ";") + std::to_string(found);
    }
    return value;
}

// The target's carrier kinds by name, matched as dictionary texts are: a number means whatever
// the base's own list holds at it, so a kind copied as a number could turn a record on vinyl into
// one on tape. A kind the target lacks joins the target's own carriers.
class TCarrierKinds {
public:
    TCarrierKinds(const TBase& source, TBase& target) : source(source), target(target) {
        // Runs from the last carrier to the first because the assignment overwrites: of two names
        // that fold alike, the lower kind remains. Kinds count from 1, hence k + 1.
        for (size_t k = target.carriers.size(); k-- > 0;) byName[Folded(target.carriers[k])] = int32_t(k + 1);
    }

    // The target's kind (from 1) for the source's kind, or 0 when the source has no such kind.
    int32_t Kind(int32_t sourceKind) {
        if (sourceKind < 1 || size_t(sourceKind) > source.carriers.size()) return 0;
        const std::string& name = source.carriers[size_t(sourceKind - 1)];
        if (TrimView(name).empty()) return 0;
        std::string folded = Folded(name);
        if (const auto it = byName.find(folded); it != byName.end()) return it->second;
        target.carriers.push_back(std::string(TrimView(name)));
        const int32_t kind = int32_t(target.carriers.size());
        // The ini numbers the base's own carriers from 1 after the built-in ones, so the first
        // kind past kBuiltInCarriers is stored as 1, and that number is also the new count.
        const int32_t own = kind - int32_t(std::size(kBuiltInCarriers));
        if (own >= 1) {
            target.ini->WriteString(BaseKey::Carriers, std::to_string(own), target.carriers.back());
            target.ini->WriteInteger(BaseKey::Carriers, BaseKey::CarrierCount, own);
        }
        byName.emplace(std::move(folded), kind);
        return kind;
    }

private:
    const TBase& source;
    TBase& target;
    std::unordered_map<std::string, int32_t> byName;
};

std::string FolderOf(const std::string& file) {
    return QFileInfo(QString::fromStdString(file)).absolutePath().toStdString() + "/";
}

} // namespace

namespace {

// Records of a strongly protected base leave its encryption only with its password typed again:
// the open window alone (a computer left unlocked) does not suffice.
bool MayLeaveStrongBase(const TBase& source, const TBase& target, TUserInterface& ui) {
    // The question is asked only when a base with a strong key would give records to one without;
    // between two strongly protected bases the copy goes ahead unasked.
    if (!source.ini || !source.ini->StrongKey || (target.ini && target.ini->StrongKey)) return true;
    const TStrongKey& key = *source.ini->StrongKey;
    ui.ShowMessage(LangText("MessageStrongCopyOut", source.name), TMessageKind::Warning);
    TPasswordAnswer answer = ui.AskPassword(source.name, false);
    if (answer.outcome != TPasswordOutcome::Ok) {
        WipeString(answer.password);
        return false;
    }
    // The source key's own parameters and salt are used, since the same password with another salt
    // would give a different key and SameKey would fail.
    const auto typed = TStrongKey::Derive(answer.password, key.Kdf(), key.Salt());
    if (typed && typed->SameKey(key)) return true;
    ui.ShowMessage(LangText("MessageStrongWrongPassword", source.ini->FileName), TMessageKind::Error);
    return false;
}

} // namespace

// Returns the number of records copied, or 0 when the copy is refused or cancelled. Base s must be
// the one the list shows, because rows, marks and record indexes are read from the list and then
// applied to s.
int CopyRecordsTo(TCopyContext& c, int s, int t) {
    auto& bases = c.catalogue.Bases;
    // s == t is refused for more than its lack of sense: the loop holds a reference to a source
    // row while it appends to the target's rows, and an append to the same vector could leave that
    // reference dangling.
    if (s < 0 || t < 0 || size_t(s) >= bases.size() || size_t(t) >= bases.size() || s == t) return 0;
    if (!c.list.ShowsRecords()) return 0;
    TBase& source = *bases[size_t(s)];
    TBase& target = *bases[size_t(t)];
    // Only a base that may be written takes copies (the menus offer no other).
    if (!target.ini || target.ini->ReadOnly) return 0;
    TCopyToDialog dialog(source, target);
    // The callback must have filled ColumnMap, as Accept does, before it returns true; an
    // untouched map is all -1 and would give records with empty columns.
    if (!c.askMapping || !c.askMapping(dialog)) return 0;
    if (!MayLeaveStrongBase(source, target, c.ui)) return 0;

    // When the base groups records, this marks the current row's whole group, so the group is
    // copied along with the rows already marked. Without groups or marks, the current row alone is
    // taken below.
    c.list.MarkGroupRows(s, c.list.CurrentRow(), true);
    std::string names;
    std::vector<int> records;
    if (c.list.MarkedRecordNames(s, names)) {
        // Row 0 is the header, so records start at row 1.
        for (int r = 1; r < c.list.RowCount(); ++r)
            if (c.list.Marked(r))
                if (const int record = c.list.RecordOfRow(r); record >= 0) records.push_back(record);
    } else if (const int record = c.list.RecordOfRow(c.list.CurrentRow()); record >= 0) {
        records.push_back(record);
    }

    const QDateTime now = c.clock.Now();
    const std::string today = std::to_string(DayNumber(now.date()));
    // Day number plus the elapsed fraction of the day: noon is 43200000 / 86400000 = 0.5. The time
    // is read once, so all records of one copy share the same entry date and log time.
    const double when = DayNumber(now.date()) + now.time().msecsSinceStartOfDay() / 86400000.0;
    const std::string sourceFolder = FolderOf(source.ini->FileName);
    const std::string targetFolder = FolderOf(target.ini->FileName);
    TIniFile& out = *target.ini;
    // Both lookups live for the whole loop, so a dictionary text or carrier kind added for one
    // record is found again for the next.
    TFoldedEntries folded(target);
    TCarrierKinds carrierKinds(source, target);
    for (const int record : records) {
        const TRow& from = source.base[size_t(record)];
        // Makes the target refilter when it is next shown; its old view does not know the appended
        // rows.
        target.viewValid = false;
        ++target.lastId;
        std::vector<std::string> cells(size_t(rfFirstColumn) + size_t(target.cols));
        cells[rfKey] = RecordKey(target.lastId);
        cells[rfEntered] = today;
        // The copy starts with no owner, debtor or lending date, whatever the source record holds.
        cells[rfOwner] = cells[rfDebtor] = cells[rfGivenDate] = "0";
        const std::string sourceKey(from[rfKey]);
        // The lines copied, so a damaged count does not travel into the target.
        const int lines = DescriptionCount(*source.ini, sourceKey, from[rfLines]);
        cells[rfLines] = std::to_string(lines);
        cells[rfImages] = "0";
        for (int j = 0; j < source.cols; ++j) {
            const int k = dialog.ColumnMap[size_t(j)];
            // A row may hold fewer cells than the base has columns. The target cell then stays
            // empty, as it does for target columns nothing is mapped to.
            if (k < 0 || size_t(rfFirstColumn + j) >= from.size()) continue;
            const std::string_view value = from[size_t(rfFirstColumn + j)];
            const int type = source.columns[size_t(j)].colType;
            std::string& cell = cells[size_t(rfFirstColumn + k)];
            if (type == ctCarrier) {
                const int32_t v = IntegerValue(value, 0);
                // Values below 64 carry no kind. The kind is the multiple of 64 and the carrier
                // number the rest, so kind 3 with number 5 is stored as 197; only the kind is
                // translated, the number stays.
                if (CarrierNumber(v) == 0 || v < 64) continue;
                if (const int32_t kind = carrierKinds.Kind(CarrierList(v)); kind > 0)
                    cell = std::to_string(kind * 64 + CarrierNumber(v));
            } else if (IsDictColumn(type)) {
                const std::vector<std::string> texts = EntryTexts(source, DictOfColumn(type), value);
                if (texts.empty()) continue;
                const int targetType = target.columns[size_t(k)].colType;
                if (targetType == ctText) {
                    // A text column takes the entries' words joined by commas, as in "Rock, Jazz",
                    // since the source's entry numbers would mean nothing there.
                    for (const std::string& text : texts) cell += (cell.empty() ? "" : ", ") + text;
                } else {
                    cell = TargetEntries(target, folded, DictOfColumn(targetType), texts);
                }
            } else {
                cell = std::string(value);
            }
        }

        const std::string& key = cells[rfKey];
        // Stored with each record rather than once at the end, so the counter in the ini keeps up
        // with the keys written there.
        out.WriteInteger(BaseKey::Common, BaseKey::LastId, target.lastId);
        out.WriteString(key, BaseKey::Entered, cells[rfEntered]);
        out.WriteString(key, BaseKey::Owner, "0");
        out.WriteString(key, BaseKey::Debtor, "0");
        out.WriteString(key, BaseKey::GivenDateAsCreated, "0");
        out.WriteString(key, BaseKey::Lines, cells[rfLines]);
        out.WriteString(key, BaseKey::Images, "0");
        for (int col = 0; col < target.cols; ++col)
            out.WriteString(key, ColumnKey(col), cells[size_t(rfFirstColumn + col)]);
        for (int k = 1; k <= lines; ++k)
            out.WriteString(key, LineKey(k), source.ini->ReadString(sourceKey, LineKey(k), ""));
        const int pictures = PictureCount(*source.ini, sourceKey, from[rfImages]);
        if (pictures > 0) {
            // Pictures are renumbered without gaps: if the second of three files cannot be found,
            // the other two become 1 and 2 and the count is 2, replacing the "0" written above.
            int kept = 0;
            for (int k = 1; k <= pictures; ++k) {
                const std::string name = source.ini->ReadString(sourceKey, ImageKey(k), "");
                if (TrimView(name).empty()) continue;
                std::string file = ResolvePictureName(name, sourceFolder);
                if (!PictureFileExists(file)) continue;
                // With copyPicture set, the file itself is copied and a failed copy drops the
                // picture; otherwise the new record refers to the source's file.
                if (target.copyPicture) {
                    file = CopyPictureToBase(file, target, targetFolder, c.ui);
                    if (file.empty()) continue;
                }
                out.WriteString(key, ImageKey(++kept), MakeRelativeName(file, targetFolder));
            }
            out.WriteInteger(key, BaseKey::Images, kept);
            // The row in memory is built from cells below, so it must carry the same count as the
            // ini.
            cells[rfImages] = std::to_string(kept);
        }
        // The target's log tells of every record added to it, as the record editor's saves do.
        if (target.log)
            target.log->AddEntry(laNewRecord, wpDate | wpTime, target,
                                 target.cols >= 2 ? MergeNames(cells[rfFirstColumn], cells[rfFirstColumn + 1])
                                                  : std::string(),
                                 key, "", when);
        std::vector<std::string_view> views(cells.begin(), cells.end());
        TRow row;
        row.Assign(views, nullptr, {});
        target.base.push_back(std::move(row));
    }

    c.window.ShowBase(s, s, false);
    c.ui.ShowMessage(LangText("MessageRecordsCopied", {}, {}, {}, std::to_string(records.size())));
    return int(records.size());
}

} // namespace orvisto
