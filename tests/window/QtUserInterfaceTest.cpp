/*
 * Checks what the Qt port gives back from its choosers, file dialogs and shell links. In the
 * dialog tests a call into the port opens a window, an action handed over beforehand works on that
 * window as a user would, and the test then compares the value the call returns. A cancelled
 * dialog must give an empty optional. The chooser tests need a port wired to a dictionary form,
 * while the file and mail tests use a bare port. The mail test swaps process-wide state, the PATH
 * and the mailto handler, and puts it back at its end.
 */
#include "window/QtUserInterface.h"

#include "dictionaries/DictioUnit.h"
#include "storage/BaseModel.h"
#include "texts/LanguageTexts.h"

#include "ModalAnswer.h"
#include "TestSupport.h"

#include <sys/stat.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QUrl>

using namespace orvisto;
using namespace orvisto::test;

namespace {

// Runs act on the dictionary editor, the chooser, while call has it open.
template <class Call>
auto WithChooser(const std::function<void(TDictioForm&, QTableWidget&)>& act, Call call) {
    // The cast tells the editor from some other modal window, and a wrong one fails the test
    // before act touches it. ASSERT macros return from the function they stand in, so this lambda
    // and the actions that use them must return void.
    return WithModal(
        [act](QWidget& modal) {
            auto* form = qobject_cast<TDictioForm*>(&modal);
            ASSERT_NE(form, nullptr) << "expected the dictionary editor";
            act(*form, form->Grid());
        },
        call);
}

// The port choosing in the dictionary editor, as the main window sets it up.
struct TPortWithChooser {
    // The port must be declared before the form, because members are built in that order and the
    // form takes the port in its initializer.
    TQtUserInterface ui;
    TDictioForm form{ui};
    TPortWithChooser() {
        // The callback holds this, so the struct has to stay where it was built; a copy or move
        // would leave the callback pointing at the old object's form.
        ui.chooseEntries = [this](TBase& base, int dictionary, bool multiple,
                                  const std::vector<int>& preselected) {
            return form.ChooseEntries(base, dictionary, multiple, preselected);
        };
    }
};

// The row must exist, as its item is used unchecked. The item's rectangle is in viewport
// coordinates, so the click goes to the viewport and not to the table itself.
void ClickCell(QTableWidget& grid, int row) {
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualItemRect(grid.item(row, 1)).center());
}

// Entry numbers are positions in the list after its name: Rock is 1, Jazz 3 and Blues 4. The tests
// reach this list as dictionary 1 and the contacts as dictionary 0. Anna is contact 1 and Boris 2;
// contact 0 gets no name, and two rows are expected for the three contacts.
TBase SampleBase() {
    TBase base;
    base.dictionaries = {{"Genres", "Rock", "", "Jazz", "Blues"}};
    base.contacts.resize(3);
    base.contacts[1].name = "Anna";
    base.contacts[2].name = "Boris";
    return base;
}

// Types a full path into the file dialog's name field and accepts, as a user does. The dialog's own
// selectFile would move it to the file's folder, whose listing comes from another thread.
void AcceptPath(QFileDialog& dialog, const std::string& path) {
    // This is the object name Qt gives the field in its own widget-based dialog; a platform's
    // native dialog has no such child to find.
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(path));
    // QFileDialog declares accept protected, while QDialog has it public. The call through the
    // base class compiles and, being virtual, still runs the file dialog's own handling of the
    // typed path.
    static_cast<QDialog&>(dialog).accept();
}

// Runs act on the file dialog while call has it open.
template <class Call> auto WithFileDialog(const std::function<void(QFileDialog&)>& act, Call call) {
    return WithModal(
        [act](QWidget& modal) {
            auto* dialog = qobject_cast<QFileDialog*>(&modal);
            ASSERT_NE(dialog, nullptr) << "expected a file dialog";
            act(*dialog);
        },
        call);
}

} // namespace

TEST(QtChooser, MultipleChoiceReturnsTheMarkedEntriesInScreenOrder) {
    TPortWithChooser port;
    TQtUserInterface& ui = port.ui;
    TBase base = SampleBase();
    const auto chosen = WithChooser(
        [](TDictioForm& form, QTableWidget& grid) {
            ASSERT_EQ(grid.rowCount(), 3) << "empty entries are not offered";
            EXPECT_EQ(grid.item(0, 1)->text(), QStringLiteral("Blues")) << "sorted";
            EXPECT_TRUE(form.Editor().Rows()[1].marked) << "Jazz, entry 3, preselected";
            // Jazz in row 1 is already marked, so this click adds Blues in row 0 to it.
            ClickCell(grid, 0);
            form.findChild<QPushButton*>(QStringLiteral("btOk"))->click();
        },
        [&] { return ui.ChooseEntries(base, 1, true, {3}); });
    ASSERT_TRUE(chosen.has_value());
    // Blues is above Jazz on screen, so its number 4 comes before 3: the result follows neither
    // the entry numbers nor the order of marking.
    EXPECT_EQ(*chosen, (std::vector<int>{4, 3}));
}

