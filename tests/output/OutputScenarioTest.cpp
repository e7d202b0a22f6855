// A user's round through the output commands on the demo base, driven through the main window: the
// list printed to a PDF file from the preview, a record's summary and description and the base's log
// shown and printed, and the list exported as a web page with its pictures. With ORVISTO_SHOTS set,
// each window is saved there as a picture, and the PDF files and the page are kept there too.

#include "list/RecordList.h"
#include "output/HtmlUnit.h"
#include "output/InfoSvodkaUnit.h"
#include "output/PrintUnit.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/ScriptedUserInterface.h"
#include "settings/Settings.h"
#include "settings/Skins.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "storage/Catalogue.h"
#include "storage/LogFile.h"
#include "texts/LanguageTexts.h"
#include "window/CatalogueSession.h"
#include "window/MainFormUnit.h"

#include "ModalAnswer.h"
#include "TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

using namespace orvisto;
using namespace orvisto::test;

namespace {

// SetUp only lays out the files, and the form does not exist until the test calls Start().
// PrintFromPreview() turns a command into a PDF file, and PdfText() reads that file back as text.
struct OutputScenarioTest : ::testing::Test {
    TTempFolder program, data;
    TFixedClock clock{QDateTime(QDate(2025, 3, 14), QTime(10, 0))};
    TScriptedUserInterface ui;
    std::unique_ptr<TMainForm> form;

    void SetUp() override {
        CopyProgramData(program.Path());
        SetProgramFolder(program.Path());
        WriteFileBytes(program.File("Orvisto2.ini"),
                       "[Confirmations]\nExiting=0\n[Interface]\nLanguage=english.lng\n");
        // The folder must exist before the loop, as QFile::copy does not create one. The pictures
        // go into covers beside the base, where the export with pictures needs them.
        QDir().mkpath(QString::fromStdString(data.File("covers")));
        const QDir covers(QStringLiteral(ORVISTO_SOURCE_DIR "/data/examples/covers"));
        for (const QString& f : covers.entryList(QDir::Files))
            QFile::copy(covers.filePath(f), QString::fromStdString(data.File("covers/" + f.toStdString())));
        QFile::copy(QStringLiteral(ORVISTO_SOURCE_DIR "/data/examples/demo.ovb"),
                    QString::fromStdString(data.File("demo.ovb")));
    }
    void TearDown() override {
        orvisto::Setup().ConfirmExiting = false;
        // The form is still null when the test was skipped before Start().
        if (form) form->close();
        form.reset();
        SetProgramFolder("");
        LoadLanguageFromBytes("");
        SkinBitmap() = QImage();
        orvisto::Setup() = TSetup();
    }
    void Start() {
        form = std::make_unique<TMainForm>(QStringList(), nullptr, clock, &ui);
        form->resize(1000, 600);
        form->show();
        // The pictures and mouse clicks that follow need a window that is really on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_EQ(form->Catalogue().OpenBaseFile(data.File("demo.ovb"), false, true), 0);
        form->Catalogue().OverdueList.clear();
        // Drops what opening the base may have reported, because the export is later expected to
        // leave exactly one message.
        ui.ClearTranscript();
    }
    TRecordList& List() { return form->Session().list; }
    TBase& Base() { return *form->Catalogue().Bases[0]; }

    // Empty when the variable is not set; Save() then writes nothing and PdfPath() falls back to
    // the temporary folder.
    static QString Shots() { return QString::fromLocal8Bit(qgetenv("ORVISTO_SHOTS")); }
    static void Save(QWidget& w, const char* name) {
        QCoreApplication::sendPostedEvents(); // the layouts catch up with the texts first
        if (!Shots().isEmpty()) w.grab().save(Shots() + QLatin1Char('/') + QLatin1String(name));
    }
    // Where a PDF file of the scenario goes: the pictures' folder when there is one.
    std::string PdfPath(const char* name) {
        return Shots().isEmpty() ? data.File(name)
                                 : (Shots() + QLatin1Char('/') + QLatin1String(name)).toStdString();
    }

