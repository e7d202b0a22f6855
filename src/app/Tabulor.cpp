// Tabulor, the spreadsheet exporter: one window; a base file named on the command line is put
// into its file name field.
#include "tabulor/QtTabulorPort.h"
#include "tabulor/TabulorUnit.h"

#include <QApplication>
#include <QLineEdit>
#include <QStringList>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tabulor"));
    QApplication::setOrganizationName(QStringLiteral("Orvisto"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tabulor"));

    orvisto::tabulor::TQtTabulorPort port;
    orvisto::tabulor::TMainForm form(port);
    port.parent = &form;
    const QStringList args = QApplication::arguments();
    if (args.size() > 1) form.FilNam->setText(args.at(1));
    // Exit, Escape and the end of the export all finish the window, which ends the program.
    QObject::connect(&form, &QDialog::finished, &app, &QApplication::quit);
    form.show();
    return app.exec();
}
