// orvisto, the command-line program: info, check, list, export and overdue over base files, for
// scripts and cron. It links the core alone: no window, no display.
#include "cli/CommandLine.h"

#include <QCoreApplication>

#include <string>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The settings are the catalogue program's own.
    QCoreApplication::setApplicationName(QStringLiteral("Orvisto2"));
    QCoreApplication::setOrganizationName(QStringLiteral("Orvisto"));
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return orvisto::cli::Run(arguments, {});
}
