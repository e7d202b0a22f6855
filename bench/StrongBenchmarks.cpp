// The strong protection: opening a sealed base as the program does (the password asked, the key
// derived, the container opened, the rows loaded and sorted), writing it out after one change (the
// whole text sealed with a fresh nonce and written through the temporary file), and deriving a key
// at the tuned cost alone. The base is the plain cached one sealed with the lowest Argon2id cost,
// which its header names, so the two base cases leave the key derivation out (it takes
// microseconds at that cost); BM_DeriveKey reports it. Budgets, medians over runs pinned to two
// cores:
//   BM_OpenStrongBase/100000   <= 1.5 x BM_OpenProtectedBase/100000
//   BM_WriteStrongBase/100000  <= 1.5 x BM_WriteBase/100000
//   BM_DeriveKey               0.3 to 1 s
#include "BaseGenerator.h"
#include "BenchMemory.h"
#include "OpenedBase.h"

#include "platform/ScriptedUserInterface.h"
#include "storage/BaseFile.h"
#include "storage/BaseFormat.h"
#include "storage/StrongBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>

namespace {

using namespace orvisto;

constexpr TKdfParams kLowestCost{1, 8192};

std::shared_ptr<const TStrongKey> BenchKey() {
    static const std::shared_ptr<const TStrongKey> key = [] {
        std::string password = bench::kBenchPassword;
        TStrongSalt salt;
        for (size_t i = 0; i < salt.size(); ++i) salt[i] = uint8_t(0x5A ^ i);
        return TStrongKey::Derive(password, kLowestCost, salt);
    }();
    return key;
}

// The plain cached base of that size sealed under the bench key, beside it; empty on failure.
std::string StrongBase(int records) {
    const std::string plain = bench::CachedBase(records, false);
    if (plain.empty()) return {};
    const std::string path = plain + ".strong.ovb";
    // Sealed afresh once per run, so it always holds the cached base as it is now.
    static std::set<std::string> sealedThisRun;
    if (sealedThisRun.count(path)) return path;
    sealedThisRun.insert(path);
    QFile in(QString::fromStdString(plain));
    if (!in.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = in.readAll();
    const std::string sealed =
        SealStrong(*BenchKey(), TSealedKind::Base, std::string_view(bytes.constData(), size_t(bytes.size())));
    std::ofstream out(path, std::ios::binary);
    out.write(sealed.data(), std::streamsize(sealed.size()));
    return out ? path : std::string();
}

class TBenchUser : public TScriptedUserInterface {
public:
    TPasswordAnswer AskPassword(const std::string&, bool) override {
        return {TPasswordOutcome::Ok, bench::kBenchPassword};
    }
    void ShowProgress(const std::string&) override {}
    void HideProgress() override {}
};

struct TSession : bench::TOpenedBase<TBenchUser, bench::TSortingWindow> {
    TSession() { setup.LogEnabled = false; } // the cached base must not grow a log
};

void SetCounters(benchmark::State& state, const std::string& path) {
    state.counters["peak_MB"] = bench::PeakMegabytes();
    state.counters["file_MB"] = double(QFileInfo(QString::fromStdString(path)).size()) / (1024.0 * 1024.0);
}

void BM_OpenStrongBase(benchmark::State& state) {
    const std::string path = StrongBase(int(state.range(0)));
    if (path.empty()) return state.SkipWithError("the sealed base could not be written");
    bench::ResetPeakMemory();
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<TSession>();
        state.ResumeTiming();
        if (session->catalogue.OpenBaseFile(path, false, true) != 0) return state.SkipWithError("not opened");
        state.PauseTiming();
        session->catalogue.Bases[0]->ini->ReadOnly = true; // shared by every run: never written
        session.reset();
        state.ResumeTiming();
    }
    SetCounters(state, path);
}

void BM_WriteStrongBase(benchmark::State& state) {
    const std::string path = StrongBase(int(state.range(0)));
    if (path.empty()) return state.SkipWithError("the sealed base could not be written");
    const std::string folder = bench::BenchCacheFolder() + "/strong-" + std::to_string(::getpid());
    QDir().mkpath(QString::fromStdString(folder));
    const std::string work = folder + "/work.ovb";
    if (!QFile::copy(QString::fromStdString(path), QString::fromStdString(work)))
        return state.SkipWithError("the base could not be copied to the scratch folder");
    bench::ResetPeakMemory();
    {
        TIniFile ini(work, false);
        ini.ExemptSection = BaseKey::Common;
        if (!ini.Unseal(BenchKey())) return state.SkipWithError("not opened");
        const std::string section = RecordKey(1);
        const std::string column = ColumnKey(5);
        int64_t round = 0;
        for (auto _ : state) {
            ini.WriteString(section, column, (++round & 1) ? "Мелодия Records" : "Apex Studio");
            if (!ini.UpdateFile()) {
                state.SkipWithError("UpdateFile failed");
                break;
            }
        }
        ini.Modified = false;
    }
    SetCounters(state, work);
    QDir(QString::fromStdString(folder)).removeRecursively();
}

void BM_DeriveKey(benchmark::State& state) {
    const TKdfParams cost = DefaultKdfParams();
    for (auto _ : state) {
        std::string password = bench::kBenchPassword;
        if (!TStrongKey::DeriveNew(password, cost)) return state.SkipWithError("no memory for Argon2id");
    }
    state.counters["ops"] = double(cost.opsLimit);
    state.counters["memory_MB"] = double(cost.memLimit) / (1024.0 * 1024.0);
}

const bool kRegistered = [] {
    bench::Register("BM_OpenStrongBase", BM_OpenStrongBase, {10000, 100000});
    bench::Register("BM_WriteStrongBase", BM_WriteStrongBase, {10000, 100000});
    bench::Register("BM_DeriveKey", BM_DeriveKey)->Iterations(3);
    return true;
}();

} // namespace
