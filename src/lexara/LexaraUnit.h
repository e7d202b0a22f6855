#pragma once
// The language editor's one window: the buttons of the three steps, the header fields of the new
// language, the entry grid with the master memo, and the save button. It shows the core's state and
// forwards the user's actions to TLanguageEditor; the dialogs go through a TLexaraUserInterface, the
// Qt one below unless a test passes its own.

#include "lexara/LanguageEditor.h"

#include <QString>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace orvisto::lexara {

class TEntryCellDelegate;
class TEntryTableModel;

// The dialogs on Qt Widgets: Qt's file dialogs, which open in the folder of the last file, and
// message boxes.
class TQtLexaraDialogs : public TLexaraUserInterface {
public:
    explicit TQtLexaraDialogs(QWidget* parent);
    ~TQtLexaraDialogs() override;
    std::optional<std::string> ChooseFileToOpen() override;
    std::optional<std::string> ChooseFileToSave() override;
    void ShowMessage(const std::string& text) override;
    TCloseAnswer AskYesNoCancel(const std::string& text) override;

private:
    std::optional<std::string> Choose(bool save);

    QWidget* parent;
    QString lastFolder;
};

// A core text for a widget: carriage returns, alone or before a line feed, become line feeds.
QString WindowText(const std::string& text);

class TLanguageEditorWindow : public QWidget {
    Q_OBJECT

public:
    // dialogs: null for the Qt dialogs; a test passes a scripted one.
    explicit TLanguageEditorWindow(TLexaraUserInterface* dialogs = nullptr, QWidget* parent = nullptr);
    ~TLanguageEditorWindow() override;

    const TLanguageEditor& Editor() const { return *editor; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void btLoadMasterClick();
    void btLoadNewClick();
    void btCreateNewClick();
    void btSaveClick();
    void NewCheckClick();
    void LangNameChange();
    void LangAuthorChange();
    void MainTableClick();
    void FormResize();
    // Every control from the editor's state; after a step the grid is filled anew.
    void ShowState();
    void ShowEditor();

    std::unique_ptr<TQtLexaraDialogs> ownDialogs;
    TLexaraUserInterface& dialogs;
    std::unique_ptr<TLanguageEditor> editor;
    bool centred = false;

    QPushButton* btLoadMaster;
    QLabel* lbMasterLang;
    QLineEdit* MasterLang;
    QPushButton* btLoadNew;
    QPushButton* btCreateNew;
    QLabel* LbLangName;
    QLineEdit* LangName;
    QLabel* LbLangAuthor;
    QLineEdit* LangAuthor;
    QCheckBox* NewCheck;
    QPlainTextEdit* MasterMemo;
    QTableView* MainTable;
    QPushButton* btSave;
    QLabel* HelpLabel;
    TEntryTableModel* model;
    TEntryCellDelegate* delegate;
};

} // namespace orvisto::lexara
