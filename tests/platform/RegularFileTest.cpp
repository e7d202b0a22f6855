// Files that are not regular files (a FIFO, a socket, a folder, a device) named like a base, a
// settings file, a language file, a skin or a picture: every reader refuses them at once, as a
// file it cannot use, and leaves them where they are. Before, the open of a FIFO waited for a
// writer for ever, and the store deleted an empty FIFO or device it had opened.

#include "platform/RegularFile.h"
#include "platform/Clock.h"
#include "platform/MainWindowPort.h"
#include "platform/Paths.h"
#include "platform/ScriptedUserInterface.h"
#include "records/RecordPictures.h"
#include "settings/Settings.h"
#include "settings/Skins.h"
#include "storage/BaseFile.h"
#include "storage/BaseModel.h"
#include "storage/Catalogue.h"
#include "storage/MyIniFiles.h"
#include "texts/LanguageTexts.h"

#include "SpecialFiles.h"
#include "TestSupport.h"

#include <QDir>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvisto;
using namespace orvisto::test;

namespace {

// Short texts the test can compare in full: %BaseFile% is replaced by the path, so a refused base
// must report "Corrupt <path>". The separate NotFound text shows when a reader mistakes a special
// file for a missing one.
const char kLanguage[] = "MessageBaseNotFound=NotFound <%BaseFile%>\n"
                         "MessageBaseCorrupt=Corrupt <%BaseFile%>\n"
                         "MessageErrorPictureCopy=Picture not copied:\n";

// The folder, the settings and the recorded user interface are shared by all readers of a test, so
// the transcript has to be cleared between them. The language texts are loaded for the whole
// suite.
struct SpecialFilesTest : ::testing::Test {
    TTempFolder dir;
    TSetup setup;
    TScriptedUserInterface ui;
    TRecordingMainWindow window;
    TFixedClock clock{QDate(2026, 12, 22)};
    static void SetUpTestSuite() { LoadLanguageFromBytes(kLanguage); }
    static void TearDownTestSuite() { LoadLanguageFromBytes(""); }
};

} // namespace

TEST(RegularFile, OpensOnlyARegularFileAndBlocksAgainOnceOpen) {
    TTempFolder dir;
    const std::string plain = dir.File("plain.ovb");
    WriteFileBytes(plain, "[Common]\r\n");
    const int fd = OpenRegularFile(plain);
    ASSERT_GE(fd, 0);
    // Opening a FIFO without waiting takes O_NONBLOCK, but the flag must be off again on the
    // descriptor handed out. F_GETFL returns the descriptor's flags, and the mask leaves 0 only
    // when it is off.
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "reads of the file block as usual";
    ::close(fd);
    const auto file = OpenRegularFileForReading(plain);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->readAll().toStdString(), "[Common]\r\n");
    EXPECT_FALSE(IsSpecialFile(plain));
    // A missing file is not a special one, so callers can tell "not there" from "there but
    // unusable".
    EXPECT_FALSE(IsSpecialFile(dir.File("missing.ovb")));
    // A call that succeeds does not reset errno, so an old value could pass for the new one.
    errno = 0;
    EXPECT_EQ(OpenRegularFile(dir.File("missing.ovb")), -1);
    EXPECT_EQ(errno, ENOENT);

    for (const TSpecialFile& special : MakeSpecialFiles(dir, ".ovb")) {
        EXPECT_TRUE(IsSpecialFile(special.path)) << special.kind;
        EXPECT_TRUE(ReturnsAtOnce(
            [&] {
                errno = 0;
                EXPECT_EQ(OpenRegularFile(special.path), -1) << special.kind;
                // Which error is set is left open; it only must not stay 0, as a caller would
                // otherwise have a failure without a reason.
                EXPECT_NE(errno, 0) << special.kind;
                EXPECT_FALSE(OpenRegularFileForReading(special.path)) << special.kind;
            },
            special))
            << special.kind;
    }
}

