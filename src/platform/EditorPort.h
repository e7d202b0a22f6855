#pragma once
// The editing windows that commands open over core state: the dictionary editor for plain editing
// and the record editor. The main window implements it with the real windows; tests use
// TScriptedEditors, which runs a scripted action on the editor's state instead.

#include <functional>

namespace orvisto {

class TBase;
class TRecordEditor;

class TEditorPort {
public:
    virtual ~TEditorPort() = default;
    // Plain editing of dictionary k (0: the contacts) of base; true when closed with OK.
    virtual bool EditEntries(TBase& base, int dictionary) = 0;
    // The record editor window over a filled editor; true when it was closed with a saved record.
    virtual bool EditRecord(TRecordEditor& editor) = 0;
};

// Plays the user of the editing windows: each window is answered by the next scripted action,
// whose result is the window's.
class TScriptedEditors : public TEditorPort {
public:
    std::function<bool(TBase&, int)> onEntries;
    std::function<bool(TRecordEditor&)> onRecord;
    int entriesShown = 0;
    int recordsShown = 0;

    bool EditEntries(TBase& base, int dictionary) override {
        ++entriesShown;
        return onEntries ? onEntries(base, dictionary) : false;
    }
    bool EditRecord(TRecordEditor& editor) override {
        ++recordsShown;
        return onRecord ? onRecord(editor) : false;
    }
};

} // namespace orvisto
