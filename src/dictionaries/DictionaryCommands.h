#pragma once
// The main window's dictionary and contacts commands: what follows plain editing.

namespace orvisto {

class TMainWindowPort;
class TRecordList;

// After a dictionary or the contacts were edited with OK: base b is sorted and shown again (texts
// and colours may have changed) with the current record kept.
void ShowAfterDictionaryEdit(TRecordList& list, TMainWindowPort& window, int b);

} // namespace orvisto
