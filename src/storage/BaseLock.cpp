#include "storage/BaseLock.h"

#include "platform/Clock.h"
#include "platform/UserInterface.h"
#include "storage/SafeFile.h"
#include "texts/LanguageTexts.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvisto {

namespace {

// A name or host with a line break would break the line format.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

std::optional<std::string> ReadSmallFile(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.read(4096);
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes.toStdString();
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return ::fsync(fd) == 0;
}

enum class TCreate { Created, Exists, Failed };

// Creates the lock only when none is there, whole or not at all: the text is written into a file of
// its own first and then linked to the lock's name, which fails when the name is taken. Where the
// file system has no links, an exclusive create stands in.
TCreate CreateExclusively(const std::string& path, const std::string& text) {
    const std::string temporary = path + "." + std::to_string(::getpid()) + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return TCreate::Failed;
    const bool written = WriteAll(fd, text);
    ::close(fd);
    if (!written) {
        ::unlink(temporary.c_str());
        return TCreate::Failed;
    }
    const int linked = ::link(temporary.c_str(), path.c_str());
    const int linkError = errno;
    ::unlink(temporary.c_str());
    if (linked == 0) return TCreate::Created;
    if (linkError == EEXIST) return TCreate::Exists;

    const int direct = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (direct < 0) return errno == EEXIST ? TCreate::Exists : TCreate::Failed;
    const bool ok = WriteAll(direct, text);
    ::close(direct);
    if (!ok) {
        ::unlink(path.c_str());
        return TCreate::Failed;
    }
    return TCreate::Created;
}

std::string OwnerText(const TLockOwner& owner) {
    if (owner.user.empty() && owner.host.empty()) return "?";
    return owner.user + "@" + owner.host;
}

std::string TimeText(const TLockOwner& owner) {
    return owner.time.isValid() ? owner.time.toLocalTime().toString("yyyy-MM-dd HH:mm").toStdString()
                                : std::string("?");
}

} // namespace

std::string LockFileName(const std::string& baseFile) {
    const QFileInfo info(QString::fromStdString(baseFile));
    return (info.absolutePath() + "/.~lock." + info.fileName() + "#").toStdString();
}

std::string LockText(const TLockOwner& owner) {
    return "Host=" + OneLine(owner.host) + "\nPid=" + std::to_string(owner.pid) +
           "\nUser=" + OneLine(owner.user) +
           "\nTime=" + owner.time.toUTC().toString(Qt::ISODate).toStdString() + "\n";
}

std::optional<TLockOwner> ParseLock(const std::string& text) {
    TLockOwner owner;
    bool host = false, pid = false, time = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "Host") {
            owner.host = value;
            host = true;
        } else if (key == "Pid") {
            char* stop = nullptr;
            owner.pid = std::strtoll(value.c_str(), &stop, 10);
            pid = !value.empty() && *stop == '\0' && owner.pid > 0;
        } else if (key == "User") {
            owner.user = value;
        } else if (key == "Time") {
            owner.time = QDateTime::fromString(QString::fromStdString(value), Qt::ISODate);
            time = owner.time.isValid();
        }
    }
    if (!host || !pid || !time) return std::nullopt;
    return owner;
}

TLockOwner ThisRun(const TClock& clock) {
    TLockOwner owner;
    owner.host = QSysInfo::machineHostName().toStdString();
    owner.pid = ::getpid();
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name)
        owner.user = entry->pw_name;
    else if (const char* user = std::getenv("USER"))
        owner.user = user;
    // Whole seconds: the text written is the text compared when the lock is removed.
    owner.time = clock.Now().toUTC();
    owner.time.setTime(
        QTime(owner.time.time().hour(), owner.time.time().minute(), owner.time.time().second()));
    return owner;
}

bool ProcessAlive(int64_t pid) {
    if (pid <= 0) return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

bool LockIsStale(const TLockOwner& owner, const std::string& thisHost, const QDateTime& now,
                 const TProcessAlive& alive) {
    if (owner.host == thisHost) return !alive(owner.pid);
    // A time ahead of this clock (clocks differ between computers) is not old.
    return owner.time.secsTo(now) > 24 * 60 * 60;
}

TBaseLock::~TBaseLock() {
    // Removed only while it is still this run's: one that another run took over stays.
    const std::optional<std::string> text = ReadSmallFile(path);
    if (text && *text == LockText(owner)) ::unlink(path.c_str());
}

TLockResult LockBase(const std::string& baseFile, TUserInterface& ui, const TClock& clock,
                     const TProcessAlive& alive) {
    const std::string path = LockFileName(baseFile);
    const TLockOwner me = ThisRun(clock);
    const std::string text = LockText(me);
    auto taken = [&] { return TLockResult{TLockOutcome::Locked, std::make_shared<TBaseLock>(path, me)}; };

    // A lock removed between the failed create and its reading is tried again once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        switch (CreateExclusively(path, text)) {
        case TCreate::Created:
            return taken();
        case TCreate::Failed:
            return {};
        case TCreate::Exists:
            break;
        }
        const std::optional<std::string> found = ReadSmallFile(path);
        if (!found) continue;
        const std::optional<TLockOwner> owner = ParseLock(*found);
        const std::string file = QFileInfo(QString::fromStdString(baseFile)).fileName().toStdString();
        // A lock that cannot be read names nobody who could still be saving: it counts as stale.
        if (owner && !LockIsStale(*owner, me.host, clock.Now().toUTC(), alive)) {
            ui.ShowMessage(LangText("MessageBaseLockedBy", file, {}, OwnerText(*owner), TimeText(*owner)),
                           TMessageKind::Warning);
            return {TLockOutcome::ReadOnly, nullptr};
        }
        const TLockOwner shown = owner.value_or(TLockOwner{});
        if (!ui.AskYesNo(LangText("MessageBaseLockStale", file, {}, OwnerText(shown), TimeText(shown))))
            return {TLockOutcome::ReadOnly, nullptr};
        if (!WriteFileAtomically(path, [&](QIODevice& out) {
                return out.write(text.data(), qint64(text.size())) == qint64(text.size());
            }))
            return {};
        // Another run taking it over at the same moment may have replaced it last: then it is theirs.
        const std::optional<std::string> now = ReadSmallFile(path);
        if (now && *now == text) return taken();
        if (const std::optional<TLockOwner> other = now ? ParseLock(*now) : std::nullopt) {
            ui.ShowMessage(LangText("MessageBaseLockedBy", file, {}, OwnerText(*other), TimeText(*other)),
                           TMessageKind::Warning);
            return {TLockOutcome::ReadOnly, nullptr};
        }
        return {};
    }
    return {};
}

} // namespace orvisto
