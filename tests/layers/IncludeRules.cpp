/*
 * Turns a Markdown folder table and the quoted #include lines of a source tree into two plain
 * structures, then checks one against the other. ReadLayerTable gives the rows with the folders
 * each may include; ReadIncludeGraph gives each file's includes, keyed by its path below the root.
 * ForbiddenIncludes needs both, while FileLoops and FolderLoops need the graph alone: they reduce
 * it to edges and leave the search to FindLoops. Findings come back as lists, empty when there are
 * none; faults in the table itself wait in TLayerTable::errors for the caller to look at first.
 */
#include "IncludeRules.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

namespace orvisto::layers {

namespace fs = std::filesystem;

namespace {

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// getline yields nothing after a final '|', so the closing bar adds no cell, while the opening bar
// gives an empty one that is dropped. Empty cells further in are kept, so the caller can go by
// position.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, '|')) cells.push_back(Trim(cell));
    // "| a | b |" splits into "", "a", "b".
    if (!cells.empty() && cells.front().empty()) cells.erase(cells.begin());
    return cells;
}

// A path without a slash comes back whole: find gives npos and substr then takes everything.
std::string FolderOf(const std::string& path) {
    return path.substr(0, path.find('/'));
}

std::string StemOf(const std::string& path) {
    return fs::path(path).stem().string();
}

} // namespace

// The pointer goes into rows, so it holds until rows changes or the table is destroyed. Null means
// no row names the folder.
const TLayerRow* TLayerTable::RowOf(const std::string& folder) const {
    for (const TLayerRow& row : rows)
        if (std::find(row.folders.begin(), row.folders.end(), folder) != row.folders.end()) return &row;
    return nullptr;
}

