/*
 * Exercises an ini document store, TIniFile, from parsing bytes through reading, changing,
 * ciphering and writing out to disk. Most tests load literal bytes, act on the document and
 * compare either its sections and lines in order or its serialized text; many run a fast path
 * beside a plain one and demand equal results. Options that affect parsing must be set before
 * loading, and the exempt section before the key is set or applied. Destroying a changed, writable
 * document writes it out, so tests that check the disk often close the document's block first. The
 * write failure tests share one fixture with a file, its original bytes and a scripted user
 * interface.
 */
#include "platform/Paths.h"
#include "platform/ScriptedUserInterface.h"
#include "platform/TextUtils.h"
#include "storage/BaseFormat.h"
#include "storage/MyIniFiles.h"
#include "storage/TextCoDec.h"

#include "TestSupport.h"

#include <QBuffer>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <random>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace orvisto;
using namespace orvisto::test;

namespace {

// Parses and serializes in one go, so a test can state a parsing rule as text in and text out. The
// result is normalised: lines end in CR LF, a section's lines are followed by an empty line, and
// comments and ignored lines are gone.
std::string parsed(std::string bytes) {
    TIniFile ini;
    ini.LoadFromBytes(std::move(bytes));
    return ini.Serialize();
}

// Every section with its lines, as "[name]" and "line" entries, erased sections included.
std::vector<std::string> structure(const TIniFile& ini) {
    // An erased section shows up as "[]" and a deleted line as "", because both keep their index.
    // Comparing these lists therefore checks positions as well as contents, which the serialized
    // text cannot do.
    std::vector<std::string> out;
    for (size_t s = 0; s < ini.SectionCount(); ++s) {
        out.push_back("[" + ini.SectionName(s) + "]");
        for (size_t l = 0; l < ini.LineCount(s); ++l) out.emplace_back(ini.Line(s, l));
    }
    return out;
}

} // namespace

// ---- Parsing ------------------------------------------------------------------------------------------

TEST(IniParse, FixtureKeepsOnlySectionsAndKeyLinesWhole) {
    // The second argument opens the fixture read-only, so that no write-out can replace its odd
    // layout with the normalised one.
    TIniFile ini(Fixture("ini/odd-layout.ini"), true);
    EXPECT_EQ(structure(ini),
              (std::vector<std::string>{"[Common]", "BaseName = My discs", "LastID=00012", "[ Common ]",
                                        "BaseName=blanks inside the brackets", "lost=after empty header",
                                        "[Format]", "Cols=5", "Col0=0", "Expr=a=b", "[Common]",
                                        "BaseName=duplicate section"}));
    EXPECT_FALSE(ini.Modified);
}

TEST(IniParse, LineRules) {
    // The expected text is what the document writes, not what it holds: "[A]" followed directly by
    // "[B]" is parsed as a section, yet it leaves no trace here because it has no lines.
    struct Case {
        const char* name;
        std::string input;
        std::string serialized;
    };
    const Case cases[] = {
        {"empty file", "", ""},
        {"only comments", "; x=1\r\n;[A]\r\n", ""},
        {"lines before a header are lost", "a=1\r\n[S]\r\nb=2\r\n", "[S]\r\nb=2\r\n\r\n"},
        {"a run of breaks is one break", "[S]\r\n\r\n\n\r\rk=v\r\n", "[S]\r\nk=v\r\n\r\n"},
        {"lone CR and LF end lines", "[S]\rk=v\nj=w", "[S]\r\nk=v\r\nj=w\r\n\r\n"},
        {"control characters trimmed", "\t [S] \x01\r\n\tk = v \t\r\n", "[S]\r\nk = v\r\n\r\n"},
        {"one-character lines and lone = ignored", "[S]\r\nx\r\n=\r\nk=\r\n", "[S]\r\nk=\r\n\r\n"},
        {"line without = ignored", "[S]\r\nnothing\r\nk=v\r\n", "[S]\r\nk=v\r\n\r\n"},
        {"empty header ignored, lines go on", "[S]\r\na=1\r\n[]\r\nb=2\r\n", "[S]\r\na=1\r\nb=2\r\n\r\n"},
        {"section without lines not written", "[A]\r\n[B]\r\nk=v\r\n", "[B]\r\nk=v\r\n\r\n"},
        {"duplicates kept", "[S]\r\nk=1\r\nk=2\r\n[S]\r\nk=3\r\n",
         "[S]\r\nk=1\r\nk=2\r\n\r\n[S]\r\nk=3\r\n\r\n"},
        {"bracket line inside is a key when it has =", "[S]\r\n[x=y\r\n", "[S]\r\n[x=y\r\n\r\n"},
        {"UTF-8 kept byte for byte", "[Диски]\r\nИмя=Ёжик в тумане\r\n",
         "[Диски]\r\nИмя=Ёжик в тумане\r\n\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(parsed(c.input), c.serialized) << c.name;
}

// ---- Reading -------------------------------------------------------------------------------------------

TEST(IniRead, NamesTrimmedValuesNot) {
    TIniFile ini;
    ini.LoadFromBytes("[Common]\r\n  BaseName = My discs\r\nLastID=00012\r\nExpr=a=b\r\nEmpty=\r\n"
                      "[ Common ]\r\nBaseName=blanks\r\n[Диски]\r\nключ=значение\r\n");
    // The default differs from the values expected of present keys, so an answer of "default" can
    // only mean that the section or the key was not found. An empty value must come back as "".
    struct Case {
        const char *section, *key, *expected;
    };
    const Case cases[] = {
        {"Common", "BaseName", " My discs"}, // the name part is trimmed for reading, the value is not
        {"common", "lastid", "00012"},       // sections and keys without regard to case
        {"Common", "Expr", "a=b"},           // the value holds everything after the first "="
        {"Common", "Empty", ""},             // present but empty: not the default
        {"Common", "Missing", "default"},
        {"Nowhere", "BaseName", "default"},
        {" Common ", "BaseName", "blanks"}, // blanks inside brackets are part of the name
        {"ДИСКИ", "КЛЮЧ", "значение"},      // full Unicode upper-casing
    };
    // The cases share one document, so each search starts at the cursors the case before it left.
    // The names asked for stand once in the document, which keeps the results independent of the
    // order of the table.
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "default"), c.expected) << c.section << "/" << c.key;
}

TEST(IniRead, IntegersAndBooleans) {
    TIniFile ini;
    ini.LoadFromBytes("[S]\r\nplain=12\r\nkey=00012\r\nneg=-7\r\nbad=12a\r\nblank= 12\r\nhuge=99999999999\r\n"
                      "five=5\r\nzero=0\r\nhex=$1F\r\n");
    struct Case {
        const char* key;
        int32_t expected;
    };
    // The default is -1, so -1 stands for a value that was refused whole: "12a" is not read as 12,
    // a leading blank is not skipped, and 99999999999 does not fit 32 bits. Leading zeros are
    // accepted and do not mean octal: "00012" is 12.
    const Case ints[] = {{"plain", 12}, {"key", 12},  {"neg", -7},     {"bad", -1},
                         {"blank", -1}, {"huge", -1}, {"missing", -1}, {"hex", -1}};
    for (const auto& c : ints) EXPECT_EQ(ini.ReadInteger("S", c.key, -1), c.expected) << c.key;
    // The first two defaults are the opposite of the expected answers, so these can only come from
    // the stored numbers: 5 counts as true and 0 as false. The other two fall back, one on text
    // that is no integer and one on a missing key.
    EXPECT_TRUE(ini.ReadBool("S", "five", false));
    EXPECT_FALSE(ini.ReadBool("S", "zero", true));
    EXPECT_TRUE(ini.ReadBool("S", "bad", true));
    EXPECT_FALSE(ini.ReadBool("S", "missing", false));
}

