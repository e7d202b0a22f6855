/*
 * Builds bases straight in memory, so a test states its columns and records in a few lines and
 * opens no base file. SetUp loads the short language text. A test then calls AddBase(), which
 * fills the rows and the ini sections behind them and hands the base to the catalogue, and after
 * it Show(), which puts that base in the list. Catalogue and list are built on the same settings,
 * scripted user interface and clock, which a test can reach as members of the fixture.
 */
#pragma once
// An in-memory base shown in a record list, with description lines and pictures in its document,
// for the output tests.

#include "list/RecordList.h"
#include "platform/Clock.h"
#include "platform/MainWindowPort.h"
#include "platform/ScriptedUserInterface.h"
#include "settings/Settings.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "storage/Catalogue.h"
#include "texts/LanguageTexts.h"

#include "TestSupport.h"

#include <string>
#include <vector>

namespace orvisto::test {

// One Name=Text pair per line. The names between percent signs are places to be filled in, so the
// expected wording of captions and log lines can be read off here.
inline const char kOutputLanguage[] = "FieldChecked=Yes\n"
                                      "FieldNonChecked=No\n"
                                      "CDInfoBoxName=Description\n"
                                      "MessagePrintingData=Printing\n"
                                      "MessageFilteringData=Filtering\n"
                                      "MessageExportFailed=Export failed\n"
                                      "HtmlFormExportDone=Export done\n"
                                      "HtmlFormClickBigPict=Click to enlarge\n"
                                      "InfoFormCaption=Description of %RecName%\n"
                                      "SvodkaFormCaption=Summary of %RecName%\n"
                                      "LogFormCaption=Log: %BaseFile%\n"
                                      "LogNewRecordAction=Added %RecName%\n"
                                      "LogEditRecordAction=Edited %RecName%\n"
                                      "LogKillRecordAction=Deleted %RecName%\n"
                                      "LogDebtRecordAction=Lent %RecName% to %User%\n"
                                      "LogReturnRecordAction=%User% returned %RecName%\n";

struct TOutCol {
    int32_t type = ctText;
    std::string name;
    int32_t order = 0; // 0: its place
    bool show = true;
};

// The constructor is not explicit, so a record can be written as a braced list. Values go to the
// columns by position: missing ones leave empty cells, and those beyond the last column are
// dropped.
struct TOutRec {
    TOutRec(std::vector<std::string> values, std::vector<std::string> lines = {},
            std::vector<std::string> pictures = {})
        : values(std::move(values)), lines(std::move(lines)), pictures(std::move(pictures)) {}
    std::vector<std::string> values;
    std::vector<std::string> lines;    // description lines
    std::vector<std::string> pictures; // stored picture names
};

struct OutputTest : ::testing::Test {
    // The order of these members matters: the catalogue is built from the four above it, and the
    // list from the catalogue. Destruction runs the other way round.
    TSetup setup;
    TScriptedUserInterface ui;
    TRecordingMainWindow window;
    TFixedClock clock{QDate(2025, 3, 14)};
    TCatalogue catalogue{setup, ui, window, clock};
    TRecordList list{catalogue, setup, ui, clock};
    TTempFolder folder;

    void SetUp() override { LoadLanguageFromBytes(kOutputLanguage); }
    void TearDown() override { LoadLanguageFromBytes(""); }

    // The base is owned by the catalogue through a pointer, so the reference returned stays good
    // when further bases are added. The list does not change until Show() is called.
    TBase& AddBase(const std::vector<TOutCol>& cols, const std::vector<TOutRec>& recs,
                   const std::string& name = "Music") {
        auto base = std::make_unique<TBase>();
        base->ini = std::make_unique<TIniFile>();
        base->ini->FileName = folder.File("music.ovb");
        base->name = name;
        base->cols = int32_t(cols.size());
        // An order of 0 becomes the place counted from 1. Orders are not checked against each
        // other: 0, 0, 1 gives 1, 2, 1.
        for (size_t i = 0; i < cols.size(); ++i)
            base->columns.push_back({cols[i].type, 0, cols[i].order ? cols[i].order : int32_t(i + 1),
                                     cols[i].show, cols[i].name});
        base->filter.values.assign(cols.size(), "");
        base->carriers = {"CD", "DVD"};
        base->dictionaries = {{"Genres", "Rock", "Jazz", "Blues"}};
        base->dicts = 1;
        // Contact 0 stays nameless, and the rows below carry "0" as owner and debtor, so no record
        // starts out tied to Anna or Boris.
        base->contacts.resize(3);
        base->contacts[1].name = "Anna";
        base->contacts[2].name = "Boris";
        for (size_t r = 0; r < recs.size(); ++r) {
            const std::string key = RecordKey(int32_t(r + 1));
            // The fixed fields come first and the column values follow from rfFirstColumn on, so a
            // row has rfFirstColumn cells more than the base has columns.
            std::vector<std::string> cells(cols.size() + size_t(rfFirstColumn), "");
            cells[rfKey] = key;
            cells[rfEntered] = cells[rfOwner] = cells[rfDebtor] = cells[rfGivenDate] = "0";
            // The counts must match the entries written below under the record's key: two
            // description lines give "2" here, then Line1 and Line2.
            cells[rfLines] = std::to_string(recs[r].lines.size());
            cells[rfImages] = std::to_string(recs[r].pictures.size());
            for (size_t c = 0; c < cols.size() && c < recs[r].values.size(); ++c)
                cells[size_t(rfFirstColumn) + c] = recs[r].values[c];
            for (size_t k = 0; k < recs[r].lines.size(); ++k)
                base->ini->WriteString(key, "Line" + std::to_string(k + 1), recs[r].lines[k]);
            for (size_t k = 0; k < recs[r].pictures.size(); ++k)
                base->ini->WriteString(key, "Img" + std::to_string(k + 1), recs[r].pictures[k]);
            // The views point into cells, which must stay unchanged until Assign() has read them.
            std::vector<std::string_view> views(cells.begin(), cells.end());
            TRow row;
            row.Assign(views);
            base->base.push_back(std::move(row));
        }
        base->lastId = int32_t(recs.size());
        catalogue.Bases.push_back(std::move(base));
        // The local pointer is empty after the move, so the base is reached through the catalogue.
        return *catalogue.Bases.back();
    }

    // Shows base b; the filter texts given hide records (one per column).
    void Show(int b = 0) {
        // Marks the view as out of date, so filter texts changed since the last call count.
        catalogue.Bases[size_t(b)]->viewValid = false;
        list.ShowBase(b, -1, true);
    }
};

} // namespace orvisto::test
