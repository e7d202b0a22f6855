#pragma once
// The strong protection's container: a file's whole text enciphered and authenticated under a key
// derived from a password. The layout (all integers little-endian):
//
//   offset size  content
//   0      16    magic line "Orvisto strong\r\n"
//   16     1     container version, 1
//   17     1     content: 1 a base, 2 a base's log
//   18     1     key derivation: 2 = Argon2id 1.3 (libsodium crypto_pwhash_ALG_ARGON2ID13)
//   19     1     cipher: 1 = XChaCha20-Poly1305 IETF (crypto_aead_xchacha20poly1305_ietf)
//   20     8     Argon2id operations limit (passes)
//   28     8     Argon2id memory limit in bytes
//   36     16    salt
//   52     24    nonce, fresh at every write
//   76     n     the text enciphered (n bytes of text give n bytes)
//   76+n   16    the authentication tag
//
// The key is the 32 bytes Argon2id makes of the password's UTF-8 bytes with the salt and the two
// limits; the 76 header bytes are the additional data the tag covers, so no field can be changed
// unseen. Nothing of the password (no hash, no check value) is stored: a wrong password and a
// damaged file both fail the tag.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orvisto {

inline constexpr char kStrongMagic[] = "Orvisto strong\r\n";
inline constexpr size_t kStrongMagicSize = 16;
inline constexpr uint8_t kStrongVersion = 1;
inline constexpr uint8_t kStrongKdfArgon2id = 2;
inline constexpr uint8_t kStrongCipherXChaCha20Poly1305 = 1;
inline constexpr size_t kStrongSaltSize = 16;
inline constexpr size_t kStrongNonceSize = 24;
inline constexpr size_t kStrongKeySize = 32;
inline constexpr size_t kStrongTagSize = 16;
inline constexpr size_t kStrongHeaderSize = 76;
// The smallest container: the header and the tag of an empty text.
inline constexpr size_t kStrongOverhead = kStrongHeaderSize + kStrongTagSize;

enum class TSealedKind : uint8_t { Base = 1, Log = 2 };

// Argon2id's cost. A file may ask for no more than the bounds below, so a forged header cannot
// make opening take minutes or gigabytes.
struct TKdfParams {
    uint64_t opsLimit = 0;
    uint64_t memLimit = 0; // bytes
    bool operator==(const TKdfParams&) const = default;
};
inline constexpr uint64_t kMaxKdfOps = 16;
inline constexpr uint64_t kMaxKdfMemory = uint64_t(1) << 30;

// The cost new keys are derived with: tuned so that deriving takes about half a second on the
// machines the program runs on. Tests set small ones (each file carries its own).
TKdfParams DefaultKdfParams();
void SetDefaultKdfParams(const TKdfParams& params); // {0, 0} restores the tuned ones

using TStrongSalt = std::array<uint8_t, kStrongSaltSize>;

struct TStrongHeader {
    TSealedKind kind = TSealedKind::Base;
    TKdfParams kdf;
    TStrongSalt salt{};
    std::array<uint8_t, kStrongNonceSize> nonce{};
};

// The bytes begin with the magic line (the file is meant to be a container, whole or not).
bool LooksStrong(std::string_view bytes);
// The header of a container, every field checked (version, algorithms, bounds); nullopt when the
// bytes are too short for a header and a tag, or a field is not one this program writes.
std::optional<TStrongHeader> ReadStrongHeader(std::string_view bytes);

// A derived key, held in memory that is locked against swapping (sodium_mlock) and wiped when
// the key is destroyed. It carries the salt and cost it was derived with, which every container
// sealed under it records.
class TStrongKey {
public:
    // Derives the key of password with a fresh random salt. The password's bytes are wiped.
    // Null only when the derivation could not run (no memory for it).
    static std::shared_ptr<const TStrongKey> DeriveNew(std::string& password,
                                                       const TKdfParams& params = DefaultKdfParams());
    // Derives the key a container of this header was sealed under, if password is right.
    static std::shared_ptr<const TStrongKey> Derive(std::string& password, const TKdfParams& params,
                                                    const TStrongSalt& salt);
    // A key of given bytes (fuzzing and benchmarks, which leave the derivation out).
    static std::shared_ptr<const TStrongKey> FromBytes(const std::array<uint8_t, kStrongKeySize>& bytes,
                                                       const TKdfParams& params, const TStrongSalt& salt);
    ~TStrongKey();
    TStrongKey(const TStrongKey&) = delete;
    TStrongKey& operator=(const TStrongKey&) = delete;

    const TKdfParams& Kdf() const { return kdf; }
    const TStrongSalt& Salt() const { return salt; }
    // The header names this key's salt and cost (otherwise it cannot open the container).
    bool Fits(const TStrongHeader& header) const;
    // The same key bytes, compared in constant time.
    bool SameKey(const TStrongKey& other) const;
    const unsigned char* Bytes() const { return key; }

private:
    TStrongKey(const TKdfParams& params, const TStrongSalt& salt);
    unsigned char* key = nullptr; // kStrongKeySize bytes, locked
    bool locked = false;
    TKdfParams kdf;
    TStrongSalt salt{};
};

// The container of plain under key, with a fresh random nonce.
std::string SealStrong(const TStrongKey& key, TSealedKind kind, std::string_view plain);

// The container made piece by piece, so a large text is enciphered in place as it is written out
// and never held twice: the same bytes SealStrong makes (XChaCha20-Poly1305 IETF built from its
// parts: the HChaCha20 subkey, the ChaCha20 stream from block 1, Poly1305 over the header, the
// enciphered text and their lengths).
class TStrongSealer {
public:
    TStrongSealer(const TStrongKey& key, TSealedKind kind);
    ~TStrongSealer(); // the subkey and the authenticator's state are wiped
    TStrongSealer(const TStrongSealer&) = delete;
    TStrongSealer& operator=(const TStrongSealer&) = delete;

    // The container's first kStrongHeaderSize bytes.
    std::string_view Header() const;
    // Enciphers the text's next bytes in place: Encipher then Authenticate.
    void Seal(char* bytes, size_t size);
    // The two halves, so that two threads can share the work: enciphers in place the bytes that lie
    // at offset in the text (any piece, in any order, from any thread), and adds enciphered bytes
    // to the tag (every piece, in the order of the text).
    void Encipher(char* bytes, size_t size, uint64_t offset) const;
    void Authenticate(const char* bytes, size_t size);
    // The tag that ends the container, after the last piece.
    std::array<uint8_t, kStrongTagSize> Finish();

private:
    std::array<unsigned char, kStrongHeaderSize> header{};
    std::array<unsigned char, kStrongKeySize> subkey{};
    std::array<unsigned char, 12> streamNonce{};
    alignas(16) unsigned char mac[256];
    uint64_t sealed = 0;
};

// The text's size in a container of size bytes (0 when too short for one).
inline size_t StrongPlainSize(size_t containerSize) {
    return containerSize < kStrongOverhead ? 0 : containerSize - kStrongOverhead;
}
// Checks the container's header and tag under key and deciphers it into out, which holds
// StrongPlainSize(container.size()) bytes. False when anything fails: out is then left wiped, as
// nothing is deciphered before the tag is found right.
bool OpenStrong(const TStrongKey& key, TSealedKind kind, std::string_view container, char* out);
// The same into a string; nullopt on failure.
std::optional<std::string> OpenStrong(const TStrongKey& key, TSealedKind kind, std::string_view container);

// Wipes a string's bytes (a password, a deciphered text) before it is dropped.
void WipeString(std::string& text);
void WipeBytes(void* bytes, size_t size);

} // namespace orvisto
