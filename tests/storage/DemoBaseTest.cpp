// The demo base that `make run` opens is the first thing a new user sees: it must open without a
// word of complaint and show every feature with sound data. Its dates were counted back from the
// day it was generated, so the checks on dates only use what stays true as the base grows older.

#include "platform/Clock.h"
#include "platform/MainWindowPort.h"
#include "platform/ScriptedUserInterface.h"
#include "settings/Settings.h"
#include "storage/BaseFormat.h"
#include "storage/Catalogue.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace orvisto;
using namespace orvisto::test;

namespace {

// The trailing slash is part of the value, because file names and the picture paths stored in the
// base are appended to it directly.
const std::string kExamples = ORVISTO_SOURCE_DIR "/data/examples/";

// The pattern must cover the whole text, so "12a" fails "[0-9]+" and so does an empty text. The
// length is passed along because a string_view need not end in a null character.
bool Matches(const char* pattern, std::string_view text) {
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromUtf8(pattern)))
        .match(QString::fromUtf8(text.data(), qsizetype(text.size())))
        .hasMatch();
}

// One Cyrillic letter is enough, so a title that mixes both alphabets counts as Cyrillic.
bool HasCyrillic(std::string_view text) {
    for (const QChar c : QString::fromUtf8(text.data(), qsizetype(text.size())))
        if (c.script() == QChar::Script_Cyrillic) return true;
    return false;
}

// The numbers of a stored dictionary value ("3" or "3;1").
std::vector<int> Entries(std::string_view value) {
    std::vector<int> numbers;
    // Splitting an empty text still yields one empty part, and toInt gives 0 for whatever is not a
    // number, so "" becomes {0} and not an empty list. The caller therefore skips empty values
    // first and rejects entries that are not above 0.
    for (const QString& part : QString::fromUtf8(value.data(), qsizetype(value.size())).split(';'))
        numbers.push_back(part.toInt());
    return numbers;
}

// Googletest builds a new fixture for each test, so every test opens its own copy of the base. The
// order of the members matters: the catalogue is handed setup, ui, window and clock, so they are
// declared before it and outlive it, and the folder holding the copy goes last.
struct DemoBaseTest : ::testing::Test {
    TTempFolder dir;
    TSetup setup;
    TScriptedUserInterface ui;
    TRecordingMainWindow window;
    TSystemClock clock;
    TCatalogue catalogue{setup, ui, window, clock};
    // Borrowed from the catalogue, which owns the base. It stays null until SetUp has opened the
    // copy; a failed ASSERT there keeps the test body from running, so tests use the pointer
    // unchecked.
    const TBase* base = nullptr;
    int32_t today = DayNumber(QDate::currentDate());

    void SetUp() override {
        // Both settings must be in place before the base is opened, since the overdue list is
        // filled by the scan made while loading.
        setup.DebtWarnings = true;
        setup.DebtWarningDays = 15;
        // Opened from a copy: opening writes a log beside the base, and the source tree stays clean.
        const std::string copy = dir.File("demo.ovb");
        ASSERT_TRUE(FileExists(kExamples + "demo.ovb"));
        WriteFileBytes(copy, ReadFileBytes(kExamples + "demo.ovb"));
        ASSERT_EQ(catalogue.OpenBaseFile(copy, false, false), 0);
        base = catalogue.Bases[0].get();
    }

    // The column counts from 0 among the user columns; rfFirstColumn skips the fixed fields that
    // come before them in a row.
    std::string Value(const TRow& row, int column) const { return row.Text(size_t(rfFirstColumn + column)); }
    // Each record has its own ini section, named by its key. A missing entry reads as "", the same
    // as an empty one.
    std::string Key(const TRow& row, const std::string& key) const {
        return base->ini->ReadString(row.Text(rfKey), key, "");
    }
};

} // namespace

