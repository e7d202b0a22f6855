/*
 * Finds the program folder and the settings file, and provides the shared system clock.
 * ProgramFolder takes the override when one is set, then tries the candidate folders in order at
 * each call, so a later SetProgramFolder takes effect at once. The other path functions build on
 * its result.
 */
#include "platform/Paths.h"

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace orvisto {

namespace {
std::string& overrideFolder() {
    static std::string folder;
    return folder;
}

std::string withSeparator(QString path) {
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path.toStdString();
}

// Also false when the folder does not exist.
bool folderWritable(const QString& folder) {
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}
} // namespace

const TClock& SystemClock() {
    static const TSystemClock clock;
    return clock;
}

std::string ProgramFolder() {
    if (!overrideFolder().empty()) return overrideFolder();
    // Qt knows the executable's folder only once an application object exists; before that the
    // current folder stands in.
    const QString exeDir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    if (QFileInfo(exeDir + QStringLiteral("/languages")).isDir()) return withSeparator(exeDir);
    // An installed program finds its data beside its bin/ folder, wherever the prefix was moved.
    const QString installed = QDir::cleanPath(exeDir + QStringLiteral("/../share/orvisto2"));
    if (QFileInfo(installed + QStringLiteral("/languages")).isDir()) return withSeparator(installed);
    return withSeparator(QStringLiteral(ORVISTO_INSTALL_DATADIR));
}

void SetProgramFolder(const std::string& folder) {
    overrideFolder() = folder.empty() ? std::string() : withSeparator(QString::fromStdString(folder));
}

std::string ResolveInProgramFolder(const std::string& fileName) {
    // A slash anywhere counts as a folder part, so "languages/a" comes back unchanged.
    if (fileName.find('/') != std::string::npos) return fileName;
    return ProgramFolder() + fileName;
}

std::string SettingsFilePath() {
    const QString program = QString::fromStdString(ProgramFolder());
    if (folderWritable(program)) return (program + QStringLiteral("Orvisto2.ini")).toStdString();
    QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (config.isEmpty()) return (program + QStringLiteral("Orvisto2.ini")).toStdString();
    // The result is not checked: the path is returned whether or not the folder could be created.
    QDir().mkpath(config);
    return withSeparator(config) + "Orvisto2.ini";
}

} // namespace orvisto
