/*
 * Checks how a TLog opens, reads, trims, enciphers and writes its file, and how it turns stored
 * entries back into names and times. Expected files are put together byte by byte with le32, le64,
 * shortText and entryBytes, so a layout error in TLog cannot repeat itself in the expectation.
 * Tests reach a log either through a path in a temporary folder, where AddEntry and WriteOut are
 * followed by a look at the raw bytes or a second TLog, or in memory through loaded and written.
 * AddEntry needs a log that is not read-only, and a successful WriteOut empties the entry list, so
 * entries are checked before it or through a fresh log.
 */
#include "storage/LogFile.h"
#include "platform/ScriptedUserInterface.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "storage/TextCoDec.h"
#include "texts/LanguageTexts.h"

#include "TestSupport.h"

#include <QBuffer>

#include <bit>
#include <cmath>
#include <csignal>
#include <limits>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvisto;
using namespace orvisto::test;

namespace {

// Built with an explicit length, so a zero byte inside the header would not cut it short. The
// tests use 71 as the offset of the first entry: 67 header bytes plus the 4 bytes of the count.
const std::string kHeader(TLog::kHeader, TLog::kHeaderSize);

// A record of a test base: its key and its two name columns.
struct TSampleRecord {
    // The key is stored as it stands, without padding, so a case can put a row keyed "1" beside
    // one keyed "00001".
    std::string key, first, second;
};

// A base with the given contact names (element 0 is "nobody") and records of three columns.
TBase makeBase(std::vector<std::string> contactNames, std::vector<TSampleRecord> records = {}) {
    // cols must be set before the record loop, because each row is sized from it.
    TBase base;
    base.cols = 3;
    for (auto& name : contactNames) {
        base.contacts.emplace_back();
        base.contacts.back().name = std::move(name);
    }
    for (const auto& r : records) {
        // A row has ten fields beyond its columns, so three columns make 13 fields. A test that
        // builds a TRow by hand for such a base has to use the same size.
        TRow row(size_t(base.cols) + 10);
        row.Set(rfKey, r.key);
        row.Set(rfFirstColumn, r.first);
        row.Set(rfFirstColumn + 1, r.second);
        base.base.push_back(std::move(row));
    }
    // The count equals the highest record number only when the keys run from 1 without gaps. A
    // test with other keys sets lastId itself afterwards.
    base.lastId = int32_t(records.size());
    return base;
}

// The file layout written out by hand, independent of the code under test.
std::string le32(int32_t v) {
    // The cast to unsigned comes before the shift, so negative values give their two's complement
    // bytes, lowest first: -5 becomes fb ff ff ff. The damaged-file cases rely on this for
    // negative counts and sizes.
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(char((uint32_t(v) >> (8 * i)) & 0xff));
    return s;
}
std::string le64(double v) {
    // The bits of the double are taken unchanged and then written lowest byte first, so the result
    // does not depend on the byte order of the machine running the test.
    const uint64_t u = std::bit_cast<uint64_t>(v);
    std::string s;
    for (int i = 0; i < 8; ++i) s.push_back(char((u >> (8 * i)) & 0xff));
    return s;
}
std::string shortText(const std::string& text, char pad = 0) {
    // One length byte, the text, then padding up to ten bytes: 11 bytes in all, whatever the text.
    // The text must not exceed ten bytes, or the unsigned subtraction wraps round to a huge
    // padding length.
    return std::string(1, char(text.size())) + text + std::string(10 - text.size(), pad);
}
std::string entryBytes(uint8_t action, double when, uint8_t parts, const std::string& contactNo,
                       const std::string& contactName, const std::string& recordNo,
                       const std::string& recordName) {
    // 44 is the fixed part of an entry: size 4, action 1, time 8, parts 1, contact number 11, name
    // length 4, record number 11, name length 4. The two names add their length in bytes, not in
    // characters. The size field counts itself.
    return le32(int32_t(44 + contactName.size() + recordName.size())) + char(action) + le64(when) +
           char(parts) + shortText(contactNo) + le32(int32_t(contactName.size())) + contactName +
           shortText(recordNo) + le32(int32_t(recordName.size())) + recordName;
}

std::string written(const TLog& log) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(log.WriteTo(buffer));
    // The conversion goes by the array's length, so the zero bytes in counts and padding survive
    // and the result can be compared whole.
    return buffer.data().toStdString();
}

TLog loaded(const std::string& bytes) {
    // No path is involved, so damaged contents can be tried without touching the disk.
    TLog log;
    log.LoadFromBytes(bytes);
    return log;
}

// Fixture three-entries.log: record keys and names of its entries.
const std::vector<std::string> kFixtureKeys = {"00001", "00002", "00003"};
const std::vector<std::string> kFixtureNames = {"Ёжик в тумане - DVD", "Abbey Road", "Kind of Blue"};

} // namespace

// ---- Opening -------------------------------------------------------------------------------------------

TEST(LogOpen, NewWritableLogIsAnEmptyFileThatStaysEmpty) {
    TTempFolder dir;
    const std::string path = dir.File("base.log");
    TLog log(path, false);
    EXPECT_FALSE(log.LogReadOnly);
    EXPECT_FALSE(log.LogModified);
    EXPECT_EQ(log.EntryCount(), 0);
    ASSERT_TRUE(FileExists(path));
    EXPECT_EQ(ReadFileBytes(path), "");
    log.WriteOut();
    EXPECT_EQ(ReadFileBytes(path), "") << "nothing added, nothing written";
    // The temporary name is checked too, since a write-out that had nothing to do should not have
    // started a file in the folder either.
    EXPECT_FALSE(FileExists(dir.File("~tmpini.tmp")));
}

