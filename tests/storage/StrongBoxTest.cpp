/*
 * Checks the strong container on two levels: as strings sealed and opened in memory, and as files
 * that TIniFile writes and reads. Text and key go in, and a clear header, enciphered text and a
 * closing tag come out; opening gives the text back only when key, kind and every byte agree. The
 * header carries the cost and salt, so a password and the container are enough to derive the key
 * again. On the file side a container first shows up as a sealed, empty, read-only document, and
 * Unseal must succeed before its contents can be read or saved. Each test makes its own key and
 * shares no state with the others.
 */
#include "storage/StrongBox.h"
#include "storage/MyIniFiles.h"

#include "TestSupport.h"

#include <cstring>
#include <random>
#include <vector>

using namespace orvisto;
using namespace orvisto::test;

namespace {

// One pass over 8 KiB, the least memory Argon2 accepts with a single lane, keeps the many
// derivations here quick.
constexpr TKdfParams kSmall{1, 8192};

// Takes the password by value because DeriveNew wipes its argument. A new salt is drawn per call,
// so two calls with the same password give different keys; a test that needs the same key must
// keep the pointer.
std::shared_ptr<const TStrongKey> KeyOf(std::string password) {
    return TStrongKey::DeriveNew(password, kSmall);
}

// Bytes of every value, the marker among them.
std::string RandomText(std::mt19937& random, size_t size) {
    // Zero bytes and line breaks occur too, so a text handled as a terminated string or as lines
    // would not come back whole.
    std::string text(size, '\0');
    for (char& c : text) c = char(random() & 0xFF);
    return text;
}

bool Contains(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

} // namespace

TEST(StrongBox, RoundTripOfRandomTextsAndTheHeaderTheyGet) {
    std::mt19937 random(32);
    const auto key = KeyOf("correct horse");
    ASSERT_TRUE(key);
    // Covers empty text, both sides of a 16-byte boundary, and a text long enough to need many
    // cipher blocks.
    for (const size_t size :
         {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(4095), size_t(70000)}) {
        SCOPED_TRACE(size);
        const std::string plain = RandomText(random, size);
        const std::string sealed = SealStrong(*key, TSealedKind::Base, plain);
        // The length grows by a constant and nothing is padded: an empty text gives exactly
        // kStrongOverhead bytes.
        ASSERT_EQ(sealed.size(), plain.size() + kStrongOverhead);
        const auto header = ReadStrongHeader(sealed);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->kind, TSealedKind::Base);
        EXPECT_EQ(header->kdf, kSmall);
        EXPECT_EQ(header->salt, key->Salt());
        // Fixes the layout at raw offsets: a 16-byte magic line, then version at 16, kind at 17,
        // derivation at 18 and cipher at 19. A change here would shut out files already written.
        EXPECT_EQ(sealed.substr(0, 16), "Orvisto strong\r\n");
        EXPECT_EQ(uint8_t(sealed[16]), 1);
        EXPECT_EQ(uint8_t(sealed[18]), 2);
        EXPECT_EQ(uint8_t(sealed[19]), 1);
        const auto opened = OpenStrong(*key, TSealedKind::Base, sealed);
        ASSERT_TRUE(opened);
        EXPECT_EQ(*opened, plain);
    }
}

TEST(StrongBox, EveryWriteTakesAFreshNonce) {
    const auto key = KeyOf("pw");
    const std::string plain = "[Common]\r\nBaseName=Same text\r\n";
    const std::string first = SealStrong(*key, TSealedKind::Base, plain);
    const std::string second = SealStrong(*key, TSealedKind::Base, plain);
    // The nonce lies in the 24 bytes from offset 52. Repeating one under the same key would let
    // two saves of a base be compared to learn about their texts.
    EXPECT_NE(first.substr(52, 24), second.substr(52, 24));
    EXPECT_NE(first.substr(kStrongHeaderSize), second.substr(kStrongHeaderSize));
    EXPECT_EQ(OpenStrong(*key, TSealedKind::Base, first), plain);
    EXPECT_EQ(OpenStrong(*key, TSealedKind::Base, second), plain);
}

TEST(StrongBox, TheSameKeyComesBackOnlyFromTheSamePasswordSaltAndCost) {
    std::string password = "Пароль 1";
    const auto key = TStrongKey::DeriveNew(password, kSmall);
    // Callers rely on this wiping: whoever needs the password again has to keep a copy.
    EXPECT_TRUE(password.empty()) << "the password is wiped after the derivation";
    struct TCase {
        std::string password;
        TKdfParams kdf;
        bool sameSalt;
        bool same;
    };
    // After the first row, each one departs from the original in a single respect: the digit, the
    // letter case, passes (1 to 2), memory (8192 to 16384) or the salt.
    const TCase cases[] = {
        {"Пароль 1", kSmall, true, true},      {"Пароль 2", kSmall, true, false},
        {"пароль 1", kSmall, true, false},     {"Пароль 1", {2, 8192}, true, false},
        {"Пароль 1", {1, 16384}, true, false}, {"Пароль 1", kSmall, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.password);
        std::string typed = c.password;
        TStrongSalt salt = key->Salt();
        // Flipping one bit of the first salt byte is enough to expect another key.
        if (!c.sameSalt) salt[0] ^= 1;
        const auto again = TStrongKey::Derive(typed, c.kdf, salt);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->SameKey(*key), c.same);
    }
}

