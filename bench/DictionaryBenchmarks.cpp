// The dictionary editor's OK on a dictionary of 10000 and 100000 entries (and the contacts of as
// many people): the list rebuilt in number order and the section written anew into the document.
// Budgets, medians in one run:
//   BM_SaveDictionary/100000 <= 12 x BM_SaveDictionary/10000
//   BM_SaveDictionary/100000 <=  1 x BM_WriteBase/100000
// Before each iteration, outside the timed region, the document is read back as it was and the
// editor is filled again with one cell opened for editing (so OK writes). Nothing goes to disk.
#include "BaseGenerator.h"
#include "Measured.h"

#include "dictionaries/DictEditor.h"
#include "platform/Clock.h"
#include "platform/MainWindowPort.h"
#include "platform/ScriptedUserInterface.h"
#include "settings/Settings.h"
#include "storage/BaseFile.h"
#include "storage/Catalogue.h"
#include "storage/MyIniFiles.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace orvisto;

struct TDictionaryBase {
    TSetup setup;
    TScriptedUserInterface ui;
    TRecordingMainWindow window;
    TSystemClock clock;
    TCatalogue catalogue{setup, ui, window, clock};
    std::string fileBytes;

    // A small generated base with dictionary 1 (or the contacts) of `entries` entries.
    bool Open(int entries, bool contacts) {
        const std::string path = bench::CachedBase(100, false);
        if (path.empty() || catalogue.OpenBaseFile(path, false, true) != 0) return false;
        TBase& base = *catalogue.Bases[0];
        base.ini->ReadOnly = true; // the cached base is shared by every run: never written
        if (contacts) {
            base.contacts.assign(size_t(entries) + 1, TContacts{});
            for (int n = 1; n <= entries; ++n) {
                TContacts& c = base.contacts[size_t(n)];
                c.name = "Собиратель " + std::to_string(n);
                c.phone = "+7 495 " + std::to_string(1000000 + n);
                c.mail = "collector" + std::to_string(n) + "@example.org";
                if (n % 3 == 0) c.debtBack = 0x00C0FF;
            }
        } else {
            std::vector<std::string>& list = base.dictionaries[0];
            list.assign(1, "Жанр");
            for (int n = 1; n <= entries; ++n)
                list.push_back((n % 2 ? "Жанр " : "Genre ") + std::to_string(n * 7919 % 1000003));
        }
        fileBytes = base.ini->Serialize();
        return true;
    }
};

void SaveCase(benchmark::State& state, bool contacts) {
    const int entries = int(state.range(0));
    TDictionaryBase b;
    if (!b.Open(entries, contacts)) return state.SkipWithError("the base could not be opened");
    TBase& base = *b.catalogue.Bases[0];
    TDictEditor editor(b.ui, b.setup);
    editor.DictNumber = contacts ? 0 : 1;
    for (auto _ : state) {
        state.PauseTiming();
        base.ini->LoadFromBytes(b.fileBytes);
        editor.Activate(base);
        editor.BeginEdit(0, kDictTextCol);
        state.ResumeTiming();
        if (!editor.Ok()) {
            state.SkipWithError("OK refused the rows");
            break;
        }
    }
    const std::string section = DictSection(editor.DictNumber);
    if (base.ini->ReadString(section, std::to_string(entries), "").empty())
        state.SkipWithError("the last entry was not written");
}

void BM_SaveDictionary(benchmark::State& state) {
    SaveCase(state, false);
}
// Not budgeted: the contacts, several keys per entry.
void BM_SaveContacts(benchmark::State& state) {
    SaveCase(state, true);
}

} // namespace

BENCHMARK(BM_SaveDictionary)->Arg(10000)->Arg(100000)->Apply(orvisto::bench::Measured);
BENCHMARK(BM_SaveContacts)->Arg(10000)->Arg(100000)->Apply(orvisto::bench::Measured);
