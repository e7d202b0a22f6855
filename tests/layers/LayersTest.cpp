// The tree against CONTRIBUTING.md's folder table, and the checks themselves against small trees
// that break it. ORVISTO_LAYERS_SOURCE names another checkout to check instead of this one.
#include "IncludeRules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace orvisto::layers;

namespace {

// A variable that is set but empty counts as unset. The path has no slash at its end; callers add
// their own.
std::string SourceDir() {
    if (const char* other = std::getenv("ORVISTO_LAYERS_SOURCE"); other && *other) return other;
    return ORVISTO_SOURCE_DIR;
}

// A file that can't be opened gives an empty string, not an error. For CONTRIBUTING.md that
// surfaces as the "no table" entry in the table's errors.
std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Each line starts with a break, so the list can follow a failure message directly and an empty
// list adds nothing.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "\n  " + line;
    return text;
}

std::string Loops(const std::vector<std::vector<std::string>>& loops) {
    std::string text;
    for (const auto& loop : loops) text += "\n  " + JoinLoop(loop);
    return text;
}

// Holds one row for each form of rule ReadLayerTable knows. The text before the table must be
// passed over, and the two-cell table after the blank line must not be reached: read as a row, it
// would put an entry into errors.
const char kSmallTable[] =
    "Some words.\n"
    "\n"
    "| Folder | Holds | Includes from |\n"
    "|---|---|---|\n"
    "| src/platform/ | ports | nothing else of src/ |\n"
    "| src/texts/ | texts | platform |\n"
    "| src/storage/ | the store | platform, texts |\n"
    "| src/records/, src/output/ | subsystems | the folders above, each other |\n"
    "| src/window/ | the main window | every folder above (the session calls storage) |\n"
    "| src/tabulor/ | the exporter | platform, storage |\n"
    "| src/app/ | `main()` | everything |\n"
    "\n"
    "| Other | table |\n";

} // namespace

// Looks the rows up by folder and compares the whole set, so a folder too many fails as well as
// one too few.
TEST(LayerTable, ReadsTheRowsInOrderAndWhatEachMayInclude) {
    const TLayerTable table = ReadLayerTable(kSmallTable);
    ASSERT_TRUE(table.errors.empty()) << Lines(table.errors);
    // Seven rows, though eight folders: records and output share one.
    ASSERT_EQ(table.rows.size(), 7u);
    using S = std::set<std::string>;
    // output stands in its own set because "each other" inserts the whole row. tabulor keeps to
    // the two folders it lists, although more lie above it. app has an empty set, as "everything"
    // sets anyFolder and fills in nothing.
    const struct {
        std::string folder;
        S mayInclude;
        bool any;
    } expected[] = {
        {"platform", S{}, false},
        {"texts", S{"platform"}, false},
        {"storage", S{"platform", "texts"}, false},
        {"output", S{"platform", "texts", "storage", "records", "output"}, false},
        {"window", S{"platform", "texts", "storage", "records", "output"}, false},
        {"tabulor", S{"platform", "storage"}, false},
        {"app", S{}, true},
    };
    for (const auto& e : expected) {
        const TLayerRow* row = table.RowOf(e.folder);
        // Has to stop the test here, since the next lines dereference row.
        ASSERT_NE(row, nullptr) << e.folder;
        EXPECT_EQ(row->mayInclude, e.mayInclude) << e.folder;
        EXPECT_EQ(row->anyFolder, e.any) << e.folder;
    }
    // A folder the table leaves out gives null, which ForbiddenIncludes relies on to report it.
    EXPECT_EQ(table.RowOf("lexara"), nullptr);
}

