/*
 * Passes each output command on to the windows only when there are windows and the list has a
 * base; otherwise the command does nothing.
 */
#include "output/OutputWindows.h"

#include "list/RecordList.h"

namespace orvisto {

void PrintCommand(TOutputWindows* windows, const TRecordList& list) {
    if (windows && list.Base()) windows->ShowPrintDialog(list);
}

void HtmlCommand(TOutputWindows* windows, const TRecordList& list) {
    if (windows && list.Base()) windows->ShowHtmlDialog(list);
}

void RecordViewCommand(TOutputWindows* windows, const TRecordList& list, TViewMode mode) {
    const TBase* base = list.Base();
    if (!windows || !base) return;
    // The log belongs to the base, so it opens even when the list shows no records.
    if (mode == TViewMode::Log) {
        windows->ShowRecordView(mode, *base, -1);
        return;
    }
    if (!list.ShowsRecords()) return;
    const int record = list.RecordOfRow(list.CurrentRow());
    if (record >= 0) windows->ShowRecordView(mode, *base, record);
}

} // namespace orvisto
