/*
 * Puts messages, questions and file choices on the screen as Qt dialogs and hands back plain
 * values, with an empty optional where the user cancelled. The dialogs run through exec, so a call
 * returns only after the answer, while events are still handled. Where a function holds a
 * TModalScope, onModal hears true before the dialog and false after it. One password window is
 * kept and reused: a request is written into it, exec runs, the result is read, and only then is
 * CancelClicked called. Progress and dictionary choices are passed on to callbacks, which may be
 * unset.
 */
#include "window/QtUserInterface.h"

#include "design/PasswordUnit.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "texts/LanguageTexts.h"
#include "texts/QtText.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace orvisto {

namespace {

// The message boxes' caption. The program sets no application display name: Qt would append it to
// every window caption ("Orvistocatalog 2.01 — Orvistocatalog").
QString applicationTitle() {
    // Qt returns the application name when no display name was set, so a display name equal to it
    // counts as unset and the fixed title is used.
    const QString display = QGuiApplication::applicationDisplayName();
    if (!display.isEmpty() && display != QCoreApplication::applicationName()) return display;
    return QStringLiteral("Orvistocatalog");
}

// Tells the window on top that a box is up for as long as the scope lives.
class TModalScope {
public:
    explicit TModalScope(const std::function<void(bool)>& onModal) : onModal(onModal) {
        if (onModal) onModal(true);
    }
    ~TModalScope() {
        if (onModal) onModal(false);
    }
    // A copy would report the closing a second time when it is destroyed.
    TModalScope(const TModalScope&) = delete;
    TModalScope& operator=(const TModalScope&) = delete;

private:
    // Kept by reference, so the std::function must outlive the scope. Passing a lambda directly
    // would bind this to a temporary that is gone before the destructor runs.
    const std::function<void(bool)>& onModal;
};

// The button is null when the box has no such standard button. An empty text leaves the caption
// that Qt gave it.
void captionButton(QAbstractButton* button, const char* key) {
    if (!button) return;
    const QString text = ButtonText(key);
    if (!text.isEmpty()) button->setText(text);
}

void captionButtons(QDialogButtonBox* box) {
    captionButton(box->button(QDialogButtonBox::Ok), "ButtonOk");
    captionButton(box->button(QDialogButtonBox::Cancel), "ButtonCancel");
}

} // namespace

TQtUserInterface::TQtUserInterface(QWidget* parent) : parent(parent) {}

TQtUserInterface::~TQtUserInterface() {
    // The window sends its messages here, so it must not outlive this object; QPointer knows when the
    // parent window has deleted it already.
    delete passwordForm.data();
}

// A box opened while another modal window is up belongs on top of that window.
static QWidget* boxParent(QWidget* fallback) {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return fallback;
}

void TQtUserInterface::ShowMessage(const std::string& text, TMessageKind kind) {
    // Declared before the box and so destroyed after it: onModal(false) comes when the box is
    // already gone.
    const TModalScope scope(onModal);
    const QMessageBox::Icon icon = kind == TMessageKind::Error     ? QMessageBox::Critical
                                   : kind == TMessageKind::Warning ? QMessageBox::Warning
                                                                   : QMessageBox::Information;
    QMessageBox box(icon, applicationTitle(), WidgetText(text), QMessageBox::Ok, boxParent(parent));
    box.setObjectName(QStringLiteral("MessageBox"));
    captionButton(box.button(QMessageBox::Ok), "ButtonOk");
    box.exec();
}

bool TQtUserInterface::AskYesNo(const std::string& text) {
    const TModalScope scope(onModal);
    QMessageBox box(QMessageBox::Question, applicationTitle(), WidgetText(text),
                    QMessageBox::Yes | QMessageBox::No, boxParent(parent));
    box.setObjectName(QStringLiteral("QuestionBox"));
    box.setDefaultButton(QMessageBox::Yes);
    // Enter answers Yes through the default button. Escape or closing the box answers No, because
    // Qt takes the single button with the No role as the escape button.
    return box.exec() == QMessageBox::Yes;
}

