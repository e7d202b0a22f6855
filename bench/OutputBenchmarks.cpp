// Output of a whole loaded base: the HTML export without pictures into a temporary folder, and the
// printed report laid out and painted to a PDF file through the printer the preview prints with. Budgets,
// medians in one run:
//   BM_ExportHtml/100000 <=  4 x BM_WriteBase/100000
//   BM_PrintPdf/10000    <= 12 x BM_PrintPdf/1000 (the cost grows with the records, not faster)
#include "OpenedBase.h"

#include "output/HtmlExport.h"
#include "output/Report.h"
#include "platform/ScriptedUserInterface.h"

#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace orvisto;

class TQuietUser : public TScriptedUserInterface {
public:
    void ShowMessage(const std::string&, TMessageKind) override {}
    void ShowProgress(const std::string&) override {}
    void HideProgress() override {}
    bool OpenInShell(const std::string&) override { return true; }
};

// A base opened read-only and shown in a record list, as the main window shows it.
struct TShownBase : bench::TOpenedBase<TQuietUser> {
    bool Open(int records) {
        setup.LogEnabled = false;
        return OpenCached(records);
    }
};

void BM_ExportHtml(benchmark::State& state) {
    TShownBase shown;
    if (!shown.Open(int(state.range(0)))) return state.SkipWithError("the base could not be opened");
    QTemporaryDir folder;
    const std::string page = folder.path().toStdString() + "/list.html";
    THtmlOptions options;
    options.openAfterDone = false;
    for (auto _ : state) {
        if (!ExportHtml(shown.list, options, page, shown.ui)) return state.SkipWithError("export failed");
    }
}

void BM_PrintPdf(benchmark::State& state) {
    TShownBase shown;
    if (!shown.Open(int(state.range(0)))) return state.SkipWithError("the base could not be opened");
    QTemporaryDir folder;
    const QString pdf = folder.path() + QStringLiteral("/report.pdf");
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(8);
    TReportForm form;
    form.header = QString::fromStdString(shown.catalogue.Bases[0]->name);
    form.headerFont = ReportHeaderFont(font);
    form.created = QDateTime::currentDateTime();
    int pages = 0;
    for (auto _ : state) {
        const auto document =
            BuildReportDocument(BuildPrintParagraphs(shown.list, TPrintOptions(), &shown.ui), font);
        // The printer the preview prints through, writing its PDF file.
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        SetReportPageLayout(printer);
        pages = PaintReport(*document, form, printer);
    }
    state.counters["pages"] = pages;
}

const bool kRegistered = [] {
    bench::Register("BM_ExportHtml", BM_ExportHtml, {10000, 100000});
    bench::Register("BM_PrintPdf", BM_PrintPdf, {1000, 10000})->Iterations(1);
    return true;
}();

} // namespace
