#pragma once
// Large bases for the benchmarks and the generator's own test. A generated base looks like one a
// collector has used for years: every section and key the program writes, realistic UTF-8 names,
// loans, owners, pictures and the gaps that erased records leave. The same seed always gives the
// same file, and the protected variant holds the same values as the plain one, only enciphered.

#include <cstdint>
#include <string>

namespace orvisto::bench {

// Column layout of every generated base (type codes as stored in "Format").
inline constexpr int kGeneratedColumns = 10;
inline constexpr int32_t kGeneratedColumnCodes[kGeneratedColumns] = {0, 1, 2, 31, 42, 5, 6, 7, 8, 9};
inline constexpr int kGeneratedDicts = 3;
inline constexpr int kGeneratedContacts = 30;
inline constexpr int kGeneratedOwnCarriers = 2;

// The password and seed of the cached benchmark bases.
inline constexpr char kBenchPassword[] = "bench-пароль";
inline constexpr uint32_t kBenchSeed = 20240601u;

struct TGeneratedBase {
    bool written = false;  // the file was written out
    int32_t records = 0;   // record sections (with "Ent")
    int32_t lastId = 0;    // highest record number handed out; erased numbers included
    int32_t createDay = 0; // "CreateDate"
};

// Writes a base of `records` records to path (an existing file is replaced). A non-empty password
// makes a base with a full password: "Password" = 1, "CheckSum" present, every value outside
// "Common" enciphered.
TGeneratedBase GenerateBase(const std::string& path, int records, const std::string& password, uint32_t seed);

// Folder of the cached bases: $ORVISTO_BENCH_CACHE, else bench-cache beside the bin folder.
std::string BenchCacheFolder();
// Path of a cached base of that size (protected with kBenchPassword or plain), generated with
// kBenchSeed on first use. Empty when it cannot be written.
std::string CachedBase(int records, bool protectedBase);

} // namespace orvisto::bench
