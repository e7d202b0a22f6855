#pragma once
// Where the speed code of parsing, deciphering, loading and sorting takes over from the plain
// path. Passed to the operations that use it; tests lower the thresholds (or raise them) to run
// either path on small bases.

#include <cstddef>

namespace orvisto {

struct TSpeedOptions {
    // Files of at least this size are parsed, and their values deciphered, in two parts at once.
    size_t parallelParseBytes = size_t(4) << 20;
    // The line scan may use the wider vector instructions where the processor has them.
    bool wideScan = true;
    // Bases of at least this many records are loaded in chunks on two threads.
    size_t parallelLoadRecords = 20000;
    // From this many rows on, sorting reads the rows' keys on two threads.
    size_t parallelSortRows = 20000;
    // A sort whose rows are in order but for the last one (a record just added) places that row
    // by a binary search instead of sorting every row.
    bool placeLastRow = true;
    // From this many rows on, the filter pass tests the two halves of the rows at once.
    size_t parallelFilterRows = 20000;

    // Every two-thread path taken, whatever the size (the wide scan as the processor allows).
    static TSpeedOptions AlwaysParallel() { return {1, true, 1, 1, true, 1}; }
    // The plain paths only: one thread, the baseline line scan.
    static TSpeedOptions Sequential() {
        return {size_t(-1), false, size_t(-1), size_t(-1), true, size_t(-1)};
    }
};

} // namespace orvisto
