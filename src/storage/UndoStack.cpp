#include "storage/UndoStack.h"

#include "platform/TextUtils.h"
#include "storage/BaseFile.h"
#include "storage/BaseModel.h"
#include "storage/LogFile.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace orvisto {

uint32_t RecordKeyNumber(std::string_view key) {
    if (key.empty() || key.size() > 9) return 0;
    uint32_t n = 0;
    for (const char c : key) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + uint32_t(c - '0');
    }
    return n;
}

namespace {

using TSectionState = TIniFile::TSectionState;

// Sorted rows lie scattered in memory: a pass over them asks for the rows ahead of the one read.
constexpr size_t kPrefetchAhead = 24;

// The key numbers of the rows in their order.
std::vector<uint32_t> KeyOrder(const TBase& base) {
    const size_t n = base.base.size();
    std::vector<uint32_t> order(n);
    for (size_t i = 0; i < n; ++i) {
        if (i + kPrefetchAhead < n) base.base[i + kPrefetchAhead].Prefetch();
        order[i] = base.base[i].size() > size_t(rfKey) ? RecordKeyNumber(base.base[i][rfKey]) : 0;
    }
    return order;
}

// Per key number up to the highest one asked for: a value, or -1.
class TKeyTable {
public:
    explicit TKeyTable(uint32_t highest) {
        if (highest < (1u << 24))
            dense.assign(size_t(highest) + 1, -1);
        else
            sparse = true;
    }
    void Set(uint32_t key, int32_t value) {
        if (sparse)
            map[key] = value;
        else if (key < dense.size())
            dense[key] = value;
    }
    int32_t Get(uint32_t key) const {
        if (!sparse) return key < dense.size() ? dense[key] : -1;
        const auto found = map.find(key);
        return found == map.end() ? -1 : found->second;
    }

private:
    bool sparse = false;
    std::vector<int32_t> dense;
    std::unordered_map<uint32_t, int32_t> map;
};

// The value of the first line named key (case aside), as the store reads it.
bool StateValue(const TSectionState& state, std::string_view key, std::string_view& value) {
    const std::string_view text = state.text;
    size_t from = state.Name().size() + 1;
    for (uint32_t j = 0; j < state.lineCount && from <= text.size(); ++j) {
        size_t end = text.find('\n', from);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(from, end - from);
        from = end + 1;
        const size_t eq = line.find('=');
        if (eq != std::string_view::npos && SameText(line.substr(0, eq), key)) {
            value = line.substr(eq + 1);
            return true;
        }
    }
    return false;
}

std::string_view StateValueOr(const TSectionState& state, std::string_view key, std::string_view fallback) {
    std::string_view value;
    return StateValue(state, key, value) ? value : fallback;
}

bool HoldsRecord(const TSectionState& state) {
    std::string_view entered;
    return RecordKeyNumber(state.Name()) != 0 && StateValue(state, BaseKey::Entered, entered) &&
           ParseInteger(entered).value_or(-1) != -1;
}

// The record section a touched pair names, or empty.
std::string_view RecordSectionOf(const TSectionState& before, const TSectionState& after) {
    if (RecordKeyNumber(after.Name()) != 0) return after.Name();
    if (RecordKeyNumber(before.Name()) != 0) return before.Name();
    return {};
}

// The layout of the list ("Columns": widths written whenever the list is shown again) and the
// structure ("Format") are no record command's change; a step leaves them as they are.
bool OutsideSteps(const TSectionState& state) {
    return SameText(state.Name(), BaseKey::Columns) || SameText(state.Name(), BaseKey::Format);
}

// The keys of a section state with their values, first line of each name.
std::vector<std::pair<std::string_view, std::string_view>> KeyValues(const TSectionState& state) {
    std::vector<std::pair<std::string_view, std::string_view>> values;
    for (uint32_t j = 0; j < state.lineCount; ++j) {
        const std::string_view line = state.LineAt(j);
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, eq);
        if (std::none_of(values.begin(), values.end(),
                         [&](const auto& kv) { return SameText(kv.first, key); }))
            values.emplace_back(key, line.substr(eq + 1));
    }
    return values;
}