TPasswordForm& TQtUserInterface::PasswordForm() {
    // The QPointer turns null when the parent window deletes the form, so a later call makes a new
    // one instead of using a dead pointer. For the same reason callers should not hold the
    // returned reference beyond the parent's life.
    if (!passwordForm) passwordForm = new TPasswordForm(this, parent);
    return *passwordForm;
}

TPasswordAnswer TQtUserInterface::AskPassword(const std::string& caption, bool allowReadOnly) {
    const TModalScope scope(onModal);
    TPasswordForm& form = PasswordForm();
    // The form is shared between requests, so each field that matters here is set again before
    // exec; otherwise a value from the request before could show through.
    form.PromptBaseName = caption;
    form.PassMode = allowReadOnly ? pmAskReadOnly : pmAskFull;
    form.NoPasswordYet = false;
    form.exec();

    TPasswordAnswer answer;
    switch (form.PassResult) {
    case prOk:
        answer.outcome = TPasswordOutcome::Ok;
        answer.password = form.PasswordText;
        break;
    case prReadOnly:
        // A read-only result counts only when the caller offered it; otherwise it becomes Cancel,
        // so a caller that passed false needs no branch for it.
        answer.outcome = allowReadOnly ? TPasswordOutcome::ReadOnly : TPasswordOutcome::Cancel;
        break;
    default:
        answer.outcome = TPasswordOutcome::Cancel;
        break;
    }
    // The answer carries the password on; the window keeps no copy.
    form.CancelClicked();
    return answer;
}

TNewPasswordAnswer TQtUserInterface::AskNewPassword(const std::string& baseName, bool noPasswordYet,
                                                    bool strongNow) {
    TPasswordForm& form = PasswordForm();
    form.SetRequest({baseName, pmSetPassword, noPasswordYet, strongNow});
    form.exec();
    // Taken into a local object before CancelClicked, which makes the form drop the password.
    const TPasswordResult result = form.Result();
    form.CancelClicked(); // the window keeps no copy of the password
    TNewPasswordAnswer answer;
    answer.accepted = result.passResult == prOk;
    // On a refusal the password and both flags keep the defaults of TNewPasswordAnswer, so callers
    // must look at accepted first.
    if (answer.accepted) {
        answer.password = result.passwordText;
        answer.readOnlyWithoutPassword = result.readOnlyModeSelected;
        answer.strong = result.strongModeSelected;
    }
    return answer;
}

