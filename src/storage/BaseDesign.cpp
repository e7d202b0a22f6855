/*
 * Turns a base design into the sections and keys of an INI document, and converts picture folders
 * between their stored form and the one used here. The document is changed only in memory calls on
 * the passed object; writing it to disk is the caller's step.
 */
#include "storage/BaseDesign.h"

#include "platform/Paths.h"
#include "platform/TextUtils.h"
#include "storage/BaseFile.h"
#include "storage/BaseFormat.h"
#include "storage/MyIniFiles.h"

#include <QFileInfo>
#include <QString>

namespace orvisto {

// The section goes first, so a shorter list leaves no old numbers behind. Numbers count only the
// kept lines: "A", a blank and "B" become 1=A, 2=B and Count=2. With nothing kept there is no
// section, which loading reads as a count of 0.
void WriteCarriers(TIniFile& ini, const std::vector<std::string>& lines) {
    ini.EraseSection(BaseKey::Carriers);
    int32_t count = 0;
    for (const std::string& line : lines) {
        const std::string_view trimmed = TrimView(line);
        if (trimmed.empty()) continue;
        ini.WriteString(BaseKey::Carriers, std::to_string(++count), trimmed);
    }
    if (count > 0) ini.WriteInteger(BaseKey::Carriers, BaseKey::CarrierCount, count);
}

std::string StoredPictureDir(std::string folder, const std::string& baseFile) {
    // The base's own folder; a lone backslash is read back as none, never as the root.
    if (folder.empty()) return "\\";
    if (folder.back() != '/' && folder.back() != '\\') folder += '/';
    QString baseFolder = QFileInfo(QString::fromStdString(baseFile)).absolutePath();
    // The closing slash keeps /data/film from matching inside /data/films/. For a base in
    // /data/films, the folder /data/films/pics is stored as "pics/".
    if (!baseFolder.endsWith(QLatin1Char('/'))) baseFolder += QLatin1Char('/');
    QString dir = QString::fromStdString(folder);
    const qsizetype at = dir.indexOf(baseFolder, 0, Qt::CaseInsensitive);
    if (at >= 0) dir.remove(at, baseFolder.size());
    return dir.toStdString();
}

std::string PictureDirHere(const std::string& stored) {
    if (stored == "\\") return {};
    return StoredPathHere(stored);
}

// Loading clamps to 63 columns and 8 dictionaries, so a design must stay within both.
void WriteNewBase(TIniFile& ini, const TBaseDesign& design, int32_t createDay) {
    ini.Clear();
    WriteCommon(ini, design, createDay);

    const size_t cols = design.columnCodes.size();
    ini.WriteInteger(BaseKey::Format, BaseKey::Cols, int32_t(cols));
    for (size_t i = 0; i < cols; ++i)
        ini.WriteInteger(BaseKey::Format, ColumnKey(int(i)), design.columnCodes[i]);
    ini.WriteInteger(BaseKey::Format, BaseKey::Dicts, int32_t(design.dictionaries.size()));
    for (size_t d = 0; d < design.dictionaries.size(); ++d) {
        // Numbering starts at 1 because section 0 holds the contacts.
        const std::string section = DictSection(int(d) + 1);
        ini.WriteString(section, BaseKey::DictName, design.dictionaries[d]);
        // Needed even for an empty dictionary: opening takes a base without this key as damaged.
        ini.WriteInteger(section, BaseKey::DictLast, 0);
    }
    for (size_t i = 0; i < cols; ++i) {
        // Keys here count from 1, while the type keys in "Format" count from 0.
        const std::string n = std::to_string(i + 1);
        ini.WriteString(BaseKey::Columns, BaseKey::ColumnName + n,
                        i < design.columnNames.size() ? design.columnNames[i] : n);
        ini.WriteInteger(BaseKey::Columns, BaseKey::ColumnWidth + n, 0);
        ini.WriteBool(BaseKey::Columns, BaseKey::ColumnShow + n, true);
        ini.WriteInteger(BaseKey::Columns, BaseKey::ColumnOrder + n, int32_t(i + 1));
    }
    WriteCarriers(ini, design.carriers);
}

} // namespace orvisto
