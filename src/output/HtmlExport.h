#pragma once
// The HTML export: the records a list shows written as one page, with the style sheet "css.css" and
// copies of the pictures in the folder NAME.files beside it. Every text of the base is escaped and
// the page declares UTF-8, so a value shows as typed and nothing in it runs; links are relative,
// with forward slashes and percent-encoded where a name needs it. Two different pictures of the same
// file name get distinct names in the folder; the page and the style sheet are replaced safely.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class QIODevice;

namespace orvisto {

class TRecordList;
class TUserInterface;

enum class THtmlGroup { Names = 0, Carrier = 1, Other = 2, Description = 3 };
enum THtmlStyle : uint8_t { hsBold = 1, hsItalic = 2, hsUnderline = 4 };

struct THtmlOptions {
    bool images = false;
    bool descriptions = true;
    bool inLine = false;
    bool openAfterDone = true;
    bool titleNames = false;
    bool titleCarrier = false;
    bool titleOther = true;
    int32_t colour = 0x0000FF; // stored as blue, green, red from the high byte down: pure red
    // Per group: the styles of the column titles and of the values (the description has no titles).
    std::array<uint8_t, 4> titleStyles{hsItalic, hsItalic | hsUnderline, hsItalic | hsUnderline, 0};
    std::array<uint8_t, 4> valueStyles{hsBold | hsUnderline, hsBold, 0, 0};
};

// "<b>", "<u>", "<i>" for an opening, "</i>", "</u>", "</b>" for a closing, of the styles given.
std::string HtmlStyleTags(uint8_t styles, bool opening);
std::string HtmlStyleTags(const THtmlOptions& options, THtmlGroup group, bool title, bool opening);
// The colour's low 24 bits as RRGGBB, red first.
std::string ColorToHtml(int32_t colour);
// &, <, > and " as entities.
std::string HtmlEscape(std::string_view text);
// A file or folder name as one segment of a relative link.
std::string LinkSegment(std::string_view name);

// The style sheet, each line ending in CR LF.
std::string StyleSheetText(int32_t colour);

// Copies file into folder under name; true only when all bytes were written (an old file of that
// name stays whole when the copy fails).
bool CopyFileToFolder(const std::string& file, const std::string& folder, const std::string& name);

// The folder beside the page: the page's name with its extension text taken out at its first
// occurrence, and ".files".
std::string HtmlFolderName(const std::string& pagePath);

// Writes the export of the records list shows to pagePath; messages go to ui ("MessageExportFailed",
// "HtmlFormExportDone") and the finished page is opened through it when so chosen. True when the page
// was written.
bool ExportHtml(const TRecordList& list, const THtmlOptions& options, const std::string& pagePath,
                TUserInterface& ui);

} // namespace orvisto