// Section from (as a step left it) goes to to. When nothing else changed it since, it becomes
// exactly to; otherwise only the keys the step changed go back, so a change made since in
// another key of the section (a password, say) stays.
void PutBack(TIniFile& ini, const TSectionState& from, const TSectionState& to) {
    const TSectionState current = ini.SectionState(to.index);
    if (current.SameContent(from) || current.Name().empty() || to.Name().empty()) {
        ini.RestoreSection(to);
        return;
    }
    const std::string section(current.Name());
    const auto fromValues = KeyValues(from);
    const auto toValues = KeyValues(to);
    auto find = [](const auto& values, std::string_view key) -> const std::string_view* {
        for (const auto& kv : values)
            if (SameText(kv.first, key)) return &kv.second;
        return nullptr;
    };
    for (const auto& [key, value] : toValues) {
        const std::string_view* was = find(fromValues, key);
        if (!was || *was != value) ini.WriteString(section, key, value);
    }
    for (const auto& [key, value] : fromValues)
        if (!find(toValues, key)) ini.DeleteKey(section, key);
}

} // namespace

const std::vector<uint32_t>* TUndoStack::KnownOrder(const TBase& base) const {
    const size_t n = base.base.size();
    if (n != knownRows.size() || n != knownKeys.size()) return nullptr;
    for (size_t i = 0; i < n; ++i)
        if (base.base[i].Identity() != knownRows[i]) return nullptr;
    return &knownKeys;
}

void TUndoStack::Remember(const TBase& base, std::vector<uint32_t> keys) {
    knownKeys = std::move(keys);
    knownRows.resize(base.base.size());
    for (size_t i = 0; i < base.base.size(); ++i) knownRows[i] = base.base[i].Identity();
}

void TUndoStack::SetLimit(int steps) {
    limit = std::max(1, steps);
    Trim();
}

void TUndoStack::Trim() {
    while (undo.size() > size_t(limit)) undo.pop_front();
    while (redo.size() > size_t(limit)) redo.pop_front();
}

void TUndoStack::Clear() {
    if (recording) {
        recording->ini->StartJournal(nullptr);
        recording = nullptr;
    }
    undo.clear();
    redo.clear();
}

std::string TUndoStack::UndoName() const {
    return undo.empty() ? std::string() : undo.back().name;
}

std::string TUndoStack::RedoName() const {
    return redo.empty() ? std::string() : redo.back().name;
}

size_t TUndoStack::TStep::Bytes() const {
    size_t bytes = sizeof(TStep) + name.capacity() + rows.capacity() * sizeof(TRowPlace) +
                   (orderBefore.capacity() + orderAfter.capacity()) * sizeof(uint32_t);
    for (const auto* states : {&before, &after}) {
        bytes += (states->capacity() - states->size()) * sizeof(TSectionState);
        for (const TSectionState& state : *states) bytes += state.Bytes();
    }
    for (const TUndoView* view : {&viewBefore, &viewAfter}) {
        bytes += view->current.capacity() + view->marked.capacity() * sizeof(std::string);
        for (const std::string& key : view->marked) bytes += key.capacity() > 15 ? key.capacity() : 0;
    }
    return bytes;
}

size_t TUndoStack::Bytes() const {
    size_t bytes = sizeof(*this);
    for (const auto* steps : {&undo, &redo})
        for (const TStep& step : *steps) bytes += step.Bytes();
    return bytes;
}

void TUndoStack::Begin(TBase& base, std::string name, TUndoView view) {
    if (recording) End(*recording, {});
    if (!base.ini) return;
    recording = &base;
    pending = TStep();
    pending.name = std::move(name);
    pending.viewBefore = std::move(view);
    base.ini->StartJournal(&journal);
    const std::vector<uint32_t>* known = KnownOrder(base);
    orderAtBegin = known ? *known : KeyOrder(base);
    rowsAtBegin.resize(base.base.size());
    for (size_t i = 0; i < base.base.size(); ++i) rowsAtBegin[i] = base.base[i].Identity();
}

