/*
 * Checks the storage rows by running an operation on a TRow and comparing all its slot texts with
 * a plain list of strings that went through the same change. RowOf builds a row from strings and
 * Slots reads it back whole, so a write that spills into a neighbouring slot shows as clearly as a
 * wrong target. Later tests place texts in a shared TRowPool and check which rows still depend on
 * it once it is destroyed. Random data comes from a generator with a fixed seed, so a failure
 * repeats on the next run.
 */
#include "storage/BaseModel.h"

#include "TestSupport.h"

#include <algorithm>
#include <memory>
#include <random>
#include <utility>

using namespace orvisto;

namespace {

std::vector<std::string> Slots(const TRow& row) {
    std::vector<std::string> texts;
    for (size_t i = 0; i < row.size(); ++i) texts.push_back(row.Text(i));
    return texts;
}

// The views point into the caller's strings, which are often temporaries gone by the next
// statement, so the row returned must hold its own copy of the bytes.
TRow RowOf(const std::vector<std::string>& texts) {
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    TRow row;
    row.Assign(views);
    return row;
}

using Texts = std::vector<std::string>;

// Long enough that the buffer lives on the heap, where a shallow copy would share it.
const std::string kLong(100, 'x');

} // namespace

TEST(TRow, NewRowsHoldEmptySlots) {
    EXPECT_EQ(TRow().size(), 0u);
    const TRow row(13);
    EXPECT_EQ(Slots(row), Texts(13, ""));
}

TEST(TRow, AssignAppendAndResizeKeepEverySlot) {
    TRow row = RowOf({"00001", "", "Рок", kLong});
    EXPECT_EQ(Slots(row), (Texts{"00001", "", "Рок", kLong}));

    row.Append("tail");
    row.Append("");
    EXPECT_EQ(Slots(row), (Texts{"00001", "", "Рок", kLong, "tail", ""}));

    // Cuts six slots to three. Growing to five afterwards must yield two empty slots, whatever
    // bytes of the long text remain in the buffer.
    row.Resize(3);
    EXPECT_EQ(Slots(row), (Texts{"00001", "", "Рок"}));
    row.Resize(5);
    EXPECT_EQ(Slots(row), (Texts{"00001", "", "Рок", "", ""})) << "new slots are empty, not the cut texts";
    row.Set(4, "last");
    EXPECT_EQ(Slots(row), (Texts{"00001", "", "Рок", "", "last"}));
    row.Resize(0);
    EXPECT_EQ(row.size(), 0u);
    row.Append("again");
    EXPECT_EQ(Slots(row), Texts{"again"});

    row.Assign({"a", "bb"});
    EXPECT_EQ(Slots(row), (Texts{"a", "bb"})) << "Assign replaces the old slots";
}

TEST(TRow, AssignKeepsTextsOfEveryLengthSideBySide) {
    // Every length from 0 to 40 next to each other, each byte its own: a short copy that writes
    // a wrong byte, or past its text into the next, shows.
    Texts texts;
    for (size_t n = 0; n <= 40; ++n) {
        std::string text;
        // The start letter moves on by seven per length: n = 2 gives "OP" and n = 3 gives "VWX",
        // so bytes taken from a neighbour differ from the right ones. The remainder keeps all
        // bytes between 'A' and 'z'.
        for (size_t i = 0; i < n; ++i) text.push_back(char('A' + (n * 7 + i) % 58));
        texts.push_back(text);
    }
    EXPECT_EQ(Slots(RowOf(texts)), texts);
    std::reverse(texts.begin(), texts.end());
    EXPECT_EQ(Slots(RowOf(texts)), texts);
}

