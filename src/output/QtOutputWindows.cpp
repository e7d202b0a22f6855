/*
 * Creates each dialog on the first call of its accessor and runs the same object modally from then
 * on. The forms keep only the address of the list or base, so it is set anew before each exec and
 * has to stay valid while the dialog runs.
 */
#include "output/QtOutputWindows.h"

#include "output/HtmlUnit.h"
#include "output/InfoSvodkaUnit.h"
#include "output/PrintUnit.h"

namespace orvisto {

TQtOutputWindows::TQtOutputWindows(TUserInterface& ui, QWidget* parent) : ui(ui), parent(parent) {}
// Defined here because deleting the three forms needs their complete types, which the header only
// declares.
TQtOutputWindows::~TQtOutputWindows() = default;

TRepForm& TQtOutputWindows::RepForm() {
    if (!repForm) repForm = std::make_unique<TRepForm>(ui, parent);
    return *repForm;
}

THtmlForm& TQtOutputWindows::HtmlForm() {
    if (!htmlForm) htmlForm = std::make_unique<THtmlForm>(ui, parent);
    return *htmlForm;
}

TInfoSvodkaForm& TQtOutputWindows::InfoSvodkaForm() {
    if (!infoSvodkaForm) infoSvodkaForm = std::make_unique<TInfoSvodkaForm>(parent);
    return *infoSvodkaForm;
}

void TQtOutputWindows::ShowPrintDialog(const TRecordList& list) {
    RepForm().SetList(&list);
    RepForm().exec();
}

void TQtOutputWindows::ShowHtmlDialog(const TRecordList& list) {
    HtmlForm().SetList(&list);
    HtmlForm().exec();
}

void TQtOutputWindows::ShowRecordView(TViewMode mode, const TBase& base, int record) {
    TInfoSvodkaForm& view = InfoSvodkaForm();
    view.ViewMode = mode;
    view.ViewBase = &base;
    view.ViewRecord = record;
    view.exec();
}

} // namespace orvisto
