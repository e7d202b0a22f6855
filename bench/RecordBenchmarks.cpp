// Record command benchmarks on the generated bases of 10000 and 100000 records. Budgets:
//   BM_AddRecord/100000      <= 2 x BM_SortBase/100000/text
//   BM_DeleteMarked/100000   <= 3 x BM_SortBase/100000/text
//   BM_NextAutoNumber/100000 <= 1 x BM_ReadFile/100000
//   BM_UndoDeleteMarked/100000 <= 3 x BM_SortBase/100000/text
//   BM_BatchEdit/100000        <= 2 x BM_SortBase/100000/text
//   BM_AddRecordWithUndo, BM_DeleteMarkedWithUndo <= 1.1 x BM_AddRecord, BM_DeleteMarked
//   BM_DeleteMarkedSortedWithUndo <= 1.1 x BM_DeleteMarkedSorted
// BM_AddRecord runs the add command with a scripted editor: the record written into the document,
// the log entry, the base sorted and the list shown again. BM_DeleteMarked deletes 1,000 marked
// records spread over the list; before each iteration, outside the timed region, the document and
// the rows are read back as they were. Nothing is written to disk.
#include "OpenedBase.h"

#include "platform/EditorPort.h"
#include "platform/ScriptedUserInterface.h"
#include "records/BatchEdit.h"
#include "records/RecordCommands.h"
#include "records/RecordEditor.h"
#include "storage/BaseFormat.h"
#include "storage/LogFile.h"
#include "storage/UndoStack.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace orvisto;

struct TCommandBase : bench::TOpenedBase<TScriptedUserInterface, bench::TListWindow> {
    TScriptedEditors editors;
    TRecordCommandContext context{catalogue, list, window, ui, editors, setup, clock, nullptr};
    std::string fileBytes;

    bool Open(int records) {
        setup.LogEnabled = false;
        setup.ConfirmMultiDelete = false;
        if (!OpenCached(records, false)) return false;
        TBase& base = Base();
        fileBytes = base.ini->Serialize();
        // A log in memory only, so the entries are made as in the program.
        base.log = std::make_unique<TLog>();
        base.log->LogReadOnly = false;
        list.ShowBase(0, -1, true);
        return list.ShowsRecords();
    }
};

void BM_AddRecord(benchmark::State& state) {
    TCommandBase b;
    if (!b.Open(int(state.range(0)))) return state.SkipWithError("the base could not be opened");
    int n = 0;
    b.editors.onRecord = [&](TRecordEditor& editor) {
        editor.firstName = "Benchmark artist " + std::to_string(++n);
        editor.secondName = "Added title";
        editor.description = "A line\nAnother line";
        return editor.Save();
    };
    for (auto _ : state) {
        AddRecord(b.context, 0);
        b.ui.ClearTranscript();
    }
    if (b.list.ShownRecordKey(0, b.list.CurrentRow()) != RecordKey(b.Base().lastId))
        state.SkipWithError("the cursor is not on the new record");
}

void BM_DeleteMarked(benchmark::State& state) {
    TCommandBase b;
    const int records = int(state.range(0));
    if (!b.Open(records)) return state.SkipWithError("the base could not be opened");
    const int step = std::max(1, records / 1000);
    for (auto _ : state) {
        state.PauseTiming();
        b.Base().ini->LoadFromBytes(b.fileBytes);
        b.catalogue.LoadBase(0);
        b.Base().viewValid = false;
        b.list.ShowBase(0, -1, true);
        int marked = 0;
        for (int r = 1; r < b.list.RowCount() && marked < 1000; r += step, ++marked) b.list.SetMark(r, true);
        b.ui.ClearTranscript();
        state.ResumeTiming();
        DeleteRecords(b.context, 0);
    }
    state.counters["rows_left"] = double(b.Base().base.size());
}

// The marks of every step-th list row, up to count of them.
void MarkSpread(TCommandBase& b, int count) {
    const int step = std::max(1, (b.list.RowCount() - 1) / count);
    int marked = 0;
    for (int r = 1; r < b.list.RowCount() && marked < count; r += step, ++marked) b.list.SetMark(r, true);
}

void ReadBack(TCommandBase& b) {
    b.Base().ini->LoadFromBytes(b.fileBytes);
    b.catalogue.LoadBase(0);
    b.Base().viewValid = false;
    b.list.ShowBase(0, -1, true);
}

// The add and delete commands as the session runs them: each one undo step.
void BM_AddRecordWithUndo(benchmark::State& state) {
    TCommandBase b;
    if (!b.Open(int(state.range(0)))) return state.SkipWithError("the base could not be opened");
    int n = 0;
    b.editors.onRecord = [&](TRecordEditor& editor) {
        editor.firstName = "Benchmark artist " + std::to_string(++n);
        editor.secondName = "Added title";
        editor.description = "A line\nAnother line";
        return editor.Save();
    };
    TUndoStack stack;
    for (auto _ : state) {
        stack.Begin(b.Base(), "UndoStepAddRecord", {});
        AddRecord(b.context, 0);
        stack.End(b.Base(), {});
        b.ui.ClearTranscript();
    }
    state.counters["steps"] = double(stack.UndoCount());
}

