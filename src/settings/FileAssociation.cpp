/*
 * Installs the files that tie the base file type to this program, comparing contents first, so a
 * repeated run with nothing new writes nothing and starts no tools. The overload without arguments
 * finds the data folder and the executable and passes them to the full one, which reads the
 * templates, fills in the desktop entry and writes it with the type package and the icons. The
 * changed flag gathers over these writes and decides at the end whether the desktop's tools may
 * run.
 */
#include "settings/FileAssociation.h"

#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <optional>

namespace orvisto {

namespace {

constexpr int kToolTimeoutMs = 10000;

std::optional<QByteArray> ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

// Writes bytes to path unless it holds them already; false when the file cannot be written.
bool WriteIfDifferent(const QString& path, const QByteArray& bytes, bool& changed) {
    if (const auto old = ReadAll(path); old && *old == bytes) return true;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves the old file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) return false;
    changed = true;
    return true;
}

void RunTool(const char* name, const QStringList& arguments) {
    const QString tool = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (tool.isEmpty()) return;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A tool that asks a question gets end of file instead of waiting for an answer.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(tool, arguments);
    // The caller is blocked for up to 10 seconds per tool. One that hangs is killed, and the
    // second wait lets it end before process is destroyed; the exit code is not looked at.
    if (!process.waitForFinished(kToolTimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
    }
}

} // namespace

std::string DesktopExecArgument(const std::string& path) {
    // Reserved characters make the argument quoted; inside quotes ", `, $ and \ are escaped.
    static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    if (path.find_first_of(reserved) == std::string::npos) return path;
    std::string quoted = "\"";
    for (const char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    // The value itself is a desktop-entry string, where a backslash is written twice.
    std::string escaped;
    // The two passes add up: a$b becomes "a\$b" and then "a\\$b", and a backslash in the path ends
    // up as four.
    for (const char c : quoted) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string DesktopEntryText(const std::string& templateText, const std::string& program) {
    std::string out;
    size_t start = 0;
    while (start < templateText.size()) {
        size_t end = templateText.find('\n', start);
        if (end == std::string::npos) end = templateText.size();
        std::string line = templateText.substr(start, end - start);
        if (line.rfind("Exec=", 0) == 0) {
            // The program's name gives way to its path; the arguments stay (the actions' options).
            const size_t blank = line.find(' ');
            // With program "/opt/orvisto2", "Exec=orvisto2 %f" becomes "Exec=/opt/orvisto2 %f"; a
            // line without a blank has no arguments to keep.
            line = "Exec=" + DesktopExecArgument(program) +
                   (blank == std::string::npos ? std::string() : line.substr(blank));
        } else if (line.rfind("TryExec=", 0) == 0)
            line = "TryExec=" + program;
        out += line;
        out += '\n';
        start = end + 1;
    }
    return out;
}

TAssociationResult RegisterFileType(const std::string& dataHome, const std::string& program, bool runTools) {
    TAssociationResult result;
    if (dataHome.empty() || program.empty()) return result;
    const QString source = QString::fromStdString(ProgramFolder() + "desktop/");
    const QString home = QString::fromStdString(dataHome) + QLatin1Char('/');
    const auto entry = ReadAll(source + QLatin1String(kDesktopEntryName));
    const auto package = ReadAll(source + QLatin1String(kMimePackageName));
    // Both templates are read before the first write, so if either is missing nothing is installed
    // and both flags stay false.
    if (!entry || !package) return result;

    bool ok = WriteIfDifferent(home + QStringLiteral("mime/packages/") + QLatin1String(kMimePackageName),
                               *package, result.changed);
    const std::string desktop = DesktopEntryText(entry->toStdString(), program);
    // The call stands before "&& ok" so that it runs even after an earlier failure, which still
    // keeps the result false. The icons below follow the same order.
    ok = WriteIfDifferent(home + QStringLiteral("applications/") + QLatin1String(kDesktopEntryName),
                          QByteArray::fromStdString(desktop), result.changed) &&
         ok;
    // desktop/icons/<size>/orvisto2.png (and scalable/orvisto2.svg) become hicolor/<size>/apps/.
    QDirIterator icons(source + QStringLiteral("icons"), QDir::Files, QDirIterator::Subdirectories);
    while (icons.hasNext()) {
        // The folder right above the file names the size: icons/48x48/orvisto2.png goes to
        // icons/hicolor/48x48/apps/orvisto2.png.
        const QFileInfo icon(icons.next());
        const auto bytes = ReadAll(icon.filePath());
        ok = bytes &&
             WriteIfDifferent(home + QStringLiteral("icons/hicolor/") + icon.dir().dirName() +
                                  QStringLiteral("/apps/") + icon.fileName(),
                              *bytes, result.changed) &&
             ok;
    }
    result.written = ok;

    // This asks for changed, not written: files that did get into place are announced even when
    // another one failed.
    if (runTools && result.changed) {
        RunTool("update-mime-database", {home + QStringLiteral("mime")});
        RunTool("update-desktop-database", {home + QStringLiteral("applications")});
        RunTool("xdg-mime",
                {QStringLiteral("default"), QLatin1String(kDesktopEntryName), QLatin1String(kBaseMimeType)});
    }
    return result;
}

TAssociationResult RegisterFileType() {
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Without an application object program is empty, and the full overload returns before it
    // reads or writes anything.
    const QString program =
        QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    return RegisterFileType(dataHome.toStdString(), program.toStdString(), true);
}

} // namespace orvisto
