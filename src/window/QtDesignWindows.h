#pragma once
// The real windows behind the design port: the filter dialog, the base setup and the column
// layout, each created once over the main window and reused.

#include "platform/DesignWindows.h"

#include <functional>
#include <memory>

class QWidget;

namespace orvisto {

class TBaseSetupForm;
class TColumnSetupForm;
class TFilterForm;
class TUserInterface;
struct TSetup;

class TQtDesignWindows : public TDesignWindows {
public:
    TQtDesignWindows(TSetup& setup, TUserInterface& ui, QWidget* parent, std::function<void()> fitColumns);
    ~TQtDesignWindows() override;

    bool ShowFilter(TBase& base, TFilterDialog& dialog) override;
    bool ShowBaseSetup(TBaseSetup& state) override;
    bool ShowColumnSetup(TColumnSetup& layout) override;
    void FitListColumns() override;

private:
    TSetup& setup;
    TUserInterface& ui;
    QWidget* parent;
    std::function<void()> fitColumns;
    TFilterForm* filterForm = nullptr;
    TColumnSetupForm* columnForm = nullptr;
    TBaseSetupForm* baseSetupForm = nullptr;
};

} // namespace orvisto
