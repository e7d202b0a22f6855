// The two presses of Export through the session, with the port answered from a script, writing
// real workbooks; and what a real reader finds in such a workbook.
#include "tabulor/TabulorSession.h"
#include "tabulor/XlsxWorkbook.h"

#include "TabulorTestSupport.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

using namespace orvisto::tabulor;
using orvisto::tabulor::test::SmallBase;
using orvisto::tabulor::test::TScriptedTabulorPort;
using orvisto::test::FileExists;
using orvisto::test::ReadFileBytes;
using orvisto::test::TScopedUnprivileged;
using orvisto::test::TTempFolder;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

// Files in the folder other than the base and those named.
QStringList FolderFiles(const TTempFolder& folder) {
    return QDir(QString::fromStdString(folder.Path()))
        .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

struct TSessionFixture {
    TTempFolder folder;
    TScriptedTabulorPort port;
    TTabulorSession session{port};
    std::string base;

    explicit TSessionFixture(const std::vector<std::pair<std::string, std::string>>& changes = {}) {
        base = SmallBase(folder, changes);
    }
    void Check(const std::string& typed) {
        session.FilNamChange(typed);
        session.btExportClick();
    }
};

} // namespace

TEST(TabulorSession, ChoosingStateAndTheFirstPress) {
    TSessionFixture f;
    EXPECT_FALSE(f.session.ExportEnabled());
    f.session.FilNamChange("x");
    EXPECT_TRUE(f.session.ExportEnabled());
    f.session.FilNamChange("");
    EXPECT_FALSE(f.session.ExportEnabled());
    f.session.btExportClick(); // disabled: nothing happens
    EXPECT_THAT(f.port.messages, IsEmpty());

    // Every failure leaves the window choosing.
    f.Check(f.folder.File("missing.ovb"));
    EXPECT_THAT(f.port.messages, ElementsAre("File \"" + f.folder.File("missing.ovb") + "\" not found."));
    EXPECT_FALSE(f.session.Checked());
    const std::string locked = SmallBase(f.folder, {{"Password=0", "Password=1"}}, "locked.ovb");
    f.Check(locked);
    EXPECT_EQ(f.port.messages.back(), "Export impossible. The base is protected by the password");
    EXPECT_FALSE(f.session.Checked());

    f.Check("\"" + f.base + "\"");
    EXPECT_TRUE(f.session.Checked());
    EXPECT_EQ(f.port.messages.size(), 2u);
    EXPECT_THAT(f.session.SortItems(), ElementsAre("Artist", "Title", "Carrier", "Genre", "Countries",
                                                   "Number", "Seen", "Released"));
    EXPECT_EQ(f.session.options.sortColumn, 1); // "SortCol"
    EXPECT_TRUE(f.session.ButtonsShown());
}