// Two passes: the first collects the rows and their third cells, the second turns those cells into
// mayInclude. A rule may name a folder of a later row, and that can be told from an ordinary word
// once all rows are known. Faults go into errors and reading goes on.
TLayerTable ReadLayerTable(const std::string& text) {
    TLayerTable table;
    std::istringstream in(text);
    std::string line;
    bool inTable = false;
    const std::regex folderName(R"(src/([a-z]+)/)");
    const std::regex word(R"([a-z]+)");
    std::vector<std::string> laterCells; // the "includes from" cells, read once every row is known
    while (std::getline(in, line)) {
        const std::vector<std::string> cells = Cells(line);
        if (!inTable) {
            inTable = cells.size() == 3 && cells[0] == "Folder" && cells[2] == "Includes from";
            continue;
        }
        // The first line that doesn't begin with a bar, a blank one included, ends the table, so a
        // second table further down is not read.
        if (Trim(line).empty() || Trim(line)[0] != '|') break;
        if (cells.size() != 3) {
            table.errors.push_back("a row of the folder table without three cells: " + line);
            continue;
        }
        if (cells[0].find_first_not_of("-") == std::string::npos) continue; // the header's rule
        TLayerRow row;
        for (std::sregex_iterator it(cells[0].begin(), cells[0].end(), folderName), end; it != end; ++it)
            row.folders.push_back((*it)[1]);
        if (row.folders.empty()) table.errors.push_back("a row of the folder table names no folder: " + line);
        // Pushed even without folders: rows and laterCells must stay equally long, as the second
        // pass pairs them by index.
        table.rows.push_back(row);
        laterCells.push_back(cells[2]);
    }
    if (!inTable) table.errors.push_back("no table under \"| Folder | Holds | Includes from |\"");

    for (size_t r = 0; r < table.rows.size(); ++r) {
        TLayerRow& row = table.rows[r];
        std::string rule = laterCells[r];
        std::transform(rule.begin(), rule.end(), rule.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        // "Above" means earlier in the text: for the fourth row, r = 3, the folders of rows 0 to 2
        // go in.
        auto below = [&] {
            for (size_t k = 0; k < r; ++k)
                row.mayInclude.insert(table.rows[k].folders.begin(), table.rows[k].folders.end());
        };
        // Looked for before the branches that end the turn, since "the folders above, each other"
        // must give both the row's own folders and those before it.
        if (rule.find("each other") != std::string::npos)
            row.mayInclude.insert(row.folders.begin(), row.folders.end());
        // rfind from position 0 tests the start of the rule alone, so "nothing else of src/"
        // matches too.
        if (rule.rfind("nothing", 0) == 0) continue;
        if (rule.rfind("everything", 0) == 0) {
            row.anyFolder = true;
            continue;
        }
        if (rule.find("folders above") != std::string::npos ||
            rule.find("folder above") != std::string::npos) {
            below();
            continue;
        }
        // A remark in brackets is cut off first, or a folder named in it would count as permitted.
        const std::string names = rule.substr(0, rule.find('('));
        for (std::sregex_iterator it(names.begin(), names.end(), word), end; it != end; ++it) {
            const std::string name = (*it)[0];
            size_t at = table.rows.size();
            for (size_t k = 0; k < table.rows.size(); ++k)
                if (std::find(table.rows[k].folders.begin(), table.rows[k].folders.end(), name) !=
                    table.rows[k].folders.end())
                    at = k;
            if (at == table.rows.size()) continue; // not a folder's name
            // A row may name just the rows before it: with r = 2, rows 0 and 1 pass, while 2 or 3
            // is reported and stays out of mayInclude.
            if (at >= r)
                table.errors.push_back("src/" + row.folders.front() + "/ may include " + name +
                                       ", which the table lists at or after it");
            else
                row.mayInclude.insert(name);
        }
    }
    return table;
}

// The pattern is tied to the start of the line, so an include behind // is not taken.
std::vector<std::string> QuotedIncludes(const std::string& text) {
    std::vector<std::string> includes;
    static const std::regex include(R"re(^[ \t]*#[ \t]*include[ \t]*"([^"]+)")re");
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_search(line, m, include)) includes.push_back(m[1]);
    }
    return includes;
}

// The directory iterator throws if srcFolder can't be opened. A file that can't be read gets an
// entry without includes.
TIncludeGraph ReadIncludeGraph(const std::string& srcFolder) {
    TIncludeGraph graph;
    for (const auto& entry : fs::recursive_directory_iterator(srcFolder)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        std::ifstream file(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        // generic_string gives forward slashes on Windows too. The keys must equal the includes as
        // the sources write them, since the checks look headers up by that text.
        graph[fs::relative(entry.path(), srcFolder).generic_string()] = QuotedIncludes(text.str());
    }
    return graph;
}

// The size test keeps the start passed to compare from wrapping round on stems under four letters.
bool IsWindowFile(const std::string& path) {
    const std::string stem = StemOf(path);
    const bool unit = stem.size() >= 4 && stem.compare(stem.size() - 4, 4, "Unit") == 0;
    if (FolderOf(path) == "lexara") return unit;
    return unit || stem.rfind("Qt", 0) == 0;
}

// One include can break both rules and then gives two faults. Faults follow the graph's path
// order; those for unlisted folders come last, one per folder however many files it has, as
// missing is a set.
std::vector<std::string> ForbiddenIncludes(const TIncludeGraph& graph, const TLayerTable& table) {
    std::vector<std::string> faults;
    std::set<std::string> missing;
    for (const auto& [file, includes] : graph) {
        const std::string folder = FolderOf(file);
        const TLayerRow* row = table.RowOf(folder);
        if (!row) {
            missing.insert(folder);
            continue;
        }
        for (const std::string& header : includes) {
            const size_t slash = header.find('/');
            if (slash == std::string::npos) continue; // not a header of src/
            const std::string target = header.substr(0, slash);
            if (!table.RowOf(target)) {
                // A target without a row is a fault if the graph holds that header, for then it
                // does lie in the tree.
                if (graph.count(header)) missing.insert(target);
                continue; // a header of another tree (tests/, bench/)
            }
            // Independent of the folder rule, so it also catches an include within one folder.
            if (folder != "app" && !IsWindowFile(file) && IsWindowFile(header))
                faults.push_back(file + " includes " + header + ": a core file includes a window header");
            if (target != folder && !row->anyFolder && !row->mayInclude.count(target))
                faults.push_back(file + " includes " + header + ": src/" + folder + "/ may not include src/" +
                                 target + "/");
        }
    }
    for (const std::string& folder : missing)
        faults.push_back("src/" + folder + "/ is not in the folder table of CONTRIBUTING.md");
    return faults;
}

// Depth-first search: an edge to a node still on the path closes a loop. Nodes marked done are not
// entered again, which keeps the recursion finite on cyclic input. A node without an entry in
// graph counts as one without edges.
std::vector<std::vector<std::string>> FindLoops(const std::map<std::string, std::set<std::string>>& graph) {
    std::vector<std::vector<std::string>> loops;
    std::map<std::string, int> state; // 1 on the path, 2 done
    std::vector<std::string> path;
    std::function<void(const std::string&)> visit = [&](const std::string& node) {
        state[node] = 1;
        path.push_back(node);
        if (const auto it = graph.find(node); it != graph.end())
            for (const std::string& next : it->second) {
                const int seen = state.count(next) ? state[next] : 0;
                if (seen == 1) {
                    // State 1 means next is on path, so find succeeds. With the path X, A, B and
                    // an edge from B to A the result is A, B, A; X led there but is no part of it.
                    std::vector<std::string> loop(std::find(path.begin(), path.end(), next), path.end());
                    loop.push_back(next);
                    loops.push_back(loop);
                } else if (seen == 0) {
                    visit(next);
                }
            }
        path.pop_back();
        state[node] = 2;
    };
    for (const auto& [node, next] : graph)
        if (!state.count(node)) visit(node);
    return loops;
}

// Headers outside the graph are dropped: nothing is known of their includes, so they can't lead
// back.
std::vector<std::vector<std::string>> FileLoops(const TIncludeGraph& graph) {
    std::map<std::string, std::set<std::string>> edges;
    for (const auto& [file, includes] : graph)
        for (const std::string& header : includes)
            if (graph.count(header)) edges[file].insert(header);
    return FindLoops(edges);
}

// Includes within a folder are left out, or such a folder would be reported as a loop of itself.
std::vector<std::vector<std::string>> FolderLoops(const TIncludeGraph& graph) {
    std::map<std::string, std::set<std::string>> edges;
    for (const auto& [file, includes] : graph)
        for (const std::string& header : includes)
            if (graph.count(header) && FolderOf(header) != FolderOf(file))
                edges[FolderOf(file)].insert(FolderOf(header));
    return FindLoops(edges);
}

std::string JoinLoop(const std::vector<std::string>& loop) {
    std::string text;
    for (const std::string& node : loop) text += (text.empty() ? "" : " -> ") + node;
    return text;
}

// [^)]* runs over line breaks and >> splits at them as at spaces, so the list may span lines. No
// match gives an empty list.
std::vector<std::string> BuiltFolders(const std::string& cmakeText) {
    std::vector<std::string> folders;
    std::smatch m;
    static const std::regex dirs(R"(set\(ORVISTO_CORE_DIRS([^)]*)\))");
    if (!std::regex_search(cmakeText, m, dirs)) return folders;
    std::istringstream in(m[1].str());
    for (std::string folder; in >> folder;) folders.push_back(folder);
    return folders;
}

} // namespace orvisto::layers
