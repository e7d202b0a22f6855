#include "window/QtUserInterface.h"

#include "storage/BaseModel.h"

#include "ModalAnswer.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>

using namespace orvisto;
using namespace orvisto::test;

namespace {

// Runs act on the chooser's dialog and list while call has it open.
template <class Call> auto WithChooser(const std::function<void(QDialog&, QListWidget&)>& act, Call call) {
    return WithModal(
        [act](QWidget& modal) {
            auto* dialog = qobject_cast<QDialog*>(&modal);
            ASSERT_NE(dialog, nullptr);
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("ChooserList"));
            ASSERT_NE(list, nullptr);
            act(*dialog, *list);
        },
        call);
}

TBase SampleBase() {
    TBase base;
    base.dictionaries = {{"Genres", "Rock", "", "Jazz", "Blues"}};
    base.contacts.resize(3);
    base.contacts[1].name = "Anna";
    base.contacts[2].name = "Boris";
    return base;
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

TEST(QtChooser, MultipleChoiceReturnsTheCheckedEntries) {
    TQtUserInterface ui;
    const TBase base = SampleBase();
    const auto chosen = WithChooser(
        [](QDialog& dialog, QListWidget& list) {
            ASSERT_EQ(list.count(), 3) << "empty entries are not offered";
            EXPECT_EQ(list.item(0)->checkState(), Qt::Unchecked);
            EXPECT_EQ(list.item(1)->checkState(), Qt::Checked) << "preselected";
            list.item(2)->setCheckState(Qt::Checked);
            dialog.accept();
        },
        [&] { return ui.ChooseEntries(base, 1, true, {3}); });
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, (std::vector<int>{3, 4}));
}

TEST(QtChooser, SingleChoiceOfAContactAndCancel) {
    TQtUserInterface ui;
    const TBase base = SampleBase();
    const auto chosen = WithChooser(
        [](QDialog& dialog, QListWidget& list) {
            ASSERT_EQ(list.count(), 2);
            list.setCurrentRow(1);
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        },
        [&] { return ui.ChooseEntries(base, 0, false, {}); });
    EXPECT_EQ(chosen, std::optional<std::vector<int>>(std::vector<int>{2}));

    const auto cancelled = WithChooser([](QDialog& dialog, QListWidget&) { dialog.reject(); },
                                       [&] { return ui.ChooseEntries(base, 0, false, {1}); });
    EXPECT_EQ(cancelled, std::nullopt);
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
            EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
            EXPECT_EQ(dialog.nameFilters(), (QStringList{"Orvistocatalog (*.ovb)", "* (*)"}));
            EXPECT_EQ(dialog.directory().absolutePath().toStdString(), folder.Path());
            dialog.selectFile(QString::fromStdString(existing));
            static_cast<QDialog&>(dialog).accept();
        },
        [&] { return ui.ChooseOpenFile(choice); });
    EXPECT_EQ(opened, std::optional<std::string>(existing));

    choice.mustExist = false;
    const auto cancelled = WithFileDialog(
        [](QFileDialog& dialog) {
            EXPECT_EQ(dialog.fileMode(), QFileDialog::AnyFile) << "only the folder must exist";
            dialog.reject();
        },
        [&] { return ui.ChooseOpenFile(choice); });
    EXPECT_EQ(cancelled, std::nullopt);

    choice.name = "SaveBase";
    const std::string fresh = folder.File("copy.ovb");
    const auto saved = WithFileDialog(
        [&](QFileDialog& dialog) {
            EXPECT_EQ(dialog.objectName(), QStringLiteral("SaveBase"));
            EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
            EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite))
                << "the dialog asks before replacing";
            EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("ovb"));
            dialog.selectFile(QString::fromStdString(fresh));
            static_cast<QDialog&>(dialog).accept();
        },
        [&] { return ui.ChooseSaveFile(choice); });
    EXPECT_EQ(saved, std::optional<std::string>(fresh));
}

TEST(QtFileDialogs, FolderChoiceOffersFoldersOnly) {
    TQtUserInterface ui;
    TTempFolder folder;
    const auto chosen = WithFileDialog(
        [&](QFileDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Pictures"));
            EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
            EXPECT_TRUE(dialog.testOption(QFileDialog::ShowDirsOnly));
            dialog.selectFile(QString::fromStdString(folder.Path()));
            static_cast<QDialog&>(dialog).accept();
        },
        [&] { return ui.ChooseFolder("Pictures", folder.Path()); });
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, folder.Path());

    const auto cancelled = WithFileDialog([](QFileDialog& dialog) { dialog.reject(); },
                                          [&] { return ui.ChooseFolder("Pictures", folder.Path()); });
    EXPECT_EQ(cancelled, std::nullopt);
}
