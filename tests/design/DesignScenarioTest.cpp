// A user's round through the base design and the filter, as the main window's commands run it: a new
// base of six typed columns and two dictionaries beside the open demo base, records added, a column
// deleted and a dictionary renamed, the columns reordered and one hidden, the list filtered by a date
// range and a dictionary entry; then the program closed and started again, the filter in place.
#include "design/BaseSetup.h"
#include "design/ColumnSetup.h"
#include "filter/FilterDialog.h"
#include "list/RecordFilter.h"
#include "platform/Clock.h"
#include "platform/DesignWindows.h"
#include "platform/EditorPort.h"
#include "platform/MainWindowPort.h"
#include "platform/Paths.h"
#include "platform/ScriptedUserInterface.h"
#include "records/RecordEditor.h"
#include "settings/Settings.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "storage/MyIniFiles.h"
#include "storage/Sorting.h"
#include "texts/LanguageTexts.h"
#include "window/CatalogueSession.h"

#include "SessionWindow.h"
#include "TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace orvisto;
using namespace orvisto::test;

namespace {

const QDate kToday(2025, 3, 14);

// One run of the program: its settings, the session and the scripted windows.
struct TRun {
    TSetup setup;
    TScriptedUserInterface user;
    TSessionWindow window;
    TFixedClock clock{QDateTime(kToday, QTime(12, 0))};
    TCatalogueSession session{setup, user, window, clock, [](bool) {}, [](uint8_t) {}};
    TScriptedDesignWindows design;
    TScriptedEditors editors;
    TRun() {
        window.session = &session;
        session.designWindows = &design;
        session.Editors = &editors;
    }
};

struct DesignScenarioTest : ::testing::Test {
    TTempFolder program, data;
    void SetUp() override {
        SetProgramFolder(program.Path());
        LoadLanguageFromBytes(ReadFileBytes(ORVISTO_SOURCE_DIR "/data/languages/english.lng"));
        QFile::copy(QStringLiteral(ORVISTO_SOURCE_DIR "/data/examples/demo.ovb"),
                    QString::fromStdString(data.File("demo.ovb")));
    }
    void TearDown() override {
        SetProgramFolder("");
        LoadLanguageFromBytes("");
    }
};

// The names of the shown records of base b, in list order.
std::vector<std::string> Shown(TBase& base, const TSetup& setup) {
    std::vector<std::string> names;
    for (const int i : FilterPass(base, setup)) names.push_back(base.base[size_t(i)].Text(rfFirstColumn));
    return names;
}

TEST_F(DesignScenarioTest, ANewBaseDesignedChangedLaidOutAndFilteredKeepsItsFilterAcrossARestart) {
    const std::string path = data.File("mine.ovb");
    std::vector<std::vector<std::string>> filterBefore;
    {
        TRun run;
        ASSERT_EQ(run.session.catalogue.OpenBaseFile(data.File("demo.ovb"), false, true), 0);

        // A new base: two dictionaries, then four columns of their own types (seven in all).
        run.user.AnswerText(std::string("Genres"));
        run.user.AnswerText(std::string("Labels"));
        run.design.onBaseSetup = [&](TBaseSetup& s) {
            s.BaseNameText = "Mine";
            EXPECT_TRUE(s.AddDictionary(run.user));
            EXPECT_TRUE(s.AddDictionary(run.user));
            for (const int type : {3, 5, 8, 4}) {
                s.AddColumn();
                s.SelectRow(s.Columns());
                s.ChooseType(type);
            }
            s.SelectRow(7);
            s.ChooseDictionary(1); // the several-choices column takes the second dictionary
            EXPECT_EQ(s.ColCodes, (std::vector<int>{0, 0, 1, 2, 31, 5, 8, 42}));
            s.BaseFileName = path;
            return true;
        };
        run.session.NewBase();
        ASSERT_EQ(run.session.catalogue.Bases.size(), 2u);
        const int b = 1;
        ASSERT_EQ(run.window.CurrentTab(), b);
        EXPECT_EQ(run.session.catalogue.Bases[b]->cols, 7);

        // Entries for the two dictionaries, as the dictionary editor stores them.
        {
            TIniFile& ini = *run.session.catalogue.Bases[b]->ini;
            ini.WriteString("Dict1", "1", "Rock");
            ini.WriteString("Dict1", "2", "Jazz");
            ini.WriteInteger("Dict1", "Last", 2);
            ini.WriteString("Dict2", "1", "live");
            ini.WriteString("Dict2", "2", "gift");
            ini.WriteInteger("Dict2", "Last", 2);
        }
        ASSERT_EQ(run.session.catalogue.ReloadBase(b), b);

        struct TRecord {
            const char* first;
            const char* genre;
            const char* note;
            const char* date;
            const char* labels;
        };
        const TRecord records[] = {{"Alpha", "1", "first", "15-06-2020", "1"},
                                   {"Beta", "2", "second", "20-12-2021", "1;2"},
                                   {"Gamma", "1", "third", "01-02-2023", ""},
                                   {"Delta", "1", "fourth", "", "2"}};
        for (const TRecord& r : records) {
            run.editors.onRecord = [&](TRecordEditor& editor) {
                editor.firstName = r.first;
                editor.secondName = std::string(r.first) + " II";
                EXPECT_EQ(editor.FieldValues.size(), 4u);
                editor.FieldValues[0].second = r.genre;
                editor.CommitCell(1, r.note);
                editor.CommitCell(2, r.date);
                editor.FieldValues[3].second = r.labels;
                return editor.Save();
            };
            run.session.AddNewRecord();
        }
        TBase* base = run.session.catalogue.Bases[b].get();
        ASSERT_EQ(base->base.size(), 4u);

        // The note column goes, the first dictionary gets another name.
        run.user.AnswerYesNo(true);
        run.user.AnswerText(std::string("Styles"));
        run.design.onBaseSetup = [&](TBaseSetup& s) {
            s.SelectRow(5);
            EXPECT_TRUE(s.DeleteColumn(run.user));
            EXPECT_TRUE(s.RenameDictionary(0, run.user));
            return true;
        };
        run.session.ConfigureBase();
        base = run.session.catalogue.Bases.back().get();
        ASSERT_EQ(base->cols, 6);
        EXPECT_EQ(base->ini->ReadString("Dict1", "Name", ""), "Styles");
        EXPECT_EQ(base->ini->ReadString("Dict1", "1", ""), "Rock");
        for (const auto& row : base->base) {
            const std::string name = row.Text(rfFirstColumn);
            const TRecord* r = nullptr;
            for (const TRecord& each : records)
                if (name == each.first) r = &each;
            ASSERT_TRUE(r) << name;
            EXPECT_EQ(row.Text(rfFirstColumn + 3), r->genre) << name;
            EXPECT_EQ(row.Text(rfFirstColumn + 4), r->date)
                << name << ": the date moved into the note's place";
            EXPECT_EQ(row.Text(rfFirstColumn + 5), r->labels) << name;
        }

        // The date column first, the second name hidden.
        const int nb = int(run.session.catalogue.Bases.size()) - 1;
        run.window.SetCurrentTab(nb);
        run.design.onColumnSetup = [&](TColumnSetup& l) {
            for (int p = 4; p > 0; --p) {
                l.Select(p);
                l.MoveUp();
            }
            EXPECT_EQ(l.ItemText(0), base->columns[4].name);
            EXPECT_TRUE(l.SetChecked(2, false)); // the second name, now at position 2
            return true;
        };
        run.session.ConfigureColumns();
        EXPECT_EQ(base->columns[4].order, 1);
        EXPECT_FALSE(base->columns[1].show);

        // Filtered by a date range and an entry of the renamed dictionary.
        run.user.AnswerChoice(std::vector<int>{1});
        run.design.onFilter = [&](TBase& shownBase, TFilterDialog& d) {
            int dateRow = -1, genreRow = -1;
            for (int row = 1; row < d.RowCount(); ++row) {
                if (d.RowColumns[size_t(row)] == 4) dateRow = row;
                if (d.RowColumns[size_t(row)] == 3) genreRow = row;
            }
            EXPECT_GT(dateRow, 0);
            EXPECT_GT(genreRow, 0);
            d.SetEditText(dateRow, "01-01-2020 - 31-12-2022");
            EXPECT_TRUE(d.ChooseEntries(shownBase, genreRow, run.user));
            return true;
        };
        run.session.Filter();
        EXPECT_EQ(Shown(*base, run.setup), std::vector<std::string>{"Alpha"});
        filterBefore = {base->filter.values};

        // Closing the program: the settings keep the open bases and their filters.
        run.setup.SaveFilters = true;
        const TSessionState state = run.session.SessionState();
        SaveSettings(run.setup, SettingsFilePath(), state, &run.user);
        for (auto& open : run.session.catalogue.Bases) ASSERT_TRUE(open->ini->UpdateFile());
    }
    {
        TRun again;
        std::vector<std::string> recent;
        LoadSettings(again.setup, SettingsFilePath(), TSettingsWindowInputs{800, 200}, recent);
        EXPECT_TRUE(again.setup.SaveFilters);
        again.session.ReopenBases({});
        TBase* base = nullptr;
        for (auto& open : again.session.catalogue.Bases)
            if (open->ini->FileName == path) base = open.get();
        ASSERT_TRUE(base) << "the new base is opened again";
        EXPECT_EQ(base->cols, 6);
        EXPECT_EQ(std::vector<std::vector<std::string>>{base->filter.values}, filterBefore);
        EXPECT_EQ(Shown(*base, again.setup), std::vector<std::string>{"Alpha"});
        EXPECT_EQ(base->columns[4].order, 1);
        EXPECT_FALSE(base->columns[1].show);
    }
}

} // namespace
