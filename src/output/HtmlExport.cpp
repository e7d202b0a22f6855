#include "output/HtmlExport.h"

#include "platform/TextUtils.h"
#include "platform/UserInterface.h"
#include "settings/LanguageTexts.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "storage/SafeFile.h"
#include "window/RecordList.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <map>
#include <string>
#include <unordered_map>

namespace orvisto {

namespace {

constexpr char kCrLf[] = "\r\n";

std::string_view GroupValueOf(const TBase& base, int record) {
    if (!base.autoGroup || base.autoNumField < 1 || record < 0 || size_t(record) >= base.base.size())
        return {};
    const size_t slot = size_t(base.autoNumField) + 9;
    const TRow& row = base.base[size_t(record)];
    if (slot >= row.size()) return {};
    return TrimView(row[slot]);
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// A stored picture name as a full path: with a drive or from the root as it stands, otherwise
// relative to the base's folder. Backslashes of names written on other systems are path separators.
std::string PicturePath(const std::string& stored, const std::string& baseFolder) {
    std::string name = stored;
    for (char& c : name)
        if (c == '\\') c = '/';
    if (name.find(':') != std::string::npos || (!name.empty() && name.front() == '/')) return name;
    return baseFolder + "/" + name;
}

bool SameContent(const std::string& a, const std::string& b) {
    QFile fa(QString::fromStdString(a)), fb(QString::fromStdString(b));
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 kChunk = 1 << 16;
    while (!fa.atEnd()) {
        const QByteArray x = fa.read(kChunk), y = fb.read(kChunk);
        if (x.isEmpty() || x != y) return false;
    }
    return fb.atEnd();
}

// The pictures copied in one export: each name in the folder with the file it came from, so a second
// file of the same name gets "name-2.ext" and a file met again is not copied again.
class TPictureCopies {
public:
    explicit TPictureCopies(std::string folder) : folder(std::move(folder)) {
        // The style sheet's name is taken.
        usedBy["css.css"] = std::string();
    }

    // The name of the copy in the folder, or empty when the file could not be copied.
    std::string Copy(const std::string& source) {
        const QString canonical = QFileInfo(QString::fromStdString(source)).canonicalFilePath();
        const std::string key = canonical.isEmpty() ? source : canonical.toStdString();
        if (auto known = bySource.find(key); known != bySource.end()) return known->second;

        const std::string name = FileNameOf(source);
        const size_t dot = name.rfind('.');
        const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
        const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
        std::string candidate = name;
        for (int n = 2;; ++n) {
            auto used = usedBy.find(candidate);
            if (used == usedBy.end()) break;
            if (!used->second.empty() && SameContent(used->second, source)) {
                bySource[key] = candidate;
                return candidate;
            }
            candidate = stem + "-" + std::to_string(n) + ext;
        }
        if (!CopyFileToFolder(source, folder, candidate)) return {};
        usedBy[candidate] = source;
        bySource[key] = candidate;
        return candidate;
    }

private:
    std::string folder;
    std::map<std::string, std::string> usedBy; // name in the folder -> the file copied there
    std::unordered_map<std::string, std::string> bySource;
};

} // namespace

std::string HtmlStyleTags(uint8_t styles, bool opening) {
    std::string tags;
    if (opening) {
        if (styles & hsBold) tags += "<b>";
        if (styles & hsUnderline) tags += "<u>";
        if (styles & hsItalic) tags += "<i>";
    } else {
        if (styles & hsItalic) tags += "</i>";
        if (styles & hsUnderline) tags += "</u>";
        if (styles & hsBold) tags += "</b>";
    }
    return tags;
}

std::string HtmlStyleTags(const THtmlOptions& options, THtmlGroup group, bool title, bool opening) {
    if (title && group == THtmlGroup::Description) return {};
    const size_t g = size_t(group);
    return HtmlStyleTags(title ? options.titleStyles[g] : options.valueStyles[g], opening);
}

std::string ColorToHtml(int32_t colour) {
    static const char digits[] = "0123456789ABCDEF";
    const uint32_t c = uint32_t(colour) & 0xFFFFFF;
    const uint8_t parts[3] = {uint8_t(c & 0xFF), uint8_t((c >> 8) & 0xFF), uint8_t((c >> 16) & 0xFF)};
    std::string text;
    for (uint8_t p : parts) {
        text += digits[p >> 4];
        text += digits[p & 15];
    }
    return text;
}

namespace {

// Appends text to out with &, <, > and " as entities; runs without them are copied whole.
void AppendEscaped(std::string& out, std::string_view text) {
    // Most values hold none of the four characters: one table test a byte finds the next one.
    static constexpr auto kSpecial = [] {
        std::array<bool, 256> table{};
        table[uint8_t('&')] = table[uint8_t('<')] = table[uint8_t('>')] = table[uint8_t('"')] = true;
        return table;
    }();
    size_t start = 0;
    const char* data = text.data();
    for (size_t i = 0; i < text.size(); ++i) {
        if (!kSpecial[uint8_t(data[i])]) continue;
        out.append(data + start, i - start);
        switch (data[i]) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += "&quot;";
            break;
        }
        start = i + 1;
    }
    out.append(data + start, text.size() - start);
}

} // namespace

std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendEscaped(out, text);
    return out;
}