bool TUndoStack::End(TBase& base, TUndoView view) {
    if (recording != &base) return false;
    recording = nullptr;
    base.ini->StartJournal(nullptr);
    if (journal.broken) {
        Clear();
        return false;
    }
    TStep step = std::move(pending);
    pending = TStep();
    TIniFile& ini = *base.ini;
    step.before.reserve(journal.before.size());
    step.after.reserve(journal.before.size());
    for (TSectionState& before : journal.before) {
        if (RecordKeyNumber(before.Name()) != 0) {
            if (ini.SameSection(before)) continue;
            TSectionState after;
            after.index = before.index;
            after.lineCount = TSectionState::kNotTaken;
            step.before.push_back(std::move(before));
            step.after.push_back(std::move(after));
            continue;
        }
        TSectionState after = ini.SectionState(before.index);
        if (after.SameContent(before) || OutsideSteps(before) || OutsideSteps(after)) continue;
        step.before.push_back(std::move(before));
        step.after.push_back(std::move(after));
    }
    for (size_t s = journal.sectionsAtStart; s < ini.SectionCount(); ++s) {
        TSectionState after = ini.SectionState(s);
        if ((after.lineCount == 0 && after.Name().empty()) || OutsideSteps(after)) continue;
        TSectionState before;
        before.index = uint32_t(s);
        before.text = "\n";
        step.before.push_back(std::move(before));
        step.after.push_back(std::move(after));
    }
    journal.before.clear();
    journal.touched.clear();
    journal.touched.shrink_to_fit();
    if (step.before.empty()) {
        // Nothing changed: the keys read at the beginning still name the rows, if they stand as
        // they stood.
        bool same = rowsAtBegin.size() == base.base.size();
        for (size_t i = 0; same && i < rowsAtBegin.size(); ++i)
            same = base.base[i].Identity() == rowsAtBegin[i];
        if (same) {
            knownKeys = std::move(orderAtBegin);
            knownRows = std::move(rowsAtBegin);
        }
        orderAtBegin = {};
        rowsAtBegin = {};
        return false;
    }

    // The changed records and where their rows stood before and stand after.
    uint32_t highest = 0;
    for (size_t i = 0; i < step.before.size(); ++i) {
        const std::string_view key = RecordSectionOf(step.before[i], step.after[i]);
        if (key.empty()) {
            step.listsChanged = true;
            continue;
        }
        highest = std::max(highest, RecordKeyNumber(key));
        step.rows.push_back({uint32_t(i), -1, -1});
    }
    step.rows.shrink_to_fit();
    TKeyTable placeOf(highest);
    for (size_t r = 0; r < step.rows.size(); ++r) {
        const size_t i = step.rows[r].section;
        placeOf.Set(RecordKeyNumber(RecordSectionOf(step.before[i], step.after[i])), int32_t(r));
    }
    auto changedAt = [&](uint32_t key) { return key != 0 && key <= highest ? placeOf.Get(key) : -1; };
    // Where the changed records stood before, and which places held them.
    const size_t before = orderAtBegin.size();
    std::vector<uint8_t> changedBefore(before, 0);
    for (size_t i = 0; i < before; ++i)
        if (const int32_t r = changedAt(orderAtBegin[i]); r >= 0) {
            step.rows[size_t(r)].before = int32_t(i);
            changedBefore[i] = 1;
        }
    // The keys after the step: a row that is still the same row as the next unchanged one before
    // it (unchanged rows keep their order) has that one's key; only the others are read. An
    // unchanged row met out of turn means the command moved unchanged rows: the whole order is kept.
    const size_t after = base.base.size();
    std::vector<uint32_t> orderAfter(after);
    knownRows.resize(after);
    size_t next = 0;
    bool sameOrder = true;
    for (size_t i = 0; i < after; ++i) {
        while (next < before && changedBefore[next]) ++next;
        // Once the order differs, every row is read: ask for the ones ahead meanwhile.
        if (!sameOrder && i + kPrefetchAhead < after) base.base[i + kPrefetchAhead].Prefetch();
        const TRow& row = base.base[i];
        knownRows[i] = row.Identity();
        if (next < before && row.Identity() == rowsAtBegin[next]) {
            orderAfter[i] = orderAtBegin[next++];
            continue;
        }
        const uint32_t key = row.size() > size_t(rfKey) ? RecordKeyNumber(row[rfKey]) : 0;
        orderAfter[i] = key;
        if (const int32_t r = changedAt(key); r >= 0)
            step.rows[size_t(r)].after = int32_t(i);
        else
            sameOrder = false;
    }
    while (next < before && changedBefore[next]) ++next;
    if (next != before) sameOrder = false;
    rowsAtBegin = {};
    if (!sameOrder) {
        step.orderBefore = orderAtBegin;
        step.orderAfter = orderAfter;
    }
    knownKeys = std::move(orderAfter);
    orderAtBegin = {};
    step.viewAfter = std::move(view);
    step.sortCol = base.filter.sortCol;
    step.sortBack = base.filter.sortBack;
    undo.push_back(std::move(step));
    redo.clear();
    Trim();
    return true;
}