TEST(TRow, SetChangesOnlyItsSlot) {
    struct Case {
        size_t slot;
        std::string value;
    };
    const Texts start{"first", "", "middle", "x", "last"};
    // The cases empty a slot, fill an empty one, shrink, grow past the old buffer, and do the same
    // at the last slot, which has no text behind it.
    const Case cases[] = {{0, ""}, {0, kLong},        {1, "filled"}, {2, "m"}, {2, kLong + kLong},
                          {4, ""}, {4, "longer last"}};
    for (const Case& c : cases) {
        TRow row = RowOf(start);
        row.Set(c.slot, c.value);
        Texts expected = start;
        expected[c.slot] = c.value;
        EXPECT_EQ(Slots(row), expected) << "slot " << c.slot << " = " << c.value.size() << " bytes";
    }
}

TEST(TRow, SetAndAssignTakeTextsFromTheRowItself) {
    TRow row = RowOf({"abc", kLong, "z"});
    // The source is a view into the row's own buffer, while slot 2 grows from 1 byte to 100. The
    // source must still be readable while the buffer is moved or replaced.
    row.Set(2, row[1]);
    // Source and target overlap here: "bc" is read from one byte further on in the slot being
    // written.
    row.Set(0, row[0].substr(1));
    EXPECT_EQ(Slots(row), (Texts{"bc", kLong, kLong}));

    // All three views point into the buffer that Assign replaces, and the total shrinks from 202
    // bytes to 104, so the old bytes must last until the new ones are complete.
    row.Assign({row[2], row[0], row[0]});
    EXPECT_EQ(Slots(row), (Texts{kLong, "bc", "bc"}));
}

TEST(TRow, CopiesAreIndependentValues) {
    TRow original = RowOf({"00007", kLong, "Джаз"});
    TRow copy = original;
    copy.Set(1, "changed");
    copy.Append("more");
    EXPECT_EQ(Slots(original), (Texts{"00007", kLong, "Джаз"}));
    EXPECT_EQ(Slots(copy), (Texts{"00007", "changed", "Джаз", "more"}));

    TRow assigned(2);
    assigned = original;
    original.Resize(1);
    EXPECT_EQ(Slots(assigned), (Texts{"00007", kLong, "Джаз"}));

    TRow moved = std::move(assigned);
    EXPECT_EQ(Slots(moved), (Texts{"00007", kLong, "Джаз"}));
    assigned = RowOf({"reused"});
    EXPECT_EQ(Slots(assigned), Texts{"reused"}) << "a moved-from row can be assigned again";
}

TEST(TRow, PooledRowsKeepTheirTextsAndCopiesOrChangesOutliveThePool) {
    // Enough rows to fill several of the pool's blocks, one of them too large to share a block.
    auto pool = std::make_unique<TRowPool>();
    std::vector<Texts> expected;
    std::vector<TRow> rows;
    for (size_t i = 0; i < 3000; ++i) {
        const std::string key = std::to_string(100000 + i);
        // Ordinary rows carry 1000 to 2999 bytes, about 5.5 MB in all; row 1500 alone carries 3
        // MiB.
        const size_t length = i == 1500 ? (size_t(3) << 20) : 1000 + i % 2000;
        expected.push_back({key, std::string(length, char('a' + i % 26)), key + " end"});
        const std::vector<std::string_view> views(expected.back().begin(), expected.back().end());
        rows.emplace_back().Assign(views, pool.get());
    }
    for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(Slots(rows[i]), expected[i]) << "row " << i;

    const char* const texts = rows[7][1].data();
    TRow moved = std::move(rows[7]);
    EXPECT_EQ(moved[1].data(), texts) << "a move takes the pooled buffer along";
    TRow copy = moved;
    EXPECT_NE(copy[1].data(), texts);
    TRow changed = std::move(rows[8]);
    changed.Set(0, "changed");
    TRow assigned;
    assigned = rows[9];

    // Rows that may still point into the pool go first, then the pool. The three left over must
    // own their texts by then: one was copied, one changed after a move, one assigned.
    rows.clear();
    moved = TRow();
    pool.reset();
    EXPECT_EQ(Slots(copy), expected[7]);
    EXPECT_EQ(Slots(changed), (Texts{"changed", expected[8][1], expected[8][2]}));
    EXPECT_EQ(Slots(assigned), expected[9]);
}

