/*
 * Turns the picture names stored with a base into paths to open, reads pictures and their sizes,
 * and brings new pictures into the base's picture folder. CopyPictureToBase reads a chosen file
 * whole into memory and hands the bytes to WritePictureToBase, which draws a free name and writes
 * them. Both answer a failure with a message and an empty string, so the caller tests the result
 * for emptiness.
 */
#include "records/RecordPictures.h"

#include "platform/Paths.h"
#include "platform/RegularFile.h"
#include "platform/UserInterface.h"
#include "storage/BaseDesign.h"
#include "storage/BaseModel.h"
#include "texts/FixedTexts.h"
#include "texts/LanguageTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRandomGenerator>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace orvisto {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// An empty folder stays empty, since adding "/" would turn it into the root of the file system.
std::string WithSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

} // namespace

std::string ResolvePictureName(const std::string& stored, const std::string& baseFolder) {
    const std::string name = StoredPathHere(stored);
    // A name that holds ":" is whole; on this platform an absolute path is whole too.
    if (name.find(':') != std::string::npos || (!name.empty() && name[0] == '/')) return name;
    // baseFolder must bring its own final separator, as none is added: "/data/" and "pics/a.png"
    // give "/data/pics/a.png". An empty name gives baseFolder itself.
    return baseFolder + name;
}

std::string MakeRelativeName(const std::string& name, const std::string& folder) {
    if (folder.empty()) return name;
    const QString n = Q(name);
    // With folder "/data/", the name "/Data/pics/a.png" matches at 0 and leaves "pics/a.png".
    const int at = n.indexOf(Q(folder), 0, Qt::CaseInsensitive);
    if (at < 0) return name;
    return (n.left(at) + n.mid(at + Q(folder).size())).toStdString();
}

std::string PictureFolder(const TBase& base, const std::string& baseFolder) {
    const std::string dir = PictureDirHere(base.pictureDir);
    if (dir.find(':') != std::string::npos || (!dir.empty() && dir[0] == '/')) return WithSeparator(dir);
    return WithSeparator(baseFolder + dir);
}

bool PictureFileExists(const std::string& path) {
    const QFileInfo info(Q(path));
    return info.exists() && info.isFile();
}

QImage ReadPicture(const std::string& path) {
    const auto file = OpenRegularFileForReading(path);
    if (!file) return QImage();
    // The reader borrows the open file, so file has to outlive it. The content decides the format,
    // so a PNG named ".jpg" is still read.
    QImageReader reader(file.get());
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

std::optional<QSize> PictureSize(const std::string& path) {
    const auto file = OpenRegularFileForReading(path);
    if (!file) return std::nullopt;
    QImageReader reader(file.get());
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (size.isValid() && size.width() > 0 && size.height() > 0) return size;
    // Some formats learn their size only by reading the picture.
    const QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image.size();
}

std::string PictureFileFilter() {
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    // Some formats come under two names (jpg, jpeg); each pattern once.
    patterns.removeDuplicates();
    return FixedText(kPictureFilterText) + " (" + patterns.join(QLatin1Char(' ')).toStdString() + ")";
}

std::string CopyPictureToBase(const std::string& file, const TBase& base, const std::string& baseFolder,
                              TUserInterface& ui) {
    const std::string folder = PictureFolder(base, baseFolder);
    const QFileInfo source(Q(file));
    const std::string sourceFolder = WithSeparator(source.absolutePath().toStdString());
    if (Q(folder).toUpper() == Q(sourceFolder).toUpper()) return file;

    // The reason in the system's words ("No such file or directory"), which a bare code is not.
    auto fail = [&](int error) {
        // Error 0 would be worded as success, so it is shown as EIO.
        ui.ShowMessage(LangText("MessageErrorPictureCopy") + " " + std::strerror(error ? error : EIO));
        return std::string();
    };
    const auto in = OpenRegularFileForReading(file);
    if (!in) return fail(errno);
    const QByteArray bytes = in->readAll();
    // readAll reports no error of its own, so a short count is the sign of one: 5000 bytes of an
    // 8000-byte file are refused instead of being stored as a damaged copy.
    if (bytes.size() != in->size()) return fail(EIO);

    const QString suffix = source.suffix().isEmpty() ? QString() : QStringLiteral(".") + source.suffix();
    return WritePictureToBase(bytes, suffix.toStdString(), base, baseFolder, ui);
}

std::string WritePictureToBase(const QByteArray& bytes, const std::string& suffix, const TBase& base,
                               const std::string& baseFolder, TUserInterface& ui) {
    const std::string folder = PictureFolder(base, baseFolder);
    auto fail = [&](int error) {
        ui.ShowMessage(LangText("MessageErrorPictureCopy") + " " + std::strerror(error ? error : EIO));
        return std::string();
    };
    // A fresh name is drawn until one is free; the file is created exclusively, so a file that
    // appears meanwhile is never overwritten.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        QString digits;
        // The digits are joined as text, so leading zeros stay, as in "00417358".
        for (int i = 0; i < 8; ++i) digits += QChar(u'0' + QRandomGenerator::global()->bounded(10));
        const std::string target = folder + digits.toStdString() + suffix;
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            // A taken name leads to another draw. Other errors, such as a missing folder, would
            // not go away with a new name and end the search at once.
            if (errno == EEXIST) continue;
            return fail(errno);
        }
        int error = 0;
        for (qsizetype done = 0; done < bytes.size() && !error;) {
            // write may take fewer bytes than offered: if 4096 of 10000 are taken, the next call
            // starts at 4096 with 5904 left. An interrupted call (EINTR) sets no error and is
            // repeated; a return of 0 counts as an error, so the loop cannot spin.
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0)
                done += n;
            else if (n < 0 && errno != EINTR)
                error = errno;
            else if (n == 0)
                error = EIO;
        }
        // A full disk or a device error may come to light as late as fsync or close, so both are
        // checked. close runs after an error too, to free the descriptor, and the first error is
        // the one reported.
        if (!error && ::fsync(fd) != 0) error = errno;
        if (::close(fd) != 0 && !error) error = errno;
        if (error) {
            ::unlink(target.c_str());
            return fail(error);
        }
        return target;
    }
    return fail(EEXIST);
}

} // namespace orvisto
