#include "tabulor/QtTabulorPort.h"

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
    QFileDialog dialog(parent, QStringLiteral("Base file"), QString::fromStdString(current),
                       QStringLiteral("Orvisto 2 files (*.ovb)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("ovb"));
    if (!current.empty()) dialog.selectFile(QString::fromStdString(current));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

std::optional<std::string> TQtTabulorPort::AskPassword(const std::string& baseFile) {
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("PasswordBox"));
    dialog.setWindowTitle(QStringLiteral("Tabulor"));
    dialog.setLabelText(
        QStringLiteral("The base is encrypted. Password of \"%1\":").arg(QString::fromStdString(baseFile)));
    dialog.setTextEchoMode(QLineEdit::Password);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    std::string password = dialog.textValue().toStdString();
    dialog.setTextValue(QString());
    return password;
}

std::optional<std::string> TQtTabulorPort::ChooseWorkbookFile(const std::string& suggestedPath) {
    QFileDialog dialog(parent, QStringLiteral("Save workbook"), QString(),
                       QStringLiteral("Excel workbooks (*.xlsx);;All files (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    dialog.selectFile(QString::fromStdString(suggestedPath));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

bool TQtTabulorPort::OpenInShell(const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

void TQtTabulorPort::ProcessEvents() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace orvisto::tabulor