TEST(IniRead, CursorsSearchForwardFromTheLastReadAndWrap) {
    TIniFile ini;
    // Section indexes are 0 for the first [A], 1 for [B] and 2 for the second [A]. The differing
    // values show which of the equal names a read has met.
    ini.LoadFromBytes("[A]\r\nk=first A\r\n[B]\r\nk=B\r\n[A]\r\nk=second A\r\nk=second A again\r\n");
    EXPECT_EQ(ini.ReadString("A", "k", ""), "first A");
    EXPECT_EQ(ini.Cursor().section, 0u);
    EXPECT_EQ(ini.ReadString("B", "k", ""), "B");
    EXPECT_EQ(ini.Cursor().section, 1u);
    // From B the search goes forward, so it meets the second [A] before wrapping to the first.
    EXPECT_EQ(ini.ReadString("A", "k", ""), "second A");
    EXPECT_EQ(ini.Cursor().section, 2u);
    EXPECT_EQ(ini.Cursor().key, 0u);
    // Within the section the key search starts at the key cursor too.
    EXPECT_EQ(ini.ReadString("A", "k", ""), "second A");
    // A read that finds the section but not the key still moves the section cursor, here from 2 to
    // 1, and leaves the key cursor at the section's first line.
    EXPECT_EQ(ini.ReadString("B", "missing", "d"), "d");
    EXPECT_EQ(ini.Cursor().section, 1u);
    EXPECT_EQ(ini.Cursor().key, 0u);

    // The cursor's own section is searched first, whatever its case: the next one, spelled exactly
    // as asked, comes only after it.
    TIniFile cased;
    cased.LoadFromBytes("[abc]\r\nk=lower\r\n[ABC]\r\nk=upper\r\n");
    EXPECT_EQ(cased.ReadString("abc", "k", ""), "lower");
    EXPECT_EQ(cased.ReadString("ABC", "k", ""), "lower");
    EXPECT_EQ(cased.Cursor().section, 0u);
}

TEST(IniRead, FileOrderReadsMoveTheCursorsStepByStep) {
    // The value is ten times the section number plus the key number, so record 7 holds 70 to 73.
    // No two lines share a value, and a read from a neighbouring section or line is noticed.
    std::string bytes;
    for (int r = 1; r <= 50; ++r) {
        bytes += "[" + std::to_string(r) + "]\r\n";
        for (int k = 0; k < 4; ++k)
            bytes += "K" + std::to_string(k) + "=" + std::to_string(r * 10 + k) + "\r\n";
    }
    TIniFile ini;
    ini.LoadFromBytes(bytes);
    // Reading in the order of the file must leave the cursors exactly on the line just read.
    // Otherwise the next search would start elsewhere, and the results could still be right while
    // the short step forward is lost.
    for (int r = 1; r <= 50; ++r)
        for (int k = 0; k < 4; ++k) {
            ASSERT_EQ(ini.ReadInteger(std::to_string(r), "K" + std::to_string(k), -1), r * 10 + k);
            ASSERT_EQ(ini.Cursor().section, size_t(r - 1));
            ASSERT_EQ(ini.Cursor().key, size_t(k));
        }
}

// A batch read gives exactly what reading its keys one by one gives, cursors included: sections
// read in order and out of it, keys missing, repeated, in other case, with blanks, duplicated,
// a section missing and one changed by a write.
TEST(IniRead, BatchReadEqualsReadingKeyByKey) {
    // The sections have the indexes 0 to 6, with [00001] at 0 and 4, and [abc] and [ABC] at 5 and
    // 6. [00002] holds its columns out of order, a key with blanks around it and a duplicate Col0,
    // so a batch that expects the order of its list has to search.
    const std::string bytes = "[00001]\r\nEnt=1\r\nHoz=2\r\nGdt=3\r\nCol0=a\r\nCol1=b\r\nLines=0\r\n"
                              "[00002]\r\nEnt=4\r\n Hoz = 5\r\nCol1=d\r\nCol0=c\r\nCol0=dup\r\nLines=1\r\n"
                              "[00003]\r\nent=7\r\nLINES=2\r\n"
                              "[Дом]\r\nКлюч=я\r\nEnt=8\r\n"
                              "[00001]\r\nEnt=second\r\n"
                              "[abc]\r\nEnt=lower\r\n[ABC]\r\nEnt=upper\r\n";
    // The lists ask for keys in the order of the file and against it, for the same key twice, for
    // one in two letter cases and for one that is missing.
    const std::vector<std::vector<std::string>> lists = {
        {"Ent", "Hoz", "GDt", "Col0", "Col1", "Lines"},
        {"Ent", "Col0", "Col0", "Col1", "Missing", "Lines", "Ent"},
        {"Lines", "Ent"},
        {"ключ", "Ent", "ENT"},
        {"Hoz", "Hoz"},
        {"Col1", "col1", "Col0"},
        {"Col1", "Col0", "Col0", "Lines"},
    };
    // The order exercises the forward search. After "дом" at index 3, "00001" is found at 4 and
    // not at 0; "abc" is found at 5, and "ABC" stays there because the cursor's own section comes
    // first. The last "00001" wraps round past 6 to index 0.
    const std::vector<std::string> sections = {"00001", "00002", "00003", "дом", "00001", "None",
                                               "00002", "00003", "abc",   "ABC", "ABC",   "00001"};
    // Each document gets the same bytes and, if asked, the same write. The write replaces the
    // first Col0 of [00002], so the batch also has to read a line that no longer comes from the
    // loaded bytes.
    auto prepare = [&bytes](TIniFile& ini, bool changed) {
        ini.LoadFromBytes(bytes);
        if (changed) ini.WriteString("00002", "Col0", "written");
    };
    for (const bool changed : {false, true}) {
        for (const auto& keys : lists) {
            // Three equal documents are read side by side: "one" key by key, "batch" by lists with
            // the store's own cursors, and "own" by lists with a cursor kept outside the store.
            // They live through the whole list of sections, so the cursors carry over from one
            // section to the next.
            TIniFile one, batch, own;
            prepare(one, changed);
            prepare(batch, changed);
            prepare(own, changed);
            TIniFile::TReadCursor cursor;
            TIniFile::TKeyList list;
            // Each default names its key, so a default that lands in the wrong place of the result
            // is seen.
            for (const std::string& key : keys) list.Add(key, "def-" + key);
            for (const std::string& section : sections) {
                std::vector<std::string_view> values(keys.size()), ownValues(keys.size());
                batch.ReadKeys(section, list, values.data());
                own.ReadKeys(cursor, section, list, ownValues.data());
                ASSERT_EQ(ownValues, values) << section;
                for (size_t i = 0; i < keys.size(); ++i) {
                    // The default is a temporary string, and the returned view may refer to it
                    // when the key is missing. The view is copied into a string within the same
                    // expression, before that temporary is gone.
                    const std::string expected(one.ReadView(section, keys[i], "def-" + keys[i]));
                    ASSERT_EQ(std::string(values[i]), expected)
                        << section << " " << keys[i] << " changed " << changed;
                }
                ASSERT_EQ(batch.Cursor().section, one.Cursor().section) << section;
                ASSERT_EQ(batch.Cursor().key, one.Cursor().key) << section;
                // A cursor of its own moves as the store's would, and leaves the store's alone.
                ASSERT_EQ(cursor.section, one.Cursor().section) << section;
                ASSERT_EQ(cursor.key, one.Cursor().key) << section;
                // With a cursor passed in, the store's own cursors must still stand where loading
                // left them, at the first section and line.
                ASSERT_EQ(own.Cursor().section, 0u);
                ASSERT_EQ(own.Cursor().key, 0u);
            }
        }
    }
}

