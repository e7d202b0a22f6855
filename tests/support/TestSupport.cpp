/*
 * Gives tests real files and real permission failures. A temporary folder is opened to all users
 * so that it stays usable after the process drops from root to an ordinary user, and program data
 * can be copied into such a folder.
 */
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace orvisto::test {

namespace {
constexpr unsigned kNobody = 65534;
}

TTempFolder::TTempFolder() {
    EXPECT_TRUE(dir.isValid());
    ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
}

// A file that can't be opened reads as an empty string, so FileExists is what tells it from an
// empty file.
std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

TScopedUnprivileged::TScopedUnprivileged() {
    if (::geteuid() == 0) dropped = ::seteuid(kNobody) == 0;
}

TScopedUnprivileged::~TScopedUnprivileged() {
    // Going on without root would run later tests as the wrong user. A nested scope drops nothing
    // and leaves this to the outer one.
    if (dropped && ::seteuid(0) != 0) std::abort();
}

unsigned TScopedUnprivileged::UserId() {
    return ::geteuid() == 0 ? kNobody : ::geteuid();
}

std::string Fixture(const std::string& relative) {
    return std::string(ORVISTO_FIXTURES) + "/" + relative;
}

void CopyProgramData(const std::string& program, std::initializer_list<const char*> folders) {
    for (const char* sub : folders) {
        const QString from = QStringLiteral(ORVISTO_SOURCE_DIR "/data/") + QLatin1String(sub);
        const QString to = QString::fromStdString(program + "/" + sub);
        QDir().mkpath(to);
        QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // The cut keeps the leading slash: skins/a/b.png under data gives /a/b.png, appended
            // to the target's skins folder.
            const QString target = to + file.mid(from.size());
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::copy(file, target);
        }
    }
}

} // namespace orvisto::test