TEST(TabulorSession, SecondPressWritesOpensAndFinishes) {
    TSessionFixture f;
    f.Check(f.base);
    const std::string target = f.folder.File("small.xlsx");
    f.port.workbookAnswers.push_back(target);
    const std::string before = ReadFileBytes(f.base);
    f.session.btExportClick();
    EXPECT_THAT(f.port.suggestions, ElementsAre(target)); // the base's name with ".xlsx", beside it
    EXPECT_THAT(f.port.opened, ElementsAre(target));
    EXPECT_THAT(f.port.messages, ElementsAre("Export completed."));
    EXPECT_TRUE(f.session.Finished());
    EXPECT_TRUE(FileExists(target));
    EXPECT_EQ(ReadFileBytes(target).substr(0, 2), "PK");
    EXPECT_EQ(ReadFileBytes(f.base), before);
    // No temporary file is left; the workbook has the usual permissions.
    EXPECT_THAT(FolderFiles(f.folder), ElementsAre("small.ovb", "small.xlsx"));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(TabulorSession, CancelledSaveDialogStaysChecked) {
    TSessionFixture f;
    f.Check(f.base);
    f.port.workbookAnswers.push_back(std::nullopt);
    f.session.btExportClick();
    EXPECT_TRUE(f.session.Checked());
    EXPECT_FALSE(f.session.Finished());
    EXPECT_THAT(f.port.messages, IsEmpty());
    EXPECT_THAT(FolderFiles(f.folder), ElementsAre("small.ovb"));
}

TEST(TabulorSession, FailedWritesLeaveNothingAndStayChecked) {
    TSessionFixture f;
    f.Check(f.base);

    // An existing workbook that a failing export would have replaced stays as it was.
    const std::string kept = f.folder.File("kept.xlsx");
    orvisto::test::WriteFileBytes(kept, "old workbook");
    f.session.makeWorkbook = [](const std::string&) {
        auto book = std::make_unique<TRecordingWorkbook>();
        book->failClose = true;
        book->error = "No space left on device";
        return book;
    };
    f.port.workbookAnswers.push_back(kept);
    f.session.btExportClick();
    ASSERT_EQ(f.port.messages.size(), 1u);
    EXPECT_EQ(f.port.messages[0],
              "The workbook \"" + kept + "\" could not be written: No space left on device.");
    EXPECT_EQ(ReadFileBytes(kept), "old workbook");
    EXPECT_TRUE(f.session.Checked());
    EXPECT_TRUE(f.session.ButtonsShown());
    EXPECT_TRUE(f.session.SortEnabled());
    EXPECT_FALSE(f.session.Finished());
    EXPECT_THAT(f.port.opened, IsEmpty());
    f.session.makeWorkbook = [](const std::string& path) { return std::make_unique<TXlsxWorkbook>(path); };

    // The chosen name is a folder: the rename fails, the temporary file goes.
    const std::string dirTarget = f.folder.File("folder.xlsx");
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(dirTarget)));
    f.port.workbookAnswers.push_back(dirTarget);
    f.session.btExportClick();
    EXPECT_THAT(f.port.messages.back(),
                HasSubstr("The workbook \"" + dirTarget + "\" could not be written: "));
    EXPECT_THAT(FolderFiles(f.folder), ElementsAre("kept.xlsx", "small.ovb"));

    // A folder that cannot be written.
    const std::string readOnly = f.folder.File("sealed");
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(readOnly)));
    ::chmod(readOnly.c_str(), 0555);
    {
        TScopedUnprivileged unprivileged;
        f.port.workbookAnswers.push_back(readOnly + "/out.xlsx");
        f.session.btExportClick();
    }
    EXPECT_EQ(f.port.messages.back(),
              "The workbook \"" + readOnly + "/out.xlsx\" could not be written: Permission denied.");
    EXPECT_TRUE(QDir(QString::fromStdString(readOnly)).isEmpty());

    // The base itself is never replaced.
    f.port.workbookAnswers.push_back(f.base);
    const std::string before = ReadFileBytes(f.base);
    f.session.btExportClick();
    EXPECT_EQ(f.port.messages.back(), "The workbook cannot replace the base file \"" + f.base + "\".");
    EXPECT_EQ(ReadFileBytes(f.base), before);

    // After all that, a good place still works.
    f.port.workbookAnswers.push_back(f.folder.File("good.xlsx"));
    f.session.btExportClick();
    EXPECT_EQ(f.port.messages.back(), "Export completed.");
    EXPECT_TRUE(f.session.Finished());
}

// An export killed on its way leaves its temporary workbook, up to a whole workbook; the next
// export in that folder removes such leftovers, but not one a running export holds, nor files that
// only look alike.
TEST(TabulorSession, LaterExportRemovesStaleTemporaryWorkbooks) {
    struct TName {
        const char* name;
        bool temporary;
    };
    const TName names[] = {
        {".~small.xlsx.AbC123", true}, {".~Other Book.XLSX.zz99zz", true}, {".~small.xlsx.AB12", false},
        {".~lock.small.xlsx#", false}, {"small.xlsx.AbC123", false},       {".~small.ods.AbC123", false},
        {".~.xlsx.AbC123", true},      {".~small.xlsx.Ab-123", false},     {".~small.xlsx.AbC1234", false},
    };
    for (const TName& n : names) EXPECT_EQ(IsTemporaryWorkbookName(n.name), n.temporary) << n.name;

    TSessionFixture f;
    for (const char* stale : {".~small.xlsx.AbC123", ".~Other Book.XLSX.zz99zz"})
        orvisto::test::WriteFileBytes(f.folder.File(stale), std::string(100000, 'x'));
    for (const char* alike : {".~lock.small.xlsx#", "small.xlsx.AbC123", ".~small.xlsx.AB12"})
        orvisto::test::WriteFileBytes(f.folder.File(alike), "not a workbook of ours");
    // A running export holds its file locked; a folder and a link under such names are no leftovers.
    const std::string running = f.folder.File(".~small.xlsx.RuN001");
    orvisto::test::WriteFileBytes(running, "being written");
    const int held = ::open(running.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(f.folder.File(".~dir.xlsx.ABCDEF"))));
    ASSERT_EQ(::symlink(f.base.c_str(), f.folder.File(".~link.xlsx.ABCDEF").c_str()), 0);

    f.Check(f.base);
    f.port.workbookAnswers.push_back(f.folder.File("small.xlsx"));
    f.session.btExportClick();
    ASSERT_EQ(f.port.messages.back(), "Export completed.");
    EXPECT_THAT(FolderFiles(f.folder),
                ElementsAre(".~link.xlsx.ABCDEF", ".~lock.small.xlsx#", ".~small.xlsx.AB12",
                            ".~small.xlsx.RuN001", "small.ovb", "small.xlsx", "small.xlsx.AbC123"));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(f.folder.File(".~dir.xlsx.ABCDEF"))).isDir());
    ::close(held);
    // Once the other export has ended (its lock gone), its leftover goes with the next export.
    EXPECT_EQ(RemoveStaleWorkbooks(f.folder.Path()), 1);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(running)));
}