namespace {

// The line rules written plainly, one line at a time: the structure the parser must build.
std::vector<std::string> referenceStructure(const std::string& bytes) {
    std::vector<std::string> out;
    bool inSection = false;
    size_t at = 0;
    // The comparison includes the size itself: after a final break one empty line is looked at and
    // dropped. The last line sets "at" to the size plus one, which ends the loop.
    while (at <= bytes.size()) {
        size_t stop = bytes.find_first_of("\r\n", at);
        if (stop == std::string::npos) stop = bytes.size();
        // The line is a view into the bytes and is trimmed by moving its ends. The casts to
        // unsigned char below matter where char is signed: bytes of UTF-8 letters are 128 and
        // above and would compare as negative, and so be cut as blanks.
        std::string_view line(bytes.data() + at, stop - at);
        at = stop + 1;
        while (!line.empty() && static_cast<unsigned char>(line.front()) <= 32) line.remove_prefix(1);
        while (!line.empty() && static_cast<unsigned char>(line.back()) <= 32) line.remove_suffix(1);
        if (line.size() <= 1 || line.front() == ';') continue;
        // Both brackets are needed after trimming, so "[x=y" falls through and counts as a key
        // line. "[]" is two bytes long: it adds no section and leaves the current one open, and
        // the lines after it go on belonging to that one.
        if (line.front() == '[' && line.back() == ']') {
            if (line.size() > 2) {
                out.push_back("[" + std::string(line.substr(1, line.size() - 2)) + "]");
                inSection = true;
            }
            continue;
        }
        // Key lines before the first header are dropped. The whole trimmed line is kept, with the
        // blanks around its "=".
        if (inSection && line.find('=') != std::string_view::npos) out.emplace_back(line);
    }
    return out;
}

// Parsing with the processor's wider instructions and with the baseline ones, in turn (the same
// path twice on a processor without them).
const bool kScans[] = {true, false};

// A document parsed from bytes, with the wider line scan allowed or not.
std::unique_ptr<TIniFile> ParsedWithScan(const std::string& bytes, bool wide) {
    auto ini = std::make_unique<TIniFile>();
    // The option has to be set before loading, because loading is what scans the lines.
    ini->Speed.wideScan = wide;
    ini->LoadFromBytes(bytes);
    return ini;
}

} // namespace

// Lines of every length, breaks of both kinds and blanks wherever they may fall relative to the
// parser's 64-byte blocks.
TEST(IniParse, StructureFollowsTheLineRulesForLinesOfAnyLength) {
    // Both lengths exceed a 64-byte block: a name of 70 puts its "=" in a later block than its
    // first letter, and a value of 150 crosses at least two block boundaries wherever it starts.
    const std::string longName(70, 'n'), longValue(150, 'v');
    const std::vector<std::string> pieces = {"[S]",
                                             "[Длинная секция с именем]",
                                             "k=v",
                                             longName + "=" + longValue,
                                             longName + "=v",
                                             std::string(60, ' ') + "k=v",
                                             "Ключ=" + longValue,
                                             " x = " + longValue + " ",
                                             ";" + longValue,
                                             longValue,
                                             "\r\n",
                                             "\n",
                                             "\r",
                                             "\r\n\r\n",
                                             "  ",
                                             "\t",
                                             "="};
    // A fixed seed gives the same documents in each run, so a failure can be repeated. The low
    // bits of such a generator repeat after a few steps, and therefore the lowest eight are
    // shifted away before the remainder is taken.
    uint32_t seed = 777;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int round = 0; round < 400; ++round) {
        std::string bytes;
        const int count = 1 + int(next() % 40);
        // Pieces are joined with nothing between them, so they also form lines that are not in the
        // list. "[S]" followed by "k=v" gives "[S]k=v", which does not end in a bracket and is
        // thus a key line, not a header.
        for (int i = 0; i < count; ++i) bytes += pieces[next() % pieces.size()];
        for (const bool wide : kScans) {
            ASSERT_EQ(structure(*ParsedWithScan(bytes, wide)), referenceStructure(bytes))
                << "wide " << wide << ": " << bytes;
        }
    }
}

// A name of other letters, or with blanks before its "=", is compared the full way wherever it
// lies relative to the parser's blocks: read with its upper case, it is found.
TEST(IniParse, NamesAcrossBlockBoundariesMatchWithoutCase) {
    // Half of the counter is the length of the padding and its lowest bit picks the scan, so each
    // length from 0 to 139 is parsed both ways. That moves the names through more than two blocks
    // of 64 bytes.
    for (size_t shift = 0; shift < 140 * 2; ++shift) {
        // "ı" (dotless i) has the upper case "I": only the full comparison finds "ıd" as "ID".
        const std::string bytes = "[S]\r\n" + std::string("p=") + std::string(shift / 2, 'x') +
                                  "\r\nКлюч=1\r\nkey "
                                  "=2\r\nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"
                                  "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnıd=3\r\n";
        const auto parsed = ParsedWithScan(bytes, kScans[shift % 2]);
        TIniFile& ini = *parsed;
        EXPECT_EQ(ini.ReadString("S", "КЛЮЧ", "none"), "1") << shift;
        EXPECT_EQ(ini.ReadString("S", "KEY", "none"), "2") << shift;
        EXPECT_EQ(ini.ReadString("S", "Key", "none"), "2") << shift;
        // The dotless letter takes two bytes in UTF-8, so the stored name is one byte longer than
        // the name asked for, 103 against 102. Names must not be told apart by their length in
        // bytes.
        EXPECT_EQ(ini.ReadString("S", std::string(100, 'N') + "ID", "none"), "3") << shift;
    }
}

// A large file is parsed in parts on two threads; the document must be the same as from one part,
// wherever the splits fall: random documents of headers, keys, blanks, comments and breaks.
TEST(IniParse, PartsParseLikeOnePart) {
    // Joined at random, these also put a split inside a header, between CR and LF, or in a stretch
    // with no header at all. Lines after such a split must still go to the section opened before
    // it, or be lost if there is none.
    const std::vector<std::string> pieces = {"[S]", "[Дом]", " [T] ",         "[]",
                                             "[x",  "k=v",   " Ключ = знач ", "=v",
                                             "a",   ";c=1",  "k==",           "\r\n",
                                             "\n",  "\r",    "\r\n\r\n",      "\t",
                                             "  "};
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    TTempFolder dir;
    const std::string path = dir.File("parts.ini");
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        const int count = 1 + int(next() % 80);
        for (int i = 0; i < count; ++i) bytes += pieces[next() % pieces.size()];
        TIniFile one;
        // The sequential document is the measure for the two parallel ones. Its options, like
        // theirs, have to be in place before any byte is parsed.
        one.Speed = TSpeedOptions::Sequential();
        one.LoadFromBytes(bytes);
        TIniFile two;
        two.Speed = TSpeedOptions::AlwaysParallel();
        two.LoadFromBytes(bytes);
        // The structure is compared first, as it shows a line that went to the wrong section most
        // directly. The serialized text and a read then check that the joined document can also be
        // used.
        ASSERT_EQ(structure(two), structure(one)) << bytes;
        ASSERT_EQ(two.Serialize(), one.Serialize()) << bytes;
        ASSERT_EQ(two.ReadString("S", "k", "none"), one.ReadString("S", "k", "none")) << bytes;
        // Opened from a file, the parts are also read on two threads.
        WriteFileBytes(path, bytes);
        // This constructor loads the file itself, so the options go in as an argument; setting
        // them afterwards would be too late for the parsing.
        TIniFile fromFile(path, true, nullptr, TSpeedOptions::AlwaysParallel());
        ASSERT_EQ(structure(fromFile), structure(one)) << bytes;
    }
}

// ---- Changing the document -----------------------------------------------------------------------------

TEST(IniWrite, ReplacingKeepsTheStoredSpellingAndAppendsWhatIsNew) {
    TIniFile ini;
    ini.LoadFromBytes("[Common]\r\nLastID=00012\r\nName = x\r\n");
    ini.WriteString("common", "LastId", "13");
    ini.WriteString("Common", "Name", "y"); // the untrimmed stored name part "Name " differs: appended
    // There is no [Format] yet, so the first write adds the section at the end and the second one
    // finds it there. A true value is stored as "1".
    ini.WriteInteger("Format", "Cols", -5);
    ini.WriteBool("Format", "SortBack", true);
    EXPECT_TRUE(ini.Modified);
    EXPECT_EQ(ini.Serialize(), "[Common]\r\nLastID=13\r\nName = x\r\nName=y\r\n\r\n"
                               "[Format]\r\nCols=-5\r\nSortBack=1\r\n\r\n");
    EXPECT_EQ(ini.ReadString("Common", "Name", ""), " x"); // reading finds the first trimmed match
}

