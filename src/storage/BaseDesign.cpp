#include "storage/BaseDesign.h"

#include "platform/TextUtils.h"
#include "storage/BaseFile.h"
#include "storage/BaseFormat.h"
#include "storage/MyIniFiles.h"

#include <QFileInfo>
#include <QString>

namespace orvisto {

void WriteCarriers(TIniFile& ini, const std::vector<std::string>& lines) {
    ini.EraseSection("Carriers");
    int32_t count = 0;
    for (const std::string& line : lines) {
        const std::string_view trimmed = TrimView(line);
        if (trimmed.empty()) continue;
        ini.WriteString("Carriers", std::to_string(++count), trimmed);
    }
    if (count > 0) ini.WriteInteger("Carriers", "Count", count);
}

std::string StoredPictureDir(std::string folder, const std::string& baseFile) {
    // An empty folder stays empty: the base's own folder. A lone separator would name the root.
    if (folder.empty()) return folder;
    if (folder.back() != '/' && folder.back() != '\\') folder += '/';
    QString baseFolder = QFileInfo(QString::fromStdString(baseFile)).absolutePath();
    if (!baseFolder.endsWith(QLatin1Char('/'))) baseFolder += QLatin1Char('/');
    QString dir = QString::fromStdString(folder);
    const qsizetype at = dir.indexOf(baseFolder, 0, Qt::CaseInsensitive);
    if (at >= 0) dir.remove(at, baseFolder.size());
    return dir.toStdString();
}

void WriteNewBase(TIniFile& ini, const TBaseDesign& design, int32_t createDay) {
    ini.Clear();
    WriteCommon(ini, design, createDay);

    const size_t cols = design.columnCodes.size();
    ini.WriteInteger("Format", "Cols", int32_t(cols));
    for (size_t i = 0; i < cols; ++i)
        ini.WriteInteger("Format", "Col" + std::to_string(i), design.columnCodes[i]);
    ini.WriteInteger("Format", "Dicts", int32_t(design.dictionaries.size()));
    for (size_t d = 0; d < design.dictionaries.size(); ++d) {
        const std::string section = "Dict" + std::to_string(d + 1);
        ini.WriteString(section, "Name", design.dictionaries[d]);
        ini.WriteInteger(section, "Last", 0);
    }
    for (size_t i = 0; i < cols; ++i) {
        const std::string n = std::to_string(i + 1);
        ini.WriteString("Columns", "Name" + n, i < design.columnNames.size() ? design.columnNames[i] : n);
        ini.WriteInteger("Columns", "Width" + n, 0);
        ini.WriteBool("Columns", "Show" + n, true);
        ini.WriteInteger("Columns", "Order" + n, int32_t(i + 1));
    }
    WriteCarriers(ini, design.carriers);
}

} // namespace orvisto