TEST(LogOpen, ReadOnlyFlagOnMissingFileCreatesNothing) {
    TTempFolder dir;
    TLog log(dir.File("base.log"), true);
    EXPECT_TRUE(log.LogReadOnly);
    EXPECT_EQ(log.EntryCount(), 0);
    EXPECT_FALSE(FileExists(dir.File("base.log")));
}

TEST(LogOpen, MissingFileThatCannotBeCreatedMakesTheLogReadOnly) {
    TTempFolder dir;
    ::chmod(dir.Path().c_str(), 0555);
    {
        // Mode bits do not stop root, so without this object a test run as root could create the
        // file and the log would stay writable. Its scope ends before the folder's mode is put
        // back.
        TScopedUnprivileged unprivileged;
        TLog log(dir.File("base.log"), false);
        EXPECT_TRUE(log.LogReadOnly);
        EXPECT_FALSE(log.AddEntry(laNewRecord, wpDate, makeBase({""}), "Name", "00001", "", 36526));
        log.WriteOut();
    }
    ::chmod(dir.Path().c_str(), 0777);
    EXPECT_FALSE(FileExists(dir.File("base.log")));
}

// ---- The file layout ------------------------------------------------------------------------------------

TEST(LogLayout, NewEntryToTheByte) {
    TTempFolder dir;
    const std::string path = dir.File("base.log");
    // Contact numbers are positions in this list: "2" picks the Cyrillic name, whose four letters
    // take 8 bytes in UTF-8. Together with the 10 bytes of "Abbey Road" that makes an entry of 44
    // + 8 + 10 = 62 bytes.
    TBase base = makeBase({"", "Anna", "Пётр"});
    {
        TLog log(path, false);
        EXPECT_TRUE(
            log.AddEntry(laDebtRecord, wpDate | wpTime, base, "Abbey Road", "00007", "2", 36526.4375));
        EXPECT_TRUE(log.LogModified);
        EXPECT_EQ(log.LogEntries[0].EntrySize, 44 + 8 + 10);
        log.WriteOut();
        EXPECT_EQ(log.EntryCount(), 0) << "entries are dropped once written";
    }
    EXPECT_EQ(ReadFileBytes(path),
              kHeader + le32(1) +
                  entryBytes(laDebtRecord, 36526.4375, 3, "2", "Пётр", "00007", "Abbey Road"));
}

