// The cipher's decoder on any text, in both forms (copying and in place), and the round trip of
// the input itself: decoding what was encoded under a non-empty key gives the text back.
#include "storage/TextCoDec.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace Codec = orvisto::TextCoDec;

namespace {

constexpr std::string_view kKeys[] = {
    "k", "bench-пароль", std::string_view("\xff\x00 seven", 8), // any byte may be part of a key, 0 included
};

bool HasCipherShape(std::string_view text) {
    if (text.size() < 2 || (text.size() - 2) % 4 != 0) return false;
    if (text[0] < '0' || text[0] > '7' || text[1] < '0' || text[1] > '2') return false;
    for (size_t i = 2; i < text.size(); ++i)
        if (!std::memchr(Codec::kCharTable, text[i], 64)) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    if (Codec::decode(input, "") != input || Codec::encode(input, "") != input) std::abort();
    for (const std::string_view key : kKeys) {
        const std::string decoded = Codec::decode(input, key);
        std::string copy(input);
        const size_t n = Codec::decodeInPlace(copy.data(), copy.size(), key);
        if (n > copy.size() || std::string_view(copy.data(), n) != decoded) std::abort();

        const std::string encoded = Codec::encode(input, key);
        if (!input.empty() && !HasCipherShape(encoded)) std::abort();
        if (Codec::decode(encoded, key) != input) std::abort();
        std::string appended = "prefix=";
        Codec::encodeAppend(input, key, appended);
        if (appended.compare(0, 7, "prefix=") != 0 || std::string_view(appended).substr(7) != encoded)
            std::abort();
    }
    return 0;
}
