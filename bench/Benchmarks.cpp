// Storage benchmarks on generated bases of 10000 and 100000 records (and 1000000 with --large).
// Each store operation is set beside its floor: reading the file's bytes, writing as many bytes
// durably. The budgets are ratios of medians taken in one run:
//   BM_ParseBase     <= 5 x BM_ReadFile
//   BM_DecipherBase  <= 8 x BM_ReadFile
//   BM_WriteBase     <= 3 x BM_WriteFile
// BM_ReadFile and BM_WriteFile work on the plain base; the protected base is larger (file_MB).
// The library reports each case as <name>/<N>/repeats:5/real_time_median (and _mean, ...).
// Counters: file_MB (size of the base on disk), peak_MB (peak resident memory while the case ran:
// the kernel's high-water mark VmHWM, reset when the case starts) and maxrss_MB (getrusage
// ru_maxrss, which Linux takes from the same high-water mark, so it is reset with it).
#include "BaseGenerator.h"
#include "BenchMemory.h"
#include "Measured.h"

#include "storage/BaseFile.h"
#include "storage/BaseFormat.h"
#include "storage/Catalogue.h"
#include "storage/MyIniFiles.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using orvisto::ColumnKey;
using orvisto::TIniFile;
namespace BaseKey = orvisto::BaseKey;
namespace gen = orvisto::bench;

