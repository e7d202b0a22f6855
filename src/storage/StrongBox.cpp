/*
 * Seals a text into the strong container and opens it again, using libsodium for Argon2id and
 * XChaCha20-Poly1305. A password and a salt become a TStrongKey, which keeps its salt and cost so
 * that WriteHeader can record them; a reader takes them from ReadStrongHeader, derives the key
 * again and passes it to OpenStrong. SealStrong makes the container in one call, while
 * TStrongSealer builds it from its parts: header, pieces, then Finish. Authenticate advances the
 * sealer's authenticator state and byte count, so it needs the pieces in text order; Encipher
 * changes neither.
 */
#include "storage/StrongBox.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

namespace orvisto {

namespace {

// StrongBox.h spells these sizes out without including sodium.h, so the build stops here if one
// differs from what libsodium reads or writes.
static_assert(kStrongSaltSize == crypto_pwhash_SALTBYTES);
static_assert(kStrongNonceSize == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(kStrongKeySize == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
static_assert(kStrongTagSize == crypto_aead_xchacha20poly1305_ietf_ABYTES);
static_assert(kStrongKdfArgon2id == crypto_pwhash_ALG_ARGON2ID13);
// The literal's closing zero accounts for the extra 1; it is not written to the container.
static_assert(sizeof(kStrongMagic) == kStrongMagicSize + 1);

// Measured by BM_DeriveKey: 0.3 to 1 s on two cores of the development machine.
constexpr TKdfParams kTunedKdf{4, uint64_t(256) << 20};

std::atomic<uint64_t> defaultOps{0};
std::atomic<uint64_t> defaultMemory{0};

// sodium_init gives 1 when the library is already initialised, so only a negative result is a
// failure. A throw leaves the once_flag unset, and the next call tries again.
void InitSodium() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (sodium_init() < 0) throw std::bad_alloc();
    });
}

// Shifts rather than a memcpy keep the byte order the same on every processor: 256 MiB,
// 0x10000000, becomes 00 00 00 10 00 00 00 00.
void PutLe64(unsigned char* out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint64_t GetLe64(const unsigned char* in) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | in[i];
    return v;
}

// Applied both to a header that is read and to a derivation about to start. The 1 GiB ceiling also
// keeps Derive's cast of memLimit to size_t lossless where size_t has 32 bits.
bool KdfInBounds(const TKdfParams& p) {
    return p.opsLimit >= crypto_pwhash_OPSLIMIT_MIN && p.opsLimit <= kMaxKdfOps &&
           p.memLimit >= crypto_pwhash_MEMLIMIT_MIN && p.memLimit <= kMaxKdfMemory;
}

// Fills all 76 bytes of out, the last field ending at 52 + 24. It must run before any sealing,
// because the finished header is authenticated along with the text.
void WriteHeader(unsigned char* out, TSealedKind kind, const TStrongKey& key, const unsigned char* nonce) {
    std::memcpy(out, kStrongMagic, kStrongMagicSize);
    out[16] = kStrongVersion;
    out[17] = static_cast<unsigned char>(kind);
    out[18] = kStrongKdfArgon2id;
    out[19] = kStrongCipherXChaCha20Poly1305;
    PutLe64(out + 20, key.Kdf().opsLimit);
    PutLe64(out + 28, key.Kdf().memLimit);
    std::memcpy(out + 36, key.Salt().data(), kStrongSaltSize);
    std::memcpy(out + 52, nonce, kStrongNonceSize);
}

} // namespace

TKdfParams DefaultKdfParams() {
    const TKdfParams set{defaultOps.load(), defaultMemory.load()};
    // Only opsLimit tells whether a default was set: with 0 there, a memory limit is ignored and
    // the tuned 4 passes and 256 MiB apply.
    return set.opsLimit == 0 ? kTunedKdf : set;
}

void SetDefaultKdfParams(const TKdfParams& params) {
    defaultOps = params.opsLimit;
    defaultMemory = params.memLimit;
}

bool LooksStrong(std::string_view bytes) {
    return bytes.size() >= kStrongMagicSize && std::memcmp(bytes.data(), kStrongMagic, kStrongMagicSize) == 0;
}

std::optional<TStrongHeader> ReadStrongHeader(std::string_view bytes) {
    // At least 92 bytes are certain after this, so the fixed offsets below need no further checks.
    // The fields read are merely plausible until OpenStrong has checked the tag.
    if (bytes.size() < kStrongOverhead || !LooksStrong(bytes)) return std::nullopt;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (b[16] != kStrongVersion || b[18] != kStrongKdfArgon2id || b[19] != kStrongCipherXChaCha20Poly1305)
        return std::nullopt;
    if (b[17] != uint8_t(TSealedKind::Base) && b[17] != uint8_t(TSealedKind::Log)) return std::nullopt;
    TStrongHeader header;
    header.kind = TSealedKind(b[17]);
    header.kdf = {GetLe64(b + 20), GetLe64(b + 28)};
    if (!KdfInBounds(header.kdf)) return std::nullopt;
    std::memcpy(header.salt.data(), b + 36, kStrongSaltSize);
    std::memcpy(header.nonce.data(), b + 52, kStrongNonceSize);
    return header;
}

