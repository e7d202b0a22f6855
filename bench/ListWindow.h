#pragma once
// The main window's part in the command benchmarks: sorting the base and showing it in the list.

#include "list/RecordList.h"
#include "platform/MainWindowPort.h"
#include "platform/UserInterface.h"
#include "settings/Settings.h"
#include "storage/Catalogue.h"
#include "storage/Sorting.h"

namespace orvisto::bench {

struct TListWindow : TRecordingMainWindow {
    TCatalogue* catalogue = nullptr;
    TRecordList* list = nullptr;
    TSetup* setup = nullptr;
    TUserInterface* ui = nullptr;
    void ShowBase(int b, int previous, bool first) override { list->ShowBase(b, previous, first); }
    void SortBase(int b) override { orvisto::SortBase(*catalogue->Bases[size_t(b)], *setup, *ui); }
};

} // namespace orvisto::bench
