/*
 * Puts the requests of the tabulating code to the user through modal Qt dialogs. Each call builds
 * its dialog on the stack, blocks in exec until it is closed, and hands the answer back as UTF-8
 * std::string. The questions return nullopt when the user cancels, so a caller can tell that from
 * an answer.
 */
#include "tabulor/QtTabulorPort.h"

#include "tabulor/TabulorTexts.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QUrl>

namespace orvisto::tabulor {

void TQtTabulorPort::ShowMessage(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tabulor"), QString::fromStdString(text),
                    QMessageBox::Ok, parent);
    box.exec();
}

std::optional<std::string> TQtTabulorPort::ChooseBaseFile(const std::string& current) {
    QFileDialog dialog(parent, QString::fromStdString(TabText(kTabChooseBase)),
                       QString::fromStdString(current), QString::fromStdString(TabText(kTabBaseFilter)));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("ovb"));
    // An empty path selects nothing, so the dialog opens without a preset file.
    if (!current.empty()) dialog.selectFile(QString::fromStdString(current));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

// Accepting an empty field gives an empty string, not nullopt: only cancelling means no answer.
std::optional<std::string> TQtTabulorPort::AskPassword(const std::string& baseFile) {
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("PasswordBox"));
    dialog.setWindowTitle(QStringLiteral("Tabulor"));
    dialog.setLabelText(QString::fromStdString(TabText(kTabPassword, baseFile)));
    dialog.setTextEchoMode(QLineEdit::Password);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    std::string password = dialog.textValue().toStdString();
    // The text is copied out first, since this empties the field.
    dialog.setTextValue(QString());
    return password;
}

std::optional<std::string> TQtTabulorPort::ChooseWorkbookFile(const std::string& suggestedPath) {
    QFileDialog dialog(
        parent, QString::fromStdString(TabText(kTabSaveWorkbook)), QString(),
        QString::fromStdString(TabText(kTabWorkbookFilter) + ";;" + FixedText(kAllFilesFilterText)));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Added only to a name typed without a suffix: "report" becomes "report.xlsx".
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    dialog.selectFile(QString::fromStdString(suggestedPath));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

bool TQtTabulorPort::OpenInShell(const std::string& path) {
    // fromLocalFile escapes characters such as "#", which a plain URL parse would take for a
    // fragment.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

void TQtTabulorPort::ProcessEvents() {
    // Repaints and timers run, while clicks and keys stay queued until a later normal pass of the
    // event loop.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace orvisto::tabulor
