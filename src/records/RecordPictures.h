#pragma once
// The pictures of a record: resolving stored names against the base folder, making chosen files
// relative to it, learning a picture's size, and copying a chosen picture into the base's picture
// folder. Used by the record editor, the info panel and the copy to another base.

#include <QImage>
#include <QSize>

#include <optional>
#include <string>

class QByteArray;

namespace orvisto {

class TBase;
class TUserInterface;

// A stored name without ":" lies in baseFolder (which ends with a separator); any other is whole.
// A backslash in a stored relative name separates folders (bases made on the older platform).
std::string ResolvePictureName(const std::string& name, const std::string& baseFolder);
// The name with the first occurrence of folder (compared without regard to case) removed; the name
// whole when the folder does not occur in it.
std::string MakeRelativeName(const std::string& name, const std::string& folder);
// The base's picture folder: its pictureDir when that holds ":", else baseFolder + pictureDir.
std::string PictureFolder(const TBase& base, const std::string& baseFolder);
// An absolute path for the file system: a stored ":"-less name joined to a relative base folder,
// or a "drive" form, is used as it is; this gives the path to open.
bool PictureFileExists(const std::string& path);
// The picture's size when the file is a picture this platform reads; nullopt for a missing file, a
// folder, a damaged file or a format that cannot be read (EMF, WMF).
std::optional<QSize> PictureSize(const std::string& path);

// The picture of a regular file (a FIFO or a device of that name is never waited on); a null image
// when it cannot be read.
QImage ReadPicture(const std::string& path);

// The file dialog's filter texts: the formats the picture reader handles, then all files.
std::string PictureFileFilter();

// Copies file into base's picture folder under a new name of eight random digits and its own
// extension (a file already in that folder is used as it is). The new full name, or empty after
// the "MessageErrorPictureCopy" message followed by the system's words for what failed.
// bytes written into the base's picture folder under a fresh name ending in suffix (".png"); the new
// file's full name, or empty after a message.
std::string WritePictureToBase(const QByteArray& bytes, const std::string& suffix, const TBase& base,
                               const std::string& baseFolder, TUserInterface& ui);
std::string CopyPictureToBase(const std::string& file, const TBase& base, const std::string& baseFolder,
                              TUserInterface& ui);

} // namespace orvisto