TEST(LogLayout, Utf8NamesRoundTripWithByteLengths) {
    TTempFolder dir;
    const std::string path = dir.File("base.log");
    TBase base = makeBase({"", "Ёлка", "Zoë"});
    struct Added {
        uint8_t action, parts;
        std::string recordName, key, contact;
        double when;
        std::string contactName; // as stored
    };
    const std::vector<Added> added = {
        {laNewRecord, wpDate | wpTime, "Ёжик в тумане - Мультфильм", "00001", "", 36526.25, ""},
        {laDebtRecord, wpDate, "Ночь", "00002", "1", 44000.0, "Ёлка"},
        {laReturnRecord, wpTime, "", "00003", "2", 44001.5, "Zoë"},
    };
    // Header and count come to 71 bytes before any entry. The loop adds 44 plus both name lengths
    // for each entry, so a length counted in characters instead of bytes would show up in the file
    // size.
    size_t expectedSize = 71;
    {
        TLog log(path, false);
        for (const auto& a : added) {
            ASSERT_TRUE(log.AddEntry(a.action, a.parts, base, a.recordName, a.key, a.contact, a.when));
            expectedSize += 44 + a.recordName.size() + a.contactName.size();
        }
        log.WriteOut();
        log.WriteOut(); // a second write-out must not replace the log with an empty one
    }
    EXPECT_EQ(ReadFileBytes(path).size(), expectedSize);

    // A fresh log on the same path must take its values from the file, since the first one has
    // dropped its entries.
    TLog again(path, false);
    EXPECT_FALSE(again.LogReadOnly);
    EXPECT_FALSE(again.LogModified);
    ASSERT_EQ(again.EntryCount(), int(added.size()));
    for (size_t i = 0; i < added.size(); ++i) {
        const TLogEntry& e = again.LogEntries[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(e.Action, added[i].action);
        EXPECT_EQ(e.WhenParts, added[i].parts);
        EXPECT_EQ(e.When, added[i].when);
        EXPECT_EQ(e.ContactNoText(), added[i].contact);
        EXPECT_EQ(e.ContactName, added[i].contactName);
        EXPECT_EQ(e.RecordNoText(), added[i].key);
        EXPECT_EQ(e.RecordName, added[i].recordName);
        EXPECT_EQ(e.EntrySize, int32_t(44 + added[i].contactName.size() + added[i].recordName.size()));
    }
}

TEST(LogLayout, AddEntryCutsShortTextsAndNamesTheContact) {
    const TBase base = makeBase({"", "Anna", "Boris"});
    struct Case {
        const char* contact;
        const char* storedNo;
        const char* storedName;
    };
    const Case cases[] = {
        {"", "", ""},
        {"0", "0", ""},
        {"1", "1", "Anna"},
        {"2", "2", "Boris"},
        {"3", "3", ""}, // beyond the last contact
        {"-1", "-1", ""},
        {"x", "x", ""},
        {" 1", " 1", ""}, // not a number as it stands
        {"123456789012", "1234567890", ""},
    };
    for (const auto& c : cases) {
        TLog log;
        // No file was opened here, so the flag is cleared by hand; AddEntry refuses to add to a
        // read-only log.
        log.LogReadOnly = false;
        ASSERT_TRUE(log.AddEntry(laEditRecord, 0, base, "Name", "0123456789ABC", c.contact, 0));
        const TLogEntry& e = log.LogEntries[0];
        // The number is kept as given, cut to ten bytes, even when it names no contact: "3" is one
        // past the last of three contacts, so "3" is stored with an empty name. The name is looked
        // up when the entry is made, which lets the log show it after the contact is gone.
        EXPECT_EQ(e.ContactNoText(), c.storedNo) << c.contact;
        EXPECT_EQ(e.ContactName, c.storedName) << c.contact;
        EXPECT_EQ(e.RecordNoText(), "0123456789") << "a key is cut to ten bytes";
        // The bytes behind the text must be zero, because the whole ten-byte field goes into the
        // file. With the twelve-digit number the length is 10 and there is nothing left to check.
        for (size_t i = e.ContactNoLength; i < 10; ++i) EXPECT_EQ(e.ContactNo[i], 0) << c.contact;
    }
}

TEST(LogLayout, WriteToReportsAFailingDevice) {
    TLog log = loaded(ReadFileBytes(Fixture("log/three-entries.log")));
    QBuffer readOnly;
    // A buffer opened for reading rejects writes, which stands in for a device that fails from the
    // first byte.
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_FALSE(log.WriteTo(readOnly));
}

// ---- Reading real files ----------------------------------------------------------------------------------

TEST(LogFixture, ThreeEntriesWithTheirFields) {
    TLog log(Fixture("log/three-entries.log"), true);
    ASSERT_EQ(log.EntryCount(), 3);
    const uint8_t actions[] = {laNewRecord, laDebtRecord, laReturnRecord};
    const char* contacts[] = {"", "2", "12"};
    const char* contactNames[] = {"", "Пётр", "Anna"};
    for (int i = 0; i < 3; ++i) {
        const TLogEntry& e = log.LogEntries[size_t(i)];
        EXPECT_EQ(log.EntryAction(i), actions[i]);
        EXPECT_EQ(e.ContactNoText(), contacts[i]);
        EXPECT_EQ(e.ContactName, contactNames[i]);
        EXPECT_EQ(e.RecordNoText(), kFixtureKeys[size_t(i)]);
        EXPECT_EQ(e.RecordName, kFixtureNames[size_t(i)]);
    }
    EXPECT_EQ(log.EntryTimeText(0), "1-01-2000, 10:30");
    EXPECT_EQ(log.EntryTimeText(1), "1-01-2021");
    EXPECT_EQ(log.EntryTimeText(2), "12:00");
}

TEST(LogFixture, PaddingBytesWrittenBackAsRead) {
    const std::string original = ReadFileBytes(Fixture("log/three-entries.log"));
    // Reading and writing without a change has to reproduce even the unused bytes behind the short
    // texts, so they are kept as read rather than cleared.
    EXPECT_EQ(written(loaded(original)), original);

    // Through the file: one entry added, the three old ones come back byte for byte.
    TTempFolder dir;
    const std::string path = dir.File("base.log");
    WriteFileBytes(path, original);
    TLog log(path, false);
    ASSERT_FALSE(log.LogReadOnly);
    ASSERT_TRUE(log.AddEntry(laEditRecord, wpDate, makeBase({""}), "New", "00004", "", 45001));
    log.WriteOut();
    // Only the count changes in front, from 3 to 4. Everything from offset 71 on is taken from the
    // old file, and the new entry follows with zero padding.
    EXPECT_EQ(ReadFileBytes(path), kHeader + le32(4) + original.substr(71) +
                                       entryBytes(laEditRecord, 45001, wpDate, "", "", "00004", "New"));
}

TEST(LogFixture, TruncatedFileKeepsTheCompleteEntries) {
    TLog log(Fixture("log/truncated.log"), true);
    ASSERT_EQ(log.EntryCount(), 2);
    EXPECT_EQ(log.LogEntries[1].RecordName, "Abbey Road");
    // Written back, the count says what is there.
    const std::string full = ReadFileBytes(Fixture("log/three-entries.log"));
    // Offset of the third entry in the complete file: the 71 leading bytes plus the sizes of the
    // first two entries. The expected output ends there, so the partly read third entry must leave
    // no bytes behind, and the count says 2 rather than 3.
    const size_t thirdEntry = 71 + size_t(log.LogEntries[0].EntrySize) + size_t(log.LogEntries[1].EntrySize);
    EXPECT_EQ(written(log), kHeader + le32(2) + full.substr(71, thirdEntry - 71));
}

TEST(LogFixture, ForeignHeaderIsEmptyAndReplacedAfterAnAddedEntry) {
    const std::string foreign = ReadFileBytes(Fixture("log/foreign-header.log"));
    TTempFolder dir;
    const std::string path = dir.File("base.log");
    WriteFileBytes(path, foreign);
    {
        TLog log(path, false);
        // A header that is not the log's own does not make the log read-only. It reads as empty,
        // and the foreign contents stay on disk until an entry is added and written out.
        EXPECT_FALSE(log.LogReadOnly);
        EXPECT_EQ(log.EntryCount(), 0);
        log.WriteOut();
    }
    EXPECT_EQ(ReadFileBytes(path), foreign) << "left alone while nothing was added";
    {
        TLog log(path, false);
        ASSERT_TRUE(
            log.AddEntry(laKillRecord, wpDate | wpTime, makeBase({""}), "Gone", "00009", "", 45000.5));
        log.WriteOut();
    }
    EXPECT_EQ(ReadFileBytes(path),
              kHeader + le32(1) + entryBytes(laKillRecord, 45000.5, 3, "", "", "00009", "Gone"));
}

TEST(LogRead, DamagedAndHostileFields) {
    const std::string e1 = entryBytes(1, 36526, 1, "1", "Anna", "00001", "First");
    const std::string e2 = entryBytes(2, 36527, 1, "", "", "00002", "Second");
    // An entry whose contact name length is given by hand, followed by a few bytes.
    auto withContactLength = [](int32_t length) {
        // Behind the length come 11 bytes of record number and 4 bytes of name length, 15 in all.
        // A contact name length of 16 is therefore the smallest that runs past the end of the file
        // when this entry is the last one.
        return le32(44) + char(1) + le64(1) + char(1) + shortText("") + le32(length) + shortText("00003") +
               le32(0);
    };
    std::string wrongSize = e2;
    // Only the first four bytes, the stored size, are replaced; the rest of the entry stays valid.
    // A reader that used this size to step forward would go wrong, while one that follows the text
    // lengths still finds the entry.
    wrongSize.replace(0, 4, le32(-5));
    std::string longNo = e1;
    // Offset 14 follows the size (4), the action (1), the time (8) and the parts (1). A length of
    // 200 would reach far beyond the ten bytes of the field, so it has to be brought down to 10
    // when read.
    longNo[14] = char(200); // length byte of ContactNo
    struct Case {
        const char* name;
        std::string bytes;
        size_t entries;
    };
    const Case cases[] = {
        {"empty file", "", 0},
        {"header cut short", kHeader.substr(0, 66), 0},
        {"header without count", kHeader, 0},
        {"count cut short", kHeader + "\x01\x00", 0},
        {"count 0 with entries", kHeader + le32(0) + e1, 0},
        {"negative count", kHeader + le32(-1) + e1, 0},
        {"count above the entries", kHeader + le32(5) + e1 + e2, 2},
        {"count below the entries", kHeader + le32(1) + e1 + e2, 1},
        {"huge count, nothing behind", kHeader + le32(0x7fffffff), 0},
        {"negative text length ends reading", kHeader + le32(3) + e1 + withContactLength(-1) + e2, 1},
        {"text length beyond the file", kHeader + le32(3) + e1 + withContactLength(0x7fffffff) + e2, 1},
        {"text length just beyond the file", kHeader + le32(2) + e1 + withContactLength(16), 1},
        {"stored entry size ignored", kHeader + le32(2) + e1 + wrongSize, 2},
        {"length byte above 10 taken as 10", kHeader + le32(1) + longNo, 1},
        {"one byte missing at the end",
         (kHeader + le32(2) + e1 + e2).substr(0, 71 + e1.size() + e2.size() - 1), 1},
    };
    for (const auto& c : cases) {
        const TLog log = loaded(c.bytes);
        EXPECT_EQ(size_t(log.EntryCount()), c.entries) << c.name;
    }

    const TLog sizes = loaded(kHeader + le32(2) + e1 + wrongSize);
    // The stored -5 is not carried over: e2 has no contact name and six bytes of record name,
    // hence 44 + 6.
    EXPECT_EQ(sizes.LogEntries[1].EntrySize, 44 + 6) << "recomputed from the text lengths";
    const TLog cut = loaded(kHeader + le32(1) + longNo);
    EXPECT_EQ(cut.LogEntries[0].ContactNoLength, 10);
    // With the length taken as 10 the text covers the whole field, so the nine padding bytes
    // become part of it. The name read after it is still right, because the field takes 11 bytes
    // whatever its length byte says.
    EXPECT_EQ(cut.LogEntries[0].ContactNoText(), std::string("1") + std::string(9, '\0'));
    EXPECT_EQ(cut.LogEntries[0].ContactName, "Anna");
}

TEST(LogRead, ReadFromDevice) {
    QBuffer buffer;
    buffer.setData(QByteArray::fromStdString(ReadFileBytes(Fixture("log/three-entries.log"))));
    buffer.open(QIODevice::ReadOnly);
    TLog log;
    log.ReadFrom(buffer);
    EXPECT_EQ(log.EntryCount(), 3);
}

// ---- Writing out ---------------------------------------------------------------------------------------

TEST(LogWrite, SizeLimitKeepsTheNewestEntriesThatFit) {
    TTempFolder dir;
    const std::string path = dir.File("base.log");
    const TBase base = makeBase({"", "Anna"});
    struct Case {
        int64_t limit;
        int kept;
    };
    // With entries of 60 bytes, n of them make a file of 71 + 60 * n bytes. The limit itself is
    // allowed: 971 holds 15 entries, but 970 holds 14, as 71 + 15 * 60 is one byte too many. A
    // limit of 0 means no bound, and with 70 the 71 bytes of header and count are written all the
    // same.
    const Case cases[] = {
        {1024, 15}, // 71 + 15 * 60 = 971; a 16th entry would make 1031
        {971, 15},  {970, 14}, {71 + 20 * 60, 20}, {0, 20}, // no bound
        {70, 0},                                            // not even the header fits: header and count only
    };
    for (const auto& c : cases) {
        ::unlink(path.c_str());
        {
            TLog log(path, false);
            // One case goes through SetLimitKB to pin that a kilobyte is 1024 bytes; the others
            // need limits that are not whole kilobytes and set the field directly.
            if (c.limit == 1024)
                log.SetLimitKB(1);
            else
                log.SizeLimit = c.limit;
            for (int i = 0; i < 20; ++i) {
                // 44 + 4 ("Anna") + 12 = 60 bytes each.
                const std::string name = "Record " + std::to_string(10 + i) + "abc";
                ASSERT_TRUE(log.AddEntry(laDebtRecord, wpDate, base, name, RecordKey(i + 1), "1", 45000 + i));
                // The arithmetic of the cases holds only for entries of exactly 60 bytes. The
                // number in the name starts at 10 so that it has two digits throughout, giving 7 +
                // 2 + 3 = 12 bytes.
                ASSERT_EQ(log.LogEntries.back().EntrySize, 60);
            }
            log.WriteOut();
        }
        SCOPED_TRACE(c.limit);
        EXPECT_EQ(ReadFileBytes(path).size(), size_t(71 + 60 * c.kept));
        TLog again(path, true);
        ASSERT_EQ(again.EntryCount(), c.kept);
        if (c.kept > 0) {
            // Keys run from 1 to 20 in order of adding. With 15 kept, the first one left is 20 -
            // 15 + 1 = 6 and the last is still 20.
            EXPECT_EQ(again.LogEntries.front().RecordNoText(), RecordKey(20 - c.kept + 1))
                << "the oldest go first";
            EXPECT_EQ(again.LogEntries.back().RecordNoText(), RecordKey(20));
        }
    }
}

TEST(LogWrite, ReadOnlyLogAddsNothingAndNeverWrites) {
    const std::string original = ReadFileBytes(Fixture("log/three-entries.log"));
    TTempFolder dir;
    const std::string path = dir.File("base.log");
    WriteFileBytes(path, original);
    {
        TLog log(path, true);
        EXPECT_TRUE(log.LogReadOnly);
        EXPECT_EQ(log.EntryCount(), 3) << "the log is still read";
        EXPECT_FALSE(log.AddEntry(laNewRecord, wpDate, makeBase({""}), "New", "00004", "", 45001));
        EXPECT_FALSE(log.LogModified);
        EXPECT_EQ(log.EntryCount(), 3);
        log.LogModified = true; // even a log marked changed is not written when read-only
        log.WriteOut();
        // A read-only log drops its entries on WriteOut although nothing reaches the disk. That
        // differs from a write that fails, where they stay for another try.
        EXPECT_EQ(log.EntryCount(), 0);
    }
    EXPECT_EQ(ReadFileBytes(path), original);
    EXPECT_FALSE(FileExists(dir.File("~tmpini.tmp")));
}

TEST(LogWrite, FileThatCanOnlyBeReadMakesTheLogReadOnly) {
    const std::string original = ReadFileBytes(Fixture("log/three-entries.log"));
    TTempFolder dir;
    const std::string path = dir.File("base.log");
    WriteFileBytes(path, original);
    ::chmod(path.c_str(), 0444);
    {
        // The mode 0444 would not hold back root, so the log is opened and written out while this
        // object lives. The log finds out on opening that it cannot write, although the caller did
        // not ask for read-only.
        TScopedUnprivileged unprivileged;
        TLog log(path, false);
        EXPECT_TRUE(log.LogReadOnly);
        EXPECT_EQ(log.EntryCount(), 3);
        EXPECT_FALSE(log.AddEntry(laNewRecord, wpDate, makeBase({""}), "New", "00004", "", 45001));
        log.WriteOut();
    }
    EXPECT_EQ(ReadFileBytes(path), original);
}

// A write-out that fails (folder that cannot be written, full disk) leaves the old file as it was,
// says so as the store does, and keeps every entry for the next write-out, which writes them all.
TEST(LogWrite, FailedWriteOutKeepsItsEntriesAndTriesAgain) {
    const std::string original = ReadFileBytes(Fixture("log/three-entries.log"));
    for (const bool fullDisk : {false, true}) {
        SCOPED_TRACE(fullDisk ? "full disk" : "folder that cannot be written");
        TTempFolder dir;
        const std::string path = dir.File("base.log");
        WriteFileBytes(path, original);
        ::chmod(path.c_str(), 0666);
        TScriptedUserInterface ui;
        TLog log(path, false, &ui);
        ASSERT_FALSE(log.LogReadOnly) << "the file itself is writable";
        // A hundred entries of at least 44 bytes each take the new file well beyond the 1024 bytes
        // allowed in the full-disk case, so the write is sure to fail there.
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(log.AddEntry(laNewRecord, wpDate, makeBase({""}), "New " + std::to_string(i),
                                     RecordKey(4 + i), "", 45001));
        {
            // Optional, because only the folder case needs it and because it has to end inside
            // this block, before the folder's mode is restored and the last write-out is tried.
            std::optional<TScopedUnprivileged> unprivileged;
            // Going over the file size limit raises SIGXFSZ, which by default ends the process.
            // Ignored, it lets the write fail with an error the log can report, much as on a full
            // disk.
            auto* previous = std::signal(SIGXFSZ, SIG_IGN);
            rlimit saved{};
            ::getrlimit(RLIMIT_FSIZE, &saved);
            if (fullDisk) {
                rlimit small = saved;
                // Only the soft limit is lowered. The hard limit stays as it was, so the saved
                // value can be set again without special rights.
                small.rlim_cur = 1024;
                ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
            } else {
                ::chmod(dir.Path().c_str(), 0555);
                unprivileged.emplace();
            }
            EXPECT_FALSE(log.WriteOut());
            EXPECT_FALSE(log.WriteOut()) << "and again";
            unprivileged.reset();
            ::setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, previous);
            ::chmod(dir.Path().c_str(), 0777);
        }
        // Each failed write-out tells the user once, so two attempts leave exactly two messages.
        EXPECT_EQ(ui.Messages(), std::vector<std::string>(2, "Write error to file " + path));
        // The 3 entries read from the file and the 100 added ones are all still there after two
        // failures. Dropping them on failure would lose them, as the file on disk holds just the
        // first three.
        EXPECT_EQ(log.EntryCount(), 103);
        EXPECT_EQ(ReadFileBytes(path), original);
        EXPECT_FALSE(FileExists(dir.File("~tmpini.tmp")));

        EXPECT_TRUE(log.WriteOut());
        EXPECT_EQ(log.EntryCount(), 0);
        TLog reread(path, true);
        ASSERT_EQ(reread.EntryCount(), 103);
        // Index 102 is the last entry, 3 + 99, so the order of adding survived the failed
        // attempts.
        EXPECT_EQ(reread.LogEntries[102].RecordName, "New 99");
    }
}

