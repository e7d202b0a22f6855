/*
 * Runs the print dialog, the record view and the HTML dialog one by one on a small base in memory,
 * without the main window. Each test sets up a form, arms a TAnswer that inspects and operates the
 * widgets, and then calls exec, which returns when the answer has closed the window. Widgets are
 * found by object name, so renaming one in a form breaks these tests. The dialogs keep their
 * choices in the global settings or in the form, and several tests show a form twice to check
 * that.
 */
#include "output/HtmlUnit.h"
#include "output/InfoSvodkaUnit.h"
#include "output/PrintUnit.h"

#include "ModalAnswer.h"
#include "OutputFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <functional>

using namespace orvisto;
using namespace orvisto::test;

namespace {

// The shared modal helper, answering the first modal window that wanted accepts.
class TAnswer : public TModalAnswer {
public:
    // Adapts callbacks that take a pointer, such as Is<T>, to the references the shared helper
    // works with. Both callbacks are copied into the lambdas, so temporaries may be passed.
    TAnswer(std::function<bool(QWidget*)> wanted, std::function<void(QWidget*)> act)
        : TModalAnswer([wanted](QWidget& w) { return wanted(&w); }, [act](QWidget& w) { act(&w); }) {}
};

// Used without a call, as in Is<TRepForm>, to name the window type an answer waits for.
template <class T> bool Is(QWidget* w) {
    return qobject_cast<T*>(w) != nullptr;
}

// Reports a missing widget with its name. A fatal assertion cannot be used because the function
// returns a value, so the test goes on after the failure.
template <class T = QWidget> T* Child(QWidget* parent, const char* name) {
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

const char kWindowLanguage[] = "BasePrintHeader=Print\n"
                               "SvodkaPrintButton=Print it\n"
                               "ButtonCancel=Cancel\n"
                               "ButtonOk=OK\n"
                               "BasePrintWithDescription=Descriptions\n"
                               "BasePrintEmptySplitter=Blank line\n"
                               "BasePrintDataInLine=One line\n"
                               "BasePrintSizeSelect=Size:\n"
                               "BasePrintFontSelect=Font:\n"
                               "SvodkaCloseButton=Close\n"
                               "HtmlFormCaption=Export to HTML\n"
                               "HtmlFormImageCopy=Include pictures\n"
                               "HtmlFormSaveDialog=Save HTML Page\n"
                               "HtmlFormNOther=Label other fields\n"
                               "HtmlFormFileFilter=Pages (*.html)\n"
                               "HtmlFormMore=More\n"
                               "BasePrintMore=Fonts\n"
                               "HtmlFormStyleBold=Ж\n"
                               "HtmlFormStyleItalic=К\n"
                               "HtmlFormStyleUnderline=Ч\n"
                               "HtmlFormStyleItalicHint=Italic\n";

struct OutputWindowsTest : OutputTest {
    void SetUp() override {
        // Both sets are loaded in one call in place of the base fixture's SetUp, so the window
        // words and the record words are present together.
        LoadLanguageFromBytes(std::string(kOutputLanguage) + kWindowLanguage);
        // The forms read and write the global settings, not the fixture's own setup member, so
        // these are reset before and after each test.
        orvisto::Setup() = TSetup();
    }
    // A window left open by a failed answer is closed here, so that it cannot catch the next
    // test's input.
    void TearDown() override {
        while (QWidget* w = QApplication::activeModalWidget()) w->close();
        orvisto::Setup() = TSetup();
        OutputTest::TearDown();
    }
    // The first record has a value in all three columns and two description lines; the second has
    // an empty note and no description.
    TBase& Music() {
        TBase& base = AddBase(
            {{ctName1, "Artist"}, {ctName2, "Album"}, {ctText, "Note"}},
            {{{"Queen", "Innuendo", "loud"}, {"A classic", "", "of 1991"}}, {{"Blur", "Parklife", ""}}});
        Show();
        return base;
    }
};

TEST_F(OutputWindowsTest, PrintDialogPreviewsTheReportAndKeepsItsChoices) {
    Music();
    // The three settings are given mixed values, so that the check boxes can be seen to follow
    // them and not one common default.
    orvisto::Setup().PrintDescriptions = false;
    orvisto::Setup().PrintEmptySplitter = true;
    orvisto::Setup().PrintDataInLine = false;
    TRepForm form(ui);
    form.SetList(&list);

    // Starts at -1, so an answer that never ran cannot pass for an empty preview.
    int previewPages = -1;
    QString previewTitle;
    // Armed before the dialog's answer although it opens later, because it is needed while that
    // answer is still inside its click on btPrint.
    TAnswer preview(Is<QPrintPreviewDialog>, [&](QWidget* w) {
        previewTitle = w->windowTitle();
        auto* widget = w->findChild<QPrintPreviewWidget*>();
        ASSERT_NE(widget, nullptr);
        previewPages = widget->pageCount();
        w->close();
    });
    TAnswer dialog(Is<TRepForm>, [&](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Print"));
        EXPECT_EQ(Child<QPushButton>(w, "btPrint")->text(), QStringLiteral("Print it"));
        EXPECT_FALSE(Child<QCheckBox>(w, "WithDescription")->isChecked());
        EXPECT_TRUE(Child<QCheckBox>(w, "EmptySplitter")->isChecked());
        EXPECT_FALSE(Child<QCheckBox>(w, "SingleLine")->isChecked());
        auto* sizes = Child<QComboBox>(w, "SizeSel");
        // Hidden until the button "addit" is clicked, yet already filled: its current size can be
        // read.
        EXPECT_FALSE(sizes->isVisible());
        EXPECT_EQ(sizes->currentText(), QStringLiteral("8"));
        EXPECT_EQ(Child<QToolButton>(w, "addit")->text(), QStringLiteral("Fonts"));
        QTest::mouseClick(Child<QToolButton>(w, "addit"), Qt::LeftButton);
        EXPECT_TRUE(sizes->isVisible());
        EXPECT_EQ(sizes->count(), 9);
        // Index 8 is the last of the nine sizes; the second showing below expects it to read "20".
        sizes->setCurrentIndex(8);
        auto* fonts = Child<QComboBox>(w, "FontSel");
        EXPECT_GT(fonts->count(), 0);
        // The font may not be installed, and then findText gives -1 and the current choice stays.
        const int dejavu = fonts->findText(QStringLiteral("DejaVu Sans"));
        if (dejavu >= 0) fonts->setCurrentIndex(dejavu);
        Child<QCheckBox>(w, "WithDescription")->setChecked(true);
        QTest::mouseClick(Child<QPushButton>(w, "btPrint"), Qt::LeftButton);
    });
    form.exec();
    EXPECT_TRUE(dialog.Done());
    EXPECT_TRUE(preview.Done());
    EXPECT_EQ(previewTitle, QStringLiteral("Orvistocatalog report"));
    EXPECT_GE(previewPages, 1);
    // The box was ticked in the dialog, so the setting must have changed from the false given
    // above.
    EXPECT_TRUE(orvisto::Setup().PrintDescriptions);
    EXPECT_EQ(form.FontName().isEmpty(), false);

    // The next showing selects the font chosen last time; a cancelled dialog keeps its check boxes.
    TAnswer again(Is<TRepForm>, [&](QWidget* w) {
        auto* fonts = Child<QComboBox>(w, "FontSel");
        EXPECT_EQ(fonts->currentText(), form.FontName());
        EXPECT_EQ(Child<QComboBox>(w, "SizeSel")->currentText(), QStringLiteral("20"));
        // Changed just before cancelling: the check after exec expects the setting to be kept all
        // the same.
        Child<QCheckBox>(w, "SingleLine")->setChecked(true);
        QTest::mouseClick(Child<QPushButton>(w, "btCancel"), Qt::LeftButton);
    });
    form.exec();
    EXPECT_TRUE(again.Done());
    EXPECT_TRUE(orvisto::Setup().PrintDataInLine);
}

TEST_F(OutputWindowsTest, ViewsShowTheirModesAndPrint) {
    TBase& base = Music();
    // One view object serves all the modes; only ViewMode changes between showings, so text left
    // from the previous mode would show up in the comparison.
    TInfoSvodkaForm view;
    view.ViewBase = &base;
    view.ViewRecord = 0;

    // The texts are compared whole, including the line with a single space that separates the
    // fields from the description in the summary.
    struct TCase {
        TViewMode mode;
        QString caption;
        QString text;
    };
    const TCase cases[] = {
        {TViewMode::Info, QStringLiteral("Description of \"Queen - Innuendo\""),
         QStringLiteral("Description:\nA classic\nof 1991")},
        {TViewMode::Summary, QStringLiteral("Summary of \"Queen - Innuendo\""),
         QStringLiteral("Artist: Queen\nAlbum: Innuendo\nNote: loud\n \nDescription:\nA classic\nof 1991")},
    };
    for (const TCase& c : cases) {
        view.ViewMode = c.mode;
        QString caption, text;
        bool firstBold = false;
        TAnswer answer(Is<TInfoSvodkaForm>, [&](QWidget* w) {
            caption = w->windowTitle();
            auto* rich = Child<QTextEdit>(w, "Rich");
            text = rich->toPlainText();
            // A cursor reports the format of the character before it, so it is moved one step to
            // read that of the first character, which belongs to a bold label.
            QTextCursor cursor(rich->document());
            cursor.movePosition(QTextCursor::NextCharacter);
            firstBold = cursor.charFormat().fontWeight() == QFont::Bold;
            EXPECT_EQ(Child<QPushButton>(w, "btOk")->text(), QStringLiteral("Close"));
            QTest::mouseClick(Child<QPushButton>(w, "btOk"), Qt::LeftButton);
        });
        view.exec();
        // Checked first, since caption and text stay empty if the window never opened.
        EXPECT_TRUE(answer.Done());
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(text, c.text);
        EXPECT_TRUE(firstBold);
    }

    // Print goes through the report preview with the caption as its header.
    view.ViewMode = TViewMode::Summary;
    // The preview is closed without printing; that it opened at all is what is checked afterwards.
    TAnswer preview(Is<QPrintPreviewDialog>, [&](QWidget* w) { w->close(); });
    TAnswer answer(Is<TInfoSvodkaForm>, [&](QWidget* w) {
        // Returns after the preview has been closed, so the next check sees the view as printing
        // left it.
        QTest::mouseClick(Child<QPushButton>(w, "btPrint"), Qt::LeftButton);
        // The view keeps its text after printing.
        EXPECT_TRUE(Child<QTextEdit>(w, "Rich")->toPlainText().startsWith(QStringLiteral("Artist: Queen")));
        w->close();
    });
    view.exec();
    EXPECT_TRUE(preview.Done());
    EXPECT_TRUE(answer.Done());
}

TEST_F(OutputWindowsTest, HtmlDialogExportsThroughTheSaveDialog) {
    Music();
    THtmlForm form(ui);
    form.SetList(&list);
    const std::string page = folder.File("list.html");
    // The script supplies the file name when the OK button asks for it; AllAnswersUsed later shows
    // that it did ask.
    ui.AnswerFile(page);
    TAnswer answer(Is<THtmlForm>, [&](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Export to HTML"));
        // The style boxes are folded away at first and appear after the click on HtmlMore.
        EXPECT_FALSE(Child<QWidget>(w, "StylePanel")->isVisible());
        EXPECT_EQ(Child<QToolButton>(w, "HtmlMore")->text(), QStringLiteral("More"));
        QTest::mouseClick(Child<QToolButton>(w, "HtmlMore"), Qt::LeftButton);
        // The style letters are the language's, each drawn in its style.
        for (const char* name : {"cnb", "vcb", "vab"})
            EXPECT_EQ(Child<QCheckBox>(w, name)->text(), QStringLiteral("Ж"));
        for (const char* name : {"cni", "voi", "vai"})
            EXPECT_EQ(Child<QCheckBox>(w, name)->text(), QStringLiteral("К"));
        for (const char* name : {"ccu", "vnu", "vau"})
            EXPECT_EQ(Child<QCheckBox>(w, name)->text(), QStringLiteral("Ч"));
        EXPECT_TRUE(Child<QCheckBox>(w, "cnb")->font().bold());
        EXPECT_TRUE(Child<QCheckBox>(w, "voi")->font().italic());
        EXPECT_TRUE(Child<QCheckBox>(w, "vau")->font().underline());
        EXPECT_EQ(Child<QCheckBox>(w, "cci")->toolTip(), QStringLiteral("Italic"));
        EXPECT_TRUE(Child<QWidget>(w, "StylePanel")->isVisible());
        EXPECT_TRUE(Child<QCheckBox>(w, "vnb")->isChecked());
        EXPECT_TRUE(Child<QCheckBox>(w, "cni")->isChecked());
        EXPECT_FALSE(Child<QCheckBox>(w, "vob")->isChecked());
        // Keeps the finished page from being opened during the test, and gives the second showing
        // a changed option to look for.
        Child<QCheckBox>(w, "cbOpenAfterDone")->setChecked(false);
        // With the underline taken off and bold left on, the name is expected to come out as
        // <b>Queen</b> with no further tag inside the em element.
        Child<QCheckBox>(w, "vnu")->setChecked(false);
        QTest::mouseClick(Child<QPushButton>(w, "btOk"), Qt::LeftButton);
    });
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_TRUE(ui.AllAnswersUsed());
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Export done"});
    const std::string html = ReadFileBytes(page);
    EXPECT_NE(html.find("<em class=\"name\"><b>Queen</b></em>"), std::string::npos);
    // The folder's name follows the page's: list.html gets list.files.
    EXPECT_TRUE(FileExists(folder.File("list.files/css.css")));
    // The options stay for the next showing; a cancelled save dialog writes nothing.
    EXPECT_FALSE(form.Options().openAfterDone);
    // Drops the first export's message, so the empty transcript checked at the end speaks only for
    // the second showing.
    ui.ClearTranscript();
    // No value stands for a save dialog that the user cancelled.
    ui.AnswerFile(std::nullopt);
    TAnswer again(Is<THtmlForm>, [&](QWidget* w) {
        EXPECT_FALSE(Child<QCheckBox>(w, "cbOpenAfterDone")->isChecked());
        QTest::mouseClick(Child<QPushButton>(w, "btOk"), Qt::LeftButton);
    });
    // The dialog still counts as accepted, because OK was clicked; only the missing message tells
    // that nothing was exported.
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_TRUE(ui.AllAnswersUsed());
    EXPECT_TRUE(ui.Messages().empty());
}

// The save dialog offers the page type in the language's words.
TEST_F(OutputWindowsTest, HtmlSaveDialogOffersTheLanguagesFilter) {
    // Notes the filters offered and passes the call on, so the scripted answer is still used up.
    struct TFilterUser : TScriptedUserInterface {
        std::vector<std::string> filters;
        std::optional<std::string> ChooseSaveFile(const TFileChoice& choice) override {
            filters = choice.filters;
            return TScriptedUserInterface::ChooseSaveFile(choice);
        }
    } user;
    Music();
    THtmlForm form(user);
    form.SetList(&list);
    // Cancelling is enough, because the filters are recorded before the answer is given.
    user.AnswerFile(std::nullopt);
    TAnswer answer(Is<THtmlForm>,
                   [&](QWidget* w) { QTest::mouseClick(Child<QPushButton>(w, "btOk"), Qt::LeftButton); });
    form.exec();
    EXPECT_TRUE(answer.Done());
    // The language text arrives as one filter, with its pattern in brackets kept.
    EXPECT_EQ(user.filters, std::vector<std::string>{"Pages (*.html)"});
}

} // namespace
