// Orvisto2, the catalogue program: the splash first, then the main window, whose creation loads
// the settings, the language and the skin; the files named on the command line are opened once the
// window is on screen.
#include "platform/Clock.h"
#include "window/MainFormUnit.h"
#include "window/SplashScreenUnit.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvisto2"));
    // No display name: Qt would append it to the main window's caption, which must read exactly as
    // the program sets it. The message boxes name the program themselves.
    QApplication::setOrganizationName(QStringLiteral("Orvisto"));

    orvisto::TSplashScreen splash;
    splash.ShowStartup();

    QStringList files = QApplication::arguments();
    files.removeFirst();
    orvisto::TMainForm form(files, &splash, orvisto::SystemClock());
    form.show();
    return app.exec();
}
