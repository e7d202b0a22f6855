// Where an installed program keeps the user's files: the settings and the demo base leave an
// installation's data folder alone (root could write there, but the file would outlive the package),
// while a program folder of its own (a build, a portable copy) keeps them as before.
#include "TestSupport.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace orvisto {
namespace {

using test::FileExists;
using test::ReadFileBytes;
using test::TTempFolder;
using test::WriteFileBytes;

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(QString::fromStdString(program.File("examples/covers")));
        WriteFileBytes(program.File("examples/demo.ovb"), "demo base");
        WriteFileBytes(program.File("examples/covers/a.png"), "cover");
    }
    void TearDown() override { SetProgramFolder(""); }
    std::string ConfigSettings() const {
        return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString() +
               "/Orvisto2.ini";
    }

    TTempFolder program;
    TTempFolder user;
};

TEST_F(PathsTest, SettingsStayInAProgramFolderOfItsOwnButLeaveASharedOneUnlessPutThere) {
    SetProgramFolder(program.Path());
    EXPECT_FALSE(ProgramFolderIsShared());
    EXPECT_EQ(SettingsFilePath(), program.File("Orvisto2.ini"));

    SetProgramFolder(program.Path(), true);
    EXPECT_TRUE(ProgramFolderIsShared());
    EXPECT_EQ(SettingsFilePath(), ConfigSettings()) << "a writable installed folder is not the user's";
    WriteFileBytes(program.File("Orvisto2.ini"), "[Base]\n");
    EXPECT_EQ(SettingsFilePath(), program.File("Orvisto2.ini")) << "a settings file put there is used";
}

TEST_F(PathsTest, TheDemoOfAProgramFolderOfItsOwnOpensInPlace) {
    SetProgramFolder(program.Path());
    EXPECT_EQ(DemoBasePath(user.Path()), program.File("examples/demo.ovb"));
    EXPECT_FALSE(FileExists(user.File("examples/demo.ovb")));
}

TEST_F(PathsTest, AnInstalledDemoIsCopiedForTheUserWhoseChangesStay) {
    SetProgramFolder(program.Path(), true);
    ASSERT_EQ(::chmod(program.File("examples/demo.ovb").c_str(), 0444), 0);
    const std::string copy = user.File("examples/demo.ovb");
    EXPECT_EQ(DemoBasePath(user.Path()), copy);
    EXPECT_EQ(ReadFileBytes(copy), "demo base");
    EXPECT_EQ(ReadFileBytes(user.File("examples/covers/a.png")), "cover");
    EXPECT_TRUE(QFile::permissions(QString::fromStdString(copy)) & QFile::WriteOwner)
        << "the user's copy is writable although the installed file is not";

    // Typed into the copy, then started again after an update that brought a new cover.
    WriteFileBytes(copy, "demo base with the user's records");
    WriteFileBytes(program.File("examples/covers/b.png"), "new cover");
    EXPECT_EQ(DemoBasePath(user.Path()), copy);
    EXPECT_EQ(ReadFileBytes(copy), "demo base with the user's records");
    EXPECT_EQ(ReadFileBytes(user.File("examples/covers/b.png")), "new cover");
}

TEST_F(PathsTest, WithoutAUserFolderTheInstalledDemoOpensItselfAndWithoutADemoNothing) {
    SetProgramFolder(program.Path(), true);
    ASSERT_EQ(::chmod(user.Path().c_str(), 0555), 0);
    {
        test::TScopedUnprivileged unprivileged;
        EXPECT_EQ(DemoBasePath(user.Path()), program.File("examples/demo.ovb"));
    }
    ::chmod(user.Path().c_str(), 0777);
    EXPECT_EQ(DemoBasePath(""), program.File("examples/demo.ovb"));

    ASSERT_TRUE(QFile::remove(QString::fromStdString(program.File("examples/demo.ovb"))));
    EXPECT_EQ(DemoBasePath(user.Path()), "");
}

} // namespace
} // namespace orvisto