// ---- Keys ----------------------------------------------------------------------------------------

TStrongKey::TStrongKey(const TKdfParams& params, const TStrongSalt& salt) : kdf(params), salt(salt) {
    // Needed before sodium_mlock, and it also covers Derive, which constructs the key before it
    // calls crypto_pwhash.
    InitSodium();
    key = new unsigned char[kStrongKeySize]();
    // Locking may be refused (a low RLIMIT_MEMLOCK); the key is still wiped at the end.
    locked = sodium_mlock(key, kStrongKeySize) == 0;
}

TStrongKey::~TStrongKey() {
    if (locked)
        sodium_munlock(key, kStrongKeySize); // wipes before unlocking
    else
        sodium_memzero(key, kStrongKeySize);
    // Both branches above have zeroed the bytes by now; freeing first would hand the key back to
    // the allocator.
    delete[] key;
}

// A wrong password still yields a key, and only OpenStrong shows that it does not match.
std::shared_ptr<const TStrongKey> TStrongKey::Derive(std::string& password, const TKdfParams& params,
                                                     const TStrongSalt& salt) {
    // The constructor is private, which rules out std::make_shared.
    std::shared_ptr<TStrongKey> made(new TStrongKey(params, salt));
    const bool ok =
        KdfInBounds(params) &&
        crypto_pwhash(made->key, kStrongKeySize, password.data(), password.size(), salt.data(),
                      params.opsLimit, size_t(params.memLimit), crypto_pwhash_ALG_ARGON2ID13) == 0;
    // Wiped on success and failure alike, so a caller that wants to try again needs the password
    // anew.
    WipeString(password);
    if (!ok) return nullptr;
    return made;
}

std::shared_ptr<const TStrongKey> TStrongKey::DeriveNew(std::string& password, const TKdfParams& params) {
    // The salt is drawn before the constructor gets to run its own InitSodium.
    InitSodium();
    TStrongSalt salt;
    randombytes_buf(salt.data(), salt.size());
    return Derive(password, params, salt);
}

std::shared_ptr<const TStrongKey> TStrongKey::FromBytes(const std::array<uint8_t, kStrongKeySize>& bytes,
                                                        const TKdfParams& params, const TStrongSalt& salt) {
    // The cost is not checked here: a container sealed under one outside KdfInBounds is refused by
    // ReadStrongHeader.
    std::shared_ptr<TStrongKey> made(new TStrongKey(params, salt));
    std::memcpy(made->key, bytes.data(), kStrongKeySize);
    return made;
}

bool TStrongKey::Fits(const TStrongHeader& header) const {
    // Compares salt and cost, not key bytes, so a key made from a wrong password fits too.
    return header.kdf == kdf && header.salt == salt;
}

bool TStrongKey::SameKey(const TStrongKey& other) const {
    return sodium_memcmp(key, other.key, kStrongKeySize) == 0;
}

// ---- Sealing and opening -------------------------------------------------------------------------

std::string SealStrong(const TStrongKey& key, TSealedKind kind, std::string_view plain) {
    InitSodium();
    std::string out(kStrongOverhead + plain.size(), '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    unsigned char nonce[kStrongNonceSize];
    randombytes_buf(nonce, sizeof nonce);
    WriteHeader(o, kind, key, nonce);
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        o + kStrongHeaderSize, &written, reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
        o, kStrongHeaderSize, nullptr, nonce, key.Bytes());
    return out;
}

bool OpenStrong(const TStrongKey& key, TSealedKind kind, std::string_view container, char* out) {
    const std::optional<TStrongHeader> header = ReadStrongHeader(container);
    // The kind must match as well, so a log is not accepted where a base is expected, even under
    // the right key.
    if (!header || header->kind != kind || !key.Fits(*header)) return false;
    const auto* c = reinterpret_cast<const unsigned char*>(container.data());
    unsigned long long plainSize = 0;
    // libsodium checks the tag before it deciphers anything.
    const int failed = crypto_aead_xchacha20poly1305_ietf_decrypt(
        reinterpret_cast<unsigned char*>(out), &plainSize, nullptr, c + kStrongHeaderSize,
        container.size() - kStrongHeaderSize, c, kStrongHeaderSize, header->nonce.data(), key.Bytes());
    return failed == 0;
}

std::optional<std::string> OpenStrong(const TStrongKey& key, TSealedKind kind, std::string_view container) {
    // A container that is too short gives size 0 here and is then refused by its header. An empty
    // text comes back as an empty string, distinct from nullopt.
    std::string plain(StrongPlainSize(container.size()), '\0');
    if (!OpenStrong(key, kind, container, plain.data())) return std::nullopt;
    return plain;
}

// ---- Piece by piece -------------------------------------------------------------------------------

