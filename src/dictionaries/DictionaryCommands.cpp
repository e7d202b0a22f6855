/*
 * Sorts and redraws a base, holding the current record by key because its row number may mean
 * another record afterwards.
 */
#include "dictionaries/DictionaryCommands.h"

#include "list/RecordList.h"
#include "platform/MainWindowPort.h"

#include <string>

namespace orvisto {

void ShowAfterDictionaryEdit(TRecordList& list, TMainWindowPort& window, int b) {
    const std::string key = list.ShownRecordKey(b, list.CurrentRow());
    window.SortBase(b);
    window.ShowBase(b, b, false);
    list.SetCurrentRow(list.ShownRowOfKey(b, key));
}

} // namespace orvisto
