#pragma once
// The folder rule of CONTRIBUTING.md, read from its table, and the checks of src/'s includes against
// it: no include down the table, no window header in a core file, no loop of includes between files
// or between folders.

#include <map>
#include <set>
#include <string>
#include <vector>

namespace orvisto::layers {

// One row of the table: its folders, and the folders their files may include besides their own.
// anyFolder: "everything".
struct TLayerRow {
    std::vector<std::string> folders;
    std::set<std::string> mayInclude;
    bool anyFolder = false;
};

struct TLayerTable {
    std::vector<TLayerRow> rows; // lowest first
    std::vector<std::string> errors;
    const TLayerRow* RowOf(const std::string& folder) const;
};

// The table under the header "| Folder | Holds | Includes from |" of text (CONTRIBUTING.md). The last
// column reads "nothing ...", "everything", "the folders above", "every folder above", a list of
// folder names, and "each other" for the folders of one row; a name of a later row is an error.
TLayerTable ReadLayerTable(const std::string& text);

// Each file of src/ (its path below src/, "list/RecordList.h") with the quoted includes it names.
using TIncludeGraph = std::map<std::string, std::vector<std::string>>;
TIncludeGraph ReadIncludeGraph(const std::string& srcFolder);
// The quoted includes of one file's text.
std::vector<std::string> QuotedIncludes(const std::string& text);

// A window file by its name: ...Unit or Qt... (in lexara/ only ...Unit). The programs of app/ are
// neither window nor core and may include both.
bool IsWindowFile(const std::string& path);

// "file includes header: why" for every include the table forbids, and for a folder of src/ the
// table leaves out.
std::vector<std::string> ForbiddenIncludes(const TIncludeGraph& graph, const TLayerTable& table);

// Every loop of the graph, each as its nodes with the first repeated at the end.
std::vector<std::vector<std::string>> FindLoops(const std::map<std::string, std::set<std::string>>& graph);
// The loops of includes between files, and between folders (one folder including another that
// includes it back).
std::vector<std::vector<std::string>> FileLoops(const TIncludeGraph& graph);
std::vector<std::vector<std::string>> FolderLoops(const TIncludeGraph& graph);

std::string JoinLoop(const std::vector<std::string>& loop);

// The folders of "set(ORVISTO_CORE_DIRS ...)" in text (CMakeLists.txt): the folders whose files are
// built into the core and window libraries.
std::vector<std::string> BuiltFolders(const std::string& cmakeText);

} // namespace orvisto::layers
