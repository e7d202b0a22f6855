#pragma once
// Opening a file only to read it: anything but a regular file is refused before a byte is read.
// A FIFO, a device or a socket named like a base or a picture would block the open or the reads
// (or never end), so the file is opened without blocking and looked at first.

#include <memory>
#include <string>

#include <fcntl.h>

class QFile;

namespace orvisto {

// The descriptor of path opened with flags (O_RDONLY or O_RDWR; O_CLOEXEC is added), blocking as
// usual once it is known to be a regular file. -1 with errno set when the open fails, and with
// errno EINVAL when path names something other than a regular file (links are followed).
int OpenRegularFile(const std::string& path, int flags = O_RDONLY);
// The same as an open QFile for reading (it closes the descriptor); null when refused.
std::unique_ptr<QFile> OpenRegularFileForReading(const std::string& path);
// Whether path names something that exists but is no regular file (a folder, a FIFO, a device, a
// socket). Looked at without opening it.
bool IsSpecialFile(const std::string& path);

} // namespace orvisto