// ---- Damaged logs --------------------------------------------------------------------------------------

TEST(LogDamage, WhatCountsAsDamaged) {
    const std::string whole = ReadFileBytes(Fixture("log/three-entries.log"));
    // Damage and entry count are separate results: a log can be damaged and still give the entries
    // that could be read. Bytes left over behind the last counted entry count as damage as well,
    // while a file of no bytes does not, since that is how a new log looks on disk.
    const struct {
        const char* what;
        std::string bytes;
        bool damaged;
        int entries;
    } cases[] = {
        {"empty file (a new base's log)", "", false, 0},
        {"whole log", whole, false, 3},
        {"no entries", kHeader + le32(0), false, 0},
        {"foreign header", ReadFileBytes(Fixture("log/foreign-header.log")), true, 0},
        {"header only", kHeader, true, 0},
        {"negative count", kHeader + le32(-1), true, 0},
        {"cut inside an entry", ReadFileBytes(Fixture("log/truncated.log")), true, 2},
        {"count beyond the entries", kHeader + le32(4) + whole.substr(71), true, 3},
        {"bytes after the last entry", whole + "xyz", true, 3},
    };
    for (const auto& c : cases) {
        const TLog log = loaded(c.bytes);
        EXPECT_EQ(log.LogDamaged, c.damaged) << c.what;
        EXPECT_EQ(log.EntryCount(), c.entries) << c.what;
    }
}