TEST(TRow, PooledRowsCopiedInWholeWordsKeepExactlyTheirTexts) {
    // Texts of 0 to 40 bytes cut from a readable stretch (the last ones right at its end, where
    // whole words may not be read), mixed with texts from elsewhere and a few long ones; enough
    // rows to fill several blocks, so that rows meet the ends of blocks.
    std::mt19937 random(7);
    std::string stretch;
    for (int i = 0; i < 200000; ++i) stretch += char('!' + random() % 90);
    const std::string_view readable(stretch);
    const std::string elsewhere(64, '#');
    auto pool = std::make_unique<TRowPool>();
    std::vector<Texts> expected;
    std::vector<TRow> rows;
    for (size_t i = 0; i < 60000; ++i) {
        std::vector<std::string_view> views;
        for (size_t slot = 0; slot < 1 + i % 17; ++slot) {
            const size_t length = slot == 3 && i % 101 == 0 ? 300 + i % 500 : random() % 41;
            // In every 997th row the texts end exactly at the end of the stretch; elsewhere at
            // least one byte follows them.
            const size_t from =
                i % 997 == 0 ? readable.size() - length : random() % (readable.size() - length);
            views.push_back(slot % 5 == 4 ? std::string_view(elsewhere).substr(0, length % 64)
                                          : readable.substr(from, length));
        }
        expected.emplace_back(views.begin(), views.end());
        rows.emplace_back().Assign(views, pool.get(), readable);
    }
    for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(Slots(rows[i]), expected[i]) << "row " << i;
}

TEST(TRow, RowsSwapAndSortAsValues) {
    std::vector<TRow> rows;
    for (const char* key : {"00003", "00001", "00002"})
        rows.push_back(RowOf({key, std::string(key) + kLong}));
    std::swap(rows[0], rows[2]);
    EXPECT_EQ(rows[0][0], "00002");
    EXPECT_EQ(rows[2][0], "00003");
    std::stable_sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) { return a[0] < b[0]; });
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string key = "0000" + std::to_string(i + 1);
        EXPECT_EQ(Slots(rows[i]), (Texts{key, key + kLong}));
    }
}

TEST(TRow, RowsBeyondSixtyFourKilobytesKeepTheirTexts) {
    // 70000 is above 65535, the largest two-byte value; 65000 stays below it, so a row can start
    // under the limit and cross it by a later change.
    const std::string big(70000, 'b'); // more than two-byte offsets can address
    const std::string nearly(65000, 'n');

    TRow assigned = RowOf({"00001", big, "after"});
    EXPECT_EQ(Slots(assigned), (Texts{"00001", big, "after"}));

    TRow grown = RowOf({"00002", nearly, "x", "after"});
    // The row grows from 65011 bytes to 65646 here, so the offset of "after" no longer fits two
    // bytes. Setting slot 1 from slot 3 then brings it down to 651.
    grown.Set(2, "longer than the rest of the 64 KiB: " + std::string(600, 'y'));
    EXPECT_EQ(Slots(grown), (Texts{"00002", nearly,
                                   "longer than the rest of the 64 KiB: " + std::string(600, 'y'), "after"}));
    grown.Set(1, grown[3]);
    EXPECT_EQ(Slots(grown), (Texts{"00002", "after",
                                   "longer than the rest of the 64 KiB: " + std::string(600, 'y'), "after"}));

    TRow appended = RowOf({"00003", nearly});
    // Appending crosses the limit too, from 65005 bytes to 130005, and Resize(2) comes back under
    // it.
    appended.Append(nearly);
    appended.Append("end");
    EXPECT_EQ(Slots(appended), (Texts{"00003", nearly, nearly, "end"}));
    appended.Resize(2);
    EXPECT_EQ(Slots(appended), (Texts{"00003", nearly}));

    TRow copy = assigned;
    copy.Set(1, "small");
    EXPECT_EQ(Slots(copy), (Texts{"00001", "small", "after"}));
    EXPECT_EQ(Slots(assigned), (Texts{"00001", big, "after"}));
}