// A value is stored as one line that reads back as it stands in memory: every control character,
// both line breaks, and values made to look like further keys or a section header of another record.
TEST(IniWrite, ValuesAreStoredAsTheNextReadingGivesThemBack) {
    // Each break character becomes one blank, so CR LF leaves two, as in "x  Col1=INJECTED".
    // Blanks and control characters at the end are cut because parsing trims them from a line;
    // those in front stand after the "=" and survive.
    std::vector<std::pair<std::string, std::string>> cases = {
        // written, then held and read back
        {"x\r\nCol1=INJECTED", "x  Col1=INJECTED"},
        {"x\r\n[00002]\r\nEnt=1\r\nCol0=Replaced", "x  [00002]  Ent=1  Col0=Replaced"},
        {"\nleading break", " leading break"},
        {"trailing break\r\n", "trailing break"},
        {"blanks kept in front, cut behind  \t ", "blanks kept in front, cut behind"},
        {" \r\n ", ""},
    };
    // Three cases for each control character: between letters, in front and at the end. For a tab
    // "a\tb" and "\ta" stay as they are and "a\t" becomes "a"; for a line feed the results are "a
    // b", " a" and "a".
    for (int c = 0; c < 32; ++c) {
        // Built with a length, because the character may be zero, which would end a string made
        // from a pointer.
        const std::string ch(1, char(c));
        const std::string inside = c == '\r' || c == '\n' ? " " : ch;
        cases.push_back({"a" + ch + "b", "a" + inside + "b"});
        cases.push_back({ch + "a", inside + "a"});
        cases.push_back({"a" + ch, "a"});
    }
    for (const bool ciphered : {false, true}) {
        TTempFolder dir;
        const std::string path = dir.File("base.ovb");
        {
            TIniFile ini(path, false);
            // The exempt section is named before the key is set, so that [Common] is written plain
            // while the records are ciphered. The same values are thus checked in both forms
            // within one file.
            ini.ExemptSection = "Common";
            if (ciphered) ini.SetKey("pw");
            for (size_t i = 0; i < cases.size(); ++i) {
                const std::string section = RecordKey(int32_t(i) + 1);
                ini.WriteString(section, "Col0", "first"); // written again below: replaced in place
                ini.WriteString(section, "Col0", cases[i].first);
                // Written after Col0 on purpose: if a break in Col0 reached the file,
                // "Col1=INJECTED" would come before this line and be the first match when the file
                // is read again.
                ini.WriteString(section, "Col1", "untouched");
                ini.WriteString("Common", "BaseName" + std::to_string(i), cases[i].first);
                ASSERT_EQ(ini.ReadString(section, "Col0", "?"), cases[i].second) << i;
                EXPECT_EQ(TIniFile::StoredValue(cases[i].first), cases[i].second) << i;
            }
            // Writing out here makes a failure visible to the test. The document is still marked
            // as changed afterwards, so the end of the block writes it once more, before the file
            // is opened again below.
            ASSERT_TRUE(ini.UpdateFile());
        }
        TIniFile ini(path, true);
        ini.ExemptSection = "Common";
        if (ciphered) ini.ApplyKey("pw");
        // One section for each case and one for [Common]: 6 written cases and 96 from the loop
        // give 103. A header smuggled in through a value would raise the count.
        ASSERT_EQ(ini.SectionCount(), cases.size() + 1) << "no section was added";
        for (size_t i = 0; i < cases.size(); ++i) {
            const std::string section = RecordKey(int32_t(i) + 1);
            SCOPED_TRACE(section);
            EXPECT_EQ(ini.ReadString(section, "Col0", "?"), cases[i].second);
            EXPECT_EQ(ini.ReadString(section, "Col1", "?"), "untouched");
            EXPECT_EQ(ini.ReadString(section, "Ent", "none"), "none");
            EXPECT_EQ(ini.ReadString("Common", "BaseName" + std::to_string(i), "?"), cases[i].second);
            // Two lines, Col0 and Col1: the second write of Col0 replaced the first, and no value
            // was split into further lines.
            EXPECT_EQ(ini.LineCount(size_t(ini.FindSection(section))), 2u);
        }
    }
}

TEST(IniWrite, WritingDoesNotMoveTheCursors) {
    TIniFile ini;
    ini.LoadFromBytes("[A]\r\na=1\r\nb=2\r\n[B]\r\nc=3\r\n");
    ini.ReadString("A", "b", "");
    ini.WriteString("B", "c", "4");
    ini.WriteString("C", "d", "5");
    EXPECT_EQ(ini.Cursor().section, 0u);
    EXPECT_EQ(ini.Cursor().key, 1u);
}

TEST(IniWrite, EraseDeleteRenameAndClear) {
    TIniFile ini;
    ini.LoadFromBytes("[A]\r\nk=1\r\n[B]\r\nonly=1\r\n[C]\r\nx=1\r\ny=2\r\n[A]\r\nk=dup\r\n");

    ini.DeleteKey("b", "ONLY");
    EXPECT_TRUE(ini.Modified);
    EXPECT_EQ(ini.ReadString("B", "only", "gone"), "gone");

    // The flag is cleared before each kind of change, so that each one has to set it by itself.
    ini.Modified = false;
    ini.RenameKey("C", "x", "renamed");
    EXPECT_TRUE(ini.Modified);
    ini.Modified = false;
    ini.RenameSection("C", "D");
    EXPECT_TRUE(ini.Modified);
    EXPECT_EQ(ini.ReadString("D", "renamed", ""), "1");

    ini.Modified = false;
    ini.EraseSection("A"); // only the first [A]
    EXPECT_TRUE(ini.Modified);
    EXPECT_EQ(ini.ReadString("A", "k", ""), "dup");
    ini.WriteString("A", "new", "v"); // goes to the remaining [A]
    ini.EraseSection("A");
    ini.WriteString("A", "k", "again"); // no [A] left: a new section at the end
    // The erased sections at indexes 0 and 3 stay as nameless, empty entries, and the deleted line
    // of [B] as an empty one. The last write makes a new [A] at the end instead of reusing an
    // erased place. Writing out skips these entries.
    EXPECT_EQ(structure(ini),
              (std::vector<std::string>{"[]", "[B]", "", "[D]", "renamed=1", "y=2", "[]", "[A]", "k=again"}));
    // A section whose only line was deleted is written as a header directly followed by the next one.
    EXPECT_EQ(ini.Serialize(), "[B]\r\n[D]\r\nrenamed=1\r\ny=2\r\n\r\n[A]\r\nk=again\r\n\r\n");

    ini.Modified = false;
    // Clearing does not count as a change: the flag reset just above stays clear, although the
    // document is now empty.
    ini.Clear();
    EXPECT_FALSE(ini.Modified);
    EXPECT_EQ(ini.SectionCount(), 0u);
    EXPECT_EQ(ini.ReadString("A", "k", "none"), "none");
}

TEST(IniWrite, WritesFindTheFirstSectionAfterErasingAndRenaming) {
    TIniFile ini;
    // The indexes are [A] 0, [B] 1, [A] 2 and [A] 3. The writes below must follow the first [A] as
    // it moves: from 0 to 2 when the first is erased, to 1 when [B] takes the name, and back to 2
    // when that section becomes [C].
    ini.LoadFromBytes("[A]\r\nk=1\r\n[B]\r\nk=2\r\n[A]\r\nk=3\r\n[A]\r\nk=4\r\n");
    ini.WriteString("a", "k", "first"); // the lookup of sections by name is built here
    ini.EraseSection("A");
    ini.WriteString("A", "k", "second");
    ini.RenameSection("B", "A"); // now the first [A] again
    ini.WriteString("A", "k", "renamed");
    ini.RenameSection("A", "C");
    ini.WriteString("A", "x", "third");
    EXPECT_EQ(structure(ini), (std::vector<std::string>{"[]", "[C]", "k=renamed", "[A]", "k=second",
                                                        "x=third", "[A]", "k=4"}));
    // The lookup must also know the newest name, and the section must no longer be found under the
    // one it had before.
    ini.WriteString("C", "k", "c");
    EXPECT_EQ(ini.ReadString("C", "k", ""), "c");
}

