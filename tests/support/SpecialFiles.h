#pragma once
// Files that are no regular files, for the tests of every reader: a FIFO, a socket, a folder and,
// where the system lets the test make one, a character device like /dev/null. A reader run through
// ReturnsAtOnce that blocks on the FIFO fails the test instead of hanging the suite.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <future>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace orvisto::test {

struct TSpecialFile {
    const char* kind;
    std::string path;
    bool fifo = false;
};

inline std::vector<TSpecialFile> MakeSpecialFiles(TTempFolder& dir, const std::string& ext) {
    std::vector<TSpecialFile> files;
    const std::string fifo = dir.File("fifo" + ext);
    if (::mkfifo(fifo.c_str(), 0644) == 0) files.push_back({"fifo", fifo, true});
    const std::string folder = dir.File("folder" + ext);
    if (::mkdir(folder.c_str(), 0755) == 0) files.push_back({"folder", folder});
    const std::string socketPath = dir.File("socket" + ext);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() < sizeof(address.sun_path)) {
        socketPath.copy(address.sun_path, socketPath.size());
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (s >= 0 && ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
            files.push_back({"socket", socketPath});
        if (s >= 0) ::close(s);
    }
    // The same device as /dev/null, under a name of the test's own.
    const std::string device = dir.File("device" + ext);
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) files.push_back({"device", device});
    EXPECT_GE(files.size(), 3u) << "a FIFO, a folder and a socket can always be made";
    return files;
}

// Runs read on a thread of its own; true when it returned within seconds. A reader still blocked
// on the FIFO then is released: its other end is opened and closed until the reader has returned.
inline bool ReturnsAtOnce(const std::function<void()>& read, const TSpecialFile& file) {
    auto done = std::async(std::launch::async, read);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
        done.get();
        return true;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (file.fifo) {
            const int fd = ::open(file.path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
        }
        if (done.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready) {
            done.get();
            return false;
        }
    }
    ADD_FAILURE() << file.path << ": the reader cannot be released; the suite stops here";
    std::_Exit(1);
}

} // namespace orvisto::test
