#pragma once
// The base file type on a freedesktop desktop: a shared-mime-info package for
// application/x-orvisto-base (glob *.ovb), a desktop entry that opens such files with this program,
// and its icon, written into the user's data folder (XDG_DATA_HOME) from the templates in the
// program folder's desktop/ folder; then the desktop's caches are refreshed and the program made the
// type's default, with the tools that are there. Nothing here ever stops the start-up: what cannot
// be written is left out without a message.

#include <string>

namespace orvisto {

inline constexpr char kBaseMimeType[] = "application/x-orvisto-base";
inline constexpr char kDesktopEntryName[] = "orvisto2.desktop";
inline constexpr char kMimePackageName[] = "orvisto2.xml";

struct TAssociationResult {
    bool written = false; // every file is in place with the expected contents
    bool changed = false; // something was (re)written this time
};

// The desktop entry of the template with each Exec line running program (a full path) with the
// template's arguments ("%f", an action's options).
std::string DesktopEntryText(const std::string& templateText, const std::string& program);
// A path quoted for the Exec key of a desktop entry when it needs it.
std::string DesktopExecArgument(const std::string& path);

// Writes the association into dataHome (the XDG data folder) for program; runTools runs
// update-mime-database, update-desktop-database and "xdg-mime default" when something changed.
TAssociationResult RegisterFileType(const std::string& dataHome, const std::string& program, bool runTools);
// The same into the user's own data folder for the running executable.
TAssociationResult RegisterFileType();

} // namespace orvisto