TEST(IniWrite, TheSectionLookupOfWritesAgreesWithASearchFromTheStart) {
    // Random writes, erasures and renames over names that are equal case aside in several ways
    // (ASCII case, "ı" read as "I", "ß" as "SS", Cyrillic), with enough sections that the lookup
    // grows and erased entries pile up: after each step every name is found where a plain search
    // from the first section finds it.
    const std::vector<std::string> names = {"Rec",     "REC",  "rec",  "ID",    "ıd",    "Straße",
                                            "STRASSE", "Ёлка", "ЁЛКА", "Other", "00017", "00018"};
    // The plain measure for the lookup: the first index whose name is equal case aside, or -1.
    // Erased sections have an empty name, so an empty name is refused here; otherwise it would
    // find one of them.
    auto firstByScan = [](const TIniFile& ini, const std::string& name) {
        for (size_t i = 0; i < ini.SectionCount(); ++i)
            if (!name.empty() && SameText(ini.SectionName(i), name)) return int(i);
        return -1;
    };
    std::mt19937 random(11);
    TIniFile ini;
    ini.LoadFromBytes("[Rec]\r\nk=0\r\n[Other]\r\nk=0\r\n[rec]\r\nk=0\r\n");
    for (int step = 0; step < 3000; ++step) {
        const std::string& name = names[random() % names.size()];
        // The four kinds of step are about equally likely, so some 750 of the 3000 steps add a
        // section with a name of its own. A rename may pick a target that another section bears
        // already, or the same name again.
        switch (random() % 4) {
        case 0:
            ini.WriteString(name, "k", std::to_string(step));
            break;
        case 1:
            ini.EraseSection(name);
            break;
        case 2:
            ini.RenameSection(name, names[random() % names.size()]);
            break;
        default:
            // New sections of names of their own, so that the lookup has to grow.
            ini.WriteString("S" + std::to_string(step), "k", "v");
            break;
        }
        // All twelve names are looked up after each step, not just the one touched, because
        // erasing or renaming one section can change which other section is first.
        for (const std::string& wanted : names)
            ASSERT_EQ(ini.FindSection(wanted), firstByScan(ini, wanted)) << "step " << step << ", " << wanted;
    }
}

TEST(IniWrite, DeletedLineKeepsItsPlaceAndOthersStayReadable) {
    TIniFile ini;
    ini.LoadFromBytes("[S]\r\na=1\r\nb=2\r\nc=3\r\n");
    ini.DeleteKey("S", "b");
    // The emptied line is not reused: the new "b" goes to the end, so the index of "c" stays 2.
    ini.WriteString("S", "b", "new");
    EXPECT_EQ(structure(ini), (std::vector<std::string>{"[S]", "a=1", "", "c=3", "b=new"}));
    EXPECT_EQ(ini.ReadString("S", "c", ""), "3");
}

TEST(IniWrite, ChangingKeysAtOnce) {
    // Column 3 deleted, the later ones moved down by one: Col4 takes the name Col3 frees while
    // Col5 takes the one Col4 frees, whatever order the lines stand in.
    TIniFile::TKeyChanges shift;
    shift.Delete("Col3");
    shift.Rename("Col4", "Col3");
    shift.Rename("Col5", "Col4");
    struct TCase {
        const char* what;
        std::string lines;
        std::vector<std::string> expected;
    };
    const TCase cases[] = {
        {"file order", "Ent=1\r\nCol3=c\r\nCol4=d\r\nCol5=e\r\n", {"Ent=1", "", "Col3=d", "Col4=e"}},
        {"reversed", "Col5=e\r\nCol4=d\r\nCol3=c\r\n", {"Col4=e", "Col3=d", ""}},
        {"a renamed key is not renamed again", "Col4=d\r\nCol5=e\r\n", {"Col3=d", "Col4=e"}},
        {"case aside, spelling of the new key", "col4=d\r\nCOL3=c\r\n", {"Col3=d", ""}},
        {"values with their own = signs and blanks", "Col4= a=b \r\n", {"Col3= a=b"}},
        {"a blank before the = makes another key", "Col4 =d\r\n Col5=e\r\n", {"Col4 =d", "Col4=e"}},
        {"only the first line of a key",
         "Col4=d\r\nCol4=dup\r\nCol3=c\r\nCol3=dup\r\n",
         {"Col3=d", "Col4=dup", "", "Col3=dup"}},
        {"other keys stay",
         "Line1=Col4=x\r\nImg1=Col5\r\nCol45=y\r\nCol=z\r\n",
         {"Line1=Col4=x", "Img1=Col5", "Col45=y", "Col=z"}},
        {"nothing to change", "Lines=0\r\n", {"Lines=0"}},
    };
    for (const TCase& c : cases) {
        TIniFile ini, unchanged;
        // A second section of the same name holds a key that the changes would rename. It has to
        // stay as it is, since the changes apply to the first match only.
        ini.LoadFromBytes("[00001]\r\n" + c.lines + "[00001]\r\nCol4=second\r\n");
        unchanged.LoadFromBytes("[00001]\r\n" + c.lines + "[00001]\r\nCol4=second\r\n");
        ini.ChangeKeys("00001", shift);
        std::vector<std::string> expected = {"[00001]"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        expected.insert(expected.end(), {"[00001]", "Col4=second"}); // only the first section
        EXPECT_EQ(structure(ini), expected) << c.what;
        // The flag must say whether anything really changed. Where no key matches, as with
        // "Lines=0", the document equals its untouched twin and has to stay unmodified.
        EXPECT_EQ(ini.Modified, structure(ini) != structure(unchanged)) << c.what;
    }

    TIniFile ini;
    ini.LoadFromBytes("[A]\r\nStraße=1\r\nЁлка=2\r\nıd=3\r\nid=4\r\n");
    TIniFile::TKeyChanges folded; // names equal under the full upper case, of other lengths too
    folded.Rename("STRASSE", "Street");
    folded.Rename("ёЛКА", "Tree");
    // The first line that equals "ID" case aside is "ıd=3", so that one is deleted. "id=4" is a
    // further match of the same name and stays.
    folded.Delete("ID");
    ini.ChangeKeys("a", folded);
    ini.ChangeKeys("missing", folded);
    EXPECT_EQ(structure(ini), (std::vector<std::string>{"[A]", "Street=1", "Tree=2", "", "id=4"}));
}

TEST(IniWrite, ChangingKeysAtOnceEqualsDeletingAndRenamingInTurn) {
    // A column deleted from records of random keys, lines and duplicates: the one walk leaves the
    // document, and its write-out, as the deletion and renames one after another do.
    std::mt19937 random(5);
    for (int round = 0; round < 300; ++round) {
        // The span is 2 to 13 columns, and the keys below are numbered up to one past it. With a
        // span of 4 and column 1 deleted, Col2 and Col3 move down while Col4 and Col5 have to
        // stay.
        const int span = 2 + int(random() % 12);
        const int deleted = int(random() % unsigned(span));
        std::string bytes = "[R]\r\n";
        const int lines = int(random() % 20);
        for (int l = 0; l < lines; ++l) {
            const int k = int(random() % unsigned(span + 2));
            const char* spelling = random() % 5 == 0 ? "col" : "Col";
            if (random() % 7 == 0)
                bytes += "Line" + std::to_string(k);
            else
                bytes += spelling + std::to_string(k);
            // The value carries the number of the line, so that duplicate keys can be told apart
            // and a change to the wrong one of them is seen.
            bytes += "=v" + std::to_string(l) + "\r\n";
        }
        bytes += "[Other]\r\nCol1=x\r\n";
        TIniFile inTurn, atOnce;
        inTurn.LoadFromBytes(bytes);
        atOnce.LoadFromBytes(bytes);
        TIniFile::TKeyChanges step;
        inTurn.DeleteKey("R", "Col" + std::to_string(deleted));
        step.Delete("Col" + std::to_string(deleted));
        // The renames go upwards, so each takes a name that the step before has freed: with column
        // 1 deleted, Col2 becomes Col1 and then Col3 becomes Col2. Going downwards, Col3 would
        // become a second Col2, and the next rename could catch the wrong line.
        for (int m = deleted + 1; m < span; ++m) {
            inTurn.RenameKey("R", "Col" + std::to_string(m), "Col" + std::to_string(m - 1));
            step.Rename("Col" + std::to_string(m), "Col" + std::to_string(m - 1));
        }
        atOnce.ChangeKeys("R", step);
        ASSERT_EQ(structure(atOnce), structure(inTurn)) << bytes << "deleted " << deleted;
        ASSERT_EQ(atOnce.Serialize(), inTurn.Serialize());
        ASSERT_EQ(atOnce.Modified, inTurn.Modified);
    }
}

TEST(IniWrite, WritingASectionAnewEqualsErasingAndWritingEachKey) {
    // The documents a dictionary's write-out meets: the section in the middle, missing, twice
    // (a damaged file), empty, keys in another letter case; values with line breaks and blanks.
    struct TCase {
        const char* name;
        const char* bytes;
    };
    // With the section there twice, erasing takes only the first, and the writes then land in
    // [dict1], replacing "LAST=9" in its stored spelling. Writing the section in one step has to
    // give that same result, leftover lines included.
    const TCase cases[] = {
        {"in the middle", "[A]\r\nx=1\r\n[Dict1]\r\nLast=2\r\nname=Old\r\n1=a\r\n[B]\r\ny=2\r\n"},
        {"missing", "[A]\r\nx=1\r\n"},
        {"twice", "[Dict1]\r\n1=first\r\n[A]\r\nx=1\r\n[dict1]\r\nLAST=9\r\n7=second\r\n"},
        {"empty", "[Dict1]\r\n[A]\r\nx=1\r\n"},
        {"empty document", ""},
    };
    const std::vector<std::pair<std::string, std::string>> writes = {
        {"Last", "3"}, {"Name", "Жанр  "}, {"1", "line\r\nbreak"}, {"3", " blank ends \t"}, {"7", ""}};
    for (const TCase& c : cases) {
        // Without lines, erasing is all that happens in turn, so writing an empty section must not
        // leave a new one behind.
        for (const bool none : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (none ? ", no lines" : ""));
            TIniFile inTurn, anew;
            inTurn.LoadFromBytes(c.bytes);
            anew.LoadFromBytes(c.bytes);
            inTurn.EraseSection("Dict1");
            TIniFile::TNewSection lines;
            if (!none)
                for (const auto& [key, value] : writes) {
                    inTurn.WriteString("Dict1", key, value);
                    lines.Add(key, value);
                }
            anew.WriteSection("Dict1", std::move(lines));
            EXPECT_EQ(structure(anew), structure(inTurn));
            EXPECT_EQ(anew.Serialize(), inTurn.Serialize());
            EXPECT_EQ(anew.Modified, inTurn.Modified);
            EXPECT_EQ(anew.ReadString("Dict1", "name", "-"), inTurn.ReadString("Dict1", "name", "-"));
            EXPECT_EQ(anew.ReadInteger("dict1", "7", -1), inTurn.ReadInteger("dict1", "7", -1));
        }
    }
}

