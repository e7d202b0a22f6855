/*
 * Turns the argument list into a plain TStartOptions value without printing or exiting itself.
 * Errors, help and version are settled first, each returning early with the text to print; only
 * then are the files and start-up commands collected.
 */
#include "window/StartOptions.h"

#include <QCommandLineParser>

namespace orvisto {

TStartOptions ParseStartOptions(const QStringList& arguments, const QString& version,
                                const std::function<QString()>& demoBase) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Orvistocatalog: a catalogue of discs, films and similar media."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption showVersion({QStringLiteral("v"), QStringLiteral("version")},
                                         QStringLiteral("Show the version and exit."));
    const QCommandLineOption newBase(QStringLiteral("new"),
                                     QStringLiteral("Start a new base once the program is up."));
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("Open the demo base."));
    parser.addOptions({help, showVersion, newBase, demo});
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Bases to open."),
                                 QStringLiteral("[FILE.ovb...]"));

    TStartOptions options;
    // parse reports a bad option through its result, whereas process would end the program here.
    // The exit code 2 tells this case from help and version, which keep 0.
    if (!parser.parse(arguments)) {
        options.exit = true;
        options.exitCode = 2;
        options.output = parser.errorText() + QLatin1Char('\n');
        return options;
    }
    // Tested before the version, so help wins when both are given.
    if (parser.isSet(help)) {
        options.exit = true;
        options.output = parser.helpText();
        return options;
    }
    if (parser.isSet(showVersion)) {
        options.exit = true;
        options.output = QStringLiteral("Orvisto2 ") + version + QLatin1Char('\n');
        return options;
    }
    options.files = parser.positionalArguments();
    options.newBase = parser.isSet(newBase);
    if (parser.isSet(demo)) {
        // Called only once the program is sure to go on, since it may copy files. "a.ovb --demo"
        // gives a.ovb first, then the demo path; an empty function adds nothing.
        const QString path = demoBase ? demoBase() : QString();
        if (!path.isEmpty()) options.files.append(path);
    }
    return options;
}

} // namespace orvisto
