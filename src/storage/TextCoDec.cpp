#include "storage/TextCoDec.h"

#include "platform/TextUtils.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace orvisto::TextCoDec {

// These three tables are part of every base file written so far: never change them.
const unsigned char kByteOrder[8] = {1, 7, 0, 5, 6, 3, 4, 2};
const unsigned char kBitRotation[8] = {2, 1, 6, 3, 7, 5, 4, 0};
const char kCharTable[65] = "dE2taIkXj9vTl_fPWg3woDQZBc0SA41nRUsuHLrzbC8O5yxmVKqGYpJi7eNhFM6-";

namespace {

// Bit n of every byte of a block, as a 64-bit word (byte i of the block is bits 8i..8i+7).
constexpr uint64_t kPlane = 0x0101010101010101ULL;

uint64_t loadBlock(const unsigned char* b) {
    uint64_t v;
    std::memcpy(&v, b, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

void storeBlock(uint64_t v, unsigned char* b) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    std::memcpy(b, &v, 8);
}

constexpr uint64_t rotr(uint64_t v, unsigned bits) {
    return bits == 0 ? v : (v >> bits) | (v << (64 - bits));
}
constexpr uint64_t rotl(uint64_t v, unsigned bits) {
    return bits == 0 ? v : (v << bits) | (v >> (64 - bits));
}

// Output byte i, bit n, is bit n of reordered byte (i + r(n)) mod 8: each bit plane n is rotated
// by r(n) bytes.
void scrambleBlock(unsigned char* block) {
    unsigned char reordered[8];
    for (int j = 0; j < 8; ++j) reordered[j] = block[kByteOrder[j]];
    const uint64_t in = loadBlock(reordered);
    uint64_t out = 0;
    for (int n = 0; n < 8; ++n) out |= rotr(in & (kPlane << n), 8u * kBitRotation[n]);
    storeBlock(out, block);
}

// The inverse of scrambleBlock on a block held as a word. The loops are unrolled so that the
// table entries become constant shifts.
inline uint64_t unscrambleWord(uint64_t out) {
    uint64_t in = 0;
#pragma GCC unroll 8
    for (int n = 0; n < 8; ++n) in |= rotl(out & (kPlane << n), 8u * kBitRotation[n]);
    uint64_t block = 0;
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) block |= ((in >> (8 * j)) & 0xFFu) << (8 * kByteOrder[j]);
    return block;
}

// unscrambleWord as eight table lookups: entry [i][x] is the block that byte value x at position
// i of the scrambled word contributes (each of its bits lands in one byte of the result).
struct TUnscrambleTable {
    uint64_t bits[8][256];
    TUnscrambleTable() {
        for (int i = 0; i < 8; ++i)
            for (unsigned x = 0; x < 256; ++x) bits[i][x] = unscrambleWord(uint64_t(x) << (8 * i));
    }
};
const TUnscrambleTable kUnscramble;

inline uint64_t unscrambleByTable(uint64_t out) {
    return kUnscramble.bits[0][out & 0xFF] | kUnscramble.bits[1][(out >> 8) & 0xFF] |
           kUnscramble.bits[2][(out >> 16) & 0xFF] | kUnscramble.bits[3][(out >> 24) & 0xFF] |
           kUnscramble.bits[4][(out >> 32) & 0xFF] | kUnscramble.bits[5][(out >> 40) & 0xFF] |
           kUnscramble.bits[6][(out >> 48) & 0xFF] | kUnscramble.bits[7][out >> 56];
}

// For character position k of a group and a character code: its bits of the three bytes, byte b0
// in bits 0..7, b1 in 8..15, b2 in 16..23 (so that a little-endian store writes them in order).
// A character outside the table contributes nothing (decodes as 0).
struct TDecodeTable {
    uint32_t bits[4][256];
    TDecodeTable() {
        std::memset(bits, 0, sizeof bits);
        for (unsigned v = 0; v < 64; ++v) {
            const auto c = static_cast<unsigned char>(kCharTable[v]);
            for (int k = 0; k < 4; ++k) {
                const int shift = 6 - 2 * k;
                bits[k][c] = (((v >> 4) & 3u) << shift) | (((v >> 2) & 3u) << (8 + shift)) |
                             ((v & 3u) << (16 + shift));
            }
        }
    }
};
const TDecodeTable kDecode;

// The three bytes of the group of four characters at c, in bits 0..23.
inline uint32_t groupBits(const unsigned char* c) {
    if constexpr (std::endian::native == std::endian::little) {
        uint32_t w; // the four characters in one load
        std::memcpy(&w, c, 4);
        return kDecode.bits[0][w & 0xFFu] | kDecode.bits[1][(w >> 8) & 0xFFu] |
               kDecode.bits[2][(w >> 16) & 0xFFu] | kDecode.bits[3][w >> 24];
    }
    return kDecode.bits[0][c[0]] | kDecode.bits[1][c[1]] | kDecode.bits[2][c[2]] | kDecode.bits[3][c[3]];
}

void appendGroup(unsigned char b0, unsigned char b1, unsigned char b2, std::string& out) {
    char chars[4];
    for (int k = 0; k < 4; ++k) {
        const int shift = 6 - 2 * k;
        const unsigned v = (((b0 >> shift) & 3u) << 4) | (((b1 >> shift) & 3u) << 2) | ((b2 >> shift) & 3u);
        chars[k] = kCharTable[v];
    }
    out.append(chars, 4);
}

} // namespace

