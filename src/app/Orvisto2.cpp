// Orvisto2, the catalogue program: the splash first, then the main window, whose creation loads
// the settings, the language and the skin; the files named on the command line are opened once the
// window is on screen.
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "window/MainFormUnit.h"
#include "window/SplashScreenUnit.h"
#include "window/StartOptions.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvisto2"));
    // No display name: Qt would append it to the main window's caption, which must read exactly as
    // the program sets it. The message boxes name the program themselves.
    QApplication::setOrganizationName(QStringLiteral("Orvisto"));
    QApplication::setApplicationVersion(QStringLiteral(ORVISTO_VERSION));
    // The desktop entry the window belongs to (the taskbar's icon and name, Wayland's app id).
    QGuiApplication::setDesktopFileName(QStringLiteral("orvisto2"));

    const orvisto::TStartOptions options =
        orvisto::ParseStartOptions(QApplication::arguments(), QStringLiteral(ORVISTO_VERSION),
                                   [] { return QString::fromStdString(orvisto::DemoBasePath()); });
    if (options.exit) {
        std::fputs(options.output.toLocal8Bit().constData(), options.exitCode == 0 ? stdout : stderr);
        return options.exitCode;
    }

    orvisto::TSplashScreen splash;
    splash.ShowStartup();

    orvisto::TMainForm form(options.files, &splash, orvisto::SystemClock());
    form.show();
    if (options.newBase) form.AfterStartUp([&form] { form.MenuBaseNewClick(); });
    return app.exec();
}
