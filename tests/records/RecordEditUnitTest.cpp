/*
 * Drives the real record editor window through its controls and checks what reaches the list, the
 * stored record and the file. Each test sets onShown, then calls AddRecord or EditRecord; the
 * command runs the window, and the callback types, clicks and finally closes it. Answers to
 * choosers and file dialogs are queued in the scripted ui before the click that needs them, while
 * the question about unsaved changes is a real message box and is answered by a helper. Stored
 * values are checked after the command has returned.
 */
#include "records/RecordEditUnit.h"

#include "platform/EditorPort.h"
#include "records/RecordCommands.h"
#include "records/RecordEditor.h"
#include "texts/LanguageTexts.h"

#include "ModalAnswer.h"
#include "SmallBase.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QImageReader>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QUrl>

using namespace orvisto;
using namespace orvisto::test;

namespace {

// The record editor's real window as the commands' editor port.
struct TWindowEditors : TEditorPort {
    // One window serves all the runs of a test, so onShown has to be replaced before a run that
    // should behave differently.
    TRecordEdit window;
    bool EditEntries(TBase&, int) override { return false; }
    bool EditRecord(TRecordEditor& editor) override { return window.Run(editor); }
};

struct RecordEditUnitTest : TSmallBaseTest {
    TWindowEditors editors;
    // The window named here is the list's, inherited from the base fixture, and not
    // editors.window. No refresh callback is given.
    TRecordCommandContext context{catalogue, list, window, ui, editors, setup, clock, nullptr};

    static void SetUpTestSuite() {
        LoadLanguageFromBytes("ButtonOk=OK\nButtonCancel=Cancel\nButtonYes=Yes\nButtonNo=No\n"
                              "MessagePictureNotImage=%BaseFile% is no picture\n"
                              "RecordEditorEditRec=Edit record\n"
                              "RecordEditorNewRec=New record\nFieldChecked=Yes\nFieldNonChecked=No\n");
    }
    static void TearDownTestSuite() { LoadLanguageFromBytes(""); }

    // Gives null when no child has both this name and this type, so a renamed control makes the
    // test crash at the place of use.
    template <class T> static T* Find(QWidget& w, const char* name) {
        return w.findChild<T*>(QString::fromLatin1(name));
    }
    static void DoubleClick(QTableWidget& grid, int row, int column) {
        // The item's rectangle is in the viewport's coordinates, so the mouse events must go to
        // the viewport and not to the grid itself.
        const QPoint at = grid.visualItemRect(grid.item(row, column)).center();
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
    }
};

} // namespace