// The delete of 1,000 marked records as BM_DeleteMarked runs it (the rows in the file's order
// before, so the command's sort moves every row), with the undo step around it (withUndo), and the
// same on rows sorted first, as the program keeps them from the opening on (sortedFirst).
template <bool withUndo, bool sortedFirst> void DeleteMarkedCase(benchmark::State& state) {
    TCommandBase b;
    if (!b.Open(int(state.range(0)))) return state.SkipWithError("the base could not be opened");
    TUndoStack stack;
    for (auto _ : state) {
        state.PauseTiming();
        stack.Clear();
        b.Base().ini->LoadFromBytes(b.fileBytes);
        b.catalogue.LoadBase(0);
        if (sortedFirst) b.window.SortBase(0);
        b.Base().viewValid = false;
        b.list.ShowBase(0, -1, true);
        MarkSpread(b, 1000);
        b.ui.ClearTranscript();
        if (withUndo && sortedFirst) {
            // The step before left the rows' keys known, as every step does in the program.
            stack.Begin(b.Base(), "UndoStepEditRecord", {});
            stack.End(b.Base(), {});
        }
        state.ResumeTiming();
        if (withUndo) stack.Begin(b.Base(), "UndoStepDeleteRecords", {});
        DeleteRecords(b.context, 0);
        if (withUndo) stack.End(b.Base(), {});
    }
    state.counters["rows_left"] = double(b.Base().base.size());
}

// 10,000 marked records deleted (outside the timed region), then the delete undone and the list
// shown again.
void BM_UndoDeleteMarked(benchmark::State& state) {
    TCommandBase b;
    if (!b.Open(int(state.range(0)))) return state.SkipWithError("the base could not be opened");
    size_t bytes = 0;
    TUndoStack stack;
    for (auto _ : state) {
        state.PauseTiming();
        stack.Clear();
        ReadBack(b);
        MarkSpread(b, 10000);
        stack.Begin(b.Base(), "UndoStepDeleteRecords", {});
        DeleteRecords(b.context, 0);
        stack.End(b.Base(), {});
        bytes = stack.Bytes();
        b.ui.ClearTranscript();
        state.ResumeTiming();
        TUndoView view;
        stack.Undo(b.Base(), 45000.5, view);
        b.list.ShowBase(0, 0, false);
    }
    state.counters["rows"] = double(b.Base().base.size());
    state.counters["step_bytes"] = double(bytes);
}

// A dictionary column set on 10,000 marked records as one step, then the list shown.
void BM_BatchEdit(benchmark::State& state) {
    TCommandBase b;
    if (!b.Open(int(state.range(0)))) return state.SkipWithError("the base could not be opened");
    int changed = 0;
    TUndoStack stack;
    for (auto _ : state) {
        state.PauseTiming();
        ReadBack(b);
        MarkSpread(b, 10000);
        std::vector<int> records;
        for (int r = 1; r < b.list.RowCount(); ++r)
            if (b.list.Marked(r)) records.push_back(b.list.RecordOfRow(r));
        TBatchChange change;
        change.column = 3; // single choice of dictionary 1
        change.value = "2";
        stack.Clear();
        state.ResumeTiming();
        stack.Begin(b.Base(), "UndoStepChangeMarked", {});
        changed = ApplyBatchChange(b.Base(), records, change, 45000.5);
        if (BatchChangesOrder(b.Base(), change)) b.window.SortBase(0);
        b.window.ShowBase(0, 0, false);
        stack.End(b.Base(), {});
    }
    state.counters["changed"] = double(changed);
}

void BM_NextAutoNumber(benchmark::State& state) {
    TCommandBase b;
    if (!b.Open(int(state.range(0)))) return state.SkipWithError("the base could not be opened");
    int32_t next = 0;
    for (auto _ : state) {
        next = NextAutoNumber(b.Base());
        benchmark::DoNotOptimize(next);
    }
    state.counters["next"] = double(next);
}

} // namespace

namespace {
const bool kRegistered = [] {
    orvisto::bench::Register("BM_AddRecord", BM_AddRecord, {10000, 100000});
    orvisto::bench::Register("BM_DeleteMarked", BM_DeleteMarked, {10000, 100000});
    orvisto::bench::Register("BM_NextAutoNumber", BM_NextAutoNumber, {10000, 100000});
    orvisto::bench::Register("BM_AddRecordWithUndo", BM_AddRecordWithUndo, {10000, 100000});
    orvisto::bench::Register("BM_DeleteMarkedWithUndo", DeleteMarkedCase<true, false>, {10000, 100000});
    orvisto::bench::Register("BM_DeleteMarkedSorted", DeleteMarkedCase<false, true>, {100000});
    orvisto::bench::Register("BM_DeleteMarkedSortedWithUndo", DeleteMarkedCase<true, true>, {100000});
    orvisto::bench::Register("BM_UndoDeleteMarked", BM_UndoDeleteMarked, {100000});
    orvisto::bench::Register("BM_BatchEdit", BM_BatchEdit, {100000});
    return true;
}();
} // namespace
