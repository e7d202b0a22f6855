#pragma once
// Language texts as the windows show them.

#include <QString>

#include <string>

namespace orvisto {

// A language text for a widget: the carriage returns LangText produces become line feeds.
QString WidgetText(const std::string& text);
// LangText of a button key, or an empty text when the language lacks it (keep Qt's own caption).
QString ButtonText(const char* key);

} // namespace orvisto
