#pragma once
// The main window's commands on whole bases that need only the catalogue and the user-interface
// port: opening a base chosen in the file dialog and saving the current base under another name.

#include <string>

namespace orvisto {

class TCatalogue;
class TUserInterface;
struct TFileChoice;

// The choice of the file dialog "OpenBase" (open) or "SaveBase" (save as), starting in the folder
// of baseFile (empty: the current folder): base files and all files, ".ovb" added to a bare name.
TFileChoice BaseFileChoice(bool save, const std::string& baseFile);

// The open command: the dialog, then the opening of the chosen file (a missing file is reported by
// the opening). currentBase is the base of the current tab or -1. The index of the base, or -1.
int OpenBaseCommand(TCatalogue& catalogue, TUserInterface& ui, int currentBase);

// The plain save: base b written to its own file now, as the autosave writes it. False when it is
// read-only or its write-out failed (the message has then gone to the user; its changes stay).
bool SaveBaseCommand(TCatalogue& catalogue, TUserInterface& ui, int b);

// Save As of the base of the current tab b: the dialog in its folder, then the copy, which stays
// open in the base's place. True when the copy is open.
bool SaveBaseAsCommand(TCatalogue& catalogue, TUserInterface& ui, int b);

} // namespace orvisto
