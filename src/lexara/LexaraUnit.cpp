/*
 * Puts the language editor on the screen with Qt widgets and supplies the file and message dialogs
 * that its core asks for. Each button or typing slot hands the event to the core and then calls
 * ShowState, which sets the widgets from the core's state. When a load or create step reaches
 * editing, ShowEditor first fills the name fields and the grid. Table row i stands for entry i of
 * the core, and both columns take their width from the table's own.
 */
#include "lexara/LexaraUnit.h"

#include "lexara/EntryTableUnit.h"
#include "platform/Paths.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include <limits>

namespace orvisto::lexara {

namespace {

QString Text(const char* text) {
    return QString::fromUtf8(text);
}

// "description |mask" as the dialogs of Qt take it: the description, which names the mask.
QString NameFilter(const char* filter) {
    return Text(filter).section(QLatin1Char('|'), 0, 0).trimmed();
}

// Read-only fields have the button-face colour, editable ones the window colour.
void SetEditable(QLineEdit* edit, bool editable) {
    edit->setReadOnly(!editable);
    QPalette palette = edit->palette();
    // The colour comes from the application palette, not the widget's, whose Base may already have
    // been overwritten by an earlier call. That lets a field switch back and forth.
    palette.setColor(QPalette::Base,
                     QGuiApplication::palette().color(editable ? QPalette::Base : QPalette::Button));
    edit->setPalette(palette);
}

} // namespace

QString WindowText(const std::string& text) {
    QString out = QString::fromStdString(text);
    // The pairs go first; if lone CRs were replaced before them, "a\r\nb" would become "a\n\nb"
    // and show an empty line.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

TQtLexaraDialogs::TQtLexaraDialogs(QWidget* parent) : parent(parent) {}

TQtLexaraDialogs::~TQtLexaraDialogs() = default;

std::optional<std::string> TQtLexaraDialogs::Choose(bool save) {
    // A new dialog each time, so its file name starts empty; it opens in the folder of the file
    // chosen last, at first in the languages folder beside the program.
    QFileDialog dialog(parent, Text(save ? texts::kSaveTitle : texts::kOpenTitle));
    dialog.setObjectName(save ? QStringLiteral("SaveLng") : QStringLiteral("OpenLng"));
    dialog.setNameFilter(NameFilter(texts::kFileFilter));
    // A name typed without an extension gets this one before it is returned, so the core's check
    // for an existing file sees the final name.
    dialog.setDefaultSuffix(QStringLiteral("lng"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The editor answers an existing name itself.
    if (save) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Joined without a separator, so this relies on ProgramFolder() ending in one.
    const QString languages = QString::fromStdString(ProgramFolder()) + QStringLiteral("languages");
    if (!lastFolder.isEmpty())
        dialog.setDirectory(lastFolder);
    else if (QDir(languages).exists())
        dialog.setDirectory(languages);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString file = dialog.selectedFiles().first();
    // Stored on acceptance and not on cancel. One object serves both dialogs, so the folder of the
    // master is also where the next open or save dialog starts.
    lastFolder = QFileInfo(file).absolutePath();
    return file.toStdString();
}

std::optional<std::string> TQtLexaraDialogs::ChooseFileToOpen() {
    return Choose(false);
}

std::optional<std::string> TQtLexaraDialogs::ChooseFileToSave() {
    return Choose(true);
}

void TQtLexaraDialogs::ShowMessage(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, Text(texts::kCaption), WindowText(text), QMessageBox::Ok, parent);
    box.exec();
}

TCloseAnswer TQtLexaraDialogs::AskYesNoCancel(const std::string& text) {
    QMessageBox box(QMessageBox::Question, Text(texts::kCaption), WindowText(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    box.setObjectName(QStringLiteral("CloseQuestion"));
    // The window's texts are Russian; so are the answers.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Нет"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("&Отмена"));
    box.setDefaultButton(QMessageBox::Yes);
    // exec() returns the button's code. Escape or closing the box counts as Cancel because that
    // button is present, and default sends any other result there too, which keeps the window
    // open.
    switch (box.exec()) {
    case QMessageBox::Yes:
        return TCloseAnswer::Yes;
    case QMessageBox::No:
        return TCloseAnswer::No;
    default:
        return TCloseAnswer::Cancel;
    }
}

// Injected dialogs are used by reference and stay the caller's, so they must outlive the window;
// with none, the window owns a Qt set. Members are initialised in the order of their declaration,
// so the class must declare ownDialogs before dialogs, and dialogs before editor, as each one
// reads the one before it.
TLanguageEditorWindow::TLanguageEditorWindow(TLexaraUserInterface* injected, QWidget* parent)
    : QWidget(parent), ownDialogs(injected ? nullptr : std::make_unique<TQtLexaraDialogs>(this)),
      dialogs(injected ? *injected : *ownDialogs), editor(std::make_unique<TLanguageEditor>(dialogs)) {
    setObjectName(QStringLiteral("LexaraForm"));
    setWindowTitle(Text(texts::kCaption));
    setMinimumSize(600, 400);
    resize(820, 600);

    auto named = [](QWidget* widget, const char* name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    btLoadMaster =
        static_cast<QPushButton*>(named(new QPushButton(Text(texts::kLoadMaster), this), "btLoadMaster"));
    lbMasterLang = static_cast<QLabel*>(named(new QLabel(Text(texts::kMasterLang), this), "lbMasterLang"));
    MasterLang = static_cast<QLineEdit*>(named(new QLineEdit(this), "MasterLang"));
    btLoadNew = static_cast<QPushButton*>(named(new QPushButton(Text(texts::kLoadNew), this), "btLoadNew"));
    btCreateNew =
        static_cast<QPushButton*>(named(new QPushButton(Text(texts::kCreateNew), this), "btCreateNew"));
    LbLangName = static_cast<QLabel*>(named(new QLabel(Text(texts::kLangName), this), "LbLangName"));
    LangName = static_cast<QLineEdit*>(named(new QLineEdit(this), "LangName"));
    LbLangAuthor = static_cast<QLabel*>(named(new QLabel(Text(texts::kLangAuthor), this), "LbLangAuthor"));
    LangAuthor = static_cast<QLineEdit*>(named(new QLineEdit(this), "LangAuthor"));
    NewCheck = static_cast<QCheckBox*>(named(new QCheckBox(Text(texts::kNewCheck), this), "NewCheck"));
    MasterMemo = static_cast<QPlainTextEdit*>(named(new QPlainTextEdit(this), "MasterMemo"));
    MainTable = static_cast<QTableView*>(named(new QTableView(this), "MainTable"));
    btSave = static_cast<QPushButton*>(named(new QPushButton(Text(texts::kSave), this), "btSave"));
    HelpLabel = static_cast<QLabel*>(named(new QLabel(WindowText(texts::HelpText()), this), "HelpLabel"));

    SetEditable(MasterLang, false);
    for (QLineEdit* edit : {LangName, LangAuthor}) {
        // Lifts QLineEdit's default limit of 32767 characters, beyond which a longer text set from
        // a file would be cut.
        edit->setMaxLength(std::numeric_limits<int>::max());
        SetEditable(edit, false);
    }
    // Done before toggled is connected further down: NewCheckClick uses delegate, which does not
    // exist yet.
    NewCheck->setChecked(true);
    MasterMemo->setReadOnly(true);
    MasterMemo->setFixedHeight(MasterMemo->fontMetrics().lineSpacing() * 3 + 12);
    {
        QPalette palette = MasterMemo->palette();
        palette.setColor(QPalette::Base, QGuiApplication::palette().color(QPalette::Button));
        MasterMemo->setPalette(palette);
    }

    model = new TEntryTableModel(*editor, this);
    delegate = new TEntryCellDelegate(*editor, this);
    MainTable->setHorizontalHeader(new TEntryTableHeader(*editor, MainTable));
    MainTable->setModel(model);
    MainTable->setItemDelegate(delegate);
    // Even when hidden, this header sets the row heights, so its resize mode and section size
    // below still matter.
    MainTable->verticalHeader()->hide();
    MainTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    MainTable->verticalHeader()->setDefaultSectionSize(MainTable->fontMetrics().height() + 6);
    MainTable->setShowGrid(false);
    MainTable->setWordWrap(false);
    MainTable->setSelectionMode(QAbstractItemView::SingleSelection);
    MainTable->setSelectionBehavior(QAbstractItemView::SelectItems);
    MainTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MainTable->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MainTable->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    MainTable->setTabKeyNavigation(false);

    auto* top = new QGridLayout;
    top->addWidget(btLoadMaster, 0, 0);
    top->addWidget(lbMasterLang, 0, 1);
    top->addWidget(MasterLang, 0, 2, 1, 3);
    top->addWidget(btLoadNew, 1, 0);
    top->addWidget(btCreateNew, 2, 0);
    top->addWidget(LbLangName, 1, 1);
    top->addWidget(LangName, 1, 2);
    top->addWidget(LbLangAuthor, 1, 3);
    top->addWidget(LangAuthor, 1, 4);
    top->addWidget(NewCheck, 2, 1, 1, 2);
    top->setColumnStretch(2, 1);
    top->setColumnStretch(4, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(HelpLabel, 1);
    bottom->addWidget(btSave, 0, Qt::AlignRight | Qt::AlignBottom);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(MasterMemo);
    layout->addWidget(MainTable, 1);
    layout->addLayout(bottom);

    connect(btLoadMaster, &QPushButton::clicked, this, &TLanguageEditorWindow::btLoadMasterClick);
    connect(btLoadNew, &QPushButton::clicked, this, &TLanguageEditorWindow::btLoadNewClick);
    connect(btCreateNew, &QPushButton::clicked, this, &TLanguageEditorWindow::btCreateNewClick);
    connect(btSave, &QPushButton::clicked, this, &TLanguageEditorWindow::btSaveClick);
    connect(NewCheck, &QCheckBox::toggled, this, &TLanguageEditorWindow::NewCheckClick);
    // textEdited fires for typing and not for setText, so ShowEditor can fill these fields without
    // passing the text back to the core as an edit.
    connect(LangName, &QLineEdit::textEdited, this, &TLanguageEditorWindow::LangNameChange);
    connect(LangAuthor, &QLineEdit::textEdited, this, &TLanguageEditorWindow::LangAuthorChange);
    connect(model, &TEntryTableModel::edited, this, [this] { ShowState(); });
    // Must follow setModel, which installs a new selection model on the view; a connection made
    // before it would miss the moves.
    connect(MainTable->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TLanguageEditorWindow::MainTableClick);
    // The grid changes its width also when the controls around it appear.
    MainTable->installEventFilter(this);

    ShowState();
}

TLanguageEditorWindow::~TLanguageEditorWindow() = default;

void TLanguageEditorWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (centred) return;
    centred = true;
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TLanguageEditorWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

bool TLanguageEditorWindow::eventFilter(QObject* watched, QEvent* event) {
    // Watches without consuming: the base class returns false, so the table still handles its own
    // resize.
    if (watched == MainTable && event->type() == QEvent::Resize) FormResize();
    return QWidget::eventFilter(watched, event);
}

void TLanguageEditorWindow::closeEvent(QCloseEvent* event) {
    // FormCloseQuery
    if (editor->CloseQuery())
        event->accept();
    else
        event->ignore();
    // A Yes may have saved the translation or failed to, so the Save button is set anew even when
    // the window stays open.
    ShowState();
}

void TLanguageEditorWindow::FormResize() {
    // Uses the table's outer width, which does not change when the vertical scroll bar comes or
    // goes, so the columns do not jump.
    const int width = EntryColumnWidth(MainTable->width());
    MainTable->horizontalHeader()->resizeSection(0, width);
    MainTable->horizontalHeader()->resizeSection(1, width);
}

void TLanguageEditorWindow::btLoadMasterClick() {
    editor->LoadMasterClick();
    ShowState();
}

void TLanguageEditorWindow::btLoadNewClick() {
    editor->LoadNewClick();
    if (editor->EditorShown()) ShowEditor();
    ShowState();
}

void TLanguageEditorWindow::btCreateNewClick() {
    editor->CreateNewClick();
    if (editor->EditorShown()) ShowEditor();
    ShowState();
}

// A successful save clears the unsaved mark, so ShowState disables btSave. Focus goes to the grid
// first, and a disabled button is not left holding it.
void TLanguageEditorWindow::btSaveClick() {
    // The grid's editor has handed over every keystroke already.
    if (editor->SaveClick()) MainTable->setFocus();
    ShowState();
}

void TLanguageEditorWindow::NewCheckClick() {
    delegate->SetHighlightUntranslated(NewCheck->isChecked());
    // The setting lives in the delegate and no model data changes, so the view would not repaint
    // by itself.
    MainTable->viewport()->update();
}

void TLanguageEditorWindow::LangNameChange() {
    // ShowState leaves the text of LangName alone; writing it back on each keystroke would throw
    // the cursor to the end.
    editor->SetNewName(LangName->text().toStdString());
    ShowState();
}

void TLanguageEditorWindow::LangAuthorChange() {
    editor->SetNewCredit(LangAuthor->text().toStdString());
    ShowState();
}

void TLanguageEditorWindow::MainTableClick() {
    const QModelIndex current = MainTable->currentIndex();
    if (!current.isValid()) {
        MasterMemo->clear();
        return;
    }
    const auto row = size_t(current.row());
    // The master column is fixed: the current cell stays in the translation column.
    if (current.column() == 0 && row < editor->Entries().size() && !editor->Entries()[row].IsHeading()) {
        // Moving the current index emits currentChanged, so this slot runs again with column 1 and
        // fills the memo then; hence the return. A click on (4, 0) thus ends at (4, 1). Headings
        // are exempt, as their cell starts in column 0 and spans both.
        MainTable->setCurrentIndex(model->index(current.row(), 1));
        return;
    }
    MasterMemo->setPlainText(QString::fromStdString(editor->MemoText(row)));
}

void TLanguageEditorWindow::ShowEditor() {
    LangName->setText(QString::fromStdString(editor->NewName()));
    LangAuthor->setText(QString::fromStdString(editor->NewCredit()));
    model->Reload();
    // Spans belong to the view and not to the model, so old ones are cleared before each heading
    // row gets one cell across both columns.
    MainTable->clearSpans();
    const auto& entries = editor->Entries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].IsHeading()) MainTable->setSpan(int(i), 0, 1, 2);
    ShowState();
    FormResize();
    // Starts on column 0 of a leading heading, else in the translation column, which
    // MainTableClick would choose as well. With no entries there is no index to set.
    if (!entries.empty()) MainTable->setCurrentIndex(model->index(0, entries.front().IsHeading() ? 0 : 1));
    // The step's buttons are off now: the typing starts in the name of a new file, else in the grid.
    if (editor->HeaderEditable())
        LangName->setFocus();
    else
        MainTable->setFocus();
}

// Can be called at any time once the constructor has made the widgets, since it reads the core and
// changes nothing in it. Save is on while there are unsaved changes, so a new file needs at least
// one edit before it can be saved.
void TLanguageEditorWindow::ShowState() {
    const bool editing = editor->EditorShown();
    btLoadMaster->setEnabled(editor->LoadMasterEnabled());
    lbMasterLang->setEnabled(editor->State() != TEditorState::Empty);
    MasterLang->setText(QString::fromStdString(editor->MasterName()));
    btLoadNew->setEnabled(editor->TranslationButtonsEnabled());
    btCreateNew->setEnabled(editor->TranslationButtonsEnabled());
    LbLangName->setEnabled(editing);
    LbLangAuthor->setEnabled(editing);
    SetEditable(LangName, editor->HeaderEditable());
    SetEditable(LangAuthor, editor->HeaderEditable());
    for (QWidget* widget : {static_cast<QWidget*>(MainTable), static_cast<QWidget*>(MasterMemo),
                            static_cast<QWidget*>(HelpLabel), static_cast<QWidget*>(NewCheck)})
        widget->setVisible(editing);
    btSave->setEnabled(editor->SaveEnabled());
}

} // namespace orvisto::lexara
