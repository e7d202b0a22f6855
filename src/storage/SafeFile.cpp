#include "storage/SafeFile.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvisto {

namespace {

// The longest name a folder entry may have.
constexpr size_t kLongestName = NAME_MAX;

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".")
                                      : (slash == 0 ? std::string("/") : path.substr(0, slash));
}

void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

mode_t currentUmask() {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

struct TTempFile {
    int fd = -1;
    std::string path;
};

// Takes over a leftover temporary file when it is stale: a regular file of ours that nobody holds
// locked and that still lies under that name once it is locked. The lock is then ours.
int takeOverStale(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st, now;
    const bool stale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                       ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &now) == 0 &&
                       now.st_dev == st.st_dev && now.st_ino == st.st_ino && ::ftruncate(fd, 0) == 0;
    if (stale) return fd;
    ::close(fd);
    return -1;
}

// A temporary file in folder, created or taken over, open for writing and locked; fd -1 when
// none can be had (the folder cannot be written, say).
TTempFile acquireTemp(const std::string& folder) {
    for (std::string name = "~tmpini.tmp"; name.size() <= kLongestName; name.insert(0, 1, '~')) {
        const std::string path = folder + "/" + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            // Another save may have taken the new file over before it was locked: it is theirs.
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return {fd, path};
            ::close(fd);
            continue;
        }
        if (errno == ENAMETOOLONG) break;
        if (errno != EEXIST) return {};
        if (const int stale = takeOverStale(path); stale >= 0) return {stale, path};
    }
    // Every name of that form is held: a unique one instead.
    std::string pattern = folder + "/~tmpini.XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return {};
    ::flock(fd, LOCK_EX | LOCK_NB);
    return {fd, pattern};
}

} // namespace

bool PathExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string LinkTarget(const std::string& path) {
    std::string current = path;
    // As many links as the system itself follows before giving up on a loop.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::string target(size_t(PATH_MAX), '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n <= 0 || size_t(n) >= target.size()) return current;
        target.resize(size_t(n));
        current = target.front() == '/' ? target : folderOf(current) + "/" + target;
    }
    return current;
}

void TakeModeOf(int fd, const std::string& model) {
    struct stat st;
    if (::stat(model.c_str(), &st) != 0) return;
    // Owner first: a change of owner may clear the set-id bits that the mode then puts back.
    struct stat own;
    if (::fstat(fd, &own) == 0 && (own.st_uid != st.st_uid || own.st_gid != st.st_gid)) {
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) (void)::fchown(fd, uid_t(-1), st.st_gid);
    }
    (void)::fchmod(fd, st.st_mode & 07777);
}

bool WriteFileAtomically(const std::string& path, const std::function<bool(QIODevice&)>& writer,
                         const std::string& modeFrom) {
    // Through a link, the file it names is replaced and the link stays.
    const std::string target = LinkTarget(path);
    const std::string folder = folderOf(target);
    const TTempFile temp = acquireTemp(folder);
    if (temp.fd < 0) return false;
    const int fd = temp.fd;

    // Who may read the new file is settled before anything is in it.
    const std::string& model = modeFrom.empty() ? target : modeFrom;
    if (PathExists(model))
        TakeModeOf(fd, model);
    else
        (void)::fchmod(fd, 0666 & ~currentUmask());

    bool ok;
    {
        QFile file;
        ok = file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle) &&
             writer(file) && file.flush();
        file.close();
    }
    ok = ok && ::fsync(fd) == 0;
    // Renamed while still locked, so that no other save takes the name over meanwhile.
    ok = ok && ::rename(temp.path.c_str(), target.c_str()) == 0;
    // A temporary file that could not become the file is of no use to anyone.
    if (!ok) ::unlink(temp.path.c_str());
    ok = (::close(fd) == 0) && ok;
    if (ok) syncFolder(folder);
    return ok;
}

} // namespace orvisto
