#pragma once
// What the output commands ask of the windows: the print dialog and the HTML dialog over the records
// a list shows, and the view of a record's description or summary or of a base's log. The main window
// passes the Qt implementation (QtOutputWindows.h) to its session; tests pass a recording one.

#include "output/RecordViews.h"

namespace orvisto {

class TBase;
class TRecordList;

class TOutputWindows {
public:
    virtual ~TOutputWindows() = default;
    virtual void ShowPrintDialog(const TRecordList& list) = 0;
    virtual void ShowHtmlDialog(const TRecordList& list) = 0;
    // record is an index into base's rows; -1 for the log.
    virtual void ShowRecordView(TViewMode mode, const TBase& base, int record) = 0;
};

// The commands: each runs only while list shows a base, the record views only on a shown record
// (the current row's).
void PrintCommand(TOutputWindows* windows, const TRecordList& list);
void HtmlCommand(TOutputWindows* windows, const TRecordList& list);
void RecordViewCommand(TOutputWindows* windows, const TRecordList& list, TViewMode mode);

} // namespace orvisto