// A damaged log is copied aside before the first write-out that would replace it, and the user is
// told once; an earlier copy is never written over.
TEST(LogDamage, CopiedAsideBeforeANewLogIsWritten) {
    // A text with both placeholders lets the test compare the whole message, including which path
    // goes where.
    LoadLanguageFromBytes("MessageLogDamaged=Damaged %BaseFile% kept as %CopyFile%\n");
    const std::string cut = ReadFileBytes(Fixture("log/truncated.log"));
    TTempFolder dir;
    const std::string path = dir.File("base.log");
    WriteFileBytes(path, cut);
    TScriptedUserInterface ui;
    {
        TLog log(path, false, &ui);
        // Success here means that nothing failed, not that something was written. The damaged file
        // is still in place, so there is no need for a copy yet.
        EXPECT_TRUE(log.WriteOut()) << "nothing added: nothing written, nothing copied";
        EXPECT_FALSE(FileExists(path + ".damaged"));
    }
    {
        TLog log(path, false, &ui);
        ASSERT_EQ(log.EntryCount(), 2);
        ASSERT_TRUE(log.AddEntry(laKillRecord, wpDate, makeBase({""}), "Gone", "00009", "", 45000));
        EXPECT_TRUE(log.WriteOut());
    }
    EXPECT_EQ(ReadFileBytes(path + ".damaged"), cut);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Damaged " + path + " kept as " + path + ".damaged"});
    TLog now(path, true);
    EXPECT_FALSE(now.LogDamaged);
    // The two entries saved from the cut file plus the added one. The rewritten file is whole
    // again, so it no longer reads as damaged.
    EXPECT_EQ(now.EntryCount(), 3);

    // Damaged again: the first copy stays as it is.
    WriteFileBytes(path, "garbage");
    // The transcript is cleared so that the later check covers this second round alone. With a
    // copy already present, the log writes its new file without making another copy and without a
    // message.
    ui.ClearTranscript();
    {
        TLog log(path, false, &ui);
        ASSERT_TRUE(log.AddEntry(laKillRecord, wpDate, makeBase({""}), "Gone", "00009", "", 45000));
        EXPECT_TRUE(log.WriteOut());
    }
    EXPECT_EQ(ReadFileBytes(path + ".damaged"), cut);
    EXPECT_TRUE(ui.Messages().empty());
    LoadLanguageFromBytes("");
}

