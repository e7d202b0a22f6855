/*
 * Opens the filter, base setup and column layout forms on request. A form is built at its first
 * call and kept, and Run gets the caller's object and gives back the bool that is returned.
 */
#include "window/QtDesignWindows.h"

#include "design/BaseSetupUnit.h"
#include "design/ColumnSetupUnit.h"
#include "filter/FilterUnit.h"

namespace orvisto {

TQtDesignWindows::TQtDesignWindows(TSetup& setup, TUserInterface& ui, QWidget* parent,
                                   std::function<void()> fitColumns)
    : setup(setup), ui(ui), parent(parent), fitColumns(std::move(fitColumns)) {}

TQtDesignWindows::~TQtDesignWindows() = default;

bool TQtDesignWindows::ShowFilter(TBase& base, TFilterDialog& dialog) {
    if (!filterForm) filterForm = new TFilterForm(setup, ui, parent);
    return filterForm->Run(base, dialog);
}

bool TQtDesignWindows::ShowBaseSetup(TBaseSetup& state) {
    if (!baseSetupForm) baseSetupForm = new TBaseSetupForm(ui, parent);
    return baseSetupForm->Run(state);
}
bool TQtDesignWindows::ShowColumnSetup(TColumnSetup& layout) {
    if (!columnForm) columnForm = new TColumnSetupForm(parent);
    return columnForm->Run(layout);
}

void TQtDesignWindows::FitListColumns() {
    // Calling an empty std::function throws, so a window set without this callback just does
    // nothing here.
    if (fitColumns) fitColumns();
}

} // namespace orvisto
