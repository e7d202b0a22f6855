/*
 * Stores a window's rectangle as four integers in a section of the settings file and gives it back
 * only when all four are plausible.
 */
#include "settings/FormPlacement.h"

#include "platform/Paths.h"
#include "settings/Settings.h"
#include "storage/MyIniFiles.h"

#include <climits>

namespace orvisto {

std::optional<QRect> ReadFormPlacement(const std::string& section, int minWidth, int minHeight) {
    TIniFile ini(SettingsFilePath(), true);
    // The defaults mark absent keys. A negative position can be real on a desktop with several
    // screens, so INT32_MIN stands for "none" instead of -1.
    const int left = ini.ReadInteger(section, "Left", INT32_MIN);
    const int top = ini.ReadInteger(section, "Top", INT32_MIN);
    const int width = ini.ReadInteger(section, "Width", -1);
    const int height = ini.ReadInteger(section, "Height", -1);
    // The limits themselves pass: with minWidth 300, a stored 300 is accepted and 299 is not.
    if (left == INT32_MIN || top == INT32_MIN || width < minWidth || height < minHeight || width > 20000 ||
        height > 20000)
        return std::nullopt;
    return QRect(left, top, width, height);
}

void WriteFormPlacement(const std::string& section, const QRect& geometry) {
    if (Setup().SettingsReadOnly) return;
    TIniFile ini(SettingsFilePath(), false);
    ini.WriteInteger(section, "Left", geometry.left());
    ini.WriteInteger(section, "Top", geometry.top());
    ini.WriteInteger(section, "Width", geometry.width());
    ini.WriteInteger(section, "Height", geometry.height());
}

} // namespace orvisto
