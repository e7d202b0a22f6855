#pragma once
// A small base written into a temporary folder and opened as the program opens one, for the tests
// of commands that change records, dictionaries and contacts: what they write is checked in the
// rows, in the document and, after closing, in the file.

#include "list/RecordList.h"
#include "platform/Clock.h"
#include "platform/MainWindowPort.h"
#include "platform/Paths.h"
#include "platform/ScriptedUserInterface.h"
#include "settings/Settings.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "storage/Catalogue.h"
#include "storage/Sorting.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace orvisto::test {

// Columns: first name, second name, carrier, genre (single choice of dictionary 1), labels (multiple
// choice of dictionary 2), note (text), year (digits), length (time), bought (date), original
// (yes/no), number (digits, the automatic number column 11). Contacts 1 Anna, 2 Boris, 3 Vera.
// Record 00002 is lent to Boris, record 00003 belongs to Anna.
inline std::string SmallBaseText(const std::string& extraCommon = {}, const std::string& records = {}) {
    const std::string common =
        "[Common]\r\nBaseName=Small\r\nLastID=00003\r\nMinorVersion=201\r\nCreateDate=45000\r\nAutoNum=1\r\n"
        "FirstNum=1\r\nAutoNumField=11\r\nSignature=" +
        MakeSignature(45000, "") + "\r\n" + extraCommon + "\r\n";
    const std::string format = "[Format]\r\nCols=11\r\nCol0=0\r\nCol1=1\r\nCol2=2\r\nCol3=31\r\nCol4=42\r\n"
                               "Col5=5\r\nCol6=6\r\nCol7=7\r\nCol8=8\r\nCol9=9\r\nCol10=6\r\nDicts=2\r\n\r\n";
    const std::string columns = "[Columns]\r\nName1=Artist\r\nName2=Title\r\nName3=Carrier\r\nName4=Genre\r\n"
                                "Name5=Labels\r\nName6=Note\r\nName7=Year\r\nName8=Length\r\nName9=Bought\r\n"
                                "Name10=Original\r\nName11=Number\r\n\r\n";
    const std::string dicts =
        "[Dict1]\r\nName=Genres\r\nLast=5\r\n1=Rock\r\n2=Jazz\r\n3=Blues\r\n4=Folk\r\n5=Pop\r\n\r\n"
        "[Dict2]\r\nName=Labels\r\nLast=3\r\n1=gift\r\n2=live\r\n3=rare\r\n\r\n"
        "[Dict0]\r\nLast=3\r\n1=Anna\r\n1.e=anna@example.org\r\n2=Boris\r\n2.cd=255\r\n3=Vera\r\n\r\n"
        "[Carriers]\r\nCount=4\r\n1=CD\r\n2=DVD\r\n3=LP\r\n4=Tape\r\n\r\n";
    const std::string recs =
        records.empty()
            ? "[00001]\r\nEnt=45100\r\nHoz=0\r\nGiv=0\r\nGdt=0\r\nImgs=0\r\nCol0=Harbour Lights\r\n"
              "Col1=Blue Lantern\r\nCol2=65\r\nCol3=2\r\nCol4=1;3\r\nCol5=\r\nCol6=1995\r\n"
              "Col7=00:58\r\nCol8=20-12-2021\r\nCol9=1\r\nCol10=1\r\nLine1=First line\r\nLines=1\r\n\r\n"
              "[00002]\r\nEnt=45101\r\nHoz=0\r\nGiv=2\r\nGdt=45200\r\nImgs=0\r\nCol0=Wren\r\n"
              "Col1=Two Chairs\r\nCol2=129\r\nCol3=1\r\nCol4=\r\nCol5=\r\nCol6=2006\r\nCol7=\r\n"
              "Col8=\r\nCol9=0\r\nCol10=2\r\nLines=0\r\n\r\n"
              "[00003]\r\nEnt=45102\r\nHoz=1\r\nGiv=0\r\nGdt=0\r\nImgs=0\r\nCol0=Luna\r\n"
              "Col1=Afterglow\r\nCol2=0\r\nCol3=4\r\nCol4=2\r\nCol5=\r\nCol6=2018\r\nCol7=\r\n"
              "Col8=\r\nCol9=0\r\nCol10=4\r\nLines=0\r\n\r\n"
            : records;
    return common + format + columns + dicts + recs;
}

struct TSmallBaseTest : ::testing::Test {
    // The settings file (window places) goes to a folder of the test's own.
    TTempFolder program;
    TTempFolder folder;
    TSetup setup;
    TScriptedUserInterface ui;
    TRecordingMainWindow window;
    TFixedClock clock{QDateTime(QDate(2024, 3, 10), QTime(14, 30))};
    TCatalogue catalogue{setup, ui, window, clock};
    TRecordList list{catalogue, setup, ui, clock};

    void SetUp() override { SetProgramFolder(program.Path()); }
    void TearDown() override { SetProgramFolder(""); }

    // Writes the base file and opens it; its index in Bases.
    int Open(const std::string& text = SmallBaseText(), const std::string& name = "small.ovb") {
        const std::string path = folder.File(name);
        WriteFileBytes(path, text);
        const int b = catalogue.OpenBaseFile(path, false, true);
        EXPECT_GE(b, 0) << "the base opens: "
                        << (ui.Transcript().empty() ? std::string() : ui.Transcript().back().text);
        if (b >= 0) list.ShowBase(b, -1, true);
        ui.ClearTranscript();
        return b;
    }
    TBase& Base(int b = 0) { return *catalogue.Bases[size_t(b)]; }
    std::string Value(const std::string& section, const std::string& key, int b = 0) {
        return Base(b).ini->ReadString(section, key, "<none>");
    }
    // The row index of the record with that key, or -1.
    int RowOfKey(const std::string& key, int b = 0) {
        const TBase& base = Base(b);
        for (size_t i = 0; i < base.base.size(); ++i)
            if (base.base[i][rfKey] == key) return int(i);
        return -1;
    }
};

// A window port for the tests of commands: it records its calls and sorts and shows the base in the
// list, as the main window does.
struct TListWindow : TRecordingMainWindow {
    TListWindow(TCatalogue& catalogue, TRecordList& list, TSetup& setup, TUserInterface& ui)
        : catalogue(catalogue), list(list), setup(setup), ui(ui) {}
    void ShowBase(int b, int previous, bool first) override {
        TRecordingMainWindow::ShowBase(b, previous, first);
        list.ShowBase(b, previous, first);
    }
    void SortBase(int b) override {
        TRecordingMainWindow::SortBase(b);
        orvisto::SortBase(*catalogue.Bases[size_t(b)], setup, ui);
    }

    TCatalogue& catalogue;
    TRecordList& list;
    TSetup& setup;
    TUserInterface& ui;
};

} // namespace orvisto::test