TEST_F(DemoBaseTest, OpensPlainWithoutAnyMessage) {
    // Only kinds that would interrupt the user count here; other interactions in the transcript
    // are allowed.
    EXPECT_TRUE(std::none_of(ui.Transcript().begin(), ui.Transcript().end(), [](const TInteraction& i) {
        return i.kind == TInteraction::Kind::Message || i.kind == TInteraction::Kind::Question ||
               i.kind == TInteraction::Kind::Password;
    }));
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_EQ(base->name, "Моя коллекция — демо");
    EXPECT_FALSE(base->ini->ReadOnly);
    EXPECT_FALSE(base->hasPassword);
    EXPECT_FALSE(base->hasRoPassword);

    // Read from the source tree and not from the opened copy, so the values checked are the ones
    // stored in the example itself.
    TIniFile file(kExamples + "demo.ovb", true);
    EXPECT_EQ(file.ReadInteger("Common", "MinorVersion", -1), 201);
    EXPECT_EQ(file.FindSection("CheckSum"), -1);
    const int32_t created = file.ReadInteger("Common", "CreateDate", -1);
    ASSERT_GT(created, 0);
    // The signature is checked together with the creation date, so that date has to be proved
    // readable first.
    const TSignatureCheck signature = CheckSignature(file.ReadString("Common", "Signature", ""), created);
    EXPECT_TRUE(signature.valid);
    EXPECT_EQ(signature.readOnlyPassword, "");

    EXPECT_GE(base->base.size(), 140u);
    EXPECT_LE(base->base.size(), 160u);
    EXPECT_GT(base->lastId, int32_t(base->base.size())) << "erased records leave gaps, as in a base in use";
    for (const TRow& row : base->base) {
        // Together with the check on lastId above, this means the highest key given out exceeds
        // the number of records: 150 records with a lastId of 150 would fail.
        EXPECT_LE(IntegerValue(row[rfKey], 0), base->lastId);
        const int32_t entered = IntegerValue(row[rfEntered], -1);
        // An unreadable date falls back to -1, which is below any accepted creation date and so
        // fails here.
        EXPECT_GE(entered, created) << row[rfKey];
        EXPECT_LE(entered, today) << row[rfKey];
    }
}

TEST_F(DemoBaseTest, ColumnsDictionariesAndCarriers) {
    // The types are compared in stored order, while the position on screen is a separate number,
    // checked below.
    const std::vector<int32_t> expected = {ctName1,  ctName2, ctCarrier, 31,     42,     33,
                                           ctDigits, ctTime,  ctDate,    ctBool, ctText, ctDigits};
    std::vector<int32_t> types;
    std::vector<int32_t> orders;
    for (const TColumnMetrics& c : base->columns) {
        types.push_back(c.colType);
        orders.push_back(c.order);
        EXPECT_FALSE(c.name.empty());
        EXPECT_GT(c.width, 0);
    }
    EXPECT_EQ(types, expected);
    // Sorted positions must read 1, 2, 3 and so on, so both a duplicate and a gap show up: 1, 2,
    // 2, 4 fails at the third place.
    std::sort(orders.begin(), orders.end());
    for (size_t i = 0; i < orders.size(); ++i)
        EXPECT_EQ(orders[i], int32_t(i + 1)) << "display positions 1 to cols";

    ASSERT_EQ(base->dictionaries.size(), 3u);
    for (const auto& dictionary : base->dictionaries) {
        // Element 0 is the dictionary's name, so six elements mean at least five entries.
        ASSERT_GE(dictionary.size(), 6u);
        EXPECT_FALSE(dictionary[0].empty()) << "every dictionary has its name";
        // Searching backwards from position 0 can only match at the start, so this rejects names
        // that begin with "Dict".
        EXPECT_EQ(dictionary[0].rfind("Dict", 0), std::string::npos) << dictionary[0];
    }

    // The number column: automatic numbering and grouping on a digits column among the user columns.
    EXPECT_TRUE(base->autoNum);
    EXPECT_TRUE(base->autoGroup);
    // The field number counts from 1, hence the minus one below. A value of 4 means columns[3],
    // the first one after the two names and the carrier.
    ASSERT_GE(base->autoNumField, 4);
    ASSERT_LE(base->autoNumField, base->cols);
    EXPECT_EQ(base->columns[size_t(base->autoNumField - 1)].colType, ctDigits);
    EXPECT_EQ(base->firstNum, 1);

    EXPECT_GT(base->carriers.size(), 6u) << "the base has carriers of its own";
}

