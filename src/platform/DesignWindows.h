#pragma once
// The windows of base design and filtering that commands open over core state: the base setup,
// the column layout and the filter dialog. The main window implements it with the real windows;
// tests use TScriptedDesignWindows, which runs a scripted action on the dialog's state instead.

#include <functional>

namespace orvisto {

class TBase;
class TBaseSetup;
class TColumnSetup;
class TFilterDialog;

class TDesignWindows {
public:
    virtual ~TDesignWindows() = default;
    // Each shows its window modally over the filled state; true when it was closed with OK.
    virtual bool ShowFilter(TBase& base, TFilterDialog& dialog) = 0;
    virtual bool ShowBaseSetup(TBaseSetup& setup) = 0;
    virtual bool ShowColumnSetup(TColumnSetup& layout) = 0;
    // Fits the record list's columns to its width whatever the last fit was.
    virtual void FitListColumns() = 0;
};

class TScriptedDesignWindows : public TDesignWindows {
public:
    std::function<bool(TBase&, TFilterDialog&)> onFilter;
    std::function<bool(TBaseSetup&)> onBaseSetup;
    std::function<bool(TColumnSetup&)> onColumnSetup;
    int shown = 0;
    int fits = 0;
    void FitListColumns() override { ++fits; }

    bool ShowFilter(TBase& base, TFilterDialog& dialog) override {
        ++shown;
        return onFilter ? onFilter(base, dialog) : false;
    }
    bool ShowBaseSetup(TBaseSetup& setup) override {
        ++shown;
        return onBaseSetup ? onBaseSetup(setup) : false;
    }
    bool ShowColumnSetup(TColumnSetup& layout) override {
        ++shown;
        return onColumnSetup ? onColumnSetup(layout) : false;
    }
};

} // namespace orvisto
