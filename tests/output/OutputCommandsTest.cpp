/*
 * Checks which output window a command asks for, and with which mode, base and record, without
 * opening one. The commands get a recorder in place of the real windows, and it turns their calls
 * into short strings that are compared in order at the end.
 */
#include "output/OutputWindows.h"

#include "OutputFixture.h"

using namespace orvisto;
using namespace orvisto::test;

namespace {

struct TRecordingOutput : TOutputWindows {
    void ShowPrintDialog(const TRecordList&) override { calls.push_back("print"); }
    void ShowHtmlDialog(const TRecordList&) override { calls.push_back("html"); }
    void ShowRecordView(TViewMode mode, const TBase& base, int record) override {
        calls.push_back("view " + std::to_string(int(mode)) + " " + base.name + " " + std::to_string(record));
    }
    std::vector<std::string> calls;
};

TEST_F(OutputTest, CommandsOpenTheirWindowsOnlyWhereTheyApply) {
    TRecordingOutput out;
    // No base shown: nothing opens.
    PrintCommand(&out, list);
    HtmlCommand(&out, list);
    RecordViewCommand(&out, list, TViewMode::Log);
    EXPECT_TRUE(out.calls.empty());

    // Filtering on "C" leaves only the third record, so the views below are asked for record index
    // 2 although it is the only one listed.
    TBase& base = AddBase({{ctName1, "Artist"}}, {{{"A"}}, {{"B"}}, {{"C"}}});
    base.filter.values[0] = "C";
    Show();
    RecordViewCommand(&out, list, TViewMode::Summary);
    RecordViewCommand(&out, list, TViewMode::Info);
    // The log and the two dialogs also open for a list that shows no record.
    base.filter.values[0] = "nothing";
    Show();
    // With no record listed, the summary adds no call, while the log is still asked for with
    // record -1.
    RecordViewCommand(&out, list, TViewMode::Summary);
    RecordViewCommand(&out, list, TViewMode::Log);
    PrintCommand(&out, list);
    HtmlCommand(&out, list);
    // A null window port is accepted and adds nothing to the calls.
    PrintCommand(nullptr, list);
    EXPECT_EQ(out.calls, (std::vector<std::string>{"view 1 Music 2", "view 0 Music 2", "view 2 Music -1",
                                                   "print", "html"}));
}

} // namespace