std::string LinkSegment(std::string_view name) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += char(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::string StyleSheetText(int32_t colour) {
    const char* const lines[] = {"body {",
                                 " margin-left : 10px;",
                                 " margin-top : 10px;",
                                 " margin-right : 5px;",
                                 " }",
                                 ".name {",
                                 nullptr,
                                 " }",
                                 "p {",
                                 " margin-left : 10px;",
                                 " display : block;",
                                 " }",
                                 "img {",
                                 " border-style : none;",
                                 " }"};
    std::string text;
    for (const char* line : lines) {
        text += line ? std::string(line) : " COLOR : #" + ColorToHtml(colour) + ";";
        text += kCrLf;
    }
    return text;
}

bool CopyFileToFolder(const std::string& file, const std::string& folder, const std::string& name) {
    QFile source(QString::fromStdString(file));
    if (!QFileInfo(source).isFile() || !source.open(QIODevice::ReadOnly)) return false;
    return WriteFileAtomically(folder + "/" + name, [&](QIODevice& out) {
        constexpr qint64 kChunk = 1 << 20;
        while (!source.atEnd()) {
            const QByteArray chunk = source.read(kChunk);
            if (chunk.isEmpty() || out.write(chunk) != chunk.size()) return false;
        }
        return source.error() == QFileDevice::NoError;
    });
}

std::string HtmlFolderName(const std::string& pagePath) {
    std::string name = FileNameOf(pagePath);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        const std::string ext = name.substr(dot);
        name.erase(name.find(ext), ext.size());
    }
    return name + ".files";
}

