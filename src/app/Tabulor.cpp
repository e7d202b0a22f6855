// Tabulor, the spreadsheet exporter: one window; a base file named on the command line is put
// into its file name field.
#include "platform/Paths.h"
#include "settings/QtTranslations.h"
#include "settings/Settings.h"
#include "tabulor/QtTabulorPort.h"
#include "tabulor/TabulorUnit.h"
#include "texts/LanguageTexts.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QStringList>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvisto"));
    // The interface language of the catalogue's settings, read where the catalogue keeps them;
    // without them the exporter speaks its own English.
    QApplication::setApplicationName(QStringLiteral("Orvisto2"));
    if (const std::string settings = orvisto::SettingsFilePath();
        QFileInfo(QString::fromStdString(settings)).isFile()) {
        std::vector<std::string> recent;
        orvisto::LoadSettings(orvisto::Setup(), settings, {1024, 600}, recent);
        orvisto::LoadLanguage(orvisto::Setup().Language);
        orvisto::LoadQtTranslations(orvisto::LanguageQtName());
    }
    QApplication::setApplicationName(QStringLiteral("Tabulor"));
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
