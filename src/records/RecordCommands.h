#pragma once
// The record commands of the main window on the current base: add, clone, edit, delete (the current
// or every marked record) and filling in missing automatic numbers. Afterwards the list is sorted,
// filtered and shown again, on the record the user should see.

#include <functional>

namespace orvisto {

class TCatalogue;
class TClock;
class TEditorPort;
class TMainWindowPort;
class TRecordList;
class TUserInterface;
struct TSetup;

struct TRecordCommandContext {
    TCatalogue& catalogue;
    TRecordList& list;
    TMainWindowPort& window;
    TUserInterface& ui;
    TEditorPort& editors;
    const TSetup& setup;
    const TClock& clock;
    // Forgets the record the info panel showed last and shows the current one afresh.
    std::function<void()> refreshInfo;
};

// Each works on base b, the base of the current tab.
void AddRecord(TRecordCommandContext& c, int b);
void CloneRecord(TRecordCommandContext& c, int b);
void EditRecord(TRecordCommandContext& c, int b);
void DeleteRecords(TRecordCommandContext& c, int b);
void NumberRecords(TRecordCommandContext& c, int b);

} // namespace orvisto