bool ExportHtml(const TRecordList& list, const THtmlOptions& options, const std::string& pagePath,
                TUserInterface& ui) {
    const TBase* base = list.Base();
    if (!base) return false;
    const std::string folderName = HtmlFolderName(pagePath);
    const std::string folder = FolderOf(pagePath) + "/" + folderName;
    const QString qFolder = QString::fromStdString(folder);
    const bool folderReady = QFileInfo(qFolder).isDir() || QDir().mkdir(qFolder);
    if (!folderReady || !QFileInfo(qFolder).isDir()) {
        ui.ShowMessage(LangText("MessageExportFailed"));
        return false;
    }
    const std::string styleSheet = StyleSheetText(options.colour);
    if (!WriteFileAtomically(folder + "/css.css", [&](QIODevice& out) {
            return out.write(styleSheet.data(), qint64(styleSheet.size())) == qint64(styleSheet.size());
        })) {
        ui.ShowMessage(LangText("MessageExportFailed"));
        return false;
    }

    const std::string link = LinkSegment(folderName);
    const std::string alt = HtmlEscape(LangText("HtmlFormClickBigPict"));
    const std::string baseName = HtmlEscape(base->name);
    const std::string baseFolder = FolderOf(base->ini->FileName);
    const int n = list.ShowsRecords() ? int(base->shown.size()) : 0;

    // The data columns with their escaped titles and groups, once for all records.
    struct TColumn {
        int gridCol;
        std::string title;
        THtmlGroup group;
        bool withTitle;
    };
    std::vector<TColumn> columns;
    for (int c = kFirstDataCol; c < list.ColumnCount(); ++c) {
        const int i = list.BaseColumnAt(c);
        if (i < 0) continue;
        const int32_t type = base->columns[size_t(i)].colType;
        const THtmlGroup group = type == ctName1 || type == ctName2 ? THtmlGroup::Names
                                 : type == ctCarrier                ? THtmlGroup::Carrier
                                                                    : THtmlGroup::Other;
        const bool withTitle = group == THtmlGroup::Names     ? options.titleNames
                               : group == THtmlGroup::Carrier ? options.titleCarrier
                                                              : options.titleOther;
        columns.push_back({c, HtmlEscape(list.CellText(c, 0)), group, withTitle});
    }
    std::array<std::string, 4> titleOpen, titleClose, valueOpen, valueClose;
    for (int g = 0; g < 4; ++g) {
        titleOpen[g] = HtmlStyleTags(options, THtmlGroup(g), true, true);
        titleClose[g] = HtmlStyleTags(options, THtmlGroup(g), true, false);
        valueOpen[g] = HtmlStyleTags(options, THtmlGroup(g), false, true);
        valueClose[g] = HtmlStyleTags(options, THtmlGroup(g), false, false);
    }
    const size_t d = size_t(THtmlGroup::Description);
    TPictureCopies pictures(folder);

    // The page goes to the file in pieces of about a megabyte, so a large base never holds its
    // whole page in memory.
    const bool written = WriteFileAtomically(pagePath, [&](QIODevice& out) {
        std::string page;
        constexpr size_t kPiece = 1 << 20;
        page.reserve(kPiece + 64 * 1024);
        bool ok = true;
        auto flush = [&] {
            ok = ok && out.write(page.data(), qint64(page.size())) == qint64(page.size());
            page.clear();
        };
        auto write = [&](std::string_view s) { page += s; };
        auto writeLine = [&](std::string_view s) {
            page += s;
            page += kCrLf;
        };
        write("<html>\r\n<Head>\r\n");
        writeLine("<meta charset=\"utf-8\">");
        write("<Title>");
        writeLine(baseName + "</Title>");
        writeLine("\r\n<link rel=\"stylesheet\" type=\"text/css\" href=\"" + link + "/css.css\">");
        writeLine("</head>\r\n\r\n<body>");
        writeLine("<center><h1 class=\"name\">" + baseName + "</h1></center><br>");

        bool continues = false;
        std::string key, lineKey;
        for (int i = 1; i <= n; ++i) {
            const int record = list.RecordOfRow(i);
            const TRow& row = base->base[size_t(record)];
            if (!continues) writeLine("<p>");
            continues = false;
            bool breakPending = false;
            for (const TColumn& column : columns) {
                const std::string cell = list.CellText(column.gridCol, i);
                if (TrimView(cell).empty()) continue;
                if (breakPending) {
                    writeLine("<br>");
                    breakPending = false;
                }
                const size_t g = size_t(column.group);
                write(column.group == THtmlGroup::Names ? "   <em class=\"name\">" : "   ");
                if (column.withTitle) {
                    write(titleOpen[g]);
                    write(column.title);
                    write(":&nbsp;");
                    write(titleClose[g]);
                }
                write(valueOpen[g]);
                AppendEscaped(page, cell);
                write(valueClose[g]);
                if (column.group == THtmlGroup::Names) write("</em>");
                if (options.inLine)
                    writeLine(" ");
                else
                    breakPending = true;
            }
            key.assign(row[rfKey]);
            if (options.descriptions) {
                const int lines = IntegerValue(row[rfLines], 0);
                if (lines > 0) {
                    write("   <br>\r\n   <p>");
                    writeLine(valueOpen[d]);
                    for (int k = 1; k <= lines; ++k) {
                        lineKey = "line" + std::to_string(k);
                        write("      ");
                        AppendEscaped(page, base->ini->ReadView(key, lineKey, ""));
                        writeLine("<br>");
                    }
                    write("      ");
                    write(valueClose[d]);
                    writeLine("\r\n      </p>");
                }
            }
            if (options.images) {
                const int count = IntegerValue(row[rfImages], 0);
                if (count > 0) {
                    writeLine("   <br>\r\n   <p>");
                    for (int k = 1; k <= count; ++k) {
                        const std::string stored = base->ini->ReadString(key, "Img" + std::to_string(k), "");
                        if (stored.empty()) continue;
                        const std::string copy = pictures.Copy(PicturePath(stored, baseFolder));
                        if (copy.empty()) continue;
                        const std::string href = link + "/" + LinkSegment(copy);
                        writeLine("      <a href=\"" + href + "\" target=\"big_pict\"><img src=\"" + href +
                                  "\" height=\"64\" alt=\"" + alt + "\"></a>&nbsp;");
                    }
                    writeLine("      </p>");
                    writeLine("   <br>");
                }
            }
            if (i < n) {
                const std::string_view g = GroupValueOf(*base, record);
                continues = !g.empty() && g == GroupValueOf(*base, list.RecordOfRow(i + 1));
            }
            if (!continues) write("   </p>");
            writeLine("   <br>");
            if (page.size() >= kPiece) flush();
        }
        writeLine("</body>");
        writeLine("</html>");
        flush();
        return ok;
    });
    if (!written) {
        ui.ShowMessage(LangText("MessageExportFailed"));
        return false;
    }
    ui.ShowMessage(LangText("HtmlFormExportDone"));
    if (options.openAfterDone) ui.OpenInShell(pagePath);
    return true;
}

} // namespace orvisto
