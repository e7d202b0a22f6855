/*
 * Turns a typed base name into a finished workbook in two presses of one button. The first press
 * has CheckBase open the base, which the session then holds in base with the sort column preset.
 * The second asks the port for a target, writes a temporary file beside it through WriteExport and
 * renames that into place. base, options and lastResult carry state between these steps, so Export
 * and WriteWorkbookFile need a base that Check has stored. A failed check or write leaves the
 * session ready for another try; a successful export ends it.
 */
#include "tabulor/TabulorSession.h"

#include "tabulor/TabulorTexts.h"

#include "tabulor/XlsxWorkbook.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orvisto::tabulor {

TTabulorSession::TTabulorSession(TTabulorPort& port) : port(port) {
    makeWorkbook = [](const std::string& path) { return std::make_unique<TXlsxWorkbook>(path); };
}

TTabulorSession::~TTabulorSession() = default;

// The reference points into base, so it is valid only until Export releases the base; without a
// base it refers to a shared empty list.
const std::vector<std::string>& TTabulorSession::SortItems() const {
    static const std::vector<std::string> none;
    return base ? base->columnNames : none;
}

void TTabulorSession::FilNamChange(const std::string& text) {
    fileNameText = text;
    Changed();
}

void TTabulorSession::BrowseClick() {
    if (Checked()) return;
    if (const auto chosen = port.ChooseBaseFile(UnquotedName(fileNameText))) {
        fileNameText = *chosen;
        Changed();
    }
}

void TTabulorSession::btExportClick() {
    // Export lets window events run before it writes, so a second click can arrive here in
    // mid-export; the hidden buttons turn it away.
    if (!ExportEnabled() || finished || !buttonsShown) return;
    if (!Checked()) {
        Check();
    } else {
        Export();
    }
}

void TTabulorSession::Check() {
    // The password is asked for only if CheckBase finds a sealed base with a readable header.
    TCheckResult checked =
        CheckBase(fileNameText, [this] { return port.AskPassword(UnquotedName(fileNameText)); });
    if (!checked.base) {
        port.ShowMessage(checked.message);
        return;
    }
    base = std::move(checked.base);
    options.sortColumn = base->sortCol;
    Changed();
}

// Only the last suffix is replaced: "/data/films.old.ovb" gives "/data/films.old.xlsx".
std::string TTabulorSession::SuggestedWorkbookPath(const std::string& basePath) {
    const QFileInfo info(QString::fromStdString(basePath));
    return (info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".xlsx"))
        .toStdString();
}

// For ".~List.xlsx.a1B2c3" the dot seventh from the end and the six letters or digits after it
// match, leaving "List.xlsx", whose ending is compared without regard to case.
bool IsTemporaryWorkbookName(std::string_view name) {
    // ".~" + the workbook's name + "." + the six characters mkstemp chose.
    if (name.size() < 2 + 1 + 1 + 6 || name.substr(0, 2) != ".~" || name[name.size() - 7] != '.')
        return false;
    for (const char c : name.substr(name.size() - 6))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    const std::string_view workbook = name.substr(2, name.size() - 2 - 7);
    if (workbook.size() < 5) return false;
    std::string extension(workbook.substr(workbook.size() - 5));
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".xlsx";
}

int RemoveStaleWorkbooks(const std::string& folder) {
    int removed = 0;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryWorkbookName(entry->d_name)) continue;
        const std::string path = folder + "/" + entry->d_name;
        // O_NOFOLLOW makes a symbolic link fail to open, and O_NONBLOCK keeps a FIFO of that name
        // from hanging the clean-up.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        // Ours, a plain file, held by no running export, and still the file under that name.
        struct stat st, now;
        // The name is looked up again after the lock is gained: an export may have renamed its
        // file to the target between the open and the lock, and the path may now be gone or belong
        // to another file.
        const bool stale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                           ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &now) == 0 &&
                           now.st_dev == st.st_dev && now.st_ino == st.st_ino;
        if (stale && ::unlink(path.c_str()) == 0) ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

std::string TTabulorSession::WriteWorkbookFile(const std::string& target) {
    const QFileInfo targetInfo(QString::fromStdString(target));
    const std::string folder = targetInfo.absolutePath().toStdString();
    // What an export killed on its way left behind, up to a whole workbook each.
    RemoveStaleWorkbooks(folder);
    // A name of its own in the same folder, so that the rename replaces the target in one step. The
    // file stays locked while it is written, so that another export leaves it alone.
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        // mkostemp overwrites the X's in temp, so each attempt needs a fresh template.
        temp = folder + "/.~" + targetInfo.fileName().toStdString() + ".XXXXXX";
        fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) return std::strerror(errno);
        // Another export's clean-up may have taken it between its making and its lock.
        struct stat st, now;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 ||
            ::lstat(temp.c_str(), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) return "no temporary workbook could be made";
    std::unique_ptr<TWorkbook> book = makeWorkbook(temp);
    lastResult = WriteExport(*base, options, *book);
    // The workbook object is destroyed before its file is renamed or removed.
    book.reset();
    if (!lastResult.ok) {
        ::unlink(temp.c_str());
        ::close(fd);
        // An empty return means success to Export, so a failure without a text of its own gets a
        // general one.
        return lastResult.error.empty() ? TabText(kTabNotWritten) : lastResult.error;
    }
    // The temporary file was made for the owner alone; the workbook gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temp.c_str(), 0666 & ~mask);
    // The lock is held across the rename, so the finished file is never unlocked under its
    // temporary name.
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        // Saved first, since unlink and close may change errno.
        const std::string reason = std::strerror(errno);
        ::unlink(temp.c_str());
        ::close(fd);
        return reason;
    }
    ::close(fd);
    return {};
}

void TTabulorSession::Export() {
    const auto chosen = port.ChooseWorkbookFile(SuggestedWorkbookPath(base->fileName));
    if (!chosen || chosen->empty()) return; // still checked: the user may choose again
    const QFileInfo chosenInfo(QString::fromStdString(*chosen));
    const std::string target = chosenInfo.absoluteFilePath().toStdString();
    // The base is only read: a workbook never takes its place.
    if (chosenInfo.exists() && chosenInfo.canonicalFilePath() ==
                                   QFileInfo(QString::fromStdString(base->fileName)).canonicalFilePath()) {
        // Canonical paths also catch a symbolic link to the base. A target that does not exist has
        // an empty canonical path, hence the test for existence first.
        port.ShowMessage(TabText(kTabReplacesBase, target));
        return;
    }

    buttonsShown = false;
    sortEnabled = false;
    busy = true;
    Changed();
    port.ProcessEvents();
    const std::string failure = WriteWorkbookFile(target);
    busy = false;
    if (!failure.empty()) {
        // The base is still held, so the next press goes straight to choosing a target again.
        buttonsShown = true;
        sortEnabled = true;
        Changed();
        port.ShowMessage(TabText(kTabWriteFailed, target, {}, failure));
        return;
    }
    Changed();
    // The workbook is already in place, so failing to open it only adds a line to the message.
    const bool opened = port.OpenInShell(target);
    std::string message = TabText(kTabDone);
    if (lastResult.cutCells == 1) message += "\n" + TabText(kTabCutOne);
    if (lastResult.cutCells > 1)
        message += "\n" + TabText(kTabCutMany, {}, std::to_string(lastResult.cutCells));
    if (!opened) message += "\n" + TabText(kTabNotOpened, target);
    port.ShowMessage(message);
    base.reset();
    finished = true;
    Changed();
}

} // namespace orvisto::tabulor
