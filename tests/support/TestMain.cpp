// One main for every test program: an application object (widgets run on the offscreen platform),
// QStandardPaths' test mode so no test touches the user's real folders, Qt's own file dialogs instead
// of the desktop's, then GoogleTest.
#include <QApplication>
#include <QStandardPaths>

#include "storage/StrongBox.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    // Strong keys derive at the lowest cost, so the suite stays fast; each container records the
    // cost it was sealed with, so reading them back is the same code as for the tuned cost.
    orvisto::SetDefaultKdfParams({1, 8192});
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