std::string ReadAll(const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    struct stat st;
    if (::fstat(fd, &st) == 0) {
        bytes.resize(size_t(st.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        bytes.resize(done);
    }
    ::close(fd);
    return bytes;
}

// Writes bytes to a new file, flushes it to the disk and renames it over target: what any save
// that cannot lose the old file must do at least.
bool WriteDurably(const std::string& temp, const std::string& target, const std::string& bytes) {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    const bool ok = done == bytes.size() && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !ok || ::rename(temp.c_str(), target.c_str()) != 0) return false;
    // The rename itself is made durable too, as the store does.
    const std::string folder = target.substr(0, target.rfind('/'));
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

double FileMegabytes(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? double(st.st_size) / (1024.0 * 1024.0) : 0.0;
}

// Peak resident memory per case: freed heap goes back to the system first (the generator may have
// run just before), then the kernel's high-water mark (VmHWM) is reset.
using orvisto::bench::PeakMegabytes;
using orvisto::bench::ResetPeakMemory;

void SetMemoryCounters(benchmark::State& state, const std::string& path) {
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["maxrss_MB"] = double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    state.counters["peak_MB"] = PeakMegabytes();
    state.counters["file_MB"] = FileMegabytes(path);
}

// A scratch folder beside the cached bases, on the same file system, for the write cases.
std::string WorkFolder() {
    const std::string folder = gen::BenchCacheFolder() + "/work-" + std::to_string(::getpid());
    QDir().mkpath(QString::fromStdString(folder));
    return folder;
}

void RemoveWorkFolder(const std::string& folder) {
    QDir(QString::fromStdString(folder)).removeRecursively();
}

std::string BaseOrSkip(benchmark::State& state, bool protectedBase) {
    const std::string path = gen::CachedBase(int(state.range(0)), protectedBase);
    if (path.empty()) state.SkipWithError("the generated base could not be written");
    return path;
}

std::string_view TrimmedName(std::string_view line) {
    size_t end = line.find('=');
    if (end == std::string_view::npos) return {};
    size_t begin = 0;
    while (begin < end && static_cast<unsigned char>(line[begin]) <= 32) ++begin;
    while (end > begin && static_cast<unsigned char>(line[end - 1]) <= 32) --end;
    return line.substr(begin, end - begin);
}

// ---- Cases -------------------------------------------------------------------------------------------

void BM_ReadFile(benchmark::State& state) {
    const std::string path = BaseOrSkip(state, false);
    if (path.empty()) return;
    ResetPeakMemory();
    size_t bytes = 0;
    for (auto _ : state) {
        std::string data = ReadAll(path);
        bytes = data.size();
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
    SetMemoryCounters(state, path);
}

// Not budgeted: building the document alone (reading and splitting into sections and lines),
// the first part of BM_ParseBase.
void BM_OpenDocument(benchmark::State& state) {
    const std::string path = BaseOrSkip(state, false);
    if (path.empty()) return;
    ResetPeakMemory();
    for (auto _ : state) {
        TIniFile ini(path, true);
        benchmark::DoNotOptimize(ini.SectionCount());
    }
    SetMemoryCounters(state, path);
}

// Opening as loading does it: the document is built, then every value is read in file order by
// its key, with one batch read per section, so the store's cursors meet each key one or two
// comparisons away. The sections are shared out as loading shares out the records of a base of
// as many (LoadsInChunks, TakeLoadChunksInTurn): for a large one, in chunks that two threads take
// in turn, each chunk read in file order through a cursor of its own that starts at its first
// section.
// Loading knows its key names; so that the loop measures the store and not a scan of its own, the
// keys of every section are listed once beforehand from a first parse of the same file (record
// sections share a handful of key lists).
struct TFileOrderKeys {
    std::vector<TIniFile::TKeyList> lists;
    std::vector<uint32_t> listOfSection;
    size_t widest = 0;
    size_t values = 0;
};

TFileOrderKeys ListKeysInFileOrder(const std::string& path) {
    TFileOrderKeys keys;
    std::map<std::vector<std::string>, uint32_t> known;
    TIniFile ini(path, true);
    for (size_t s = 0; s < ini.SectionCount(); ++s) {
        std::vector<std::string> names;
        for (size_t l = 0; l < ini.LineCount(s); ++l) {
            const std::string_view key = TrimmedName(ini.Line(s, l));
            if (!key.empty()) names.emplace_back(key);
        }
        keys.widest = std::max(keys.widest, names.size());
        keys.values += names.size();
        const auto [it, added] = known.try_emplace(names, uint32_t(keys.lists.size()));
        if (added) {
            TIniFile::TKeyList& list = keys.lists.emplace_back();
            for (const std::string& name : names) list.Add(name, "");
        }
        keys.listOfSection.push_back(it->second);
    }
    return keys;
}

// The summed lengths of every value of sections [from, to), read in order through cursor.
size_t ReadSections(const TIniFile& ini, const TFileOrderKeys& keys, size_t from, size_t to,
                    TIniFile::TReadCursor& cursor) {
    std::vector<std::string_view> found(keys.widest);
    size_t total = 0;
    for (size_t s = from; s < to; ++s) {
        const TIniFile::TKeyList& list = keys.lists[keys.listOfSection[s]];
        ini.ReadKeys(cursor, ini.SectionName(s), list, found.data());
        for (size_t i = 0; i < list.size(); ++i) total += found[i].size();
    }
    return total;
}

void BM_ParseBase(benchmark::State& state) {
    const std::string path = BaseOrSkip(state, false);
    if (path.empty()) return;
    const TFileOrderKeys keys = ListKeysInFileOrder(path);
    ResetPeakMemory();
    for (auto _ : state) {
        TIniFile ini(path, true);
        const size_t sections = std::min(ini.SectionCount(), keys.listOfSection.size());
        std::vector<size_t> totals(std::max<size_t>(1, orvisto::LoadChunkCount(sections)));
        if (orvisto::LoadsInChunks(sections, orvisto::TSpeedOptions())) {
            orvisto::TakeLoadChunksInTurn(sections, [&](size_t k, size_t from, size_t to, size_t) {
                TIniFile::TReadCursor cursor{from, 0};
                totals[k] = ReadSections(ini, keys, from, to, cursor);
            });
        } else {
            TIniFile::TReadCursor cursor;
            totals[0] = ReadSections(ini, keys, 0, sections, cursor);
        }
        size_t total = 0;
        for (const size_t t : totals) total += t;
        benchmark::DoNotOptimize(total);
    }
    state.counters["values"] = double(keys.values);
    SetMemoryCounters(state, path);
}

// Checks once that the protected base deciphers with the benchmark password.
bool DeciphersWithItsPassword(const std::string& path) {
    TIniFile check(path, true);
    check.ExemptSection = BaseKey::Common;
    check.ApplyKey(gen::kBenchPassword);
    const int32_t day = check.ReadInteger(BaseKey::Common, BaseKey::CreateDate, 0);
    return check.ReadString(BaseKey::CheckSum, BaseKey::CheckValue, "") == orvisto::PlainCheckValue(day);
}

// The protected base, once checked to decipher with the benchmark password; empty (the case
// skipped) otherwise. The peak memory is counted from here on.
std::string ProtectedBaseOrSkip(benchmark::State& state) {
    const std::string path = BaseOrSkip(state, true);
    if (path.empty()) return path;
    ResetPeakMemory();
    if (!DeciphersWithItsPassword(path)) {
        state.SkipWithError("the protected base does not decipher with its password");
        return {};
    }
    return path;
}

// Deciphering a protected base: the timed region is ApplyKey alone (every value outside "Common"
// deciphered in place). It changes the document, so each run gets one freshly read, built and
// given back with the clock stopped; BM_OpenProtectedDocument times both together.
void BM_DecipherBase(benchmark::State& state) {
    const std::string path = ProtectedBaseOrSkip(state);
    if (path.empty()) return;
    for (auto _ : state) {
        state.PauseTiming();
        auto ini = std::make_unique<TIniFile>(path, true);
        ini->ExemptSection = BaseKey::Common;
        state.ResumeTiming();
        ini->ApplyKey(gen::kBenchPassword);
        benchmark::DoNotOptimize(ini->SectionCount());
        state.PauseTiming();
        ini.reset();
        state.ResumeTiming();
    }
    SetMemoryCounters(state, path);
}

// Not budgeted: building the protected document and deciphering it, the store's part of opening
// such a base.
void BM_OpenProtectedDocument(benchmark::State& state) {
    const std::string path = ProtectedBaseOrSkip(state);
    if (path.empty()) return;
    for (auto _ : state) {
        TIniFile ini(path, true);
        ini.ExemptSection = BaseKey::Common;
        ini.ApplyKey(gen::kBenchPassword);
        benchmark::DoNotOptimize(ini.SectionCount());
    }
    SetMemoryCounters(state, path);
}

void BM_WriteFile(benchmark::State& state) {
    const std::string path = BaseOrSkip(state, false);
    if (path.empty()) return;
    ResetPeakMemory();
    const std::string bytes = ReadAll(path);
    const std::string folder = WorkFolder();
    const std::string temp = folder + "/floor.tmp", target = folder + "/floor.ovb";
    for (auto _ : state) {
        if (!WriteDurably(temp, target, bytes)) {
            state.SkipWithError("the scratch file could not be written");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
    SetMemoryCounters(state, path);
    RemoveWorkFolder(folder);
}

// Saving after an edit: one value changes in the loaded document, then the whole file is written
// out. The document is loaded outside the timed region; each iteration is one write-out.
void WriteBaseCase(benchmark::State& state, bool protectedBase) {
    const std::string path = BaseOrSkip(state, protectedBase);
    if (path.empty()) return;
    ResetPeakMemory();
    const std::string folder = WorkFolder();
    const std::string work = folder + "/work.ovb";
    if (!QFile::copy(QString::fromStdString(path), QString::fromStdString(work))) {
        state.SkipWithError("the base could not be copied to the scratch folder");
        return;
    }
    {
        TIniFile ini(work, false);
        ini.ExemptSection = BaseKey::Common;
        if (protectedBase) ini.ApplyKey(gen::kBenchPassword);
        const std::string section = orvisto::RecordKey(1);
        const std::string column = ColumnKey(5);
        int64_t round = 0;
        for (auto _ : state) {
            ini.WriteString(section, column, (++round & 1) ? "Мелодия Records" : "Apex Studio");
            if (!ini.UpdateFile()) {
                state.SkipWithError("UpdateFile failed");
                break;
            }
        }
        SetMemoryCounters(state, work);
        ini.Modified = false; // nothing left for the destructor to write
    }
    RemoveWorkFolder(folder);
}

void BM_WriteBase(benchmark::State& state) {
    WriteBaseCase(state, false);
}
// Not budgeted: the same write-out with every value outside "Common" enciphered on the way.
void BM_WriteProtectedBase(benchmark::State& state) {
    WriteBaseCase(state, true);
}

} // namespace

int main(int argc, char** argv) {
    // The report benchmarks lay out text, which needs fonts: a GUI application on the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    std::vector<int64_t> sizes = {10000, 100000};
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--large") == 0) {
            sizes.push_back(1000000);
        } else {
            args.push_back(argv[i]);
        }
    }
    int benchArgc = int(args.size());
    args.push_back(nullptr);

    using Case = void (*)(benchmark::State&);
    const std::pair<const char*, Case> cases[] = {
        {"BM_ReadFile", BM_ReadFile},
        {"BM_OpenDocument", BM_OpenDocument},
        {"BM_ParseBase", BM_ParseBase},
        {"BM_DecipherBase", BM_DecipherBase},
        {"BM_OpenProtectedDocument", BM_OpenProtectedDocument},
        {"BM_WriteFile", BM_WriteFile},
        {"BM_WriteBase", BM_WriteBase},
        {"BM_WriteProtectedBase", BM_WriteProtectedBase},
    };
    for (const auto& [name, fn] : cases) orvisto::bench::Register(name, fn, sizes);

    benchmark::Initialize(&benchArgc, args.data());
    if (benchmark::ReportUnrecognizedArguments(benchArgc, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