TEST(IniWrite, SectionWrittenAnewIsCipheredOnDisk) {
    TIniFile plain, ciphered;
    const std::string bytes = "[Common]\r\nPassword=1\r\n[Dict1]\r\n1=old\r\n";
    // Both documents have the same exempt section and key; "plain" names the one changed by an
    // erasure and a single write, not one without a cipher. Its output is the measure for the
    // section written at once.
    for (TIniFile* ini : {&plain, &ciphered}) {
        ini->LoadFromBytes(bytes);
        ini->ExemptSection = "Common";
    }
    ciphered.SetKey("secret");
    plain.SetKey("secret");
    plain.EraseSection("Dict1");
    plain.WriteString("Dict1", "1", "Рок");
    TIniFile::TNewSection lines;
    lines.Add("1", "Рок");
    ciphered.WriteSection("Dict1", std::move(lines));
    EXPECT_EQ(ciphered.Serialize(), plain.Serialize());
    // Equal outputs alone would also be reached if both wrote the value uncovered, so its absence
    // from the text is checked as well.
    EXPECT_EQ(ciphered.Serialize().find("Рок"), std::string::npos);
}

// ---- Files ---------------------------------------------------------------------------------------------

TEST(IniFile, OpeningMissingAndEmptyFiles) {
    TTempFolder dir;
    const std::string missing = dir.File("missing.ini");
    {
        TIniFile ini(missing, true);
        EXPECT_TRUE(ini.ReadOnly);
    }
    EXPECT_FALSE(FileExists(missing)) << "read-only opening leaves the disk untouched";
    {
        TIniFile ini(missing, false);
        EXPECT_FALSE(ini.ReadOnly);
        EXPECT_FALSE(FileExists(missing)) << "the file created to test writability is empty and deleted";
    }
    EXPECT_FALSE(FileExists(missing)) << "nothing written for a document without changes";

    const std::string empty = dir.File("empty.ini");
    WriteFileBytes(empty, "");
    {
        // An existing file without any bytes is treated like a newly created one: opened for
        // writing and left unchanged, it is gone once the document is closed.
        TIniFile ini(empty, false);
        EXPECT_EQ(ini.SectionCount(), 0u);
    }
    EXPECT_FALSE(FileExists(empty));
}

TEST(IniFile, ByteOrderMarkIsSkippedAndACutLastLineIsSeen) {
    TTempFolder dir;
    const std::string path = dir.File("f.ini");
    // A last line is complete if a break follows it. Blanks after that break do not matter, as in
    // "Key=Value\n  \t", whereas "Oth" at the very end may be the beginning of a longer line, even
    // though parsing drops it for having no "=".
    const struct {
        std::string bytes;
        bool complete;
    } cases[] = {
        {"\xEF\xBB\xBF[Common]\r\nKey=Value\r\n\r\n", true},
        {"[Common]\r\nKey=Value\r\n", true},
        {"[Common]\r\nKey=Value\n  \t", true},
        {"[Common]\r\nKey=Value", false},
        {"[Common]\r\nKey=Value\r\nOth", false},
    };
    for (const auto& c : cases) {
        WriteFileBytes(path, c.bytes);
        TIniFile ini(path, true);
        EXPECT_EQ(ini.ReadString("Common", "Key", ""), "Value") << c.bytes;
        EXPECT_EQ(ini.LastLineComplete(), c.complete) << c.bytes;
        // Read in parts by two threads, the mark spans several parts of so short a file.
        TIniFile inParts(path, true, nullptr, TSpeedOptions::AlwaysParallel());
        // Were the mark left in place, the first line would begin with its bytes and not with "[".
        // It would then be no header, the key after it would be lost, and the count would be 0.
        ASSERT_EQ(inParts.SectionCount(), 1u) << c.bytes;
        EXPECT_EQ(inParts.SectionName(0), "Common") << c.bytes;
        EXPECT_EQ(inParts.ReadString("Common", "Key", ""), "Value") << c.bytes;
        TIniFile inMemory;
        inMemory.LoadFromBytes(c.bytes);
        EXPECT_EQ(inMemory.SectionName(0), "Common");
    }
}

TEST(IniFile, BareFileNameIsInTheProgramFolder) {
    TTempFolder dir;
    SetProgramFolder(dir.Path());
    WriteFileBytes(dir.File("Bare.ini"), "[S]\r\nk=v\r\n");
    {
        TIniFile ini("Bare.ini", true);
        EXPECT_EQ(ini.FileName, dir.File("Bare.ini"));
        EXPECT_EQ(ini.ReadString("S", "k", ""), "v");
    }
    // The setting does not end with this test's objects, so it is changed here and not left
    // pointing to this test's folder for the tests that follow.
    SetProgramFolder("");
}

TEST(IniFile, WriteOutProducesTheLayoutAndKeepsModified) {
    TTempFolder dir;
    const std::string path = dir.File("base.ovb");
    // The input has bare line feeds, a comment and a single empty line, so each difference between
    // it and the layout of a write-out shows in the comparison below.
    WriteFileBytes(path, "; comment\n[Common]\nBaseName=Old\n\n[Format]\nCols=3\n");
    {
        TIniFile ini(path, false);
        ini.WriteString("Common", "BaseName", "Новая");
        EXPECT_TRUE(ini.UpdateFile());
        EXPECT_TRUE(ini.Modified) << "Modified stays set after a successful write-out";
        EXPECT_EQ(ReadFileBytes(path), "[Common]\r\nBaseName=Новая\r\n\r\n[Format]\r\nCols=3\r\n\r\n");
        ini.WriteString("Format", "Cols", "4");
    } // destroying writes out again
    EXPECT_EQ(ReadFileBytes(path), "[Common]\r\nBaseName=Новая\r\n\r\n[Format]\r\nCols=4\r\n\r\n");
    EXPECT_FALSE(FileExists(dir.File("~tmpini.tmp")));
}