// storage is row 1 and window row 2, so naming window points down the table and is refused.
// platform, in the same cell, is row 0 and raises nothing, hence exactly one error.
TEST(LayerTable, ATableThatLetsAFolderIncludeALaterOneOrIsMissingIsAnError) {
    const TLayerTable upward = ReadLayerTable("| Folder | Holds | Includes from |\n|---|---|---|\n"
                                              "| src/platform/ | ports | nothing |\n"
                                              "| src/storage/ | store | platform, window |\n"
                                              "| src/window/ | windows | the folders above |\n");
    ASSERT_EQ(upward.errors.size(), 1u) << Lines(upward.errors);
    EXPECT_NE(upward.errors[0].find("window"), std::string::npos);
    // Without the header line no row is ever read, and the reader must say so: an empty table with
    // no errors would look like a valid one.
    EXPECT_FALSE(ReadLayerTable("# Working on it\nno table here\n").errors.empty());
}

// Most cases break one rule at most, by design of the pairs: PrintUnit is itself a window file, so
// its include of a window header offends the folder order alone, and QtFiles.h lies in the
// includer's own folder, so it offends the window rule alone.
TEST(LayerRules, WhichIncludesTheTableForbids) {
    const TLayerTable table = ReadLayerTable(kSmallTable);
    const struct {
        std::string file, header;
        std::string fault; // empty: allowed
    } cases[] = {
        {"storage/Catalogue.cpp", "texts/LanguageTexts.h", ""},
        {"storage/Catalogue.cpp", "storage/Catalogue.h", ""},
        {"storage/Catalogue.cpp", "records/RecordList.h", "src/storage/ may not include src/records/"},
        {"platform/Paths.cpp", "texts/LanguageTexts.h", "src/platform/ may not include src/texts/"},
        {"texts/LanguageTexts.cpp", "storage/LogFile.h", "src/texts/ may not include src/storage/"},
        {"records/RecordCommands.cpp", "output/Report.h", ""},
        {"output/Report.cpp", "records/RecordCommands.h", ""},
        // A subsystem's window including the main window's port: the circle this rule exists for.
        {"output/PrintUnit.cpp", "window/QtUserInterface.h", "src/output/ may not include src/window/"},
        {"window/MainFormUnit.cpp", "records/RecordEditUnit.h", ""},
        {"window/CatalogueSession.cpp", "storage/Catalogue.h", ""},
        {"tabulor/TabulorSession.cpp", "storage/BaseModel.h", ""},
        {"tabulor/TabulorSession.cpp", "texts/LanguageTexts.h", "src/tabulor/ may not include src/texts/"},
        {"app/Orvisto2.cpp", "window/MainFormUnit.h", ""},
        {"app/Orvisto2.cpp", "tabulor/TabulorUnit.h", ""},
        {"records/RecordEditor.cpp", "records/RecordEditUnit.h", "a core file includes a window header"},
        {"storage/BaseFile.cpp", "storage/QtFiles.h", "a core file includes a window header"},
        {"records/RecordEditUnit.cpp", "records/RecordEditor.h", ""},
        {"records/QtRecordWindows.cpp", "records/RecordEditUnit.h", ""},
        {"storage/BaseFile.cpp", "gtest/gtest.h", ""}, // not a header of src/
        {"newfolder/Thing.cpp", "storage/BaseFile.h", "src/newfolder/ is not in the folder table"},
    };
    // A graph of one file with one include per case, so a fault can come from nowhere else. The
    // header has no entry of its own, which is why gtest/gtest.h passes as foreign.
    for (const auto& c : cases) {
        TIncludeGraph graph;
        graph[c.file] = {c.header};
        const std::vector<std::string> faults = ForbiddenIncludes(graph, table);
        if (c.fault.empty()) {
            EXPECT_TRUE(faults.empty()) << c.file << " -> " << c.header << Lines(faults);
        } else {
            // Exactly one fault, so a case that trips a second rule fails too. The size must be
            // asserted before faults[0] is read.
            ASSERT_EQ(faults.size(), 1u) << c.file << " -> " << c.header << Lines(faults);
            EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];
        }
    }
}