bool TUndoStack::Apply(TBase& base, TStep& step, bool backwards, double when) {
    TIniFile& ini = *base.ini;
    for (TSectionState& after : step.after)
        if (!after.Taken()) after = ini.SectionState(after.index);
    const std::vector<TSectionState>& target = backwards ? step.before : step.after;
    const std::vector<TSectionState>& source = backwards ? step.after : step.before;
    for (size_t i = 0; i < target.size(); ++i) PutBack(ini, source[i], target[i]);

    // Every changed record's row leaves; those the target holds come back from their sections.
    uint32_t highest = 0;
    for (const TRowPlace& place : step.rows)
        highest = std::max(
            highest, RecordKeyNumber(RecordSectionOf(step.before[place.section], step.after[place.section])));
    TKeyTable changed(highest);
    for (const TRowPlace& place : step.rows)
        changed.Set(RecordKeyNumber(RecordSectionOf(step.before[place.section], step.after[place.section])),
                    1);
    // The rows that stay close up in place, their keys beside them.
    TRowList& rows = base.base;
    const size_t rowCount = rows.size();
    const std::vector<uint32_t>* known = KnownOrder(base);
    std::vector<uint32_t> keys;
    keys.reserve(rowCount + step.rows.size());
    size_t kept = 0;
    for (size_t i = 0; i < rowCount; ++i) {
        uint32_t key;
        if (known) {
            key = (*known)[i];
        } else {
            if (i + kPrefetchAhead < rowCount) rows[i + kPrefetchAhead].Prefetch();
            key = rows[i].size() > size_t(rfKey) ? RecordKeyNumber(rows[i][rfKey]) : 0;
        }
        if (key != 0 && key <= highest && changed.Get(key) >= 0) continue;
        if (kept != i) rows[kept] = std::move(rows[i]);
        keys.push_back(key);
        ++kept;
    }
    struct TPlaced {
        int32_t place;
        uint32_t key;
        TRow row;
    };
    std::vector<TPlaced> restored;
    restored.reserve(step.rows.size());
    for (const TRowPlace& place : step.rows) {
        const int32_t at = backwards ? place.before : place.after;
        const TSectionState& state = target[place.section];
        if (at < 0 || !HoldsRecord(state)) continue;
        TRecordData data;
        const std::string key(state.Name());
        // The read starts in the record's own section: no search through the others.
        ini.SetCursor({state.index, 0});
        if (ReadRecord(ini, key, base.cols, data))
            restored.push_back({at, RecordKeyNumber(key), RecordRow(key, data, base.cols)});
    }
    std::sort(restored.begin(), restored.end(),
              [](const TPlaced& x, const TPlaced& y) { return x.place < y.place; });

    // The restored rows go back to their places: the kept ones move up from the end to make room.
    const size_t total = kept + restored.size();
    rows.resize(total);
    keys.resize(total);
    size_t from = kept; // the kept rows not yet moved lie in [0, from)
    size_t r = restored.size();
    for (size_t to = total; r > 0 && to-- > 0;) {
        // A place past the rows (the base changed since) takes the last free one.
        if (size_t(restored[r - 1].place) >= to || from == 0) {
            --r;
            rows[to] = std::move(restored[r].row);
            keys[to] = restored[r].key;
        } else {
            --from;
            rows[to] = std::move(rows[from]);
            keys[to] = keys[from];
        }
    }
    // The whole order, when the step kept it, decides instead.
    const std::vector<uint32_t>& order = backwards ? step.orderBefore : step.orderAfter;
    if (!order.empty()) {
        std::unordered_map<uint32_t, size_t> rowOf;
        rowOf.reserve(total);
        for (size_t k = 0; k < total; ++k) rowOf.emplace(keys[k], k);
        TRowList ordered;
        ordered.reserve(total);
        std::vector<uint32_t> orderedKeys;
        orderedKeys.reserve(total);
        std::vector<uint8_t> taken(total, 0);
        for (const uint32_t key : order)
            if (const auto found = rowOf.find(key); found != rowOf.end() && !taken[found->second]) {
                taken[found->second] = 1;
                ordered.push_back(std::move(rows[found->second]));
                orderedKeys.push_back(key);
            }
        for (size_t k = 0; k < total; ++k)
            if (!taken[k]) {
                ordered.push_back(std::move(rows[k]));
                orderedKeys.push_back(keys[k]);
            }
        rows.swap(ordered);
        keys.swap(orderedKeys);
    }
    Remember(base, std::move(keys));
    if (step.listsChanged) LoadBaseLists(base);
    base.shown.clear();
    base.viewValid = false;

    // The log tells what the records went through, as the commands that change them tell it.
    if (base.log)
        for (size_t i = 0; i < target.size(); ++i) {
            const TSectionState& from = source[i];
            const TSectionState& to = target[i];
            const bool had = HoldsRecord(from), has = HoldsRecord(to);
            if (!had && !has) continue;
            const TSectionState& named = has ? to : from;
            uint8_t action = laEditRecord;
            std::string_view contact;
            if (!had) {
                action = laNewRecord;
            } else if (!has) {
                action = laKillRecord;
            } else {
                const std::string_view lentFrom = StateValueOr(from, BaseKey::Debtor, "0");
                const std::string_view lentTo = StateValueOr(to, BaseKey::Debtor, "0");
                const int32_t debtorFrom = ParseInteger(lentFrom).value_or(0);
                const int32_t debtorTo = ParseInteger(lentTo).value_or(0);
                if (debtorFrom == 0 && debtorTo != 0) {
                    action = laDebtRecord;
                    contact = lentTo;
                } else if (debtorFrom != 0 && debtorTo == 0) {
                    action = laReturnRecord;
                    contact = lentFrom;
                }
            }
            const std::string name =
                MergeNames(StateValueOr(named, ColumnKey(0), ""), StateValueOr(named, ColumnKey(1), ""));
            base.log->AddEntry(action, wpDate | wpTime, base, name, named.Name(), contact, when);
        }
    return true;
}

bool TUndoStack::Undo(TBase& base, double when, TUndoView& view) {
    if (recording) End(*recording, {});
    if (undo.empty()) return false;
    TStep step = std::move(undo.back());
    undo.pop_back();
    Apply(base, step, true, when);
    view = step.viewBefore;
    view.sortAgain = base.filter.sortCol != step.sortCol || base.filter.sortBack != step.sortBack;
    redo.push_back(std::move(step));
    return true;
}

bool TUndoStack::Redo(TBase& base, double when, TUndoView& view) {
    if (recording) End(*recording, {});
    if (redo.empty()) return false;
    TStep step = std::move(redo.back());
    redo.pop_back();
    Apply(base, step, false, when);
    view = step.viewAfter;
    view.sortAgain = base.filter.sortCol != step.sortCol || base.filter.sortBack != step.sortBack;
    undo.push_back(std::move(step));
    return true;
}

} // namespace orvisto
