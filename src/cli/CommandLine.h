#pragma once
// The command-line program `orvisto`: info, check, list, export, import and overdue over base files,
// for scripts and cron. It uses the core's own opening, filter, sort, list texts, writers, importer
// and reminder, never a window, and writes a base (and its log) only to import into it. Messages go to the
// error stream in the interface language; what a command produces goes to the output stream.
//
// Exit codes: 0 done, 1 refused or damaged (a base not opened, a wrong password, findings of the
// check, an output that could not be written), 2 a usage error.

#include <cstdio>
#include <string>
#include <vector>

namespace orvisto::cli {

enum TExitCode : int { exOk = 0, exRefused = 1, exUsage = 2 };

// Where the program reads and writes: the process's streams, or a test's.
struct TStreams {
    std::FILE* in = stdin;
    std::FILE* out = stdout;
    std::FILE* err = stderr;
};

// Runs the program on its arguments (without the program's name).
int Run(const std::vector<std::string>& arguments, const TStreams& streams);

} // namespace orvisto::cli
