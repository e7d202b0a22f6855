// Lexara, the language editor: one window that translates a language file of the catalogue against
// a master language file.
#include "lexara/LexaraUnit.h"
#include "settings/QtTranslations.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lexara"));
    QApplication::setOrganizationName(QStringLiteral("Orvisto"));
    QGuiApplication::setDesktopFileName(QStringLiteral("lexara"));
    // The editor's own texts are Russian; Qt's dialogs and calendar speak the same.
    orvisto::LoadQtTranslations("ru");

    orvisto::lexara::TLanguageEditorWindow window;
    window.show();
    return app.exec();
}