    // Runs command, which opens the report preview; takes the preview's picture and prints from it
    // to pdf, as a user who chooses the PDF printer of the print dialog. Gives the preview's pages.
    int PrintFromPreview(const std::function<void()>& command, const char* shot, const std::string& pdf) {
        // Two windows are answered, one inside the other. The command opens the preview, whose
        // answer triggers printing; that opens the print dialog, whose answer runs before
        // trigger() returns. Both answers are therefore set up before the command, and each has a
        // test of the window's type so that it takes only its own.
        int pages = 0;
        TModalAnswer printDialog([](QWidget& w) { return qobject_cast<QPrintDialog*>(&w) != nullptr; },
                                 [&](QWidget& w) {
                                     Save(w, "print-system-dialog.png");
                                     auto* printers = w.findChild<QComboBox*>(QStringLiteral("printers"));
                                     ASSERT_NE(printers, nullptr);
                                     // The loop does not stop at a match, so the last printer with
                                     // PDF in its name stays chosen.
                                     for (int i = 0; i < printers->count(); ++i)
                                         if (printers->itemText(i).contains(QStringLiteral("PDF")))
                                             printers->setCurrentIndex(i);
                                     auto* name = w.findChild<QLineEdit*>(QStringLiteral("filename"));
                                     ASSERT_NE(name, nullptr);
                                     name->setText(QString::fromStdString(pdf));
                                     qobject_cast<QDialog*>(&w)->accept();
                                 });
        TModalAnswer preview([](QWidget& w) { return qobject_cast<QPrintPreviewDialog*>(&w) != nullptr; },
                             [&](QWidget& w) {
                                 EXPECT_EQ(w.windowTitle(), QStringLiteral("Orvistocatalog report"));
                                 w.resize(900, 700);
                                 auto* widget = w.findChild<QPrintPreviewWidget*>();
                                 ASSERT_NE(widget, nullptr);
                                 // Read while the preview is still open, since printing may close
                                 // it.
                                 pages = widget->pageCount();
                                 Save(w, shot);
                                 QAction* print = nullptr;
                                 // Qt names the preview's print action by its text only.
                                 for (QAction* a : w.findChildren<QAction*>())
                                     if (a->text() == QLatin1String("Print")) print = a;
                                 ASSERT_NE(print, nullptr);
                                 print->trigger();
                                 // The preview closes itself after a print that went through, so
                                 // this is for one that is still open.
                                 if (w.isVisible()) w.close();
                             });
        command();
        // Both are checked after the command, so a window that never appeared fails the test
        // instead of passing unnoticed.
        EXPECT_TRUE(preview.Done());
        EXPECT_TRUE(printDialog.Done());
        return pages;
    }
};

std::string PdfText(const std::string& pdf) {
    QProcess text;
    // The option -layout keeps the columns side by side as on the page, and the final "-" sends
    // the text to standard output.
    text.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-layout"), QString::fromStdString(pdf), QStringLiteral("-")});
    // The limit is 30 seconds. The result is also false when the program could not be started; the
    // text returned then fails the searches and shows up in their messages.
    if (!text.waitForFinished(30000)) return "<pdftotext did not finish>";
    return QString::fromUtf8(text.readAllStandardOutput()).toStdString();
}

} // namespace

