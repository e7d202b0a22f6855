// One main for every test program: an application object (widgets run on the offscreen platform),
// QStandardPaths' test mode so no test touches the user's real folders, Qt's own file dialogs instead
// of the desktop's, then GoogleTest.
#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/Paths.h"

#include "storage/StrongBox.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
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
