#include "storage/SafeFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvisto {

namespace {

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : path.substr(0, slash));
}

void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool PathExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool WriteFileAtomically(const std::string& path, const std::function<bool(QIODevice&)>& writer) {
    const std::string folder = folderOf(path);
    std::string tempName = "~tmpini.tmp";
    while (PathExists(folder + "/" + tempName)) tempName = "~" + tempName;
    const std::string tempPath = folder + "/" + tempName;

    // The new file takes the old one's permissions, so saving never changes who may read it.
    struct stat st;
    const bool hadOld = ::stat(path.c_str(), &st) == 0;

    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok;
    {
        QFile temp;
        ok = temp.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle) &&
             writer(temp) && temp.flush();
        temp.close();
    }
    ok = ok && (!hadOld || ::fchmod(fd, st.st_mode & 07777) == 0) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    // A failed temporary file stays where it is; the next attempt takes the next free name.
    if (!ok || ::rename(tempPath.c_str(), path.c_str()) != 0) return false;
    syncFolder(folder);
    return true;
}

}  // namespace orvisto
