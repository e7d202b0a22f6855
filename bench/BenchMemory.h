#pragma once
// Peak resident memory of the benchmark process: the kernel's high-water mark, reset per case.

#include <malloc.h>

#include <fstream>
#include <string>

namespace orvisto::bench {

inline void ResetPeakMemory() {
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

inline double PeakMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0.0;
}

} // namespace orvisto::bench
