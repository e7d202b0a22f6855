/*
 * Exercises WriteFileAtomically on real folders: a save either replaces the whole target or leaves
 * the old bytes, and a failed one leaves no temporary file beside it. The tests save mainly
 * through writeText, then compare the bytes, the folder's listing or the file modes with what is
 * expected. TBusyFile plays a save running in another process and TFileSizeLimit a full disk. Both
 * undo themselves at the end of their scope, so the inner blocks decide which saves run under
 * them.
 */
#include "storage/SafeFile.h"
#include "platform/ScriptedUserInterface.h"
#include "storage/MyIniFiles.h"

#include "TestSupport.h"

#include <QDir>
#include <QIODevice>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvisto;
using namespace orvisto::test;

namespace {

// `modeFrom` names the file whose mode, owner and group the written file takes; left empty, a
// rewritten file keeps its own.
bool writeText(const std::string& path, const std::string& text, const std::string& modeFrom = {}) {
    return WriteFileAtomically(
        path,
        [&](QIODevice& device) {
            // A short write counts as a failure, so the save reports false unless the device
            // accepts the complete text.
            return device.write(text.data(), qint64(text.size())) == qint64(text.size());
        },
        modeFrom);
}

// The names in a folder, sorted.
std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    // Without Hidden and System, QDir would leave out dot files and special entries, and a stray
    // one would go unnoticed.
    for (const QString& name :
         QDir(QString::fromStdString(folder))
             .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        names.push_back(name.toStdString());
    // The order is by bytes, and "~" comes after the letters: base.ovb, victim.txt, ~tmpini.tmp,
    // ~~tmpini.tmp. Expected lists must be written in that order.
    std::sort(names.begin(), names.end());
    return names;
}

// The n-th temporary name a save may use; it is n + 10 characters long, as "~tmpini.tmp" is 11 for
// n = 1.
std::string tildes(size_t n) {
    return std::string(n, '~') + "tmpini.tmp";
}

// Holds a file locked as a save in another process would while writing it.
class TBusyFile {
public:
    explicit TBusyFile(const std::string& path) {
        // There is no O_TRUNC, so a file that exists keeps its contents and a test can check them
        // later.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        EXPECT_GE(fd, 0);
        // An flock lock belongs to the open file description, not to the process, so a second open
        // in this same process conflicts with it as another process's would. LOCK_NB turns a lock
        // already held into a failed expectation instead of a hang.
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    }
    // Closing drops the lock but leaves the file in the folder, which turns a busy file into a
    // stale leftover.
    ~TBusyFile() { ::close(fd); }
    // A copy would close the same descriptor twice. This also rules out moving, so lists hold
    // these objects by pointer.
    TBusyFile(const TBusyFile&) = delete;
    TBusyFile& operator=(const TBusyFile&) = delete;

private:
    int fd = -1;
};

// The kernel lets no file grow beyond `bytes` while alive (SIGXFSZ ignored, so a write fails).
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        // The signal must be ignored before the limit drops, because the default action of SIGXFSZ
        // ends the process.
        previous = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        // Just the soft limit is lowered: an unprivileged process may raise that again up to the
        // hard limit, but could not restore a lowered hard limit.
        small.rlim_cur = bytes;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    // Undone in reverse: the limit is lifted first, so that the old signal action does not meet a
    // file still over the small limit.
    ~TFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }

private:
    rlimit saved{};
    void (*previous)(int) = nullptr;
};

} // namespace

// ---- Failures leave nothing behind ---------------------------------------------------------------------

TEST(SafeFile, FailedWriteOutRemovesItsTemporaryFile) {
    TTempFolder dir;
    const std::string path = dir.File("base.ovb");
    WriteFileBytes(path, "old");
    // The writer fails after writing part of the file (a full disk, a failing device).
    EXPECT_FALSE(WriteFileAtomically(path, [](QIODevice& device) {
        // Seven bytes reach the device before the writer gives up, so its return value alone has
        // to make the save discard them.
        device.write("partial", 7);
        return false;
    }));
    {
        const TFileSizeLimit limit(16 * 1024);
        EXPECT_FALSE(writeText(path, std::string(100 * 1024, 'x')));
    }
    EXPECT_EQ(ReadFileBytes(path), "old");
    EXPECT_EQ(entries(dir.Path()), std::vector<std::string>{"base.ovb"});
    // An earlier failure must not stand in the way of the next save.
    EXPECT_TRUE(writeText(path, "new"));
    EXPECT_EQ(ReadFileBytes(path), "new");
    EXPECT_EQ(entries(dir.Path()), std::vector<std::string>{"base.ovb"});
}