// ---- Enciphered logs -----------------------------------------------------------------------------------

TEST(LogCipher, NamesOfAProtectedBaseAreStoredEnciphered) {
    TTempFolder dir;
    const std::string path = dir.File("base.log");
    const TBase base = makeBase({"", "Анна Секретова"});
    {
        TLog log(path, false);
        // The key is set before any entry is added or written. Entries hold plain names in memory,
        // and the names are enciphered on the way to the file.
        log.ApplyKey("pw");
        ASSERT_TRUE(log.AddEntry(laDebtRecord, wpDate, base, "Тайный альбом", "00001", "1", 45000));
        ASSERT_TRUE(log.AddEntry(laNewRecord, wpDate, base, "", "00002", "", 45000));
        EXPECT_TRUE(log.WriteOut());
    }
    const std::string bytes = ReadFileBytes(path);
    EXPECT_EQ(bytes.find("Анна"), std::string::npos);
    EXPECT_EQ(bytes.find("альбом"), std::string::npos);
    // Only the two names are enciphered; contact number, record key, action and time stay
    // readable. An empty name stays empty instead of becoming cipher text, and the length fields
    // and entry size count the enciphered bytes.
    EXPECT_EQ(bytes,
              kHeader + le32(2) +
                  entryBytes(laDebtRecord, 45000, wpDate, "1", TextCoDec::encode("Анна Секретова", "pw"),
                             "00001", TextCoDec::encode("Тайный альбом", "pw")) +
                  entryBytes(laNewRecord, 45000, wpDate, "", "", "00002", ""));
    TLog reread(path, false);
    // Opening the file alone does not give the plain names. The key has to be applied before they
    // are read, and it then works on entries already loaded.
    reread.ApplyKey("pw");
    ASSERT_EQ(reread.EntryCount(), 2);
    // Contact 1 does not exist in this base, so the answer has to come from the name stored in the
    // log.
    EXPECT_EQ(reread.EntryContactName(0, makeBase({""})), "Анна Секретова");
    EXPECT_EQ(reread.LogEntries[0].RecordName, "Тайный альбом");
    EXPECT_FALSE(reread.LogDamaged);

    // The size limit counts the bytes as written: the file stays within it.
    for (int i = 0; i < 40; ++i)
        reread.AddEntry(laNewRecord, wpDate, base, "Название " + std::to_string(i), "00003", "", 1);
    reread.SetLimitKB(1);
    EXPECT_TRUE(reread.WriteOut());
    // Cipher text is longer than the plain name, so a limit counted on plain lengths would let the
    // file grow past 1024 bytes. The lower bound catches the opposite mistake of dropping more
    // entries than needed: less than 100 bytes may stay unused.
    const size_t size = ReadFileBytes(path).size();
    EXPECT_LE(size, 1024u);
    EXPECT_GT(size, 1024u - 100);
}