TEST_F(DemoBaseTest, EveryValueHasTheFormOfItsColumn) {
    // Each record adds to exactly one of the two counters, judged by its second name; latin really
    // counts the names without any Cyrillic letter.
    int cyrillic = 0, latin = 0;
    std::set<int> carrierKinds;
    for (const TRow& row : base->base) {
        SCOPED_TRACE(row.Text(rfKey));
        // A row is ten fixed fields followed by one field per user column.
        ASSERT_EQ(row.size(), size_t(base->cols) + 10);
        EXPECT_FALSE(Value(row, 0).empty());
        EXPECT_FALSE(Value(row, 1).empty());
        (HasCyrillic(Value(row, 1)) ? cyrillic : latin)++;
        for (int i = 2; i < base->cols; ++i) {
            const std::string v = Value(row, i);
            const int32_t type = base->columns[size_t(i)].colType;
            if (type == ctCarrier) {
                // One stored number holds two parts, taken out by CarrierNumber and CarrierList.
                // The list part counts from 1, so it may equal the number of carriers.
                const int32_t x = IntegerValue(v, 0);
                EXPECT_GE(CarrierNumber(x), 1) << v;
                EXPECT_GE(CarrierList(x), 1) << v;
                EXPECT_LE(CarrierList(x), int32_t(base->carriers.size())) << v;
                carrierKinds.insert(CarrierList(x));
            } else if (IsDictColumn(type)) {
                // No choice made is valid, and must be skipped here because Entries would turn it
                // into a 0.
                if (v.empty()) continue;
                const auto& dictionary = base->dictionaries[size_t(DictOfColumn(type) - 1)];
                const std::vector<int> entries = Entries(v);
                if (IsSingleChoice(type)) {
                    EXPECT_EQ(entries.size(), 1u) << v;
                }
                for (int n : entries) {
                    // Entry 0 is the dictionary's name and never a choice. Both bounds are ASSERTs
                    // so that the lookup below cannot run past the end.
                    ASSERT_GT(n, 0) << v;
                    ASSERT_LT(size_t(n), dictionary.size()) << v;
                    EXPECT_FALSE(dictionary[size_t(n)].empty()) << "entry " << n << " of " << dictionary[0];
                }
            } else if (type == ctDigits) {
                EXPECT_TRUE(Matches("[0-9]+", v)) << v;
            } else if (type == ctTime) {
                EXPECT_TRUE(Matches("([01][0-9]|2[0-3]):[0-5][0-9]", v)) << v;
                // The pattern accepts midnight, so a zero time has to be refused separately.
                EXPECT_NE(v, "00:00");
            } else if (type == ctDate) {
                if (v.empty()) continue;
                const QDate date = QDate::fromString(QString::fromStdString(v), QStringLiteral("dd-MM-yyyy"));
                ASSERT_TRUE(date.isValid()) << v;
                EXPECT_LE(DayNumber(date), today) << v;
            } else if (type == ctBool) {
                EXPECT_TRUE(v == "0" || v == "1") << v;
            }
        }
    }
    EXPECT_GE(cyrillic, 30) << "Russian titles";
    EXPECT_GE(latin, 30) << "English titles";
    EXPECT_GE(carrierKinds.size(), 6u) << "discs, films, tapes and records";
}

TEST_F(DemoBaseTest, ContactsCarryMailsAndColours) {
    int named = 0, ownerColours = 0, debtorColours = 0;
    // Number 0 means nobody in the owner and debtor fields, so contacts count from 1.
    for (size_t n = 1; n < base->contacts.size(); ++n) {
        const TContacts& c = base->contacts[n];
        if (c.name.empty()) continue; // a deleted contact keeps its number unused
        ++named;
        EXPECT_FALSE(c.phone.empty()) << c.name;
        EXPECT_TRUE(c.mail.ends_with("@example.org")) << c.mail;
        // -1 stands for no colour of its own; a contact with font and background both set still
        // counts once.
        if (c.ownerFont != -1 || c.ownerBack != -1) ++ownerColours;
        if (c.debtFont != -1 || c.debtBack != -1) ++debtorColours;
    }
    EXPECT_GE(named, 5);
    EXPECT_GE(ownerColours, 2);
    EXPECT_GE(debtorColours, 2);
    // Each named contact can add at most two, so with 5 contacts a sum of 10 fails.
    EXPECT_LT(ownerColours + debtorColours, 2 * named) << "some contacts keep the general colours";

    int owned = 0;
    for (const TRow& row : base->base) {
        // A field that cannot be read becomes -1 and fails below, while 0 passes as nobody.
        const int32_t owner = IntegerValue(row[rfOwner], -1);
        const int32_t debtor = IntegerValue(row[rfDebtor], -1);
        for (const int32_t who : {owner, debtor}) {
            ASSERT_GE(who, 0) << row[rfKey];
            ASSERT_LT(size_t(who), base->contacts.size()) << row[rfKey];
            if (who) {
                EXPECT_FALSE(base->contacts[size_t(who)].name.empty()) << row[rfKey];
            }
        }
        if (owner) {
            ++owned;
            EXPECT_NE(owner, debtor) << "an item is never lent to its own owner";
        }
    }
    EXPECT_GE(owned, 3);
}

