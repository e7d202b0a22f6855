#include "tabulor/TabulorSession.h"

#include "tabulor/TabulorTexts.h"

#include "tabulor/XlsxWorkbook.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orvisto::tabulor {

TTabulorSession::TTabulorSession(TTabulorPort& port) : port(port) {
    makeWorkbook = [](const std::string& path) { return std::make_unique<TXlsxWorkbook>(path); };
}

TTabulorSession::~TTabulorSession() = default;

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
    if (!ExportEnabled() || finished || !buttonsShown) return;
    if (!Checked()) {
        Check();
    } else {
        Export();
    }
}

void TTabulorSession::Check() {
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

std::string TTabulorSession::SuggestedWorkbookPath(const std::string& basePath) {
    const QFileInfo info(QString::fromStdString(basePath));
    return (info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".xlsx"))
        .toStdString();
}

std::string TTabulorSession::WriteWorkbookFile(const std::string& target) {
    const QFileInfo targetInfo(QString::fromStdString(target));
    const std::string folder = targetInfo.absolutePath().toStdString();
    // A name of its own in the same folder, so that the rename replaces the target in one step.
    std::string temp = folder + "/.~" + targetInfo.fileName().toStdString() + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    std::unique_ptr<TWorkbook> book = makeWorkbook(temp);
    lastResult = WriteExport(*base, options, *book);
    book.reset();
    if (!lastResult.ok) {
        ::unlink(temp.c_str());
        return lastResult.error.empty() ? TabText(kTabNotWritten) : lastResult.error;
    }
    // The temporary file was made for the owner alone; the workbook gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temp.c_str(), 0666 & ~mask);
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(temp.c_str());
        return reason;
    }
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
        buttonsShown = true;
        sortEnabled = true;
        Changed();
        port.ShowMessage(TabText(kTabWriteFailed, target, {}, failure));
        return;
    }
    Changed();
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
