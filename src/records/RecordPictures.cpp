#include "records/RecordPictures.h"

#include "platform/UserInterface.h"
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
#include <fcntl.h>
#include <unistd.h>

namespace orvisto {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

std::string WithSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

} // namespace

std::string ResolvePictureName(const std::string& name, const std::string& baseFolder) {
    // A name that holds ":" is whole; on this platform an absolute path is whole too.
    if (name.find(':') != std::string::npos || (!name.empty() && name[0] == '/')) return name;
    return baseFolder + name;
}

std::string MakeRelativeName(const std::string& name, const std::string& folder) {
    if (folder.empty()) return name;
    const QString n = Q(name);
    const int at = n.indexOf(Q(folder), 0, Qt::CaseInsensitive);
    if (at < 0) return name;
    return (n.left(at) + n.mid(at + Q(folder).size())).toStdString();
}

std::string PictureFolder(const TBase& base, const std::string& baseFolder) {
    if (base.pictureDir.find(':') != std::string::npos ||
        (!base.pictureDir.empty() && base.pictureDir[0] == '/'))
        return WithSeparator(base.pictureDir);
    return WithSeparator(baseFolder + base.pictureDir);
}

bool PictureFileExists(const std::string& path) {
    const QFileInfo info(Q(path));
    return info.exists() && info.isFile();
}

std::optional<QSize> PictureSize(const std::string& path) {
    if (!PictureFileExists(path)) return std::nullopt;
    QImageReader reader(Q(path));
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

    auto fail = [&](long code) {
        ui.ShowMessage(LangText("MessageErrorPictureCopy") + " " + std::to_string(code));
        return std::string();
    };
    QFile in(Q(file));
    if (!in.open(QIODevice::ReadOnly)) return fail(-1);
    const QByteArray bytes = in.readAll();
    if (bytes.size() != in.size()) return fail(-163);

    const QString suffix = source.suffix().isEmpty() ? QString() : QStringLiteral(".") + source.suffix();
    // A fresh name is drawn until one is free; the file is created exclusively, so a file that
    // appears meanwhile is never overwritten.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        QString digits;
        for (int i = 0; i < 8; ++i) digits += QChar(u'0' + QRandomGenerator::global()->bounded(10));
        const std::string target = folder + digits.toStdString() + suffix.toStdString();
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return fail(errno);
        }
        const ssize_t written = ::write(fd, bytes.constData(), size_t(bytes.size()));
        const bool ok = written == bytes.size() && ::fsync(fd) == 0;
        ::close(fd);
        if (!ok) {
            ::unlink(target.c_str());
            return fail(-163);
        }
        return target;
    }
    return fail(EEXIST);
}

} // namespace orvisto
