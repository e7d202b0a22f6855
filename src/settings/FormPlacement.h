#pragma once
// Window positions and sizes kept in named sections of the settings file ("DictioFormMetrics",
// "RecordEditorFormMetrics"), read when a window is shown and written when it is hidden.

#include <QRect>

#include <optional>
#include <string>

namespace orvisto {

// The stored place, or nullopt when none is stored or it is smaller than the minimum size.
std::optional<QRect> ReadFormPlacement(const std::string& section, int minWidth, int minHeight);
// Nothing is written while the settings file is read-only.
void WriteFormPlacement(const std::string& section, const QRect& geometry);

} // namespace orvisto
