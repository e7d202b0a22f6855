// Lexara, the language editor: one window that translates a language file of the catalogue against
// a master language file.
#include "lexara/LexaraUnit.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lexara"));
    QApplication::setOrganizationName(QStringLiteral("Orvisto"));
    QGuiApplication::setDesktopFileName(QStringLiteral("lexara"));

    orvisto::lexara::TLanguageEditorWindow window;
    window.show();
    return app.exec();
}
