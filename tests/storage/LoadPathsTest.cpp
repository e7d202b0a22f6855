// Loading's two paths (one pass in order, chunks on two threads) against the plain reading of
// every key in turn, on random bases: keys in any order and spelling, keys twice, records without
// a day of entry, erased records and sections that are no records.

#include "platform/TextUtils.h"
#include "storage/BaseFile.h"
#include "storage/BaseFormat.h"
#include "storage/MyIniFiles.h"

#include "TestSupport.h"

#include <random>

using namespace orvisto;

namespace {

using TRows = std::vector<std::vector<std::string>>;

// Writes the text of a base from the random numbers it is handed. Between the record sections it
// leaves gaps and puts in sections that are no records, and it returns bytes, not a TBase, so the
// reference reader and both loading paths start from the same input.
std::string RandomBase(std::mt19937& random, int cols, int lastId) {
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    std::string bytes = "[Common]\r\nLastID=" + RecordKey(lastId) +
                        "\r\n\r\n[Format]\r\nCols=" + std::to_string(cols) + "\r\n";
    for (int i = 0; i < cols; ++i) bytes += "Col" + std::to_string(i) + "=5\r\n";
    bytes += "\r\n";
    const std::vector<std::string> fixed = {"Ent",  "Hoz",   "Giv",  "GDt",  "Lines",
                                            "Imgs", "Line1", "Img1", "Other"};
    const std::vector<std::string> spellings = {"ENT", "hoz", "Gdt", "lines", "IMGS"};
    for (int j = 1; j <= lastId; ++j) {
        if (pick(10) == 0) continue; // erased
        // Such a section carries a plausible Ent line, so a loader that looked at the keys alone
        // would make a row of it. Only the section's name tells it apart.
        if (pick(40) == 0) bytes += "[Note" + std::to_string(j) + "]\r\nEnt=1\r\n\r\n";
        bytes += "[" + RecordKey(j) + "]\r\n";
        std::vector<std::string> keys = fixed;
        for (int i = 0; i < cols; ++i) keys.push_back("Col" + std::to_string(i));
        std::vector<std::string> lines;
        for (const std::string& key : keys) {
            // Most keys once, some missing, some twice; now and then another spelling.
            const int times = pick(20) == 0 ? 0 : pick(8) == 0 ? 2 : 1;
            for (int t = 0; t < times; ++t) {
                std::string name = key;
                // The spelling is drawn without regard to the key it replaces, so a Col2 line can
                // come out as "hoz" and compete with the record's real Hoz line.
                if (pick(15) == 0) name = spellings[size_t(pick(int(spellings.size())))];
                std::string value = std::to_string(pick(100));
                if (key == "Ent" && pick(30) == 0) value = pick(2) ? "-1" : "x";
                // Puts a zero in front of the value, so 57 becomes 057; ReferenceRows expects the
                // loaded cell to read 57 again.
                if (key == "Ent" && pick(30) == 0) value = "0" + value;
                lines.push_back(name + "=" + value);
            }
        }
        // The order the program writes, or shuffled.
        if (pick(3) == 0) std::shuffle(lines.begin(), lines.end(), random);
        for (const std::string& line : lines) bytes += line + "\r\n";
        bytes += "\r\n";
    }
    return bytes;
}

// Each record's keys read one after another in their order, through the store's cursors.
TRows ReferenceRows(const std::string& bytes, int cols, int lastId) {
    // A single store serves all the reads, so its cursors carry over from key to key. With a key
    // on two lines, the order of the reads below decides which line is found, and it must stay
    // Ent, Hoz, Giv, GDt, Lines, Imgs, then the columns.
    TIniFile ini;
    ini.LoadFromBytes(bytes);
    TRows rows;
    for (int j = 1; j <= lastId; ++j) {
        const std::string key = RecordKey(j);
        if (ini.FindSection(key) < 0) continue;
        const std::string ent(ini.ReadView(key, "Ent", ""));
        const auto entered = ParseInteger(ent);
        if (!entered || *entered == -1) continue;
        // Cells that nothing below fills stay empty, and the comparison expects them empty in the
        // loaded rows too.
        std::vector<std::string> row(size_t(rfFirstColumn + cols));
        row[rfKey] = key;
        // Text that begins with 1 to 9 is kept as it stands; anything else is written anew from
        // the number, so "07" gives "7".
        row[rfEntered] = ent[0] >= '1' && ent[0] <= '9' ? ent : std::to_string(*entered);
        for (const auto& [slot, name] : {std::pair{rfOwner, "Hoz"},
                                         {rfDebtor, "Giv"},
                                         {rfGivenDate, "GDt"},
                                         {rfLines, "Lines"},
                                         {rfImages, "Imgs"}})
            row[size_t(slot)] = ini.ReadView(key, name, "0");
        for (int i = 0; i < cols; ++i) row[size_t(rfFirstColumn + i)] = ini.ReadView(key, ColumnKey(i), "");
        rows.push_back(row);
    }
    return rows;
}

TRows LoadedRows(const std::string& bytes, const TSpeedOptions& speed) {
    TBase base;
    base.ini = std::make_unique<TIniFile>();
    // The store gets its options before it sees any bytes, and LoadBase gets the same ones, so
    // both steps run under the setting being tested.
    base.ini->Speed = speed;
    base.ini->LoadFromBytes(bytes);
    TLoadOptions options;
    options.speed = speed;
    std::vector<TOverdueEntry> overdue;
    LoadBase(base, options, overdue);
    TRows rows;
    for (const TRow& row : base.base) {
        std::vector<std::string> cells;
        for (size_t i = 0; i < row.size(); ++i) cells.push_back(row.Text(i));
        rows.push_back(cells);
    }
    return rows;
}

} // namespace

// The fixed seed starts the generator alike in every run. Each round has 3 to 7 columns and up to
// 400 record numbers, and both paths must give the same rows in the same order as the reference.
TEST(LoadBase, BothPathsBuildTheRowsOfReadingEachKeyInTurn) {
    std::mt19937 random(2026);
    for (int round = 0; round < 40; ++round) {
        const int cols = 3 + int(random() % 5);
        const int lastId = 1 + int(random() % 400);
        const std::string bytes = RandomBase(random, cols, lastId);
        const TRows expected = ReferenceRows(bytes, cols, lastId);
        ASSERT_EQ(LoadedRows(bytes, TSpeedOptions::Sequential()), expected) << "round " << round;
        ASSERT_EQ(LoadedRows(bytes, TSpeedOptions::AlwaysParallel()), expected) << "round " << round;
    }
}
