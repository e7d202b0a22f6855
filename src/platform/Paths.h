#pragma once
// Where the program's own files live: the program folder holds languages/, skins/ and help/.

#include <string>

namespace orvisto {

// The folder of the executable when it holds a languages/ folder, else the installed data folder
// (<prefix>/share/orvisto2 beside the executable's bin/ folder, or the prefix the build was made for).
// Always ends with a path separator.
std::string ProgramFolder();
// True when the program folder is an installation's data folder rather than the executable's own
// folder: the package manager owns it, so the user's files go to the user's folders instead.
bool ProgramFolderIsShared();
// Tests and tools point the program folder elsewhere (shared: as an installation's data folder); an
// empty path restores the rule above.
void SetProgramFolder(const std::string& folder, bool shared = false);

// A path with no folder part is taken relative to the program folder.
std::string ResolveInProgramFolder(const std::string& fileName);

// A path stored in a base, in this platform's form: bases made on the older platform separate the
// folders of a relative path with "\\", which here is a separator too. A path with a drive (":")
// is left as it is.
std::string StoredPathHere(std::string path);

// The name under which the file `name` stands in folder (ending in a separator): name itself when it
// exists as written, else the first entry whose name equals it without regard to letter case (files
// of the older platform name "ENGLISH.LNG" what is installed as english.lng); empty when none does.
std::string FileNameInFolder(const std::string& folder, const std::string& name);

// While the program folder is not pointed elsewhere, a run may keep its settings file in a folder of
// its own: the test programs do, so that no test leaves a settings file beside the built programs
// (the first real start would then be no first start). An empty folder restores the rule below.
void SetRunSettingsFolder(const std::string& folder);

// "Orvisto2.ini": in the program folder when that folder is writable, else in the user's
// configuration folder. An installation's data folder keeps it only when one was put there.
std::string SettingsFilePath();

// The demo base to open: examples/demo.ovb of the program folder, or, when that folder is shared, a
// copy of examples/ in the user's data folder (files the copy lacks are copied, what the user changed
// stays). The shared original when no copy can be made; empty when the program has no demo base.
std::string DemoBasePath();
// The same with the user's copy in userFolder (a folder of examples/ is made there).
std::string DemoBasePath(const std::string& userFolder);

} // namespace orvisto