// ---- Queries -------------------------------------------------------------------------------------------

TEST(LogQueries, NamesFallBackToTheStoredOnes) {
    // The base as it was when the entries were made, and as it is now.
    const TBase then =
        makeBase({"", "Anna", "Boris", "Carl", "Dora"},
                 {{"00001", "Old", "Title"}, {"00002", "Nameless", ""}, {"00007", "Gone", "Record"}});
    TBase now = makeBase(
        {"", "Anna Maria", "", "Carl"},
        {{"00003", "Third", ""}, {"00002", "", ""}, {"00001", "New", "Title"}, {"1", "Wrong", "Key"}});
    // makeBase set this to 4, the number of rows. Record 7 once existed and was deleted, so the
    // highest number given out is 7 although no row carries it; "00009" lies beyond it.
    now.lastId = 7;
    struct Case {
        const char* contact;
        const char* record;
        const char* recordName; // stored with the entry
        const char* contactNow;
        const char* recordNow;
    };
    // The row keyed "1" in the current base must not answer for record 1: the first case expects
    // "New - Title" from the row "00001". In the other direction, an entry holding just "3" does
    // find the row "00003", since its text is read as a number first.
    const Case cases[] = {
        {"1", "00001", "Old - Title", "Anna Maria", "New - Title"}, // both renamed: the new names
        {"2", "00002", "Nameless", "Boris", "Nameless"},            // now nameless: the stored names
        {"4", "00007", "Gone - Record", "Dora", "Gone - Record"},   // beyond the contacts, deleted record
        {"0", "00000", "Zero", "", ""},                             // number 0: empty
        {"", "", "None", "", ""},
        {"x", "abc", "Not a number", "", ""},
        {"3", "3", "Short key", "Carl", "Third"}, // the number counts, not the text
        {"-2", "00009", "Never there", "", "Never there"},
    };
    TLog log;
    log.LogReadOnly = false;
    for (const auto& c : cases)
        ASSERT_TRUE(log.AddEntry(laDebtRecord, wpDate, then, c.recordName, c.record, c.contact, 45000));
    for (int pass = 0; pass < 2; ++pass) // the second pass answers from the row index
        for (size_t i = 0; i < std::size(cases); ++i) {
            EXPECT_EQ(log.EntryContactName(int(i), now), cases[i].contactNow) << i;
            EXPECT_EQ(log.EntryRecordName(int(i), now), cases[i].recordNow) << i;
        }
    // Here contact 1 exists but its name is empty, which counts the same as a missing contact: the
    // stored name is shown.
    EXPECT_EQ(log.EntryContactName(0, makeBase({"", ""})), "Anna") << "the contact is nameless now";

    // The rows change between queries: sorted, a record deleted, a record added.
    std::swap(now.base[0], now.base[2]);
    EXPECT_EQ(log.EntryRecordName(0, now), "New - Title");
    EXPECT_EQ(log.EntryRecordName(6, now), "Third");
    // Removes row 00001, which the swap brought to the front, and moves every later row up by one.
    // Record 1 then has just its stored name left.
    now.base.erase(now.base.begin());
    EXPECT_EQ(log.EntryRecordName(0, now), "Old - Title");
    // 13 fields, as makeBase gives a row of a three-column base. The second column stays empty, so
    // the name shown is "Arrived" without a dash.
    TRow added(13);
    added.Set(rfKey, "00009");
    added.Set(rfFirstColumn, "Arrived");
    now.base.push_back(std::move(added));
    // The new key is above the old lastId of 7, so the number is raised along with the row to keep
    // the base consistent.
    now.lastId = 9;
    EXPECT_EQ(log.EntryRecordName(7, now), "Arrived");
    EXPECT_EQ(log.EntryRecordName(0, now), "Old - Title");
    // Another base at once.
    EXPECT_EQ(log.EntryRecordName(0, then), "Old - Title");
    EXPECT_EQ(log.EntryRecordName(2, then), "Gone - Record");
}