TEST_F(SpecialFilesTest, EveryReaderRefusesThemAtOnceAndLeavesThemThere) {
    // Language files and skins are asked for by bare name and looked up below the program folder,
    // so that folder has to be the test's own. The subfolders must exist before files can be moved
    // into them.
    SetProgramFolder(dir.Path());
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.File("languages"))));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.File("skins"))));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.File("pics"))));
    // One row for each way into the program. The folder is a prefix with its slash, or empty for
    // the test folder itself. Both the full path and the bare name are passed, and each reader
    // takes the one its function expects.
    struct TReader {
        const char* what;
        const char* folder;
        const char* ext;
        std::function<void(const std::string& path, const std::string& name)> read;
    };
    const std::vector<TReader> readers = {
        {"a base opened", "", ".ovb",
         [&](const std::string& path, const std::string&) {
             // Comparing the whole message list also proves that the refusal is reported exactly
             // once.
             TCatalogue catalogue(setup, ui, window, clock);
             EXPECT_EQ(catalogue.OpenBaseFile(path, false, false), -1);
             EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Corrupt <" + path + ">"});
         }},
        {"a base to import dictionaries from", "", ".ovb",
         [&](const std::string& path, const std::string&) {
             EXPECT_FALSE(OpenSourceBase(path, ui, clock));
             EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Corrupt <" + path + ">"});
         }},
        {"an INI document (the settings file)", "", ".ini",
         [&](const std::string& path, const std::string&) {
             TIniFile ini(path, false);
             EXPECT_EQ(ini.SectionCount(), 0u);
             EXPECT_TRUE(ini.ReadOnly) << "never written over";
         }},
        {"a language file", "languages/", ".lng",
         [&](const std::string&, const std::string& name) {
             // The failed load also drops the texts loaded before, so they are loaded again
             // afterwards; the row for copied pictures still compares one of them.
             LoadLanguage(name);
             EXPECT_TRUE(LanguageTexts().Empty());
             LoadLanguageFromBytes(kLanguage);
         }},
        {"a skin", "skins/", ".bmp",
         [&](const std::string&, const std::string& name) { EXPECT_TRUE(ReadSkin(name).isNull()); }},
        {"a picture shown", "", ".jpg",
         [&](const std::string& path, const std::string&) {
             EXPECT_FALSE(PictureSize(path));
             EXPECT_TRUE(ReadPicture(path).isNull());
         }},
        {"a picture copied into the picture folder", "", ".jpg",
         [&](const std::string& path, const std::string&) {
             // The picture folder is relative to the base's folder, which is passed separately, so
             // a copy would land in the "pics" folder made above. It must stay empty, without a
             // partial copy.
             TBase base;
             base.copyPicture = true;
             base.pictureDir = "pics/";
             EXPECT_EQ(CopyPictureToBase(path, base, dir.Path() + "/", ui), "");
             ASSERT_EQ(ui.Messages().size(), 1u);
             // A search backwards from position 0 can match only at the start, so this checks the
             // beginning of the message and leaves the reason after it open.
             EXPECT_EQ(ui.Messages()[0].rfind("Picture not copied: ", 0), 0u) << ui.Messages()[0];
             EXPECT_TRUE(QDir(QString::fromStdString(dir.File("pics"))).isEmpty());
         }},
    };
    for (const TReader& reader : readers) {
        TTempFolder scratch;
        for (const TSpecialFile& special : MakeSpecialFiles(scratch, reader.ext)) {
            // Each in the folder its reader looks in.
            const std::string name = "special-" + std::string(special.kind) + reader.ext;
            const std::string path = dir.File(std::string(reader.folder) + name);
            // Renaming moves the entry without opening it, so a FIFO or a socket arrives as it is;
            // copying would have to read it.
            ASSERT_EQ(::rename(special.path.c_str(), path.c_str()), 0) << path;
            // The copy carries the new place, because the old path no longer exists after the
            // move.
            TSpecialFile moved = special;
            moved.path = path;
            // Cleared for each file, since the readers compare the messages of their own run only.
            ui.ClearTranscript();
            EXPECT_TRUE(ReturnsAtOnce([&] { reader.read(path, name); }, moved))
                << reader.what << ", " << special.kind << ": the reader waited";
            // lstat looks at the entry itself and opens nothing, so it cannot wait on a FIFO. Of
            // the two removals after it, unlink serves the files and rmdir the folder; the one
            // that does not fit fails and changes nothing.
            struct stat st {};
            EXPECT_EQ(::lstat(path.c_str(), &st), 0)
                << reader.what << ", " << special.kind << ": it is still there";
            ::unlink(path.c_str());
            ::rmdir(path.c_str());
        }
    }
    SetProgramFolder("");
}
