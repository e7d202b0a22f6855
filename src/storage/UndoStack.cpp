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

// The key numbers of the rows in their order.
std::vector<uint32_t> KeyOrder(const TBase& base) {
    const size_t n = base.base.size();
    std::vector<uint32_t> order(n);
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) base.base[i + kAhead].Prefetch();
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
    for (uint32_t j = 0; j < state.lineCount; ++j) {
        const std::string_view line = state.LineAt(j);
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
    orderAtBegin = KeyOrder(base);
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
    for (TSectionState& before : journal.before) {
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
    if (step.before.empty()) return false;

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
    std::vector<uint32_t> orderAfter = KeyOrder(base);
    auto changedAt = [&](uint32_t key) { return key != 0 && key <= highest ? placeOf.Get(key) : -1; };
    for (size_t i = 0; i < orderAtBegin.size(); ++i)
        if (const int32_t r = changedAt(orderAtBegin[i]); r >= 0) step.rows[size_t(r)].before = int32_t(i);
    for (size_t i = 0; i < orderAfter.size(); ++i)
        if (const int32_t r = changedAt(orderAfter[i]); r >= 0) step.rows[size_t(r)].after = int32_t(i);
    // The unchanged rows keep their order in every command; should one not, the whole order is kept.
    size_t i = 0, j = 0;
    bool sameOrder = true;
    while (sameOrder) {
        while (i < orderAtBegin.size() && changedAt(orderAtBegin[i]) >= 0) ++i;
        while (j < orderAfter.size() && changedAt(orderAfter[j]) >= 0) ++j;
        if (i == orderAtBegin.size() || j == orderAfter.size()) {
            sameOrder = i == orderAtBegin.size() && j == orderAfter.size();
            break;
        }
        sameOrder = orderAtBegin[i++] == orderAfter[j++];
    }
    if (!sameOrder) {
        step.orderBefore = std::move(orderAtBegin);
        step.orderAfter = std::move(orderAfter);
    }
    orderAtBegin = {};
    step.viewAfter = std::move(view);
    step.sortCol = base.filter.sortCol;
    step.sortBack = base.filter.sortBack;
    undo.push_back(std::move(step));
    redo.clear();
    Trim();
    return true;
}

bool TUndoStack::Apply(TBase& base, const TStep& step, bool backwards, double when) {
    TIniFile& ini = *base.ini;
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
    TRowList kept;
    kept.reserve(base.base.size());
    for (TRow& row : base.base) {
        const uint32_t key = row.size() > size_t(rfKey) ? RecordKeyNumber(row[rfKey]) : 0;
        if (key != 0 && key <= highest && changed.Get(key) >= 0) continue;
        kept.push_back(std::move(row));
    }
    struct TPlaced {
        int32_t place;
        TRow row;
    };
    std::vector<TPlaced> restored;
    for (const TRowPlace& place : step.rows) {
        const int32_t at = backwards ? place.before : place.after;
        const TSectionState& state = target[place.section];
        if (at < 0 || !HoldsRecord(state)) continue;
        TRecordData data;
        const std::string key(state.Name());
        if (ReadRecord(ini, key, base.cols, data)) restored.push_back({at, RecordRow(key, data, base.cols)});
    }
    std::sort(restored.begin(), restored.end(),
              [](const TPlaced& x, const TPlaced& y) { return x.place < y.place; });

    TRowList rows;
    rows.reserve(kept.size() + restored.size());
    const std::vector<uint32_t>& order = backwards ? step.orderBefore : step.orderAfter;
    if (!order.empty()) {
        for (TPlaced& placed : restored) kept.push_back(std::move(placed.row));
        std::unordered_map<uint32_t, size_t> rowOf;
        rowOf.reserve(kept.size());
        for (size_t k = 0; k < kept.size(); ++k) rowOf.emplace(RecordKeyNumber(kept[k][rfKey]), k);
        std::vector<uint8_t> taken(kept.size(), 0);
        for (const uint32_t key : order)
            if (const auto found = rowOf.find(key); found != rowOf.end() && !taken[found->second]) {
                taken[found->second] = 1;
                rows.push_back(std::move(kept[found->second]));
            }
        for (size_t k = 0; k < kept.size(); ++k)
            if (!taken[k]) rows.push_back(std::move(kept[k]));
    } else {
        size_t k = 0;
        for (TPlaced& placed : restored) {
            while (rows.size() < size_t(placed.place) && k < kept.size())
                rows.push_back(std::move(kept[k++]));
            rows.push_back(std::move(placed.row));
        }
        while (k < kept.size()) rows.push_back(std::move(kept[k++]));
    }
    base.base.swap(rows);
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