TEST(IniFile, EachChangeAloneIsWrittenOut) {
    // A change made on its own (no value written beside it) still reaches the disk; one that finds
    // nothing to change leaves the file as it was.
    const std::string before = "[S]\nk=1\nj=2\n[T]\nx=3\n";
    const struct {
        const char* name;
        std::function<void(TIniFile&)> change;
        std::string after;
    } cases[] = {
        {"deleted key", [](TIniFile& ini) { ini.DeleteKey("s", "K"); },
         "[S]\r\nj=2\r\n\r\n[T]\r\nx=3\r\n\r\n"},
        {"renamed key", [](TIniFile& ini) { ini.RenameKey("S", "j", "i"); },
         "[S]\r\nk=1\r\ni=2\r\n\r\n[T]\r\nx=3\r\n\r\n"},
        {"renamed section", [](TIniFile& ini) { ini.RenameSection("T", "U"); },
         "[S]\r\nk=1\r\nj=2\r\n\r\n[U]\r\nx=3\r\n\r\n"},
        {"erased section", [](TIniFile& ini) { ini.EraseSection("T"); }, "[S]\r\nk=1\r\nj=2\r\n\r\n"},
        {"missing key deleted", [](TIniFile& ini) { ini.DeleteKey("S", "none"); }, before},
        {"key of a missing section deleted", [](TIniFile& ini) { ini.DeleteKey("none", "k"); }, before},
        {"missing key renamed", [](TIniFile& ini) { ini.RenameKey("T", "k", "z"); }, before},
        {"missing section renamed", [](TIniFile& ini) { ini.RenameSection("none", "V"); }, before},
    };
    TTempFolder dir;
    const std::string path = dir.File("base.ovb");
    for (const auto& c : cases) {
        // These bytes have bare line feeds, and a write-out would turn them into CR LF. For the
        // changes that find nothing, equality with the old bytes thus proves that the file was not
        // written again with the same contents.
        WriteFileBytes(path, before);
        {
            TIniFile ini(path, false);
            c.change(ini);
            EXPECT_TRUE(ini.UpdateFile()) << c.name;
        }
        EXPECT_EQ(ReadFileBytes(path), c.after) << c.name;
    }
}

TEST(IniFile, UnchangedDocumentDoesNotTouchTheDisk) {
    TTempFolder dir;
    const std::string path = dir.File("base.ovb");
    WriteFileBytes(path, "[S]\nk=v\n");
    // The file is removed behind the document's back. If the write-out did anything at all for an
    // unchanged document, the file would appear again.
    TIniFile ini(path, false);
    ::unlink(path.c_str());
    EXPECT_TRUE(ini.UpdateFile());
    EXPECT_FALSE(FileExists(path));
}

TEST(IniFile, DocumentWithoutSectionsClearsModifiedAndWritesNothing) {
    TTempFolder dir;
    const std::string path = dir.File("base.ovb");
    WriteFileBytes(path, "[S]\nk=v\n");
    TIniFile ini(path, false);
    ini.EraseSection("S");
    ini.Clear();
    // Set by hand, so that the write-out sees a changed document without sections whatever
    // clearing does to the flag. It then reports success, clears the flag and leaves the old file
    // alone: an emptied document never wipes the stored one.
    ini.Modified = true;
    EXPECT_TRUE(ini.UpdateFile());
    EXPECT_FALSE(ini.Modified);
    EXPECT_EQ(ReadFileBytes(path), "[S]\nk=v\n");
}

TEST(IniFile, WriteOutKeepsTheFilePermissions) {
    TTempFolder dir;
    const std::string path = dir.File("private.ovb");
    WriteFileBytes(path, "[S]\nk=v\n");
    ::chmod(path.c_str(), 0600);
    {
        TIniFile ini(path, false);
        ini.WriteString("S", "k", "w");
    }
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // A write-out goes through a temporary file, which has permissions of its own, so the old ones
    // must be carried over. The mask removes the bits for the type of the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// ---- Cipher hook ---------------------------------------------------------------------------------------

TEST(IniCipher, ValuesOutsideTheExemptSectionAreCipheredOnDiskAndPlainInMemory) {
    TTempFolder dir;
    const std::string path = dir.File("protected.ovb");
    WriteFileBytes(path, "[Common]\r\nPassword=1\r\n[00001]\r\nCol0=Ёжик\r\nEmpty=\r\n");
    {
        TIniFile ini(path, false);
        ini.ExemptSection = "Common";
        // Setting a key counts as a change even though no value differs in memory. Without that,
        // closing the document would leave the old uncovered values on disk.
        ini.SetKey("секрет");
        EXPECT_TRUE(ini.Modified);
    }
    const std::string onDisk = ReadFileBytes(path);
    EXPECT_NE(onDisk.find("Password=1\r\n"), std::string::npos);
    EXPECT_EQ(onDisk.find("Ёжик"), std::string::npos);
    const std::string cipheredValue = TextCoDec::encode("Ёжик", "секрет");
    EXPECT_NE(onDisk.find("Col0=" + cipheredValue + "\r\n"), std::string::npos);
    EXPECT_NE(onDisk.find("Empty=\r\n"), std::string::npos) << "an empty value stays empty";

    TIniFile reopened(path, true);
    // The other letter case is deliberate: the exempt section is matched like any section name.
    // Until the key is applied, reads give the text as it stands in the file.
    reopened.ExemptSection = "common";
    EXPECT_EQ(reopened.ReadString("00001", "Col0", ""), cipheredValue);
    reopened.ApplyKey("секрет");
    // Applying a key only turns what was loaded into plain values, so it must not mark the
    // document as changed; setting one does.
    EXPECT_FALSE(reopened.Modified);
    EXPECT_EQ(reopened.ReadString("00001", "Col0", ""), "Ёжик");
    EXPECT_EQ(reopened.ReadString("Common", "Password", ""), "1");
}

TEST(IniCipher, PlainValuesWithoutCipherShapeSurviveApplyKey) {
    TIniFile ini;
    // Whether a value gets deciphered is decided by its shape alone. Five digits and a word do not
    // have that shape and pass through, while six digits do and come out as something else, even
    // though they were never ciphered.
    ini.LoadFromBytes("[S]\r\nfive=12345\r\nword=hello\r\ndigits=123456\r\n");
    ini.ApplyKey("k");
    EXPECT_EQ(ini.ReadString("S", "five", ""), "12345");
    EXPECT_EQ(ini.ReadString("S", "word", ""), "hello");
    EXPECT_NE(ini.ReadString("S", "digits", ""), "123456") << "six digits have the ciphered shape";
}

TEST(IniCipher, ChangedLinesAreDecipheredToo) {
    TIniFile ini;
    ini.LoadFromBytes("[S]\r\nk=x\r\n");
    // The value is put in ciphered, as if it had come from the file, and before the key is
    // applied. Lines changed since loading must be deciphered along with the loaded ones.
    ini.WriteString("S", "k", TextCoDec::encode("changed", "key"));
    ini.ApplyKey("key");
    EXPECT_EQ(ini.ReadString("S", "k", ""), "changed");
}

// A large document is deciphered on two threads: the same values as in one pass, the exempt
// section untouched wherever it lies, lines changed before ApplyKey included.
TEST(IniCipher, TwoThreadsDecipherLikeOnePass) {
    std::string bytes = "[Common]\r\nPassword=1\r\n";
    // A record has as many keys as its number leaves when divided by 5: record 39 has K0 to K3,
    // the last one with 393, and record 35 has none, so the write to it below adds a line to an
    // empty section. The uneven sizes keep the halves of the work unequal.
    for (int r = 1; r <= 40; ++r) {
        bytes += "[" + std::to_string(r) + "]\r\n";
        for (int k = 0; k < r % 5; ++k)
            bytes += "K" + std::to_string(k) + "=" +
                     TextCoDec::encode("значение " + std::to_string(r * 10 + k), "ключ") + "\r\n";
        // A second exempt section in the middle of the records, with a value of ciphered shape, so
        // that skipping only the first [Common] would change it.
        if (r == 30) bytes += "[Common]\r\nLate=" + TextCoDec::encode("x", "ключ") + "\r\n";
    }
    std::vector<std::vector<std::string>> results;
    for (const TSpeedOptions& speed : {TSpeedOptions::Sequential(), TSpeedOptions::AlwaysParallel()}) {
        TIniFile ini;
        ini.Speed = speed;
        ini.LoadFromBytes(bytes);
        ini.WriteString("35", "K0", TextCoDec::encode("changed", "ключ"));
        ini.ExemptSection = "Common";
        ini.ApplyKey("ключ");
        results.push_back(structure(ini));
        EXPECT_EQ(ini.ReadString("39", "K3", ""), "значение 393");
        EXPECT_EQ(ini.ReadString("35", "K0", ""), "changed");
    }
    EXPECT_EQ(results[1], results[0]);
}

// ---- Write failures ------------------------------------------------------------------------------------

namespace {

// Takes bytes until a piece would pass the limit and refuses that piece whole. With a limit of
// 100, a first piece of 60 bytes is counted and a second of 60 gives -1, leaving the count at 60.
class FailAfterDevice : public QIODevice {
public:
    // The device opens itself, since QIODevice refuses to write to a device that is not open.
    explicit FailAfterDevice(qint64 limit) : limit(limit) { open(QIODevice::WriteOnly); }
    qint64 written = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 len) override {
        if (written + len > limit) return -1;
        written += len;
        return len;
    }

private:
    qint64 limit;
};

// Each test gets a fresh folder, file and interface. The path is made from the folder, so the
// folder has to stay declared before it: members are initialised in the order of their
// declaration.
struct WriteFailure : ::testing::Test {
    TTempFolder dir;
    std::string path = dir.File("base.ovb");
    const std::string original = "[Common]\r\nBaseName=Old\r\n\r\n";
    TScriptedUserInterface ui;

    // The file is handed to the user that the unprivileged tests run as, so that its owner
    // permissions apply to them. A group of -1 leaves the group as it is.
    void SetUp() override {
        WriteFileBytes(path, original);
        ::chown(path.c_str(), TScopedUnprivileged::UserId(), gid_t(-1));
    }
    // A failed write-out returns false, shows exactly one message and leaves the old file whole.
    // The document stays marked as changed, so that a later attempt has something to write.
    void ExpectFailedAndIntact(TIniFile& ini) {
        EXPECT_FALSE(ini.UpdateFile());
        EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Write error to file " + path});
        EXPECT_TRUE(ini.Modified);
        EXPECT_EQ(ReadFileBytes(path), original);
        // Forgetting the message lets the next call expect exactly one again.
        ui.ClearTranscript();
    }
};

} // namespace