TEST(QtChooser, SingleChoiceOfAContactAndCancel) {
    TPortWithChooser port;
    TQtUserInterface& ui = port.ui;
    TBase base = SampleBase();
    const auto chosen = WithChooser(
        [](TDictioForm& form, QTableWidget& grid) {
            ASSERT_EQ(grid.rowCount(), 2);
            EXPECT_EQ(form.windowTitle().toStdString(), LangText("ContactDictName"));
            ClickCell(grid, 0);
            ClickCell(grid, 1); // moves the single mark
            form.findChild<QPushButton*>(QStringLiteral("btOk"))->click();
        },
        [&] { return ui.ChooseEntries(base, 0, false, {}); });
    // With a single choice the second click takes the mark from Anna, leaving only Boris, contact
    // 2.
    EXPECT_EQ(chosen, std::optional<std::vector<int>>(std::vector<int>{2}));

    // Contact 1 is preselected here, so the test also shows that cancelling gives no value at all
    // rather than handing the earlier selection back.
    const auto cancelled =
        WithChooser([](TDictioForm& form,
                       QTableWidget&) { form.findChild<QPushButton*>(QStringLiteral("btCancel"))->click(); },
                    [&] { return ui.ChooseEntries(base, 0, false, {1}); });
    EXPECT_EQ(cancelled, std::nullopt);
}

TEST(QtChooser, APortGivenNoChooserOpensNoWindowAndChoosesNothing) {
    TQtUserInterface ui;
    TBase base = SampleBase();
    int modals = 0;
    // Counts each report of a modal window, so even one that opened and closed again within the
    // call would show up, which the check of the active modal widget alone would miss.
    ui.onModal = [&](bool) { ++modals; };
    EXPECT_EQ(ui.ChooseEntries(base, 1, true, {3}), std::nullopt);
    EXPECT_EQ(modals, 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(QtFileDialogs, OpenAndSaveShowTheChoiceAndGiveTheChosenPath) {
    TQtUserInterface ui;
    TTempFolder folder;
    const std::string existing = folder.File("discs.ovb");
    WriteFileBytes(existing, "[Common]\n");
    TFileChoice choice;
    choice.name = "OpenBase";
    choice.caption = "Open Catalogue";
    choice.folder = folder.Path();
    choice.filters = {"Orvistocatalog (*.ovb)", "* (*)"};
    choice.defaultSuffix = "ovb";

    const auto opened = WithFileDialog(
        [&](QFileDialog& dialog) {
            EXPECT_EQ(dialog.objectName(), QStringLiteral("OpenBase"));
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Open Catalogue"));
            EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
            // mustExist has not been set at this point, so this also pins its default: an open
            // choice accepts only a file that exists.
            EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
            EXPECT_EQ(dialog.nameFilters(), (QStringList{"Orvistocatalog (*.ovb)", "* (*)"}));
            EXPECT_EQ(dialog.directory().absolutePath().toStdString(), folder.Path());
            AcceptPath(dialog, existing);
        },
        [&] { return ui.ChooseOpenFile(choice); });
    EXPECT_EQ(opened, std::optional<std::string>(existing));

    // The same choice is reused from here on, changed one field at a time, so caption, folder,
    // filters and suffix carry over to the later dialogs.
    choice.mustExist = false;
    const auto cancelled = WithFileDialog(
        [](QFileDialog& dialog) {
            EXPECT_EQ(dialog.fileMode(), QFileDialog::AnyFile) << "only the folder must exist";
            dialog.reject();
        },
        [&] { return ui.ChooseOpenFile(choice); });
    EXPECT_EQ(cancelled, std::nullopt);

    choice.name = "SaveBase";
    // Only the path is made up, no file is written there, so saving to it raises no question about
    // replacing.
    const std::string fresh = folder.File("copy.ovb");
    const auto saved = WithFileDialog(
        [&](QFileDialog& dialog) {
            EXPECT_EQ(dialog.objectName(), QStringLiteral("SaveBase"));
            EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
            EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite))
                << "the port asks before replacing, after the command has had its say";
            EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("ovb"));
            AcceptPath(dialog, fresh);
        },
        [&] { return ui.ChooseSaveFile(choice); });
    EXPECT_EQ(saved, std::optional<std::string>(fresh));
}