static_assert(sizeof(crypto_onetimeauth_poly1305_state) <= 256);

TStrongSealer::TStrongSealer(const TStrongKey& key, TSealedKind kind) {
    InitSodium();
    unsigned char nonce[kStrongNonceSize];
    randombytes_buf(nonce, sizeof nonce);
    WriteHeader(header.data(), kind, key, nonce);
    // The first 16 nonce bytes go into the subkey; the other 8, after four zero bytes, form the
    // 12-byte nonce of the ChaCha20 stream.
    crypto_core_hchacha20(subkey.data(), nonce, key.Bytes(), nullptr);
    std::memcpy(streamNonce.data() + 4, nonce + 16, 8);
    unsigned char block0[64] = {};
    crypto_stream_chacha20_ietf(block0, sizeof block0, streamNonce.data(), subkey.data());
    auto* state = reinterpret_cast<crypto_onetimeauth_poly1305_state*>(mac);
    // Poly1305 takes the first 32 bytes of block 0 as its one-time key.
    crypto_onetimeauth_poly1305_init(state, block0);
    sodium_memzero(block0, sizeof block0);
    static const unsigned char zeros[16] = {};
    crypto_onetimeauth_poly1305_update(state, header.data(), header.size());
    // The header is zero-padded to a multiple of 16: 76 % 16 is 12, so 4 zeros follow. The outer %
    // 16 gives none for an aligned size.
    crypto_onetimeauth_poly1305_update(state, zeros, (16 - header.size() % 16) % 16);
}

TStrongSealer::~TStrongSealer() {
    sodium_memzero(subkey.data(), subkey.size());
    sodium_memzero(mac, sizeof mac);
}

std::string_view TStrongSealer::Header() const {
    return std::string_view(reinterpret_cast<const char*>(header.data()), header.size());
}

void TStrongSealer::Seal(char* bytes, size_t size) {
    // Enciphering comes first because the tag covers the enciphered bytes, and because
    // Authenticate moves sealed, which is this piece's offset.
    Encipher(bytes, size, sealed);
    Authenticate(bytes, size);
}

void TStrongSealer::Encipher(char* bytes, size_t size, uint64_t offset) const {
    auto* b = reinterpret_cast<unsigned char*>(bytes);
    // Block 0 made the authenticator's key; the text starts at block 1. A piece that starts inside
    // a block takes the rest of that block's stream first.
    if (const size_t into = size_t(offset % 64); into != 0 && size > 0) {
        unsigned char stream[64] = {};
        // XORing zeros gives the bare stream of one block. For offset 100 and size 200, into is 36
        // and the block is 2; 28 bytes are taken, and the remaining 172 continue at offset 128,
        // block 3.
        crypto_stream_chacha20_ietf_xor_ic(stream, stream, sizeof stream, streamNonce.data(),
                                           uint32_t(1 + offset / 64), subkey.data());
        const size_t n = std::min(size, sizeof stream - into);
        for (size_t i = 0; i < n; ++i) b[i] ^= stream[into + i];
        sodium_memzero(stream, sizeof stream);
        b += n;
        size -= n;
        offset += n;
    }
    if (size > 0)
        crypto_stream_chacha20_ietf_xor_ic(b, b, size, streamNonce.data(), uint32_t(1 + offset / 64),
                                           subkey.data());
}

void TStrongSealer::Authenticate(const char* bytes, size_t size) {
    crypto_onetimeauth_poly1305_update(reinterpret_cast<crypto_onetimeauth_poly1305_state*>(mac),
                                       reinterpret_cast<const unsigned char*>(bytes), size);
    // Serves as the next offset in Seal and as the text length in Finish.
    sealed += size;
}

std::array<uint8_t, kStrongTagSize> TStrongSealer::Finish() {
    auto* state = reinterpret_cast<crypto_onetimeauth_poly1305_state*>(mac);
    static const unsigned char zeros[16] = {};
    // Pads the text as the header was padded: after 100 bytes, 12 zeros. The two lengths that
    // follow leave the padding out.
    crypto_onetimeauth_poly1305_update(state, zeros, (16 - sealed % 16) % 16);
    unsigned char lengths[16];
    PutLe64(lengths, header.size());
    PutLe64(lengths + 8, sealed);
    crypto_onetimeauth_poly1305_update(state, lengths, sizeof lengths);
    std::array<uint8_t, kStrongTagSize> tag;
    // This closes the authenticator, so Finish is called once per container.
    crypto_onetimeauth_poly1305_final(state, tag.data());
    return tag;
}

void WipeBytes(void* bytes, size_t size) {
    // sodium_memzero is used because a compiler may drop a plain memset on memory that is not read
    // again.
    if (size) sodium_memzero(bytes, size);
}

void WipeString(std::string& text) {
    // Comes before clear(), which only resets the length. Just the current size() bytes are
    // covered, so a string has to be wiped before it is shortened.
    if (!text.empty()) sodium_memzero(text.data(), text.size());
    text.clear();
}

} // namespace orvisto