TEST_F(RecordEditUnitTest, EditingThroughTheWindowReachesTheListAndTheFile) {
    Open();
    list.SetCurrentRow(list.ShownRowOfKey(0, "00001"));
    // Set inside the callback and asserted after the command, so the test cannot pass without the
    // window having opened.
    bool shown = false;
    editors.window.onShown = [&](TRecordEdit& w) {
        shown = true;
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Edit record"));
        EXPECT_EQ(Find<QLineEdit>(w, "FirstName")->text(), QStringLiteral("Harbour Lights"));
        EXPECT_EQ(Find<QComboBox>(w, "CarrierList")->currentIndex(), 1);
        QTableWidget& grid = w.FieldsGrid();
        // The first three of the 11 columns have controls of their own, which leaves 8 for the
        // grid. Grid row r is therefore column r + 3: row 2 is the note, row 6 the yes/no column.
        ASSERT_EQ(grid.rowCount(), 8);
        EXPECT_EQ(grid.item(0, 0)->text(), QStringLiteral("Genre"));
        EXPECT_EQ(grid.item(0, 1)->text(), QStringLiteral("Jazz"));
        EXPECT_EQ(grid.item(6, 1)->text(), QStringLiteral("Yes"));

        // Typing into the note cell.
        grid.setFocus();
        grid.setCurrentCell(2, 1);
        QTest::keyClick(&grid, Qt::Key_F2);
        // The cell editor exists only while the cell is being edited, so it is looked up after F2
        // and the pointer is not used after Return.
        auto* edit = grid.viewport()->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr) << "the cell editor opened";
        // The blanks around the text are typed on purpose: the stored note must come out as
        // "signed copy".
        QTest::keyClicks(edit, QStringLiteral("  signed copy "));
        QTest::keyClick(edit, Qt::Key_Return);
        // A yes/no cell takes a key at once; a dictionary cell opens the chooser.
        grid.setCurrentCell(6, 1);
        QTest::keyClick(&grid, Qt::Key_N);
        EXPECT_EQ(w.Editor()->FieldValues[6].second, "0");
        // Queued first, because the chooser opens during the double click. The answer is the
        // entry's number: 5 is stored, while the cell shows its name, Pop.
        ui.AnswerChoice(std::vector<int>{5});
        DoubleClick(grid, 0, 1);
        EXPECT_EQ(grid.item(0, 1)->text(), QStringLiteral("Pop"));
        Find<QLineEdit>(w, "SecondName")->setText(QStringLiteral("Blue Lantern (live)"));
        Find<QPlainTextEdit>(w, "Description")->setPlainText(QStringLiteral("Line one\nLine two"));
        Find<QPushButton>(w, "btOk")->click();
    };
    EditRecord(context, 0);
    ASSERT_TRUE(shown);
    EXPECT_EQ(Value("00001", "Col3"), "5");
    EXPECT_EQ(Value("00001", "Col5"), "signed copy");
    EXPECT_EQ(Value("00001", "Col9"), "0");
    EXPECT_EQ(Value("00001", "Col1"), "Blue Lantern (live)");
    // The description is stored line by line with a count, so its two lines give Lines=2 along
    // with Line1 and Line2.
    EXPECT_EQ(Value("00001", "Lines"), "2");
    EXPECT_EQ(list.CellText(list.GridColumnOf(3), list.ShownRowOfKey(0, "00001")), "Pop");
    EXPECT_EQ(list.ShownRecordKey(0, list.CurrentRow()), "00001");

    // Closing the base writes the file; reopening shows the same record.
    const std::string path = Base().ini->FileName;
    ASSERT_TRUE(catalogue.CloseCurrentBase());
    const std::string file = ReadFileBytes(path);
    EXPECT_NE(file.find("Col5=signed copy"), std::string::npos);
    EXPECT_NE(file.find("Line2=Line two"), std::string::npos);
}

TEST_F(RecordEditUnitTest, CancelWritesNothing) {
    Open();
    editors.window.onShown = [&](TRecordEdit& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("New record"));
        Find<QLineEdit>(w, "FirstName")->setText(QStringLiteral("Never saved"));
        Find<QPushButton>(w, "btCancel")->click();
    };
    AddRecord(context, 0);
    EXPECT_EQ(Base().base.size(), 3u);
    // 00004 is the key a saved record would have received, so its absence shows that nothing was
    // stored.
    EXPECT_EQ(Value("00004", "Col0"), "<none>");
}

TEST_F(RecordEditUnitTest, TabWalksThroughTheWindowAndLeavesTheGridAndTheDescription) {
    Open();
    QStringList order; // the focused control before each Tab
    QString description;
    editors.window.onShown = [&](TRecordEdit& w) {
        Find<QLineEdit>(w, "FirstName")->setFocus();
        // Twelve steps may go round the window more than once; the checks below use the first
        // place at which a name turns up.
        for (int i = 0; i < 12; ++i) {
            QWidget* focused = w.focusWidget();
            order.push_back(focused ? focused->objectName() : QString());
            // The key goes to the focused control itself, because the grid and the description are
            // the ones that could keep Tab for themselves.
            QTest::keyClick(focused ? focused : &w, Qt::Key_Tab);
        }
        // Read before Cancel, while the window still holds what was typed.
        description = Find<QPlainTextEdit>(w, "Description")->toPlainText();
        Find<QPushButton>(w, "btCancel")->click();
    };
    AddRecord(context, 0);
    const std::string walk = order.join(QLatin1Char(' ')).toStdString();
    const auto at = [&](const char* name) { return order.indexOf(QString::fromLatin1(name)); };
    // A control that was never reached gives -1, and -1 + 1 would match whatever came first in the
    // walk; this check rules that out.
    ASSERT_GE(at("FieldsGrid"), 0) << walk;
    EXPECT_EQ(at("Description"), at("FieldsGrid") + 1) << "Tab leaves the grid: " << walk;
    EXPECT_GT(at("OwnerChecker"), at("Description")) << "and the description: " << walk;
    EXPECT_TRUE(description.isEmpty()) << "Tab types nothing into the description";
}

