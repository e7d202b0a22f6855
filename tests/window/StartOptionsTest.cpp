// The catalogue's command line: bases to open, the desktop actions' --new and --demo, and the
// options that print and end the program before any window opens.
#include "window/StartOptions.h"

#include <gtest/gtest.h>

namespace orvisto {
namespace {

struct TStartCase {
    const char* what;
    QStringList arguments;
    QStringList files;
    bool newBase = false;
    bool exit = false;
    int exitCode = 0;
    const char* output = ""; // a part of the printed text
};

TEST(StartOptions, ReadsFilesAndTheStartUpCommands) {
    const TStartCase cases[] = {
        {"nothing", {}, {}},
        {"bases in order", {"b.ovb", "a.ovb"}, {"b.ovb", "a.ovb"}},
        {"a new base", {"--new"}, {}, true},
        {"the demo after the named bases", {"--demo", "a.ovb"}, {"a.ovb", "/home/u/demo.ovb"}},
        {"a file that looks like an option", {"--", "--new"}, {"--new"}},
        {"an unknown option", {"--bogus"}, {}, false, true, 2, "bogus"},
        {"the version", {"--version"}, {}, false, true, 0, "Orvisto2 2.01\n"},
        {"the help", {"-h"}, {}, false, true, 0, "--demo"},
    };
    for (const TStartCase& c : cases) {
        int demoAsked = 0;
        const TStartOptions options =
            ParseStartOptions(QStringList{"Orvisto2"} + c.arguments, QStringLiteral("2.01"), [&] {
                ++demoAsked;
                return QStringLiteral("/home/u/demo.ovb");
            });
        EXPECT_EQ(options.files, c.files) << c.what;
        EXPECT_EQ(options.newBase, c.newBase) << c.what;
        EXPECT_EQ(options.exit, c.exit) << c.what;
        EXPECT_EQ(options.exitCode, c.exitCode) << c.what;
        EXPECT_TRUE(options.output.contains(QString::fromUtf8(c.output)))
            << c.what << ": " << options.output.toStdString();
        // Finding the demo may copy it for the user: only --demo asks for it.
        EXPECT_EQ(demoAsked, c.arguments.contains("--demo") && !c.exit ? 1 : 0) << c.what;
    }
}

TEST(StartOptions, AProgramWithoutADemoOpensNothingForIt) {
    const TStartOptions options =
        ParseStartOptions({"Orvisto2", "--demo"}, QStringLiteral("2.01"), [] { return QString(); });
    EXPECT_TRUE(options.files.isEmpty());
    EXPECT_FALSE(options.exit);
}

} // namespace
} // namespace orvisto