// The edges of the rule: "Unit" counts at the end of the name and not at its start, a bare "Qt" is
// prefix enough, and in lexara/ the Qt prefix does not count.
TEST(LayerRules, WindowFilesByName) {
    const struct {
        std::string path;
        bool window;
    } cases[] = {
        {"window/MainFormUnit.h", true}, {"window/QtUserInterface.cpp", true},
        {"texts/QtText.h", true},        {"window/CatalogueSession.h", false},
        {"list/RecordList.cpp", false},  {"dictionaries/DictioUnit.cpp", true},
        {"lexara/LexaraUnit.cpp", true}, {"lexara/QtLanguageFile.cpp", false},
        {"output/UnitPrices.h", false},  {"settings/Qt.h", true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsWindowFile(c.path), c.window) << c.path;
}

// Blanks before and after the # are allowed. Angle brackets, a commented include and one within a
// macro's text must all be passed over.
TEST(LayerRules, QuotedIncludesAreRead) {
    const std::string text = "#include \"list/RecordList.h\"\n"
                             "  #  include \"storage/BaseFile.h\" // the layer\n"
                             "#include <QString>\n"
                             "// #include \"window/MainFormUnit.h\" is a comment, not an include\n"
                             "#define X \"#include \\\"y.h\\\"\"\n";
    EXPECT_EQ(QuotedIncludes(text), (std::vector<std::string>{"list/RecordList.h", "storage/BaseFile.h"}));
}

// A loop of three headers, with a .cpp that leads into it at two places. The search starts at
// A.cpp, the first key in map order, and goes on through A.h, B.h and C.h back to A.h.
TEST(IncludeLoops, FoundBetweenFilesAndBetweenFolders) {
    TIncludeGraph graph;
    graph["storage/A.h"] = {"storage/B.h"};
    graph["storage/B.h"] = {"storage/C.h"};
    graph["storage/C.h"] = {"storage/A.h"};
    graph["storage/A.cpp"] = {"storage/A.h", "storage/C.h"};
    const auto loops = FileLoops(graph);
    // A.cpp also includes C.h, but C.h is done by then, so no second loop is added.
    ASSERT_EQ(loops.size(), 1u) << Loops(loops);
    // A.cpp was on the path when the loop closed; it must not show up in the result.
    EXPECT_EQ(JoinLoop(loops[0]), "storage/A.h -> storage/B.h -> storage/C.h -> storage/A.h");
    EXPECT_TRUE(FolderLoops(graph).empty()) << "one folder is no loop of folders";

    // No file includes itself back, but each folder reaches the other.
    TIncludeGraph folders;
    folders["records/RecordCommands.cpp"] = {"output/Report.h"};
    // The headers need entries even with no includes: FolderLoops drops an include whose header is
    // not in the graph, and both edges would be lost.
    folders["output/Report.h"] = {};
    folders["output/Report.cpp"] = {"records/RecordCommands.h"};
    folders["records/RecordCommands.h"] = {};
    EXPECT_TRUE(FileLoops(folders).empty());
    const auto folderLoops = FolderLoops(folders);
    ASSERT_EQ(folderLoops.size(), 1u) << Loops(folderLoops);
    // Which folder comes first is left open; what counts is that the loop ends where it began.
    EXPECT_EQ(folderLoops[0].front(), folderLoops[0].back());
    // Two folders and the first one again.
    EXPECT_EQ(folderLoops[0].size(), 3u);
}

// The list runs over a line break and must stop at its own bracket, leaving out the set(Y a) after
// it.
TEST(LayerRules, TheBuiltFoldersAreReadFromCMake) {
    EXPECT_EQ(BuiltFolders("project(X)\nset(ORVISTO_CORE_DIRS platform texts\n    storage)\nset(Y a)\n"),
              (std::vector<std::string>{"platform", "texts", "storage"}));
    EXPECT_TRUE(BuiltFolders("set(OTHER_DIRS a b)").empty());
}

// S.h is reached both directly and through L.h. Meeting a node again is no loop unless it is still
// on the path, so this fails if done nodes are confused with open ones.
TEST(IncludeLoops, SharedHeadersAreNoLoop) {
    TIncludeGraph graph;
    graph["window/A.cpp"] = {"list/L.h", "storage/S.h"};
    graph["list/L.h"] = {"storage/S.h"};
    graph["storage/S.h"] = {"platform/P.h"};
    graph["platform/P.h"] = {};
    EXPECT_TRUE(FileLoops(graph).empty());
    EXPECT_TRUE(FolderLoops(graph).empty());
}

// ---- The tree ---------------------------------------------------------------------------------------

class LayersOfTheTree : public ::testing::Test {
protected:
    // Runs anew for each TEST_F, so every test reads the tree itself and none depends on another's
    // order. A missing src folder throws here.
    void SetUp() override {
        table = ReadLayerTable(ReadText(SourceDir() + "/CONTRIBUTING.md"));
        graph = ReadIncludeGraph(SourceDir() + "/src");
    }
    TLayerTable table;
    TIncludeGraph graph;
};

TEST_F(LayersOfTheTree, TheTableAndTheIncludesAreRead) {
    ASSERT_TRUE(table.errors.empty()) << Lines(table.errors);
    for (const char* folder : {"platform", "texts", "storage", "settings", "list", "window", "app"})
        EXPECT_NE(table.RowOf(folder), nullptr) << folder;
    // Guards against a reader that finds nothing and so passes every check.
    ASSERT_TRUE(graph.count("list/RecordList.cpp"));
    // operator[] would add an empty entry for an unknown path; the assertion above rules that out.
    const auto& includes = graph["list/RecordList.cpp"];
    EXPECT_NE(std::find(includes.begin(), includes.end(), "list/RecordList.h"), includes.end());
    // A loose lower bound, there to catch a walk that stops early, not to count the files.
    EXPECT_GT(graph.size(), 100u);
}

// Rests on the test above: with a table or graph that failed to load this check says little.
TEST_F(LayersOfTheTree, NoIncludeGoesDownTheTable) {
    const std::vector<std::string> faults = ForbiddenIncludes(graph, table);
    EXPECT_TRUE(faults.empty()) << "includes against the folder table of CONTRIBUTING.md:" << Lines(faults);
}

TEST_F(LayersOfTheTree, EveryFolderOfTheTableIsBuilt) {
    // tabulor/, lexara/ and cli/ have libraries of their own, app/ the programs.
    const std::set<std::string> ownTargets = {"tabulor", "lexara", "cli", "app"};
    // An empty list means the set() was not found, which is reported apart from a real difference.
    const std::vector<std::string> built = BuiltFolders(ReadText(SourceDir() + "/CMakeLists.txt"));
    ASSERT_FALSE(built.empty()) << "no ORVISTO_CORE_DIRS in CMakeLists.txt";
    std::set<std::string> tabled;
    for (const TLayerRow& row : table.rows)
        for (const std::string& folder : row.folders)
            if (!ownTargets.count(folder)) tabled.insert(folder);
    // Compared as sets, so order and repeats don't matter, and it fails both ways: a tabled folder
    // that isn't built and a built folder that isn't tabled.
    EXPECT_EQ(std::set<std::string>(built.begin(), built.end()), tabled)
        << "ORVISTO_CORE_DIRS of CMakeLists.txt and the folder table of CONTRIBUTING.md differ";
}

// The two are separate checks: folders can include each other in a circle while no file does.
TEST_F(LayersOfTheTree, NoLoopOfIncludes) {
    const auto files = FileLoops(graph);
    EXPECT_TRUE(files.empty()) << "files including each other:" << Loops(files);
    const auto folders = FolderLoops(graph);
    EXPECT_TRUE(folders.empty()) << "folders including each other:" << Loops(folders);
}
