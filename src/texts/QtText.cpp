#include "texts/QtText.h"

#include "texts/LanguageTexts.h"

namespace orvisto {

QString WidgetText(const std::string& text) {
    QString result = QString::fromStdString(text);
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

QString ButtonText(const char* key) {
    const std::string text = LangText(key);
    if (text == key) return {}; // LangText gives the key back when the language lacks it
    return WidgetText(text);
}

} // namespace orvisto