namespace {

// A small picture file and a file that only looks like one.
void WritePictureFiles(const TTempFolder& folder) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    // A failed ASSERT leaves only this helper, not the test that called it, which then goes on
    // with the files written so far.
    ASSERT_TRUE(image.save(QString::fromStdString(folder.File("red.png")), "PNG"));
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(QString::fromStdString(folder.File("blue.jpg")), "JPEG"));
    WriteFileBytes(folder.File("notes.png"), "not a picture at all");
}

// Plays a drag by sending the enter and drop events by hand. The events do not take over the data,
// which must live until both have been delivered and is deleted here.
void Drop(QWidget* target, const QStringList& files) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& f : files) urls << QUrl::fromLocalFile(f);
    data->setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted()) << "the picture list takes files";
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    delete data;
}

} // namespace

TEST_F(RecordEditUnitTest, PicturesComeByDropByPasteAndSeveralAtOnceFollowingThePictureRule) {
    // The base copies pictures into its folder "pics".
    std::string text = SmallBaseText("CopyPicture=1\r\nPictureDir=pics\r\n");
    Open(text);
    QDir().mkpath(QString::fromStdString(folder.File("pics")));
    // The pictures lie in a different folder from the base, so a name beginning with "pics/" can
    // only come from copying.
    TTempFolder outside;
    WritePictureFiles(outside);
    list.SetCurrentRow(list.ShownRowOfKey(0, "00002"));
    editors.window.onShown = [&](TRecordEdit& w) {
        TRecordEditor& editor = *w.Editor();
        QTableWidget& pictures = w.ImgGrid();
        // Dropped: two pictures and one file that is none, which is refused by its name.
        Drop(pictures.viewport(), {QString::fromStdString(outside.File("red.png")),
                                   QString::fromStdString(outside.File("notes.png")),
                                   QString::fromStdString(outside.File("blue.jpg"))});
        ASSERT_EQ(editor.PictureNames.size(), 2u);
        ASSERT_FALSE(ui.Transcript().empty());
        EXPECT_NE(ui.Transcript().back().text.find("notes.png"), std::string::npos);
        EXPECT_EQ(pictures.rowCount(), 2);
        // Pasted with Ctrl+V on the list: a PNG file of its own in the picture folder.
        QImage green(5, 5, QImage::Format_RGB32);
        green.fill(Qt::green);
        // The clipboard holds bare pixels without a file name, so the editor has to make a file
        // and a name for them.
        QGuiApplication::clipboard()->setImage(green);
        pictures.setFocus();
        QTest::keySequence(&pictures, QKeySequence::Paste);
        ASSERT_EQ(editor.PictureNames.size(), 3u);
        EXPECT_EQ(pictures.rowCount(), 3);
        // Chosen several at once in the file dialog.
        ui.AnswerFile(outside.File("red.png") + "\n" + outside.File("blue.jpg"));
        QTest::mouseClick(Find<QPushButton>(w, "AddImage"), Qt::LeftButton);
        // Two dropped, one pasted and two chosen make 5. The chosen files are the same two that
        // were dropped, and they still count as new entries.
        ASSERT_EQ(editor.PictureNames.size(), 5u);
        for (const std::string& name : editor.PictureNames) {
            SCOPED_TRACE(name);
            // rfind with position 0 looks at the start of the name alone, so this tests for the
            // prefix.
            EXPECT_EQ(name.rfind("pics/", 0), 0u) << "copied into the picture folder, stored relative";
            EXPECT_TRUE(QImageReader(QString::fromStdString(folder.File(name))).canRead());
        }
        // Index 2 is the pasted picture, after the two dropped ones. PNG keeps colours exactly, so
        // its green can be compared for equality.
        EXPECT_NE(editor.PictureNames[2].find(".png"), std::string::npos);
        EXPECT_EQ(QImage(QString::fromStdString(folder.File(editor.PictureNames[2]))).pixelColor(1, 1),
                  QColor(Qt::green));
        // Ctrl+Enter in the description is OK.
        auto* description = Find<QPlainTextEdit>(w, "Description");
        description->setFocus();
        QTest::keyClick(description, Qt::Key_Return, Qt::ControlModifier);
        // If the shortcut fails, the window is closed here, so that the test reports a failure
        // instead of waiting on an open window.
        if (w.isVisible()) {
            ADD_FAILURE() << "Ctrl+Enter left the window open";
            for (const auto& line : ui.Transcript()) std::cerr << line.text << "\n";
            w.reject();
        }
    };
    // Done after the callback is defined but before it runs, so the refusal found there must come
    // from the dropped file.
    ui.ClearTranscript();
    EditRecord(context, 0);
    EXPECT_FALSE(editors.window.isVisible());
    EXPECT_EQ(Value("00002", "Imgs"), "5");
}