TEST(SafeFile, ManyFailedSavesOnAFullDiskLeaveNoCopies) {
    TTempFolder dir;
    const std::string path = dir.File("base.ovb");
    WriteFileBytes(path, "old");
    {
        const TFileSizeLimit limit(4096);
        // The folder is listed after all 20 failures, so even one copy left behind by a single
        // round shows.
        for (int i = 0; i < 20; ++i) EXPECT_FALSE(writeText(path, std::string(8192, 'x')));
    }
    EXPECT_EQ(entries(dir.Path()), std::vector<std::string>{"base.ovb"});
    EXPECT_EQ(ReadFileBytes(path), "old");
}

// ---- Leftovers of killed saves -------------------------------------------------------------------------

TEST(SafeFile, StaleLeftoverIsTakenOverInsteadOfAddingATilde) {
    TTempFolder dir;
    const std::string path = dir.File("base.ovb");
    WriteFileBytes(path, "old");
    // The leftover is longer than the new text: reused without being cut, it would leave 9997
    // bytes of "k" behind "new".
    WriteFileBytes(dir.File(tildes(1)), std::string(10000, 'k')); // a killed save's full copy
    EXPECT_TRUE(writeText(path, "new"));
    EXPECT_EQ(ReadFileBytes(path), "new") << "no byte of the leftover remains";
    EXPECT_EQ(entries(dir.Path()), std::vector<std::string>{"base.ovb"});
}

TEST(SafeFile, LeftoverThatASaveStillWritesIsLeftAlone) {
    TTempFolder dir;
    const std::string path = dir.File("base.ovb");
    WriteFileBytes(dir.File(tildes(1)), "busy");
    // The contents are written before the lock is taken, and the lock is held until the test ends,
    // so the save meets a busy first name and a stale second one.
    const TBusyFile busy(dir.File(tildes(1)));
    WriteFileBytes(dir.File(tildes(2)), "stale");
    EXPECT_TRUE(writeText(path, "new"));
    EXPECT_EQ(ReadFileBytes(path), "new");
    EXPECT_EQ(ReadFileBytes(dir.File(tildes(1))), "busy");
    EXPECT_EQ(entries(dir.Path()), (std::vector<std::string>{"base.ovb", tildes(1)}));
}

TEST(SafeFile, LeftoversThatAreNotPlainFilesOfOursAreNeverWrittenThrough) {
    TTempFolder dir;
    const std::string path = dir.File("base.ovb");
    const std::string victim = dir.File("victim.txt");
    WriteFileBytes(victim, "keep me");
    // Writing through this link would overwrite victim.txt, and the directory below cannot be
    // opened for writing, so the save has to pass over both names.
    ASSERT_EQ(::symlink(victim.c_str(), dir.File(tildes(1)).c_str()), 0);
    ASSERT_EQ(::mkdir(dir.File(tildes(2)).c_str(), 0777), 0);
    EXPECT_TRUE(writeText(path, "new"));
    EXPECT_EQ(ReadFileBytes(path), "new");
    EXPECT_EQ(ReadFileBytes(victim), "keep me");
    EXPECT_EQ(entries(dir.Path()),
              (std::vector<std::string>{"base.ovb", "victim.txt", tildes(1), tildes(2)}));
}

// Every name of the tilde form is held (each written by a save of its own), and more leftovers lie
// beside them: 300 in all. The save still succeeds and leaves nothing of its own.
TEST(SafeFile, FolderOfThreeHundredLeftoversStillSaves) {
    TTempFolder dir;
    const std::string path = dir.File("base.ovb");
    WriteFileBytes(path, "old");
    std::vector<std::unique_ptr<TBusyFile>> busy;
    size_t n = 1;
    // Names of up to 255 characters are held; with the ten fixed characters that gives 1 to 245
    // tildes.
    for (; tildes(n).size() <= 255; ++n) busy.push_back(std::make_unique<TBusyFile>(dir.File(tildes(n))));
    ASSERT_EQ(busy.size(), 245u);
    for (int i = 0; busy.size() + size_t(i) < 300; ++i)
        WriteFileBytes(dir.File("~tmpini." + std::to_string(i)), "x");
    const std::vector<std::string> before = entries(dir.Path());
    // 245 held files, 55 further ones and base.ovb itself.
    ASSERT_EQ(before.size(), 301u);
    EXPECT_TRUE(writeText(path, "new"));
    EXPECT_EQ(ReadFileBytes(path), "new");
    EXPECT_EQ(entries(dir.Path()), before);

    // Once the saves that held them are gone, the first leftover is taken over.
    busy.clear();
    EXPECT_TRUE(writeText(path, "newer"));
    EXPECT_EQ(ReadFileBytes(path), "newer");
    // One entry fewer: the file under the first name was used up by the save, while the other 299
    // leftovers stay.
    EXPECT_EQ(entries(dir.Path()).size(), before.size() - 1);
    EXPECT_FALSE(FileExists(dir.File(tildes(1))));
}