void encodeAppend(std::string_view text, std::string_view key, std::string& out) {
    if (key.empty() || text.empty()) {
        out.append(text);
        return;
    }
    const size_t p8 = (8 - text.size() % 8) % 8;
    const size_t len8 = text.size() + p8;
    const size_t p3 = (3 - len8 % 3) % 3;
    out.reserve(out.size() + 2 + (len8 + p3) / 3 * 4);
    out.push_back(char('0' + p8));
    out.push_back(char('0' + p3));

    // Blocks are scrambled and combined with the key one at a time; the 3-byte groups that span
    // block boundaries are carried over in `pending`.
    unsigned char pending[3];
    size_t npending = 0;
    const size_t k = key.size();
    size_t ki = k - 1;
    for (size_t pos = 0; pos < len8; pos += 8) {
        unsigned char block[8] = {};
        const size_t take = text.size() - pos < 8 ? text.size() - pos : 8;
        std::memcpy(block, text.data() + pos, take);
        scrambleBlock(block);
        for (int i = 0; i < 8; ++i) {
            block[i] ^= static_cast<unsigned char>(key[ki]);
            ki = ki == 0 ? k - 1 : ki - 1;
            pending[npending++] = block[i];
            if (npending == 3) {
                appendGroup(pending[0], pending[1], pending[2], out);
                npending = 0;
            }
        }
    }
    if (npending > 0) {
        for (size_t i = npending; i < 3; ++i) pending[i] = 0; // fillers, not combined with the key
        appendGroup(pending[0], pending[1], pending[2], out);
    }
}

std::string encode(std::string_view text, std::string_view key) {
    std::string out;
    encodeAppend(text, key, out);
    return out;
}

size_t decodeInPlace(char* data, size_t len, const TKeyPattern& key) {
    if (key.empty() || len < 2) return len;
    if ((len - 2) % 4 != 0) return len;
    if (data[0] < '0' || data[0] > '9' || data[1] < '0' || data[1] > '9') return len;
    const size_t p8 = size_t(data[0] - '0');
    const size_t p3 = size_t(data[1] - '0');

    if constexpr (std::endian::native == std::endian::little) {
        // Most values are one or two blocks long (plain texts of up to 15 bytes): their groups
        // go straight into the blocks in registers, with no loop to mispredict.
        if ((len == 14 && p3 == 1) || (len == 26 && p3 == 2)) {
            auto* const out = reinterpret_cast<unsigned char*>(data);
            auto group = [out](size_t g) -> uint64_t { return groupBits(out + 2 + 4 * g); };
            const auto* const pattern = reinterpret_cast<const unsigned char*>(key.pattern.data());
            const uint64_t v2 = group(2);
            const uint64_t first = group(0) | group(1) << 24 | v2 << 48;
            storeBlock(unscrambleByTable(first ^ loadBlock(pattern)), out);
            size_t n = 8;
            if (len == 26) {
                const uint64_t second = v2 >> 16 | group(3) << 8 | group(4) << 32 | group(5) << 56;
                storeBlock(unscrambleByTable(second ^ loadBlock(pattern + (key.period == 8 ? 0 : 8))),
                           out + 8);
                n = 16;
            }
            return p8 <= n ? n - p8 : 0;
        }
    }

    // Four characters become three bytes; the output never overtakes the input, so this works over
    // the same memory. Each group is stored as a 4-byte word: its fourth byte lands on input already
    // read (or beyond the result), and the next group overwrites it.
    auto* bytes = reinterpret_cast<unsigned char*>(data);
    const size_t groups = (len - 2) / 4;
    const unsigned char* c = bytes + 2;
    for (size_t g = 0; g < groups; ++g, c += 4) {
        unsigned char* o = bytes + 3 * g;
        const uint32_t v = groupBits(c);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(o, &v, 4);
        } else {
            o[0] = static_cast<unsigned char>(v);
            o[1] = static_cast<unsigned char>(v >> 8);
            o[2] = static_cast<unsigned char>(v >> 16);
        }
    }
    size_t n = 3 * groups;
    n = p3 <= n ? n - p3 : 0;

    // The key walk and the unscrambling, one block at a time; bytes after the last complete block
    // are only combined with the key.
    const auto* const pattern = reinterpret_cast<const unsigned char*>(key.pattern.data());
    const size_t period = key.period;
    size_t ko = 0;
    size_t pos = 0;
    for (; pos + 8 <= n; pos += 8) {
        storeBlock(unscrambleByTable(loadBlock(bytes + pos) ^ loadBlock(pattern + ko)), bytes + pos);
        ko += 8;
        if (ko == period) ko = 0;
    }
    for (size_t t = 0; pos + t < n; ++t) bytes[pos + t] ^= pattern[ko + t];
    n = p8 <= n ? n - p8 : 0;
    return n;
}

// The key walk as a repeating byte pattern. Its length is 8 times the key's, a multiple of both the
// key and a block, so a block at any multiple of 8 is combined with one 8-byte word of it.
TKeyPattern::TKeyPattern(std::string_view key) : period(8 * key.size()) {
    pattern.resize(period);
    for (size_t i = 0; i < period; ++i) pattern[i] = key[key.size() - 1 - i % key.size()];
}

size_t decodeInPlace(char* data, size_t len, std::string_view key) {
    if (key.empty()) return len;
    // Deciphering a base walks the same key over every value: its pattern is kept per thread.
    thread_local std::string lastKey;
    thread_local TKeyPattern pattern{std::string_view()};
    if (key.size() != lastKey.size() || !SameBytes(key.data(), lastKey.data(), key.size())) {
        lastKey.assign(key);
        pattern = TKeyPattern(key);
    }
    return decodeInPlace(data, len, pattern);
}

std::string decode(std::string_view text, std::string_view key) {
    std::string out(text);
    out.resize(decodeInPlace(out.data(), out.size(), key));
    return out;
}

} // namespace orvisto::TextCoDec
