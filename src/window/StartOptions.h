#pragma once
// The catalogue program's command line: the bases to open and the two start-up commands of its
// desktop entry's actions, "--new" (a new base once the program is up) and "--demo" (the demo base).

#include <QString>
#include <QStringList>

#include <functional>

namespace orvisto {

struct TStartOptions {
    QStringList files;    // the bases to open, in order; the demo base last when asked for
    bool newBase = false; // start the new-base command after the start-up
    bool exit = false;    // the program ends at once with exitCode, having printed output
    int exitCode = 0;
    QString output; // the help or version text, or the error (on the error stream)
};

// Reads arguments (the program's name first). demoBase gives the demo base's path when "--demo" asks
// for it (it may copy the demo for the user); an empty path names no file.
TStartOptions ParseStartOptions(const QStringList& arguments, const QString& version,
                                const std::function<QString()>& demoBase);

} // namespace orvisto
