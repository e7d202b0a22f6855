// The main of the core tests: the program links no Qt Widgets, so a widget include in the core
// fails its build. The core draws pictures and reports with Qt Gui (fonts, images, PDF), which
// needs a QGuiApplication, on the offscreen platform; QStandardPaths' test mode keeps every test
// out of the user's real folders.
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/Paths.h"

#include "storage/StrongBox.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    // The settings file of windows and commands goes to a folder of this run, never beside the
    // programs; a test that points the program folder at its own folder gets it there.
    QTemporaryDir settings;
    orvisto::SetRunSettingsFolder(settings.path().toStdString());
    // Strong keys derive at the lowest cost, so the suite stays fast; each container records the
    // cost it was sealed with, so reading them back is the same code as for the tuned cost.
    orvisto::SetDefaultKdfParams({1, 8192});
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