TEST(TabulorSession, CompletionTellsOfCutCellsAndAWorkbookNoProgramOpens) {
    std::string huge(40000, 'x');
    TSessionFixture f({{"Col0=Zappa", "Col0=" + huge}});
    f.Check(f.base);
    f.port.shellWorks = false;
    const std::string target = f.folder.File("small.xlsx");
    f.port.workbookAnswers.push_back(target);
    f.session.btExportClick();
    EXPECT_THAT(
        f.port.messages,
        ElementsAre("Export completed.\n1 cell was longer than a spreadsheet cell can hold and was cut at "
                    "32,767 characters, ending in \"…\".\nNo program could open \"" +
                    target + "\"."));
}

// ---- A real workbook read back by a real reader -------------------------------------------------------

namespace {

QString Python() {
    // Debian's interpreter, the one python3-openpyxl is installed for.
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

QJsonObject ReadBack(const std::string& workbook, QString* errors) {
    QProcess python;
    python.start(Python(), {QStringLiteral(ORVISTO_SOURCE_DIR "/tests/tabulor/read_workbook.py"),
                            QString::fromStdString(workbook)});
    if (!python.waitForFinished(60000)) {
        *errors = QStringLiteral("the reader did not finish");
        return {};
    }
    *errors = QString::fromUtf8(python.readAllStandardError());
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

QJsonObject CellAt(const QJsonObject& sheet, int row, int column) {
    for (const QJsonValue cell : sheet[QStringLiteral("cells")].toArray()) {
        const QJsonObject c = cell.toObject();
        if (c[QStringLiteral("row")].toInt() == row && c[QStringLiteral("column")].toInt() == column)
            return c;
    }
    return {};
}

std::string Value(const QJsonObject& sheet, int row, int column) {
    return CellAt(sheet, row, column)[QStringLiteral("value")].toString().toStdString();
}

} // namespace

TEST(TabulorWorkbookFile, RealReaderSeesTheLayout) {
    if (orvisto::test::kUnderThreadSanitizer)
        GTEST_SKIP() << "the reader is not started under the thread sanitizer";
    // Control characters and bytes that are not UTF-8 in values, and a literal escape-like text.
    TSessionFixture f({{"Col0=Miles Davis", "Col0=Miles\x01\x1f"
                                            "Davis"},
                       {"Col1=Kind of Blue", "Col1=Kind \xff of _x0041_ Blue"}});
    f.Check(f.base);
    const std::string target = f.folder.File("small.xlsx");
    f.port.workbookAnswers.push_back(target);
    f.session.btExportClick();
    ASSERT_EQ(f.port.messages.back(), "Export completed.");

    QString errors;
    const QJsonObject sheet = ReadBack(target, &errors);
    ASSERT_FALSE(sheet.isEmpty()) << errors.toStdString();
    EXPECT_EQ(sheet[QStringLiteral("sheets")].toInt(), 1);

    // Values: texts stay texts; digits are numbers, which sum and sort as numbers, shown as typed.
    EXPECT_EQ(Value(sheet, 1, 2), "Title");
    EXPECT_EQ(Value(sheet, 2, 3), "7 Tape");
    EXPECT_EQ(Value(sheet, 2, 5), "France; Россия");
    EXPECT_EQ(CellAt(sheet, 2, 6)[QStringLiteral("value")].toDouble(), 12.0);
    EXPECT_EQ(CellAt(sheet, 2, 6)[QStringLiteral("type")].toString(), QStringLiteral("n"));
    EXPECT_EQ(CellAt(sheet, 2, 6)[QStringLiteral("format")].toString(), QStringLiteral("0"));
    EXPECT_EQ(CellAt(sheet, 5, 6)[QStringLiteral("value")].toDouble(), 123.0);
    EXPECT_EQ(CellAt(sheet, 5, 6)[QStringLiteral("type")].toString(), QStringLiteral("n"));
    EXPECT_EQ(CellAt(sheet, 5, 6)[QStringLiteral("format")].toString(), QStringLiteral("00000"));

    // Printed: landscape, one page wide, the header row on every page; on screen the header row
    // stays and filters the list.
    const QJsonObject layout = sheet[QStringLiteral("layout")].toObject();
    EXPECT_EQ(layout[QStringLiteral("orientation")].toString(), QStringLiteral("landscape"));
    EXPECT_TRUE(layout[QStringLiteral("fitToPage")].toBool());
    EXPECT_EQ(layout[QStringLiteral("fitToWidth")].toInt(), 1);
    EXPECT_EQ(layout[QStringLiteral("fitToHeight")].toInt(), 0);
    EXPECT_EQ(layout[QStringLiteral("titleRows")].toString(), QStringLiteral("$1:$1"));
    EXPECT_EQ(layout[QStringLiteral("freeze")].toString(), QStringLiteral("A2"));
    EXPECT_EQ(layout[QStringLiteral("autofilter")].toString(), QStringLiteral("A1:I9"));
    EXPECT_EQ(Value(sheet, 2, 7), "Yes");
    EXPECT_EQ(Value(sheet, 3, 9), "Second line");
    EXPECT_EQ(Value(sheet, 7, 1), "Miles\x01\x1f"
                                  "Davis");
    EXPECT_EQ(Value(sheet, 7, 2), "Kind \xEF\xBF\xBD of _x0041_ Blue");
    EXPECT_EQ(Value(sheet, 8, 1), "Кино");

    // The look: bold header, hair borders all round, the two palette fills, the wrapped column.
    const QJsonObject header = CellAt(sheet, 1, 1);
    EXPECT_TRUE(header[QStringLiteral("bold")].toBool());
    EXPECT_EQ(header[QStringLiteral("fill")].toString(), QStringLiteral("FFC0C0C0"));
    for (const QJsonValue side : header[QStringLiteral("border")].toArray())
        EXPECT_EQ(side.toString(), QStringLiteral("hair"));
    EXPECT_FALSE(CellAt(sheet, 2, 1)[QStringLiteral("bold")].toBool());
    EXPECT_EQ(CellAt(sheet, 2, 1)[QStringLiteral("border")].toArray()[0].toString(), QStringLiteral("hair"));
    EXPECT_TRUE(CellAt(sheet, 2, 1)[QStringLiteral("fill")].isNull());
    EXPECT_EQ(CellAt(sheet, 5, 1)[QStringLiteral("fill")].toString(), QStringLiteral("FFCCFFCC"));
    EXPECT_EQ(CellAt(sheet, 6, 3)[QStringLiteral("fill")].toString(), QStringLiteral("FFCCFFCC"));
    EXPECT_TRUE(CellAt(sheet, 6, 3)[QStringLiteral("border")].toArray()[0].isNull());
    for (int row = 1; row <= 9; ++row)
        EXPECT_TRUE(CellAt(sheet, row, 9)[QStringLiteral("wrap")].toBool()) << row;
    EXPECT_FALSE(CellAt(sheet, 2, 1)[QStringLiteral("wrap")].toBool());

    // Widths as fitted: every column with a text has one, none above 80. The library stores a width
    // as whole pixels of the standard font plus its padding, up to 0.9 more than asked.
    const QJsonObject widths = sheet[QStringLiteral("widths")].toObject();
    EXPECT_EQ(widths.size(), 9);
    for (const QString& column : widths.keys())
        EXPECT_LE(widths[column].toDouble(), 80.0 + 0.9) << column.toStdString();
    EXPECT_NEAR(widths[QStringLiteral("2")].toDouble(), FittedWidth("Kind \xff of _x0041_ Blue", false), 0.9);
    EXPECT_NEAR(widths[QStringLiteral("1")].toDouble(),
                FittedWidth("Miles\x01\x1f"
                            "Davis",
                            false),
                0.9);
}
