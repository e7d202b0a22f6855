#pragma once
// Replacing a file without ever losing it: the new contents go to a temporary file in the same
// folder ("~tmpini.tmp", one more "~" in front while that name is taken), which is flushed, synced
// and renamed over the old file in one step; the folder is synced after. The old file is never
// deleted first, so any failure leaves it exactly as it was.

#include <functional>
#include <string>

class QIODevice;

namespace orvisto {

// Something of that name exists (a dangling link included), so the name is taken.
bool PathExists(const std::string& path);

// writer writes the whole new contents and returns false on any failure.
bool WriteFileAtomically(const std::string& path, const std::function<bool(QIODevice&)>& writer);

}  // namespace orvisto
