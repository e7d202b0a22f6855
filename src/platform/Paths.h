#pragma once
// Where the program's own files live: the program folder holds languages/, skins/ and help/.

#include <string>

namespace orvisto {

// The folder of the executable when it holds a languages/ folder, else the installed data folder
// (<prefix>/share/orvisto2 beside the executable's bin/ folder, or the prefix the build was made for).
// Always ends with a path separator.
std::string ProgramFolder();
// Tests and tools point the program folder elsewhere; an empty path restores the rule above.
void SetProgramFolder(const std::string& folder);

// A path with no folder part is taken relative to the program folder.
std::string ResolveInProgramFolder(const std::string& fileName);

// "Orvisto2.ini": in the program folder when that folder is writable, else in the user's
// configuration folder.
std::string SettingsFilePath();

} // namespace orvisto
