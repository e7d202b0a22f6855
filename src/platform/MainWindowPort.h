#pragma once
// What the core asks of the main window: its tab row, showing and sorting a base, the deferred
// event queue and the no-base state. The main window implements it; tests use TRecordingMainWindow.

#include <string>
#include <vector>

namespace orvisto {

class TMainWindowPort {
public:
    virtual ~TMainWindowPort() = default;

    // The tab row, one tab per open base in the same order.
    virtual void AddTab(const std::string& caption) = 0;
    virtual void RemoveTab(int index) = 0;
    virtual int CurrentTab() const = 0; // -1 when no tab exists
    virtual void SetCurrentTab(int index) = 0;

    // Refills the record list with base b; previous is the base shown before (-1 none).
    virtual void ShowBase(int b, int previous, bool first) = 0;
    virtual void SortBase(int b) = 0;
    // Each data column's width into the base's columns and its document.
    virtual void SaveColumnWidths(int b) = 0;
    virtual void ShowNoBaseState() = 0;
    // Queues a deferred event: 0 reopen the previous run's bases, 2 show the overdue reminder.
    virtual void QueueEvent(int event) = 0;
    // While set, the record list paints nothing.
    virtual void SetClosing(bool closing) = 0;
};

// Keeps a tab row and a log of every call, for tests.
class TRecordingMainWindow : public TMainWindowPort {
public:
    void AddTab(const std::string& caption) override {
        tabs.push_back(caption);
        calls.push_back("AddTab " + caption);
    }
    void RemoveTab(int index) override {
        tabs.erase(tabs.begin() + index);
        if (current >= int(tabs.size())) current = int(tabs.size()) - 1;
        calls.push_back("RemoveTab " + std::to_string(index));
    }
    int CurrentTab() const override { return current; }
    void SetCurrentTab(int index) override { current = index; }
    void ShowBase(int b, int previous, bool first) override {
        current = b;
        calls.push_back("ShowBase " + std::to_string(b) + " " + std::to_string(previous) +
                        (first ? " first" : ""));
    }
    void SortBase(int b) override { calls.push_back("SortBase " + std::to_string(b)); }
    void SaveColumnWidths(int b) override { calls.push_back("SaveColumnWidths " + std::to_string(b)); }
    void ShowNoBaseState() override {
        current = -1;
        calls.push_back("ShowNoBaseState");
    }
    void QueueEvent(int event) override { calls.push_back("QueueEvent " + std::to_string(event)); }
    void SetClosing(bool closing) override { calls.push_back(closing ? "Closing on" : "Closing off"); }

    std::vector<std::string> tabs;
    std::vector<std::string> calls;
    int current = -1;
};

} // namespace orvisto
