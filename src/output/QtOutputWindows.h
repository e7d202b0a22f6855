#pragma once
// The output windows on Qt: the print dialog, the HTML dialog and the record view, each made on first
// use and kept for the rest of the run, so their choices stay.

#include "output/OutputWindows.h"

#include <memory>

class QWidget;

namespace orvisto {

class THtmlForm;
class TInfoSvodkaForm;
class TRepForm;
class TUserInterface;

class TQtOutputWindows : public TOutputWindows {
public:
    TQtOutputWindows(TUserInterface& ui, QWidget* parent);
    ~TQtOutputWindows() override;

    void ShowPrintDialog(const TRecordList& list) override;
    void ShowHtmlDialog(const TRecordList& list) override;
    void ShowRecordView(TViewMode mode, const TBase& base, int record) override;

    TRepForm& RepForm();
    THtmlForm& HtmlForm();
    TInfoSvodkaForm& InfoSvodkaForm();

private:
    TUserInterface& ui;
    QWidget* parent;
    std::unique_ptr<TRepForm> repForm;
    std::unique_ptr<THtmlForm> htmlForm;
    std::unique_ptr<TInfoSvodkaForm> infoSvodkaForm;
};

} // namespace orvisto