TEST(StrongBox, AWrongPasswordOpensNothing) {
    const auto key = KeyOf("right");
    const std::string sealed = SealStrong(*key, TSealedKind::Base, "[Common]\r\nBaseName=Secret\r\n");
    const auto header = ReadStrongHeader(sealed);
    ASSERT_TRUE(header);
    // The loop variable is a copy because Derive takes a string it may wipe. "right " shows that
    // blanks are not trimmed, and the empty password is derived like the others.
    for (std::string typed : {"wrong", "Right", "right ", ""}) {
        SCOPED_TRACE(typed);
        // Deriving from a wrong password succeeds and yields a key; the mistake shows only when
        // OpenStrong refuses the container.
        const auto wrong = TStrongKey::Derive(typed, header->kdf, header->salt);
        ASSERT_TRUE(wrong);
        EXPECT_FALSE(OpenStrong(*wrong, TSealedKind::Base, sealed));
    }
    std::string right = "right";
    const auto again = TStrongKey::Derive(right, header->kdf, header->salt);
    EXPECT_TRUE(OpenStrong(*again, TSealedKind::Base, sealed));
}

// Whatever byte changes (header, nonce, enciphered text, tag), the container is refused, and the
// buffer the text would go to holds nothing of it.
TEST(StrongBox, EverySingleByteChangeIsRefusedAndShowsNothing) {
    const auto key = KeyOf("pw");
    const std::string plain = "[Common]\r\nBaseName=MARKER-7731\r\n[00001]\r\nCol0=MARKER-7731\r\n";
    const std::string sealed = SealStrong(*key, TSealedKind::Base, plain);
    for (size_t i = 0; i < sealed.size(); ++i) {
        // Tries the lowest bit, the highest bit and all eight. For byte 0, 'O' (0x4F), that gives
        // 0x4E, 0xCF and 0xB0.
        for (const unsigned flip : {0x01u, 0x80u, 0xFFu}) {
            std::string changed = sealed;
            changed[i] = char(uint8_t(changed[i]) ^ flip);
            // OpenStrong writes into the caller's memory here, so the buffer needs room for the
            // whole text. Changing a byte leaves the length as it was, so plain.size() fits
            // throughout.
            std::string out(plain.size(), '\0');
            ASSERT_FALSE(OpenStrong(*key, TSealedKind::Base, changed, out.data())) << "byte " << i;
            ASSERT_FALSE(Contains(out, "MARKER")) << "byte " << i;
        }
    }
}

TEST(StrongBox, ACutOrLengthenedContainerIsRefused) {
    const auto key = KeyOf("pw");
    const std::string sealed = SealStrong(*key, TSealedKind::Base, "[Common]\r\nBaseName=Cut\r\n");
    for (size_t length = 0; length < sealed.size(); ++length)
        ASSERT_FALSE(OpenStrong(*key, TSealedKind::Base, sealed.substr(0, length))) << length;
    // Even one zero byte at the end counts as a change and may not be passed over as padding.
    EXPECT_FALSE(OpenStrong(*key, TSealedKind::Base, sealed + '\0'));
    EXPECT_FALSE(OpenStrong(*key, TSealedKind::Base, sealed + sealed));
}

// A base and its log share one key, so the key alone cannot tell them apart. The kind in the
// header does, and a file put in the other's place is refused.
TEST(StrongBox, ALogContainerNeverPassesForItsBase) {
    const auto key = KeyOf("pw");
    const std::string log = SealStrong(*key, TSealedKind::Log, "log bytes");
    EXPECT_FALSE(OpenStrong(*key, TSealedKind::Base, log));
    EXPECT_EQ(OpenStrong(*key, TSealedKind::Log, log), "log bytes");
}

