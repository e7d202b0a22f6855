#include "settings/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

namespace orvisto {

bool LoadQtTranslations(const std::string& qtLanguage) {
    // One translator for the whole run, replaced on each language change.
    static QTranslator* translator = nullptr;
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
        translator = nullptr;
    }
    const QString language = QString::fromStdString(qtLanguage).trimmed();
    // Calendars, Qt's file and print dialogs and number formats follow the interface language,
    // whatever language the system runs in.
    QLocale::setDefault(language.isEmpty() ? QLocale::system() : QLocale(language));
    if (language.isEmpty() || language.startsWith(QLatin1String("en"), Qt::CaseInsensitive)) return false;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* loaded = new QTranslator();
    // qtbase_ holds the widgets' texts; qt_ is the meta file that names every module of a language.
    if (!loaded->load(QStringLiteral("qtbase_") + language, folder) &&
        !loaded->load(QStringLiteral("qt_") + language, folder)) {
        delete loaded;
        return false;
    }
    QCoreApplication::installTranslator(loaded);
    translator = loaded;
    return true;
}

} // namespace orvisto
