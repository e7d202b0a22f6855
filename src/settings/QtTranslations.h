#pragma once
// Qt's own texts (the Yes and No buttons, the file dialogs and their questions) in the interface
// language: Qt's translations installed by the system (Debian's qt6-translations-l10n).

#include <string>

namespace orvisto {

// Makes Qt speak qtLanguage (a Qt translation name such as "ru") and makes it the default locale.
// English, or a language Qt has no translation for, leaves Qt's own English. True when a
// translation is installed now.
bool LoadQtTranslations(const std::string& qtLanguage);

} // namespace orvisto