TEST_F(WriteFailure, DeviceFailingPartWay) {
    TIniFile ini(path, false, &ui);
    ini.WriteString("Common", "BaseName", std::string(5000, 'x'));
    // Far too small for a value of 5000 bytes, while the second device has room for about a
    // million. The second one proves that the first failure lies in the device and leaves the
    // document able to be written again.
    FailAfterDevice device(100);
    EXPECT_FALSE(ini.WriteTo(device));
    FailAfterDevice roomy(1 << 20);
    EXPECT_TRUE(ini.WriteTo(roomy));
    EXPECT_EQ(roomy.written, qint64(ini.Serialize().size()));
}

TEST_F(WriteFailure, FileLayerFailingAfterSomeBytes) {
    TIniFile ini(path, false, &ui);
    ini.WriteString("Common", "BaseName", std::string(3u << 20, 'x')); // several chunks of writing
    {
        // The kernel refuses to let any file grow beyond 64 KB: the write fails part way.
        auto* previous = std::signal(SIGXFSZ, SIG_IGN);
        // The signal is ignored first because its default action would end the whole test process.
        // With it ignored, the write that passes the limit returns an error instead.
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        // Only the soft limit is lowered, to 65536 bytes against some 3 million to be written. The
        // hard limit stays, so the old value can be restored without special rights.
        rlimit small = saved;
        small.rlim_cur = 64 * 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        ExpectFailedAndIntact(ini);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    // The failed temporary file is gone; the next write-out takes the same name and succeeds.
    EXPECT_FALSE(FileExists(dir.File("~tmpini.tmp")));
    // The same document is used again: it is still marked as changed, so this call really writes
    // and does not return true for lack of anything to do.
    EXPECT_TRUE(ini.UpdateFile());
    EXPECT_FALSE(FileExists(dir.File("~tmpini.tmp")));
    EXPECT_EQ(ReadFileBytes(path), ini.Serialize()) << "written in several pieces, the same bytes";
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(WriteFailure, ReadOnlyFolder) {
    ::chmod(dir.Path().c_str(), 0555);
    {
        // Permission bits do not stop a privileged user, so the rights are given up first. The
        // order of the two declarations matters: the document is destroyed before the rights
        // return, and its last attempt to write therefore fails as well instead of replacing the
        // file.
        TScopedUnprivileged unprivileged;
        TIniFile ini(path, false, &ui);
        ASSERT_FALSE(ini.ReadOnly) << "the file itself is writable";
        ini.WriteString("Common", "BaseName", "New");
        // The file could be written in place, but the folder accepts no new entry for the
        // temporary file. The write-out must report that and not fall back to overwriting the only
        // good copy.
        ExpectFailedAndIntact(ini);
        ExpectFailedAndIntact(ini); // every later write-out tries again, and fails the same way
    }
    ::chmod(dir.Path().c_str(), 0777);
}

TEST_F(WriteFailure, TemporaryNameAlreadyTaken) {
    // "~tmpini.tmp" is being written by another save, which holds it locked; "~~tmpini.tmp" is the
    // stale copy of a killed one, taken over instead of adding a third "~".
    WriteFileBytes(dir.File("~tmpini.tmp"), "someone else's");
    const int busy = ::open(dir.File("~tmpini.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    // The lock belongs to this open descriptor, so it also holds against another opening of the
    // file within the same process. The flag against blocking makes a lock that cannot be had fail
    // at once.
    ASSERT_EQ(::flock(busy, LOCK_EX | LOCK_NB), 0);
    WriteFileBytes(dir.File("~~tmpini.tmp"), "a killed save's copy");
    {
        // The document is closed while the lock is still held. Its destructor writes out once
        // more, and that write has to avoid the taken name too.
        TIniFile ini(path, false, &ui);
        ini.WriteString("Common", "BaseName", "New");
        EXPECT_TRUE(ini.UpdateFile());
    }
    ::close(busy);
    EXPECT_EQ(ReadFileBytes(path), "[Common]\r\nBaseName=New\r\n\r\n");
    EXPECT_EQ(ReadFileBytes(dir.File("~tmpini.tmp")), "someone else's");
    // The stale copy is overwritten and then becomes the real file, so its name is free again. The
    // locked file keeps its bytes throughout.
    EXPECT_FALSE(FileExists(dir.File("~~tmpini.tmp")));
    EXPECT_FALSE(FileExists(dir.File("~~~tmpini.tmp")));
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(WriteFailure, FileThatCanOnlyBeReadIsNeverWritten) {
    ::chmod(path.c_str(), 0444);
    // A privileged user could write the file whatever its mode, and the document would then not
    // turn read-only.
    TScopedUnprivileged unprivileged;
    TIniFile ini(path, false, &ui);
    // Writing was asked for, but the file's mode forbids it, so the document falls back to
    // read-only by itself and without a message. Its contents can still be read.
    EXPECT_TRUE(ini.ReadOnly);
    EXPECT_EQ(ini.ReadString("Common", "BaseName", ""), "Old");
    ini.WriteString("Common", "BaseName", "New");
    EXPECT_TRUE(ini.UpdateFile()) << "a read-only document is silently not written";
    EXPECT_TRUE(ini.Modified);
    EXPECT_TRUE(ui.Transcript().empty());
    EXPECT_EQ(ReadFileBytes(path), original);
}

TEST_F(WriteFailure, ReadOnlyFlagNeverWrites) {
    {
        // No write-out is called here, so the destructor is the only one that could write the
        // change. For a document opened read-only it must do nothing, and say nothing either.
        TIniFile ini(path, true, &ui);
        ini.WriteString("Common", "BaseName", "New");
    }
    EXPECT_EQ(ReadFileBytes(path), original);
    EXPECT_TRUE(ui.Transcript().empty());
}
