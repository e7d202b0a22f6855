#pragma once
// A recording main window that shows and sorts the session's bases as the real window does, so the
// session's record list follows its commands in tests without widgets.

#include "platform/MainWindowPort.h"
#include "settings/Settings.h"
#include "storage/Sorting.h"
#include "window/CatalogueSession.h"

namespace orvisto::test {

class TSessionWindow : public TRecordingMainWindow {
public:
    TCatalogueSession* session = nullptr;
    void ShowBase(int b, int previous, bool first) override {
        TRecordingMainWindow::ShowBase(b, previous, first);
        session->list.ShowBase(b, previous, first);
    }
    void SortBase(int b) override {
        TRecordingMainWindow::SortBase(b);
        orvisto::SortBase(*session->catalogue.Bases[size_t(b)], session->Setup(), session->UserInterface());
    }
};

} // namespace orvisto::test
