// The base file type on the desktop: the MIME package, the desktop entry and the icons written into
// a temporary XDG data folder, validated by the desktop's own tools when they are installed, written
// again only when they change, and a read-only data folder that the start-up passes over in silence.
#include "TestSupport.h"

#include "platform/Paths.h"
#include "settings/FileAssociation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace orvisto {
namespace {

using test::ReadFileBytes;
using test::TTempFolder;

// The templates and icons come from the source tree, so the tests check the files that are
// shipped. The macro must be a string literal to join with "/data".
const std::string kData = ORVISTO_SOURCE_DIR "/data";

// Runs tool on arguments when it is installed: its exit code and output; nullopt without the tool.
std::optional<std::pair<int, std::string>> RunTool(const char* tool, const QStringList& arguments) {
    // Under the thread sanitizer no tool is started, and callers treat that as a tool that is not
    // installed: they skip their checks.
    if (test::kUnderThreadSanitizer) return std::nullopt;
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(tool));
    if (path.isEmpty()) return std::nullopt;
    QProcess process;
    // Error output is merged in, so a check for empty output also covers warnings, and a failure
    // message shows the tool's complaint.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(path, arguments);
    process.waitForFinished(20000);
    return std::pair{process.exitCode(), process.readAll().toStdString()};
}

// Each test gets an empty data folder. The program folder, where the templates are looked up, is
// shared by the whole process, so it is set before each test and reset afterwards.
class FileAssociationTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetProgramFolder(kData);
        home = dataHome.Path();
    }
    void TearDown() override { SetProgramFolder(""); }
    std::string File(const std::string& relative) const { return home + "/" + relative; }

    TTempFolder dataHome;
    std::string home;
    // The blank is deliberate: it makes the path need quotes in Exec, but none in TryExec.
    const std::string program = "/opt/Orvisto 2/bin/Orvisto2";
};