TEST_F(RecordEditUnitTest, CtrlEnterSavesFromAnyFieldAndEscapeAsksOnlyWhenSomethingChanged) {
    Open();
    struct TCase {
        const char* what;
        bool change;                        // " II" typed after the first name
        QMessageBox::StandardButton answer; // NoButton: no question expected
        bool closed;
        const char* nameAfter; // the stored first name afterwards
    };
    // The order of the cases matters, since all of them edit record 00003 in the same base: Yes
    // turns "Luna" into "Luna II", and the last case adds to that, giving "Luna II II".
    const TCase cases[] = {
        {"no change closes at once", false, QMessageBox::NoButton, true, "Luna"},
        {"No lets the changes go", true, QMessageBox::No, true, "Luna"},
        {"Yes saves", true, QMessageBox::Yes, true, "Luna II"},
        // Cancel stays; then Ctrl+Enter in a cell being edited saves, the cell's text too.
        {"Cancel stays", true, QMessageBox::Cancel, false, "Luna II II"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        list.SetCurrentRow(list.ShownRowOfKey(0, "00003"));
        bool asked = false, stillOpen = false;
        editors.window.onShown = [&](TRecordEdit& w) {
            auto* first = Find<QLineEdit>(w, "FirstName");
            first->setFocus();
            // Puts the cursor at the end with nothing selected; otherwise the typed text could
            // replace the name instead of extending it.
            first->end(false);
            if (c.change) QTest::keyClicks(first, QStringLiteral(" II"));
            // Has to exist before Escape is pressed, because the question blocks until it is
            // answered, and stays alive to the end of the callback.
            std::unique_ptr<TModalAnswer> answer;
            if (c.answer != QMessageBox::NoButton)
                answer = std::make_unique<TModalAnswer>(
                    [](QWidget& box) { return box.objectName() == QLatin1String("ChangedQuestion"); },
                    [&](QWidget& box) {
                        asked = true;
                        EXPECT_EQ(box.objectName(), QStringLiteral("ChangedQuestion"));
                        auto* question = qobject_cast<QMessageBox*>(&box);
                        ASSERT_NE(question, nullptr);
                        EXPECT_EQ(question->button(QMessageBox::Yes)->text(), QStringLiteral("Yes"));
                        EXPECT_EQ(question->button(QMessageBox::No)->text(), QStringLiteral("No"));
                        question->button(c.answer)->click();
                    });
            QTest::keyClick(first, Qt::Key_Escape);
            // Noted straight after Escape, before Ctrl+Enter closes the window in the Cancel case;
            // closed in the table means closed by Escape.
            stillOpen = w.isVisible();
            if (stillOpen) {
                // Ctrl+Enter from a cell being edited hands the cell's text back and saves.
                QTableWidget& grid = w.FieldsGrid();
                grid.setFocus();
                grid.setCurrentCell(2, 1);
                QTest::keyClick(&grid, Qt::Key_F2);
                auto* edit = grid.viewport()->findChild<QLineEdit*>();
                ASSERT_NE(edit, nullptr);
                QTest::keyClicks(edit, QStringLiteral("kept"));
                // Two things must happen in turn: the cell hands its text to the record, then the
                // record is saved. In the other order "kept" would be lost.
                QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
                QCoreApplication::processEvents(); // OK follows once the cell editor is closed
                if (w.isVisible()) {
                    ADD_FAILURE() << "Ctrl+Enter in the cell left the window open";
                    w.reject();
                }
            }
        };
        EditRecord(context, 0);
        // Checked in both directions: a question must come when something was changed, and none
        // when nothing was.
        EXPECT_EQ(asked, c.answer != QMessageBox::NoButton);
        EXPECT_EQ(!stillOpen, c.closed);
        EXPECT_EQ(Value("00003", "Col0"), c.nameAfter);
        // The note is typed only in the Cancel case, which is the last one, so the earlier cases
        // find it still empty.
        EXPECT_EQ(Value("00003", "Col5"), c.closed ? "" : "kept");
    }
}