// Declining to replace a file shows the dialog again; a file the command refuses itself (an open
// base's) comes back at once, before any question.
TEST(QtFileDialogs, SaveAsksBeforeReplacingUnlessTheCommandRefusesTheFile) {
    TQtUserInterface ui;
    TTempFolder folder;
    const std::string taken = folder.File("taken.ovb");
    const std::string fresh = folder.File("fresh.ovb");
    // The file must be on disk before the dialog opens, since its existence is what brings up the
    // question.
    WriteFileBytes(taken, "keep");
    TFileChoice choice;
    choice.name = "SaveBase";
    choice.folder = folder.Path();
    choice.defaultSuffix = "ovb";
    // Builds one step for the list of answers. The path is captured by value, so the step does not
    // depend on the argument still being alive when the dialog finally opens.
    const auto accept = [](const std::string& path) {
        return [path](QWidget& modal) {
            auto* dialog = qobject_cast<QFileDialog*>(&modal);
            ASSERT_NE(dialog, nullptr) << "expected the file dialog";
            AcceptPath(*dialog, path);
        };
    };
    {
        // The steps stand in the order the windows must appear: the dialog given taken.ovb, the
        // question answered No, then the dialog again given fresh.ovb. One call to ChooseSaveFile
        // runs through all three and returns only the last path.
        TModalAnswer answer({accept(taken),
                             [](QWidget& modal) {
                                 auto* box = qobject_cast<QMessageBox*>(&modal);
                                 ASSERT_NE(box, nullptr) << "expected the question";
                                 EXPECT_EQ(box->objectName(), QStringLiteral("ReplaceQuestion"));
                                 EXPECT_TRUE(box->text().contains(QStringLiteral("taken.ovb")));
                                 box->button(QMessageBox::No)->click();
                             },
                             accept(fresh)});
        EXPECT_EQ(ui.ChooseSaveFile(choice), std::optional<std::string>(fresh));
        EXPECT_TRUE(answer.Done());
    }
    // From here the command claims taken.ovb for itself. The port returns that path although the
    // file exists, so refusing it is left to the caller; the single step below leaves no answer
    // for a question.
    choice.refusedByCommand = [&](const std::string& path) { return path == taken; };
    {
        TModalAnswer answer({accept(taken)});
        EXPECT_EQ(ui.ChooseSaveFile(choice), std::optional<std::string>(taken));
        EXPECT_TRUE(answer.Done());
    }
}

TEST(QtFileDialogs, FolderChoiceOffersFoldersOnly) {
    TQtUserInterface ui;
    TTempFolder folder;
    const auto chosen = WithFileDialog(
        [&](QFileDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Pictures"));
            EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
            EXPECT_TRUE(dialog.testOption(QFileDialog::ShowDirsOnly));
            // The folder typed is also the starting one, so the test covers accepting the place
            // where the dialog opened.
            AcceptPath(dialog, folder.Path());
        },
        [&] { return ui.ChooseFolder("Pictures", folder.Path()); });
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, folder.Path());

    const auto cancelled = WithFileDialog([](QFileDialog& dialog) { dialog.reject(); },
                                          [&] { return ui.ChooseFolder("Pictures", folder.Path()); });
    EXPECT_EQ(cancelled, std::nullopt);
}

namespace {

// Stands in for the desktop's mail program: the shell hands it every mailto link it opens.
class TMailProgram : public QObject {
    Q_OBJECT
public:
    int opened = 0;
public slots:
    // QDesktopServices calls this by the name given at registration, through the meta-object. It
    // therefore has to remain a slot taking a QUrl, and the class needs Q_OBJECT and the moc file
    // included at the end.
    void Open(const QUrl&) { ++opened; }
};

} // namespace

// A desktop that names no program for mailto links: the link is not handed on (xdg-open would
// start and report success), so the reminder can say that no mail opened.
TEST(QtShell, AMailLinkWithoutAMailProgramIsNotOpened) {
    TMailProgram program;
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &program, "Open");
    TTempFolder bin;
    const std::string xdgMime = bin.File("xdg-mime");
    // Kept to restore later, because the environment belongs to the whole process and other tests
    // share it.
    const QByteArray path = qgetenv("PATH");
    // The temporary folder goes first so that its xdg-mime is found ahead of an installed one; the
    // old entries stay so other programs can still be found.
    qputenv("PATH", QByteArray::fromStdString(bin.Path()) + ":" + path);
    TQtUserInterface ui(nullptr);
    ui.askDesktopForMailProgram = true; // as the main window sets its own port
    struct Case {
        const char* answer; // what xdg-mime names
        bool opened;
    } cases[] = {{"", false}, {"thunderbird.desktop", true}};
    for (const Case& c : cases) {
        // Each pass rewrites the script with its own answer. For thunderbird.desktop it prints
        // that name, OpenInShell must return true and the link must reach the handler exactly
        // once.
        WriteFileBytes(xdgMime, std::string("#!/bin/sh\necho '") + c.answer + "'\n");
        // A script looked up through PATH can be started only with its execute bit set.
        ASSERT_EQ(::chmod(xdgMime.c_str(), 0755), 0);
        // Reset so each pass counts its own links only.
        program.opened = 0;
        EXPECT_EQ(ui.OpenInShell("mailto:anna@example.org?Subject=Reminder"), c.opened) << c.answer;
        EXPECT_EQ(program.opened, c.opened ? 1 : 0) << c.answer;
    }
    qputenv("PATH", path);
    // The registration is process-wide too, and it points at a local object that ends with this
    // test.
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
}

#include "QtUserInterfaceTest.moc"
