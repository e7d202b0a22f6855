#pragma once
// The lock file beside a base opened for writing (".~lock.<name>#", as office programs name theirs):
// who holds the base, so that a second program run, on this computer or another that sees the
// folder, opens it read-only instead of writing over the first one's saves.

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orvisto {

class TClock;
class TUserInterface;

struct TLockOwner {
    std::string host;
    int64_t pid = 0;
    std::string user;
    QDateTime time; // UTC
};

// The lock file's path for the base file.
std::string LockFileName(const std::string& baseFile);
// The lock file's text and its reading back; nullopt for a text that is no lock of this program.
std::string LockText(const TLockOwner& owner);
std::optional<TLockOwner> ParseLock(const std::string& text);
// This program run as a lock names it.
TLockOwner ThisRun(const TClock& clock);

// A lock is stale when its process is gone (on this host) or, written on another host whose
// processes cannot be seen from here, when it is older than a day.
using TProcessAlive = std::function<bool(int64_t pid)>;
bool ProcessAlive(int64_t pid);
bool LockIsStale(const TLockOwner& owner, const std::string& thisHost, const QDateTime& now,
                 const TProcessAlive& alive = ProcessAlive);

// A lock held by this run; destroying it removes the file when it is still this run's own.
class TBaseLock {
public:
    TBaseLock(std::string path, TLockOwner owner) : path(std::move(path)), owner(std::move(owner)) {}
    TBaseLock(const TBaseLock&) = delete;
    TBaseLock& operator=(const TBaseLock&) = delete;
    ~TBaseLock();
    const std::string& Path() const { return path; }

private:
    std::string path;
    TLockOwner owner;
};

enum class TLockOutcome {
    Locked,   // the lock is this run's: the base may be written
    ReadOnly, // someone else holds it (or the user declined a stale one): open read-only
    NoLock,   // no lock could be written (a read-only folder): the base opens as without locks
};

struct TLockResult {
    TLockOutcome outcome = TLockOutcome::NoLock;
    std::shared_ptr<TBaseLock> lock; // with Locked
};

// Takes the lock of baseFile for writing. A live lock of another run is reported through ui and
// gives ReadOnly; a stale one is offered for taking over (Yes takes it, No gives ReadOnly).
TLockResult LockBase(const std::string& baseFile, TUserInterface& ui, const TClock& clock,
                     const TProcessAlive& alive = ProcessAlive);

} // namespace orvisto
