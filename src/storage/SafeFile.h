#pragma once
// Replacing a file without ever losing it: the new contents go to a temporary file in the same
// folder ("~tmpini.tmp", one more "~" in front while that name is taken), which is flushed, synced
// and renamed over the old file in one step; the folder is synced after. The old file is never
// deleted first, so any failure leaves it exactly as it was, and a failed temporary file is removed.
//
// A temporary file is locked (flock) for as long as it is written. A leftover that nobody holds
// locked (a save that was killed) is stale: its name is taken over instead of adding a "~". When
// every name of up to the longest file name is held, a unique name is made instead.

#include <functional>
#include <string>

class QIODevice;

namespace orvisto {

// Something of that name exists (a dangling link included), so the name is taken.
bool PathExists(const std::string& path);

// The file a path finally names: symbolic links followed (also to a target that does not exist
// yet), relative targets taken from the link's folder. The path itself when it is no link.
std::string LinkTarget(const std::string& path);

// Sets the mode of the open file fd to that of the file at model, and its owner and group too
// where the process may (each part that is refused is left as it is). Nothing when model is
// missing.
void TakeModeOf(int fd, const std::string& model);

// writer writes the whole new contents and returns false on any failure. A path that is a symbolic
// link is written through to its target. The new file takes the mode, owner and group of modeFrom
// (default: the file it replaces) where allowed.
bool WriteFileAtomically(const std::string& path, const std::function<bool(QIODevice&)>& writer,
                         const std::string& modeFrom = {});

} // namespace orvisto