TEST(StrongBox, HeadersOutsideWhatThisProgramWritesAreRefused) {
    const auto key = KeyOf("pw");
    const std::string sealed = SealStrong(*key, TSealedKind::Base, "text");
    // Stores v in eight bytes, lowest first: 1024 (0x400) becomes 00 04 and six zero bytes. The
    // tests use it for the passes at offset 20 and the memory at 28.
    auto withLe64 = [&](size_t at, uint64_t v) {
        std::string s = sealed;
        for (int i = 0; i < 8; ++i) s[at + size_t(i)] = char(v >> (8 * i));
        return s;
    };
    auto withByte = [&](size_t at, uint8_t v) {
        std::string s = sealed;
        s[at] = char(v);
        return s;
    };
    // Each case spoils one thing in a valid container. These checks need no key, and the bounds
    // matter because cost values are used to derive the key before the tag can be verified: a
    // damaged header could otherwise demand enormous time or memory.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"version 2", withByte(16, 2)},
        {"content 0", withByte(17, 0)},
        {"content 3", withByte(17, 3)},
        {"Argon2i", withByte(18, 1)},
        {"another cipher", withByte(19, 2)},
        {"no passes", withLe64(20, 0)},
        {"passes beyond the bound", withLe64(20, kMaxKdfOps + 1)},
        {"memory below Argon2's least", withLe64(28, 1024)},
        {"memory beyond the bound", withLe64(28, kMaxKdfMemory + 1024)},
        {"another magic line", withByte(0, 'o')},
        {"too short for a tag", sealed.substr(0, kStrongOverhead - 1)},
    };
    for (const auto& c : cases) EXPECT_FALSE(ReadStrongHeader(c.bytes)) << c.what;
    EXPECT_TRUE(ReadStrongHeader(sealed));
    // The bound itself is still accepted; kMaxKdfOps + 1 above is the first value refused.
    EXPECT_TRUE(ReadStrongHeader(withLe64(20, kMaxKdfOps)));
}

// Pieces of any length, enciphered out of order as two threads would, make the container the
// library opens in one go.
TEST(StrongBox, APieceByPieceContainerIsTheOneTheLibraryOpens) {
    std::mt19937 random(64);
    const auto key = KeyOf("pieces");
    for (const size_t size : {size_t(0), size_t(1), size_t(63), size_t(64), size_t(65), size_t(5000)}) {
        SCOPED_TRACE(size);
        const std::string plain = RandomText(random, size);
        TStrongSealer sealer(*key, TSealedKind::Base);
        std::string text = plain;
        std::vector<std::pair<size_t, size_t>> pieces;
        for (size_t at = 0; at < size;) {
            // Pieces are 1 to 150 bytes long and the last is cut to what remains. For size 65 and
            // a first piece of 40, the next begins at 40 with at most 25. Size 0 makes no pieces,
            // leaving just header and tag.
            const size_t n = std::min<size_t>(size - at, 1 + random() % 150);
            pieces.push_back({at, n});
            at += n;
        }
        // Going backwards works because the third argument gives the piece's place in the whole
        // text, so enciphering does not depend on earlier calls.
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
            sealer.Encipher(text.data() + it->first, it->second, it->first);
        // Unlike enciphering, this has to run from front to back, and over the enciphered bytes:
        // Encipher has already replaced the text in place.
        for (const auto& [at, n] : pieces) sealer.Authenticate(text.data() + at, n);
        const auto tag = sealer.Finish();
        const std::string sealed = std::string(sealer.Header()) + text +
                                   std::string(reinterpret_cast<const char*>(tag.data()), tag.size());
        EXPECT_EQ(OpenStrong(*key, TSealedKind::Base, sealed), plain);
    }
}

// ---- The store's side --------------------------------------------------------------------------

TEST(StrongStore, ADocumentWrittenUnderAKeyIsAContainerThatOnlyItsKeyOpens) {
    TTempFolder folder;
    const std::string path = folder.File("strong.ovb");
    const auto key = KeyOf("pw");
    {
        TIniFile ini(path, false);
        ini.WriteString("Common", "BaseName", "MARKER-1");
        ini.WriteString("00001", "Col0", "MARKER-2");
        // The key decides how UpdateFile writes, so it must be set before that call; the values
        // may be written earlier.
        ini.StrongKey = key;
        ASSERT_TRUE(ini.UpdateFile());
    }
    const std::string onDisk = ReadFileBytes(path);
    EXPECT_TRUE(LooksStrong(onDisk));
    EXPECT_FALSE(Contains(onDisk, "MARKER"));
    // Section names are enciphered along with the values, so the file does not reveal its
    // structure either.
    EXPECT_FALSE(Contains(onDisk, "Common"));

    TIniFile sealed(path, false);
    EXPECT_TRUE(sealed.Sealed());
    EXPECT_TRUE(sealed.ReadOnly);
    EXPECT_EQ(sealed.SectionCount(), 0u);
    const auto wrong = KeyOf("other");
    // A failed attempt leaves the document sealed and read-only, so another key can be tried on
    // the same object.
    EXPECT_FALSE(sealed.Unseal(wrong));
    EXPECT_TRUE(sealed.Sealed());
    EXPECT_TRUE(sealed.ReadOnly);
    // A change to a document that did not open never reaches the container.
    sealed.WriteString("Common", "BaseName", "plain");
    // The result is true although nothing was written, so it cannot be used to tell whether a
    // sealed document was saved.
    EXPECT_TRUE(sealed.UpdateFile());
    EXPECT_EQ(ReadFileBytes(path), onDisk);

    ASSERT_TRUE(sealed.Unseal(key));
    EXPECT_FALSE(sealed.Sealed());
    EXPECT_FALSE(sealed.ReadOnly);
    // Unsealing loads the container's contents, and the "plain" written to this name while the
    // document was sealed is gone.
    EXPECT_EQ(sealed.ReadString("Common", "BaseName", ""), "MARKER-1");
    EXPECT_EQ(sealed.ReadString("00001", "Col0", ""), "MARKER-2");
    sealed.WriteString("00001", "Col1", "MARKER-3");
    // No StrongKey is assigned here: the document keeps the key it was unsealed with and writes
    // itself sealed again.
    ASSERT_TRUE(sealed.UpdateFile());
    const std::string rewritten = ReadFileBytes(path);
    EXPECT_FALSE(Contains(rewritten, "MARKER"));
    EXPECT_NE(rewritten.substr(52, 24), onDisk.substr(52, 24)) << "a fresh nonce";
    const auto reread = OpenStrong(*key, TSealedKind::Base, rewritten);
    ASSERT_TRUE(reread);
    EXPECT_TRUE(Contains(*reread, "Col1=MARKER-3"));
}

