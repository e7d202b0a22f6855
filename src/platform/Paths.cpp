/*
 * Finds the program's data folder, the settings file and the demo base at run time. The program
 * folder comes from FindProgramFolder, which probes the disk again on each call, so a folder given
 * to SetProgramFolder takes effect at once. Two process-wide settings steer the results: the
 * override with its shared flag, and the run settings folder, which counts only while no override
 * is set. Whether the folder is shared decides if the user's files may stay in it or go to the
 * user's own folders.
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
// Empty means no override. The string is created on first use, so code running during static
// initialization may call this too.
std::string& overrideFolder() {
    static std::string folder;
    return folder;
}
bool& overrideShared() {
    static bool shared = false;
    return shared;
}

// "/opt/x" becomes "/opt/x/" and "/" stays as it is. An empty path would turn into "/", the root,
// so callers that may hold one test for it first.
std::string withSeparator(QString path) {
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path.toStdString();
}

bool folderWritable(const QString& folder) {
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

struct TProgramFolder {
    std::string folder;
    bool shared = false;
};

// The first match wins: the override, the executable's folder, the installed data folder beside
// it, then the built-in one. With the executable in /usr/bin the third candidate is
// /usr/share/orvisto2.
TProgramFolder FindProgramFolder() {
    if (!overrideFolder().empty()) return {overrideFolder(), overrideShared()};
    const QString exeDir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    if (QFileInfo(exeDir + QStringLiteral("/languages")).isDir()) return {withSeparator(exeDir), false};
    // An installed program finds its data beside its bin/ folder, wherever the prefix was moved.
    const QString installed = QDir::cleanPath(exeDir + QStringLiteral("/../share/orvisto2"));
    if (QFileInfo(installed + QStringLiteral("/languages")).isDir()) return {withSeparator(installed), true};
    // The last resort is returned without a look at the disk, so the result may name a folder that
    // does not exist.
    return {withSeparator(QStringLiteral(ORVISTO_INSTALL_DATADIR)), true};
}

// Copies the files of from that to lacks, folders included; false when one could not be copied.
bool CopyMissingFiles(const QString& from, const QString& to) {
    if (!QDir().mkpath(to)) return false;
    // Each new result stands to the left of "&& ok": one failure is remembered, yet the remaining
    // entries are still tried.
    bool ok = true;
    const QFileInfoList entries = QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            ok = CopyMissingFiles(entry.filePath(), target) && ok;
        } else if (!QFileInfo::exists(target)) {
            // The copy is the user's own: writable, whatever the installed file's mode.
            ok = QFile::copy(entry.filePath(), target) &&
                 QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner) && ok;
        }
    }
    return ok;
}
} // namespace

const TClock& SystemClock() {
    static const TSystemClock clock;
    return clock;
}

std::string ProgramFolder() {
    return FindProgramFolder().folder;
}

bool ProgramFolderIsShared() {
    return FindProgramFolder().shared;
}

void SetProgramFolder(const std::string& folder, bool shared) {
    overrideFolder() = folder.empty() ? std::string() : withSeparator(QString::fromStdString(folder));
    // An empty folder also clears the flag, so "shared" never outlives the override it belongs to.
    overrideShared() = shared && !folder.empty();
}

std::string ResolveInProgramFolder(const std::string& fileName) {
    if (fileName.find('/') != std::string::npos) return fileName;
    return ProgramFolder() + fileName;
}

std::string FileNameInFolder(const std::string& folder, const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return std::string();
    const QString wanted = QString::fromStdString(name);
    const QDir dir(QString::fromStdString(folder));
    // The exact name is tried first, so where both "A.lng" and "a.lng" exist the caller gets the
    // one asked for.
    if (QFileInfo(dir.filePath(wanted)).isFile()) return name;
    // Sorted by name, so that the choice among several entries differing only in case does not
    // depend on directory order.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& entry : entries)
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0) return entry.toStdString();
    return std::string();
}

namespace {
std::string& runSettingsFolder() {
    static std::string folder;
    return folder;
}
} // namespace

void SetRunSettingsFolder(const std::string& folder) {
    runSettingsFolder() = folder.empty() ? std::string() : withSeparator(QString::fromStdString(folder));
}

std::string SettingsFilePath() {
    if (overrideFolder().empty() && !runSettingsFolder().empty()) return runSettingsFolder() + "Orvisto2.ini";
    const TProgramFolder found = FindProgramFolder();
    const QString program = QString::fromStdString(found.folder);
    const QString inProgram = program + QStringLiteral("Orvisto2.ini");
    // Root may write to an installed data folder, but a file left there outlives the package.
    const bool keepInProgram = found.shared ? QFileInfo::exists(inProgram) : true;
    // An existing file in a folder that is not writable is passed over as well, since changed
    // settings could not be saved there.
    if (keepInProgram && folderWritable(program)) return inProgram.toStdString();
    QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (config.isEmpty()) return (program + QStringLiteral("Orvisto2.ini")).toStdString();
    // writableLocation only names the folder; on a first run it may not exist yet.
    QDir().mkpath(config);
    return withSeparator(config) + "Orvisto2.ini";
}

std::string DemoBasePath(const std::string& userFolder) {
    const QString examples = QString::fromStdString(ProgramFolder()) + QStringLiteral("examples");
    const QString demo = examples + QStringLiteral("/demo.ovb");
    if (!QFileInfo(demo).isFile()) return {};
    if (!ProgramFolderIsShared() || userFolder.empty()) return demo.toStdString();
    const QString copy = QString::fromStdString(userFolder) + QStringLiteral("/examples");
    // A partly failed copy is still used as long as its demo.ovb is there, whether copied now or
    // on an earlier run.
    if (!CopyMissingFiles(examples, copy) && !QFileInfo(copy + QStringLiteral("/demo.ovb")).isFile())
        return demo.toStdString();
    return (copy + QStringLiteral("/demo.ovb")).toStdString();
}

std::string DemoBasePath() {
    return DemoBasePath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString());
}

// "pics\a.jpg" becomes "pics/a.jpg", while a colon anywhere in the path, as in "C:\pics\a.jpg",
// leaves every backslash alone.
std::string StoredPathHere(std::string path) {
    if (path.find(':') != std::string::npos) return path;
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

} // namespace orvisto