TEST_F(FileAssociationTest, WritesTheMimePackageTheDesktopEntryAndTheIcons) {
    const TAssociationResult result = RegisterFileType(home, program, false);
    EXPECT_TRUE(result.written);
    EXPECT_TRUE(result.changed);

    const std::string package = ReadFileBytes(File("mime/packages/orvisto2.xml"));
    EXPECT_NE(package.find("<mime-type type=\"application/x-orvisto-base\">"), std::string::npos);
    EXPECT_NE(package.find("<glob pattern=\"*.ovb\"/>"), std::string::npos);
    EXPECT_NE(package.find("<comment xml:lang=\"ru\">Файл базы данных Orvistocatalog</comment>"),
              std::string::npos);
    EXPECT_NE(package.find("<comment>Orvistocatalog base file</comment>"), std::string::npos);

    const std::string entry = ReadFileBytes(File("applications/orvisto2.desktop"));
    // The leading line break ties the match to the start of a line, so the TryExec line cannot
    // satisfy it. The %f stays outside the quotes, because a desktop expands it to the file's
    // name.
    EXPECT_NE(entry.find("\nExec=\"/opt/Orvisto 2/bin/Orvisto2\" %f\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nTryExec=/opt/Orvisto 2/bin/Orvisto2\n"), std::string::npos);
    EXPECT_NE(entry.find("\nMimeType=application/x-orvisto-base;\n"), std::string::npos);

    for (const char* size : {"16x16", "22x22", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256"})
        EXPECT_TRUE(test::FileExists(File(std::string("icons/hicolor/") + size + "/apps/orvisto2.png")))
            << size;
    EXPECT_TRUE(test::FileExists(File("icons/hicolor/scalable/apps/orvisto2.svg")));
}

TEST_F(FileAssociationTest, TheEntrysActionsRunTheSameProgramWithTheirOptions) {
    ASSERT_TRUE(RegisterFileType(home, program, false).written);
    const std::string entry = ReadFileBytes(File("applications/orvisto2.desktop"));
    // The template has several Exec lines, one for each action. The program is replaced in all
    // those checked here, and what follows it on the line is kept.
    EXPECT_NE(entry.find("\nExec=\"/opt/Orvisto 2/bin/Orvisto2\" --new\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nExec=\"/opt/Orvisto 2/bin/Orvisto2\" --demo\n"), std::string::npos) << entry;
    EXPECT_EQ(DesktopEntryText("Exec=Orvisto2\n", "/usr/bin/Orvisto2"), "Exec=/usr/bin/Orvisto2\n");
}

TEST_F(FileAssociationTest, TheFilesPassTheDesktopsValidators) {
    ASSERT_TRUE(RegisterFileType(home, program, false).written);
    const auto desktop =
        RunTool("desktop-file-validate", {QString::fromStdString(File("applications/orvisto2.desktop"))});
    if (desktop) {
        EXPECT_EQ(desktop->first, 0) << desktop->second;
        // The validator can exit with 0 and still print hints, so the output is checked as well.
        EXPECT_EQ(desktop->second, "") << "no hints or warnings either";
    }
    const auto xml = RunTool(
        "xmllint", {QStringLiteral("--noout"), QString::fromStdString(File("mime/packages/orvisto2.xml"))});
    if (xml) {
        EXPECT_EQ(xml->first, 0) << xml->second;
    }
    // The MIME database accepts the package and finds the type by its glob.
    if (const auto update = RunTool("update-mime-database", {QString::fromStdString(File("mime"))})) {
        EXPECT_EQ(update->first, 0) << update->second;
        // update-mime-database writes globs2 from the packages. A line there starts with a weight,
        // which this search leaves open by matching from the type on.
        EXPECT_NE(ReadFileBytes(File("mime/globs2")).find("application/x-orvisto-base:*.ovb"),
                  std::string::npos);
    }
}

TEST_F(FileAssociationTest, UnchangedFilesAreNotWrittenAgain) {
    ASSERT_TRUE(RegisterFileType(home, program, false).changed);
    const TAssociationResult again = RegisterFileType(home, program, false);
    // written stays true when the files are already right, while changed tells whether anything
    // differed. A caller can thus tell "nothing to do" from "could not write".
    EXPECT_TRUE(again.written);
    EXPECT_FALSE(again.changed);
    // Only the program's path differs from the previous call, and that alone must rewrite the
    // entry.
    const TAssociationResult moved = RegisterFileType(home, "/usr/bin/Orvisto2", false);
    EXPECT_TRUE(moved.changed) << "the program moved: its entry follows";
    EXPECT_NE(ReadFileBytes(File("applications/orvisto2.desktop")).find("\nExec=/usr/bin/Orvisto2 %f\n"),
              std::string::npos);
}

TEST_F(FileAssociationTest, AReadOnlyDataFolderOrMissingTemplatesAreLeftAloneSilently) {
    // Without the write bit no folder or file can be created below home.
    ASSERT_EQ(::chmod(home.c_str(), 0555), 0);
    {
        // Root ignores the mode bits, so the call runs without those rights. The block ends the
        // scope before the folder is made writable again.
        test::TScopedUnprivileged user;
        const TAssociationResult result = RegisterFileType(home, program, true);
        EXPECT_FALSE(result.written);
        EXPECT_FALSE(result.changed);
    }
    ::chmod(home.c_str(), 0777);
    EXPECT_FALSE(test::FileExists(File("applications/orvisto2.desktop")));

    // A program folder without templates: there is nothing to write from, and no half-made entry
    // may appear even though home is now writable.
    TTempFolder empty;
    SetProgramFolder(empty.Path());
    EXPECT_FALSE(RegisterFileType(home, program, false).written);
    EXPECT_FALSE(test::FileExists(File("applications/orvisto2.desktop")));
}

TEST(DesktopExec, QuotesAPathThatNeedsIt) {
    // A path with no special characters stays bare, since quotes are added just where the path
    // needs them.
    EXPECT_EQ(DesktopExecArgument("/usr/bin/Orvisto2"), "/usr/bin/Orvisto2");
    EXPECT_EQ(DesktopExecArgument("/opt/my apps/Orvisto2"), "\"/opt/my apps/Orvisto2\"");
    // Inside the quotes $ is escaped by a backslash, which the entry's string writes twice.
    EXPECT_EQ(DesktopExecArgument("/opt/$x/Orvisto2"), "\"/opt/\\\\$x/Orvisto2\"");
}

} // namespace
} // namespace orvisto