TEST(StrongStore, AContainerOpenedReadOnlyStaysReadOnlyAndANewDocumentMayReplaceIt) {
    TTempFolder folder;
    const std::string path = folder.File("strong.ovb");
    const auto key = KeyOf("pw");
    WriteFileBytes(path, SealStrong(*key, TSealedKind::Base, "[Common]\r\nBaseName=X\r\n"));
    {
        TIniFile readOnly(path, true);
        ASSERT_TRUE(readOnly.Unseal(key));
        // Two reasons for being read-only meet here. Unsealing lifts the one that comes from the
        // seal, but not the one the caller asked for in the constructor.
        EXPECT_TRUE(readOnly.ReadOnly);
    }
    TIniFile replaced(path, false);
    ASSERT_TRUE(replaced.Sealed());
    // Clear gives up the unread contents together with the sealed state, without needing the key.
    // No key is set afterwards, so UpdateFile replaces the container with ordinary text.
    replaced.Clear();
    EXPECT_FALSE(replaced.Sealed());
    EXPECT_FALSE(replaced.ReadOnly);
    replaced.WriteString("Common", "BaseName", "New");
    ASSERT_TRUE(replaced.UpdateFile());
    EXPECT_EQ(ReadFileBytes(path), "[Common]\r\nBaseName=New\r\n\r\n");
}

TEST(StrongStore, ALargeDocumentIsWrittenInPiecesThatOpenAsOne) {
    TTempFolder folder;
    const std::string path = folder.File("large.ovb");
    const auto key = KeyOf("pw");
    std::string expected;
    {
        TIniFile ini(path, false);
        for (int r = 1; r <= 80000; ++r)
            ini.WriteString(std::to_string(r), "Col0", "Value " + std::to_string(r * 7919) + " of a record");
        ini.StrongKey = key;
        // Serialize gives the readable text even with a key set, which makes it the measure for
        // what the container must open to.
        expected = ini.Serialize();
        // Keeps the test to its purpose: were the records shortened until the text fell to 3 MiB
        // (3145728 bytes) or less, it would stop here and not pass on a small document.
        ASSERT_GT(expected.size(), size_t(3) << 20);
        ASSERT_TRUE(ini.UpdateFile());
    }
    EXPECT_EQ(OpenStrong(*key, TSealedKind::Base, ReadFileBytes(path)), expected);
}

TEST(StrongStore, ACutContainerOnDiskOpensToNothing) {
    TTempFolder folder;
    const std::string path = folder.File("strong.ovb");
    const auto key = KeyOf("pw");
    const std::string sealed = SealStrong(*key, TSealedKind::Base, "[Common]\r\nBaseName=MARKER\r\n");
    // Cuts after the magic line, inside the header, at the length of header and tag together, and
    // one byte before the end.
    for (const size_t length : {size_t(16), size_t(40), kStrongOverhead, sealed.size() - 1}) {
        SCOPED_TRACE(length);
        WriteFileBytes(path, sealed.substr(0, length));
        TIniFile ini(path, false);
        // The magic line alone marks a file as sealed, so even a 16-byte remnant is not taken for
        // an empty plain document that a later save could overwrite.
        EXPECT_TRUE(ini.Sealed());
        EXPECT_FALSE(ini.Unseal(key));
        EXPECT_EQ(ini.SectionCount(), 0u);
        EXPECT_TRUE(ini.ReadOnly);
    }
}
