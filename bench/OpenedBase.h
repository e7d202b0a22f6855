#pragma once
// One base opened as the program opens it, for the benchmarks: the settings, a silent user (User),
// a main-window port (Window), the catalogue and a record list over it. The benchmarks differ in
// what the user answers and in what the window does when the base is sorted and shown.

#include "BaseGenerator.h"
#include "Measured.h"

#include "list/RecordList.h"
#include "platform/Clock.h"
#include "platform/MainWindowPort.h"
#include "platform/UserInterface.h"
#include "settings/Settings.h"
#include "storage/BaseModel.h"
#include "storage/Catalogue.h"
#include "storage/MyIniFiles.h"
#include "storage/Sorting.h"

#include <benchmark/benchmark.h>

#include <string>
#include <type_traits>

namespace orvisto::bench {

// The main window as far as opening needs it: the tab row and the sort.
struct TSortingWindow : TRecordingMainWindow {
    TCatalogue* catalogue = nullptr;
    TSetup* setup = nullptr;
    TUserInterface* ui = nullptr;
    void SortBase(int b) override { orvisto::SortBase(*catalogue->Bases[size_t(b)], *setup, *ui); }
    void ShowBase(int b, int, bool) override { current = b; }
};

// The main window's part in the command benchmarks: sorting the base and showing it in the list.
struct TListWindow : TSortingWindow {
    TRecordList* list = nullptr;
    void ShowBase(int b, int previous, bool first) override { list->ShowBase(b, previous, first); }
};

template <class User, class Window = TRecordingMainWindow> struct TOpenedBase {
    TSetup setup;
    User ui;
    Window window;
    TSystemClock clock;
    TCatalogue catalogue{setup, ui, window, clock};
    TRecordList list{catalogue, setup, ui, clock};

    TOpenedBase() {
        if constexpr (std::is_base_of_v<TSortingWindow, Window>) {
            window.catalogue = &catalogue;
            window.setup = &setup;
            window.ui = &ui;
        }
        if constexpr (std::is_base_of_v<TListWindow, Window>) window.list = &list;
    }
    TOpenedBase(const TOpenedBase&) = delete;
    TOpenedBase& operator=(const TOpenedBase&) = delete;

    // Opens the generated base of that many records, which every run shares and so is never written
    // back, and shows it in the list when show is set. False when it could not be made or opened, or
    // shows no records.
    bool OpenCached(int records, bool show = true) {
        const std::string path = CachedBase(records, false);
        if (path.empty() || catalogue.OpenBaseFile(path, false, true) != 0) return false;
        Base().ini->ReadOnly = true;
        if (!show) return true;
        list.ShowBase(0, -1, true);
        return list.ShowsRecords();
    }
    TBase& Base(int b = 0) { return *catalogue.Bases[size_t(b)]; }
};

} // namespace orvisto::bench
