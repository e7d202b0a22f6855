/*
 * Opens a path first and then checks the open descriptor with fstat, so the answer concerns the
 * very file that will be read, whatever the path names by then.
 */
#include "platform/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace orvisto {

int OpenRegularFile(const std::string& path, int flags) {
    // Without O_NONBLOCK the open of a FIFO waits for a writer; with it, nothing waits.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        // errno is saved before close, which may overwrite it.
        const int error = known ? EINVAL : errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) (void)::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

std::unique_ptr<QFile> OpenRegularFileForReading(const std::string& path) {
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0) return nullptr;
    auto file = std::make_unique<QFile>();
    // The QFile owns the descriptor only once this open succeeds; until then closing it is up to
    // this function.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

bool IsSpecialFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

} // namespace orvisto