TEST(LogQueries, EntryTimeTextShowsTheChosenParts) {
    struct Case {
        double when;
        uint8_t parts;
        const char* text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The whole part counts days from 30-12-1899 and the fraction is the time of day: 0.4375 * 24
    // = 10.5, shown as 10:30. Seconds are dropped, not rounded, so 23:59:59 shows as 23:59, yet a
    // value within about a microsecond of midnight moves to the next day. Values that are not
    // finite or give no usable date show as empty text.
    const Case cases[] = {
        {36526.4375, 0, ""},
        {36526.4375, wpDate, "1-01-2000"},
        {36526.4375, wpTime, "10:30"},
        {36526.4375, wpDate | wpTime, "1-01-2000, 10:30"},
        {36526.4375, 0xff, "1-01-2000, 10:30"}, // other bits mean nothing
        {45000.5, wpDate | wpTime, "15-03-2023, 12:00"},
        {36555.0, wpDate | wpTime, "30-01-2000, 00:00"},
        {0.0, wpDate | wpTime, "30-12-1899, 00:00"},
        {-1.25, wpDate | wpTime, "29-12-1899, 06:00"}, // before day 0 the fraction is still the time
        {36526 + 86399.0 / 86400, wpDate | wpTime, "1-01-2000, 23:59"},
        {36526.99999999999, wpDate | wpTime, "2-01-2000, 00:00"}, // a hair below midnight
        {2958465.5, wpDate, "31-12-9999"},
        {nan, wpDate | wpTime, ""},
        {inf, wpDate | wpTime, ""},
        {-inf, wpTime, ""},
        {1e300, wpDate, ""},
        {-1e18, wpDate, ""},
    };
    for (const auto& c : cases) {
        TLog log;
        TLogEntry e;
        e.When = c.when;
        e.WhenParts = c.parts;
        // The entry goes straight into the list, so values that no normal entry would carry, such
        // as NaN, reach the formatting unchanged.
        log.LogEntries.push_back(e);
        EXPECT_EQ(log.EntryTimeText(0), c.text) << c.when << " parts " << int(c.parts);
    }
}

TEST(LogQueries, EveryMinuteOfADayShowsAsItself) {
    TLog log;
    log.LogEntries.resize(1);
    // The reference stays valid because the list is not resized again; each round changes the time
    // of this one entry.
    TLogEntry& e = log.LogEntries[0];
    e.WhenParts = wpTime;
    for (int minute = 0; minute < 24 * 60; ++minute) {
        char expected[8];
        std::snprintf(expected, sizeof expected, "%02d:%02d", minute / 60, minute % 60);
        // The same minute as different computations give it, and a hair below and above.
        const double stamps[] = {44000 + minute / 1440.0, 44000 + (minute * 60) / 86400.0,
                                 44000 + (minute / 60 + (minute % 60) / 60.0) / 24};
        for (double when : stamps)
            for (double w : {std::nextafter(when, 0.0), when, std::nextafter(when, 1e9)}) {
                e.When = w;
                // Hexadecimal output gives the exact double in a failure message, where the usual
                // six digits would print all three neighbours alike.
                ASSERT_EQ(log.EntryTimeText(0), expected) << std::hexfloat << w;
            }
    }
}