// ---- Links, modes and owners ---------------------------------------------------------------------------

TEST(SafeFile, SavingThroughSymbolicLinksReplacesTheirTarget) {
    TTempFolder dir, elsewhere;
    const std::string target = elsewhere.File("real.ovb");
    WriteFileBytes(target, "[Common]\r\nBaseName=Old\r\n\r\n");
    ASSERT_EQ(::symlink(target.c_str(), dir.File("hop.ovb").c_str()), 0);
    // A relative link, to a link: the chain is followed from each link's own folder.
    ASSERT_EQ(::symlink("hop.ovb", dir.File("base.ovb").c_str()), 0);
    {
        TScriptedUserInterface ui;
        TIniFile ini(dir.File("base.ovb"), false, &ui);
        EXPECT_EQ(ini.ReadString("Common", "BaseName", ""), "Old");
        ini.WriteString("Common", "BaseName", "New");
        EXPECT_TRUE(ini.UpdateFile());
        EXPECT_TRUE(ui.Transcript().empty());
    }
    struct stat st;
    // lstat looks at the link itself; stat would follow it and report the target even if the link
    // were still there.
    ASSERT_EQ(::lstat(dir.File("base.ovb").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    ASSERT_EQ(::lstat(dir.File("hop.ovb").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFileBytes(target), "[Common]\r\nBaseName=New\r\n\r\n");
    EXPECT_EQ(entries(dir.Path()), (std::vector<std::string>{"base.ovb", "hop.ovb"}));
    EXPECT_EQ(entries(elsewhere.Path()), std::vector<std::string>{"real.ovb"});

    // A link to a file not there yet creates it where the link points.
    ASSERT_EQ(::symlink(elsewhere.File("new.ovb").c_str(), dir.File("dangling.ovb").c_str()), 0);
    EXPECT_TRUE(writeText(dir.File("dangling.ovb"), "made"));
    EXPECT_EQ(ReadFileBytes(elsewhere.File("new.ovb")), "made");
    ASSERT_EQ(::lstat(dir.File("dangling.ovb").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(SafeFile, NewFileTakesTheModeOwnerAndGroupOfItsModel) {
    TTempFolder dir;
    const std::string base = dir.File("base.ovb");
    WriteFileBytes(base, "base");
    // An explicit chmod is not narrowed by the umask, and 0660 differs from the usual 0644, so a
    // default mode cannot pass by chance.
    ASSERT_EQ(::chmod(base.c_str(), 0660), 0);
    const bool root = ::geteuid() == 0;
    // As root, the owner and group are those of someone else, as when root saves a user's base.
    if (root) {
        ASSERT_EQ(::chown(base.c_str(), TScopedUnprivileged::UserId(), 65534), 0);
    }
    struct stat model;
    // Read before the first save, since that one replaces the model file itself.
    ASSERT_EQ(::stat(base.c_str(), &model), 0);

    // The base is rewritten first, so the two later saves take their mode from the new file and
    // depend on it having kept 0660.
    EXPECT_TRUE(writeText(base, "rewritten"));
    EXPECT_TRUE(writeText(dir.File("base.log"), "log", base));
    WriteFileBytes(dir.File("base.bak"), "an older copy, made 0644");
    ::chmod(dir.File("base.bak").c_str(), 0644);
    EXPECT_TRUE(writeText(dir.File("base.bak"), "backup", base));
    for (const char* name : {"base.ovb", "base.log", "base.bak"}) {
        struct stat st;
        ASSERT_EQ(::stat(dir.File(name).c_str(), &st), 0);
        // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
        EXPECT_EQ(st.st_mode & 07777, 0660u) << name;
        EXPECT_EQ(st.st_uid, model.st_uid) << name;
        EXPECT_EQ(st.st_gid, model.st_gid) << name;
    }
}