TEST_F(DemoBaseTest, SomeRecordsAreLentAndSomeLoansAreOverdue) {
    int lent = 0;
    for (const TRow& row : base->base) {
        if (IntegerValue(row[rfDebtor], 0) == 0) {
            // The entry must be there and hold "0"; a missing one would read as "" and fail.
            EXPECT_EQ(Key(row, "Gdt"), "0") << row[rfKey];
            continue;
        }
        ++lent;
        const int32_t given = IntegerValue(row[rfGivenDate], -1);
        EXPECT_GE(given, IntegerValue(row[rfEntered], 0)) << "lent after it was entered: " << row[rfKey];
        EXPECT_LE(given, today) << row[rfKey];
    }
    EXPECT_GE(lent, 5);

    // The loading scan with the reminder on: loans only grow older, so these stay true.
    ASSERT_FALSE(catalogue.OverdueList.empty());
    int longest = 0;
    for (const TOverdueEntry& e : catalogue.OverdueList) {
        // Strictly more than the DebtWarningDays set in SetUp: a loan of exactly 15 days must not
        // be listed.
        EXPECT_GT(e.days, 15);
        longest = std::max(longest, e.days);
    }
    EXPECT_GT(longest, 30);
    // Looks at the last recorded call only, so a window call added after the reminder would break
    // this.
    EXPECT_EQ(window.calls.back(), "QueueEvent 2") << "the reminder is queued";
}

TEST_F(DemoBaseTest, NumbersRunWithoutGapsAndSetsShareOne) {
    // The field number counts from 1 and ten fixed fields come first, so field 7 lies in slot 16.
    const size_t slot = size_t(base->autoNumField + 9);
    std::map<int, int> members;
    for (const TRow& row : base->base) {
        ASSERT_TRUE(Matches("[1-9][0-9]*", row[slot])) << row[rfKey];
        ++members[IntegerValue(row[slot], 0)];
    }
    ASSERT_FALSE(members.empty());
    EXPECT_EQ(members.begin()->first, 1);
    // The keys are distinct and start at 1, so the largest equals their count only without gaps:
    // 1, 2, 4 gives 4 against 3.
    EXPECT_EQ(members.rbegin()->first, int(members.size())) << "the next automatic number follows the last";
    const auto sets =
        std::count_if(members.begin(), members.end(), [](const auto& m) { return m.second > 1; });
    EXPECT_GE(sets, 2) << "grouped records: sets of several discs";
}

TEST_F(DemoBaseTest, DescriptionsAndPicturesExist) {
    int described = 0, threeLines = 0, withPictures = 0, twoPictures = 0;
    std::set<std::string> named;
    for (const TRow& row : base->base) {
        SCOPED_TRACE(row.Text(rfKey));
        const int32_t lines = IntegerValue(row[rfLines], -1);
        ASSERT_GE(lines, 0);
        EXPECT_LE(lines, 3);
        for (int k = 1; k <= lines; ++k) EXPECT_FALSE(Key(row, "Line" + std::to_string(k)).empty()) << k;
        // The line after the last must be empty, which catches a count that is too low: with 2
        // lines, Line3 may hold nothing.
        EXPECT_EQ(Key(row, "Line" + std::to_string(lines + 1)), "");
        described += lines > 0;
        threeLines += lines == 3;

        const int32_t images = IntegerValue(row[rfImages], -1);
        ASSERT_GE(images, 0);
        withPictures += images > 0;
        twoPictures += images > 1;
        for (int k = 1; k <= images; ++k) {
            const std::string name = Key(row, "Img" + std::to_string(k));
            ASSERT_FALSE(name.empty()) << k;
            EXPECT_EQ(name.find(':'), std::string::npos) << "relative to the base's folder: " << name;
            // Looked up in the source tree, because SetUp copies only the base and not its
            // pictures.
            const std::string file = kExamples + name;
            ASSERT_TRUE(FileExists(file)) << file;
            const QImage picture(QString::fromStdString(file));
            EXPECT_FALSE(picture.isNull()) << file;
            EXPECT_EQ(picture.size(), QSize(200, 200)) << file;
            // Canonical paths make different spellings of one file equal, so the search in the
            // folder listing below can rely on them.
            named.insert(QFileInfo(QString::fromStdString(file)).canonicalFilePath().toStdString());
        }
    }
    EXPECT_GE(described, 30);
    EXPECT_GE(threeLines, 2);
    EXPECT_GE(withPictures, 20);
    EXPECT_GE(twoPictures, 2);
    EXPECT_LT(withPictures, int(base->base.size())) << "many records have no picture";

    // The picture folder lies inside the base's folder, and holds nothing that no record names.
    EXPECT_TRUE(base->copyPicture);
    ASSERT_FALSE(base->pictureDir.empty());
    EXPECT_EQ(base->pictureDir.back(), '/');
    const QDir covers(QString::fromStdString(kExamples + base->pictureDir));
    // A missing folder would list no files and let the loop below pass without checking anything.
    ASSERT_TRUE(covers.exists());
    for (const QFileInfo& f : covers.entryInfoList(QDir::Files))
        EXPECT_TRUE(named.count(f.canonicalFilePath().toStdString()))
            << "stray picture " << f.fileName().toStdString();
}