// One long run whose steps build on each other: the list and the summary are checked before the
// first record is renamed, while the log and the web page are checked for the new name.
TEST_F(OutputScenarioTest, PrintViewsAndExportOnTheDemoBase) {
    if (kUnderThreadSanitizer) GTEST_SKIP() << "pdftotext is not started under the thread sanitizer";
    Start();
    TBase& base = Base();
    // The row count includes the title row 0, so more than 3 means at least three records.
    ASSERT_GT(List().RowCount(), 3);

    // The list printed to a PDF file from the preview: header, records and footer on its pages.
    const std::string listPdf = PdfPath("demo-list.pdf");
    // Answers the print settings window, the first of three nested ones. The click on btPrint
    // opens the preview, and the preview opens the print dialog, all before the menu action
    // returns.
    TModalAnswer dialog(
        [](QWidget& w) { return qobject_cast<TRepForm*>(&w) != nullptr; },
        [&](QWidget& w) {
            Save(w, "print-dialog.png");
            QTest::mouseClick(w.findChild<QToolButton*>(QStringLiteral("addit")), Qt::LeftButton);
            Save(w, "print-dialog-fonts.png");
            QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btPrint")), Qt::LeftButton);
        });
    EXPECT_GE(PrintFromPreview([&] { form->Action(QStringLiteral("MenuBasePrint"))->trigger(); },
                               "print-preview.png", listPdf),
              1);
    const std::string listText = PdfText(listPdf);
    EXPECT_NE(listText.find(base.name), std::string::npos) << listText;
    EXPECT_NE(listText.find("Page: 1"), std::string::npos) << listText;
    // The pattern checks the shape of the time stamp, such as 14.03.2025 10:00, and accepts any
    // digits.
    EXPECT_TRUE(QString::fromStdString(listText).contains(
        QRegularExpression(QStringLiteral("Created: \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d"))))
        << listText;
    // The first and the last record are both looked for, so a print that stops early is noticed.
    EXPECT_NE(listText.find(List().CellText(kFirstDataCol, 1)), std::string::npos);
    EXPECT_NE(listText.find(List().CellText(kFirstDataCol, List().RowCount() - 1)), std::string::npos);

    // A record with a description: its summary shown and printed, its description shown.
    int row = 1;
    // Rows of the list and records of the base are numbered apart, so RecordOfRow() translates. If
    // no record has description lines, row ends at RowCount() and the assertion below stops the
    // test.
    while (row < List().RowCount() &&
           IntegerValue(base.base[size_t(List().RecordOfRow(row))][rfLines], 0) == 0)
        ++row;
    ASSERT_LT(row, List().RowCount());
    List().SetCurrentRow(row);
    const std::string summaryPdf = PdfPath("demo-summary.pdf");
    QString summaryText;
    // The summary window stays open while its print button brings up the preview. It has to be
    // closed here, or the menu action would not return.
    TModalAnswer summary([](QWidget& w) { return qobject_cast<TInfoSvodkaForm*>(&w) != nullptr; },
                         [&](QWidget& w) {
                             summaryText = w.findChild<QTextEdit*>(QStringLiteral("Rich"))->toPlainText();
                             Save(w, "summary.png");
                             QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btPrint")),
                                               Qt::LeftButton);
                             Save(w, "summary-after-print.png");
                             w.close();
                         });
    PrintFromPreview([&] { form->Action(QStringLiteral("MenuSvodkaItem"))->trigger(); },
                     "summary-preview.png", summaryPdf);
    // Row 0 gives the column title and the chosen row its value, so the summary is expected to
    // hold a "title: value" line.
    EXPECT_TRUE(summaryText.contains(QString::fromStdString(List().CellText(kFirstDataCol, 0) + ": " +
                                                            List().CellText(kFirstDataCol, row))))
        << summaryText.toStdString();
    const std::string summaryPrinted = PdfText(summaryPdf);
    EXPECT_NE(summaryPrinted.find("Description:"), std::string::npos) << summaryPrinted;
    EXPECT_NE(summaryPrinted.find("Summary of"), std::string::npos) << summaryPrinted;

    QString infoText;
    {
        // No test of the window's type is given here, so the description text below is what shows
        // that the right window opened. The current row is still the one found above, which has
        // description lines.
        TModalAnswer info([&](QWidget& w) {
            infoText = w.findChild<QTextEdit*>(QStringLiteral("Rich"))->toPlainText();
            Save(w, "info.png");
            w.close();
        });
        form->InfoDblClick();
    }
    EXPECT_TRUE(infoText.startsWith(QStringLiteral("Description:\n"))) << infoText.toStdString();

    // The first record renamed with markup in its name, as the record editor logs it; the log
    // shows the name as typed.
    const std::string name = "<b>x</b> & \"y\"";
    const int record = List().RecordOfRow(1);
    // Changes the row in memory and nothing else. The log entry has to be added by hand below,
    // since no editor window takes part.
    base.base[size_t(record)].Set(rfFirstColumn, name);
    const QDateTime now = clock.Now();
    ASSERT_TRUE(base.log);
    // The last argument is a day number with the time as a fraction: the clock stands at 10:00,
    // which is 36000000 of 86400000 milliseconds, or about 0.4167. The name joins the first two
    // columns, as the log is to show it.
    base.log->AddEntry(
        laEditRecord, wpDate | wpTime, base,
        MergeNames(base.base[size_t(record)][rfFirstColumn], base.base[size_t(record)][rfFirstColumn + 1]),
        base.base[size_t(record)][rfKey], "",
        DayNumber(now.date()) + now.time().msecsSinceStartOfDay() / 86400000.0);

    // The base's log shown and printed.
    const std::string logPdf = PdfPath("demo-log.pdf");
    QString logText;
    // The same window type as for the summary, now opened on the log. The text is read before
    // printing, so the shown and the printed log can be checked separately.
    TModalAnswer log([](QWidget& w) { return qobject_cast<TInfoSvodkaForm*>(&w) != nullptr; },
                     [&](QWidget& w) {
                         logText = w.findChild<QTextEdit*>(QStringLiteral("Rich"))->toPlainText();
                         Save(w, "log.png");
                         QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btPrint")),
                                           Qt::LeftButton);
                         w.close();
                     });
    PrintFromPreview([&] { form->Action(QStringLiteral("MenuBaseLog"))->trigger(); }, "log-preview.png",
                     logPdf);
    // The text searched for stops after the first name, because the merged name may go on with the
    // second column.
    EXPECT_TRUE(logText.contains(QStringLiteral("Edited \u201c<b>x</b> & \"y\""))) << logText.toStdString();
    const std::string logPrinted = PdfText(logPdf);
    EXPECT_NE(logPrinted.find("Log:"), std::string::npos) << logPrinted;
    EXPECT_NE(logPrinted.find("Edited \u201c<b>x</b> & \"y\""), std::string::npos) << logPrinted;

    // The list as a web page with its pictures; a record named with markup shows its name as typed.
    const std::string pageFolder = Shots().isEmpty() ? data.File("web") : (Shots() + "/web").toStdString();
    // The pictures' folder outlives a run, and files left in it could satisfy the checks below.
    // Whatever is in web is deleted, so nothing else should be kept there.
    QDir(QString::fromStdString(pageFolder)).removeRecursively();
    QDir().mkpath(QString::fromStdString(pageFolder));
    const std::string page = pageFolder + "/demo.html";
    // The answer to the file question is given beforehand, as the export asks for its target while
    // the menu action is running.
    ui.AnswerFile(page);
    {
        TModalAnswer html(
            [](QWidget& w) { return qobject_cast<THtmlForm*>(&w) != nullptr; },
            [&](QWidget& w) {
                Save(w, "html-dialog.png");
                QTest::mouseClick(w.findChild<QToolButton*>(QStringLiteral("HtmlMore")), Qt::LeftButton);
                Save(w, "html-dialog-more.png");
                w.findChild<QCheckBox*>(QStringLiteral("cbImages"))->setChecked(true);
                QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btOk")), Qt::LeftButton);
            });
        form->Action(QStringLiteral("MenuBaseCreateHtml"))->trigger();
    }
    // Compares the whole list of messages, so one extra message from any earlier step fails here
    // as well.
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{LangText("HtmlFormExportDone")});
    const std::string html = ReadFileBytes(page);
    // In the page source the markup must be escaped: <b> is written as &lt;b&gt;, & as &amp; and
    // the quotes as &quot;.
    EXPECT_NE(html.find("&lt;b&gt;x&lt;/b&gt; &amp; &quot;y&quot;"), std::string::npos);
    EXPECT_NE(html.find("<img src=\"demo.files/"), std::string::npos);
    EXPECT_TRUE(FileExists(pageFolder + "/demo.files/css.css"));
    // The style sheet alone makes one file, so more than one means that a picture was written too.
    EXPECT_GT(QDir(QString::fromStdString(pageFolder + "/demo.files")).entryList(QDir::Files).size(), 1);
    // Reading the page back undoes one level of escaping. A name escaped twice would still show
    // &lt; in the plain text and would not match.
    QTextDocument reader;
    reader.setHtml(QString::fromStdString(html));
    EXPECT_TRUE(reader.toPlainText().contains(QString::fromStdString(name)));
}