std::optional<std::string> TQtUserInterface::AskText(const std::string& caption, const std::string& prompt,
                                                     const std::string& initial) {
    const TModalScope scope(onModal);
    QInputDialog dialog(boxParent(parent));
    dialog.setObjectName(QStringLiteral("InputBox"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(WidgetText(caption));
    dialog.setLabelText(WidgetText(prompt));
    dialog.setTextValue(QString::fromStdString(initial));
    const QString ok = ButtonText("ButtonOk");
    const QString cancel = ButtonText("ButtonCancel");
    if (!ok.isEmpty()) dialog.setOkButtonText(ok);
    if (!cancel.isEmpty()) dialog.setCancelButtonText(cancel);
    // Only a cancelled dialog gives nullopt. Ok on an empty field returns an empty string, so
    // callers can tell "cleared" from "cancelled".
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue().toStdString();
}

std::optional<int> TQtUserInterface::AskDate(const std::string& caption, int initialDay) {
    const TModalScope scope(onModal);
    QDialog dialog(boxParent(parent));
    dialog.setObjectName(QStringLiteral("DateDialog"));
    dialog.setWindowTitle(WidgetText(caption));
    dialog.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The calendar, the buttons and the layout are children of the dialog on the stack and are
    // deleted with it, so they need no delete of their own.
    auto* calendar = new QCalendarWidget(&dialog);
    calendar->setObjectName(QStringLiteral("Calendar"));
    calendar->setGridVisible(true);
    const QDate initial = DateOfDayNumber(initialDay);
    // A day number that gives no valid date opens the calendar at today.
    calendar->setSelectedDate(initial.isValid() ? initial : QDate::currentDate());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    captionButtons(buttons);
    // A button box only sends signals and does not close its dialog; without these connections Ok
    // and Cancel would do nothing.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Double-clicking a day or pressing Enter on it accepts the dialog like Ok.
    QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(calendar);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return DayNumber(calendar->selectedDate());
}

std::optional<std::vector<int>> TQtUserInterface::ChooseEntries(TBase& base, int dictionary, bool multiple,
                                                                const std::vector<int>& preselected) {
    // Tested before the scope is made, so onModal is not called when there is nothing to show.
    if (!chooseEntries) return std::nullopt;
    const TModalScope scope(onModal);
    return chooseEntries(base, dictionary, multiple, preselected);
}

namespace {

// The files the dialog accepted, taken as it accepts them: what selectedFiles says afterwards may
// already follow the folder listing that its model reads on another thread.
std::optional<std::string> ExecFileDialog(QFileDialog& dialog) {
    QStringList chosen;
    // The lambda writes to the local list chosen by reference. The connection must therefore end
    // before this function returns, or a second exec of the same dialog would write to a dead
    // variable.
    const QMetaObject::Connection taken =
        QObject::connect(&dialog, &QFileDialog::filesSelected, &dialog,
                         [&chosen](const QStringList& files) { chosen = files; });
    const bool accepted = dialog.exec() == QDialog::Accepted;
    QObject::disconnect(taken); // the dialog may be shown again
    // An accepted dialog that reported no file is treated like a cancelled one, which also keeps
    // front() off an empty list.
    if (!accepted || chosen.isEmpty()) return std::nullopt;
    // Several files travel in one string, separated by newlines: /p/a.jpg and /p/b.jpg come back
    // as "/p/a.jpg\n/p/b.jpg". The file mode decides, not the number of files, so a single file in
    // this mode comes back without a newline.
    if (dialog.fileMode() == QFileDialog::ExistingFiles) return chosen.join(QLatin1Char('\n')).toStdString();
    return chosen.front().toStdString();
}

// Shared by opening and saving. Empty members of choice are skipped, so Qt's defaults stay in
// force for filters, suffix, folder and file name. Opening runs the dialog once; saving may run it
// several times.
std::optional<std::string> RunFileDialog(QWidget* parent, const TFileChoice& choice,
                                         QFileDialog::AcceptMode mode, QFileDialog::FileMode fileMode) {
    QFileDialog dialog(parent, WidgetText(choice.caption));
    dialog.setObjectName(QString::fromStdString(choice.name));
    dialog.setAcceptMode(mode);
    dialog.setFileMode(fileMode);
    QStringList filters;
    for (const std::string& filter : choice.filters) filters << QString::fromStdString(filter);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (!choice.defaultSuffix.empty()) dialog.setDefaultSuffix(QString::fromStdString(choice.defaultSuffix));
    if (!choice.folder.empty()) dialog.setDirectory(QString::fromStdString(choice.folder));
    if (!choice.fileName.empty()) dialog.selectFile(QString::fromStdString(choice.fileName));
    if (mode != QFileDialog::AcceptSave) return ExecFileDialog(dialog);
    // The question whether to replace a file is asked here, after the command has had its say.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Each No shows the same dialog again, with the state the user left it in. The loop ends with
    // nullopt on cancel, or with a path that does not exist yet, that the command refuses, or that
    // the user agreed to replace.
    for (;;) {
        const std::optional<std::string> path = ExecFileDialog(dialog);
        if (!path || !QFileInfo::exists(QString::fromStdString(*path))) return path;
        // A refused path is returned without the question, so the caller still has to turn it down
        // itself; a returned path alone does not mean that it may be written.
        if (choice.refusedByCommand && choice.refusedByCommand(*path)) return path;
        // Qt's own question, in the language of Qt's translations.
        const QString question =
            QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
                .arg(QFileInfo(QString::fromStdString(*path)).fileName());
        QMessageBox box(QMessageBox::Warning, dialog.windowTitle(), question,
                        QMessageBox::Yes | QMessageBox::No, &dialog);
        box.setObjectName(QStringLiteral("ReplaceQuestion"));
        // Enter alone must not replace a file, so the default here is No, unlike in AskYesNo.
        box.setDefaultButton(QMessageBox::No);
        if (box.exec() == QMessageBox::Yes) return path;
    }
}

} // namespace

std::optional<std::string> TQtUserInterface::ChooseOpenFile(const TFileChoice& choice) {
    // The multiple choice wins over mustExist. AnyFile lets the user type the name of a file that
    // does not exist, so a caller without mustExist has to expect such a path.
    return RunFileDialog(boxParent(parent), choice, QFileDialog::AcceptOpen,
                         choice.multiple    ? QFileDialog::ExistingFiles
                         : choice.mustExist ? QFileDialog::ExistingFile
                                            : QFileDialog::AnyFile);
}

std::optional<std::string> TQtUserInterface::ChooseSaveFile(const TFileChoice& choice) {
    // A file that exists is replaced only after a question, unless the command refuses it anyway.
    return RunFileDialog(boxParent(parent), choice, QFileDialog::AcceptSave, QFileDialog::AnyFile);
}

std::optional<std::string> TQtUserInterface::ChooseFolder(const std::string& caption,
                                                          const std::string& folder) {
    QFileDialog dialog(boxParent(parent), WidgetText(caption));
    dialog.setObjectName(QStringLiteral("FolderDialog"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!folder.empty()) dialog.setDirectory(QString::fromStdString(folder));
    // Directory mode yields a single folder, so the answer is one path without newlines.
    return ExecFileDialog(dialog);
}

void TQtUserInterface::ShowProgress(const std::string& text) {
    if (onShowProgress) onShowProgress(text);
}

void TQtUserInterface::HideProgress() {
    if (onHideProgress) onHideProgress();
}

namespace {

// Whether the desktop names a program for mailto links. xdg-open starts, and Qt reports success,
// even when none is set; the user would then wait for mails that never open.
bool DesktopHasMailProgram() {
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty()) return true; // nothing to ask: the shell decides
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"),
                          QStringLiteral("x-scheme-handler/mailto")});
    // Blocks the calling thread for up to 3 seconds. A program that fails to start also ends up
    // here, and both cases count as "has a mail program", so a failed query never stops a link.
    if (!query.waitForFinished(3000)) {
        query.kill();
        // Gives the killed process up to a second to end before the QProcess object is destroyed.
        query.waitForFinished(1000);
        return true;
    }
    // Only a clean run with blank output means that no program is set: exit code 0 with "\n" gives
    // false, while exit code 3 gives true whatever was printed.
    return query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0 ||
           !query.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

bool TQtUserInterface::OpenInShell(const std::string& target) {
    const QString text = QString::fromStdString(target).trimmed();
    if (text.isEmpty()) return false;
    // The query may take seconds, so it runs only for mailto links and only when the flag is set.
    if (askDesktopForMailProgram && text.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive) &&
        !DesktopHasMailProgram())
        return false;
    // A mailto link is handed on as it is: whoever built it has encoded it already.
    const QUrl url = text.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)
                         ? QUrl::fromEncoded(text.toUtf8(), QUrl::TolerantMode)
                         : QUrl::fromUserInput(text);
    if (!url.isValid()) return false;
    // True means that the desktop took the request, not that a program has opened the target.
    return QDesktopServices::openUrl(url);
}

} // namespace orvisto
