#pragma once
// The undo stack of one open base: each step holds the sections its command changed as they were
// before and after (never a copy of the base), where the changed records' rows stood, and the
// marks and current record of the list around it. Undoing puts the sections, rows and lists back
// as they were; redoing puts the step's result back. The stack lives as long as its base is open.

#include "storage/MyIniFiles.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace orvisto {

class TBase;

// The list around a step, by record key: what was marked and which record was current.
struct TUndoView {
    std::vector<std::string> marked;
    std::string current;
    // Set by Undo and Redo: the base was sorted another way since the step, so its rows are to be
    // sorted again (otherwise they stand exactly as they stood).
    bool sortAgain = false;
};

class TUndoStack {
public:
    static constexpr int kDefaultLimit = 100;

    // The most steps kept (at least one); the oldest go first.
    void SetLimit(int steps);
    int Limit() const { return limit; }

    // Starts recording a step named name (a language key) on base; view is the list before it.
    // A step already being recorded is ended first.
    void Begin(TBase& base, std::string name, TUndoView view);
    // Ends the step: kept when it changed the document, with view the list after it. A command
    // that replaced the whole document clears the stack instead. True when a step was kept.
    bool End(TBase& base, TUndoView view);
    bool Recording() const { return recording != nullptr; }

    bool CanUndo() const { return !undo.empty(); }
    bool CanRedo() const { return !redo.empty(); }
    // The language keys naming the step an undo or a redo would take back or repeat; empty when none.
    std::string UndoName() const;
    std::string RedoName() const;
    size_t UndoCount() const { return undo.size(); }
    size_t RedoCount() const { return redo.size(); }

    // Takes back the last step (or repeats the last one taken back) on base: its sections and rows
    // as they were, the lists read again when the step changed them, and a log entry for every
    // record it changed, stamped when. view receives the list to show. False when there was none.
    // The rows are in place; the base's view is to be filtered again.
    bool Undo(TBase& base, double when, TUndoView& view);
    bool Redo(TBase& base, double when, TUndoView& view);

    void Clear();
    // Forgets the step being recorded on a base that is gone (closed while the step ran).
    void Abandon() { recording = nullptr; }
    // The memory the steps hold, in bytes.
    size_t Bytes() const;

private:
    struct TRowPlace {
        uint32_t section = 0; // the record's section among the step's touched ones
        int32_t before = -1;  // the row's place before the step, -1 when it had none
        int32_t after = -1;
    };
    struct TStep {
        std::string name;
        // The touched sections, each as it was before and as it is after. A record's section after
        // the step is read only when the step is first undone: until then the document holds it
        // (records change only through steps).
        std::vector<TIniFile::TSectionState> before, after;
        std::vector<TRowPlace> rows; // the changed records, by their key
        // The whole order of the rows by key number, kept only when the step moved unchanged rows.
        std::vector<uint32_t> orderBefore, orderAfter;
        bool listsChanged = false; // a section other than a record's changed
        int32_t sortCol = 0;       // the sort of the rows when the step was made
        bool sortBack = false;
        TUndoView viewBefore, viewAfter;
        size_t Bytes() const;
    };
    bool Apply(TBase& base, TStep& step, bool backwards, double when);
    void Trim();

    int limit = kDefaultLimit;
    std::deque<TStep> undo, redo;
    // The step being recorded and the rows' order when it began.
    TBase* recording = nullptr;
    TIniFile::TSectionJournal journal;
    TStep pending;
    std::vector<uint32_t> orderAtBegin;
    std::vector<const void*> rowsAtBegin; // the rows' Identity when the step began
    // The key numbers of the rows as the last step left them, and the rows themselves by their
    // Identity: while the rows stand so, their keys need not be read again (a pass over rows
    // scattered in memory).
    std::vector<uint32_t> knownKeys;
    std::vector<const void*> knownRows;
    const std::vector<uint32_t>* KnownOrder(const TBase& base) const;
    void Remember(const TBase& base, std::vector<uint32_t> keys);
};

// The number of a record key ("00042" is 42); 0 for a name that is not all digits.
uint32_t RecordKeyNumber(std::string_view key);

} // namespace orvisto
