// The strong container's reader on any bytes, under a fixed key that fits whatever salt and cost
// the header names: whatever opens is parsed as a base. Then the bytes are sealed under that key:
// they must open to themselves, and the container with one byte changed (chosen by the input)
// must not open.
#include "storage/MyIniFiles.h"
#include "storage/StrongBox.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace orvisto;

namespace {

const std::array<uint8_t, kStrongKeySize> kKeyBytes = {
    0x4f, 0x72, 0x76, 0x69, 0x73, 0x74, 0x6f, 0x20, 0x66, 0x75, 0x7a, 0x7a, 0x20, 0x6b, 0x65, 0x79,
    0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    TKdfParams kdf{1, 8192};
    TStrongSalt salt{};
    if (const auto header = ReadStrongHeader(bytes)) {
        kdf = header->kdf;
        salt = header->salt;
    }
    const auto key = TStrongKey::FromBytes(kKeyBytes, kdf, salt);
    for (const TSealedKind kind : {TSealedKind::Base, TSealedKind::Log}) {
        if (const auto plain = OpenStrong(*key, kind, bytes)) {
            TIniFile doc;
            doc.LoadFromBytes(*plain);
            size_t total = 0;
            for (size_t s = 0; s < doc.SectionCount(); ++s) total += doc.LineCount(s);
            (void)total;
        }
    }

    const std::string sealed = SealStrong(*key, TSealedKind::Base, bytes);
    const auto back = OpenStrong(*key, TSealedKind::Base, sealed);
    if (!back || *back != bytes) std::abort();
    if (OpenStrong(*key, TSealedKind::Log, sealed)) std::abort();
    std::string changed = sealed;
    const size_t at = size == 0 ? 0 : (size_t(data[0]) * 131 + size) % changed.size();
    changed[at] = char(uint8_t(changed[at]) ^ (size > 1 && data[1] ? data[1] : 0x01));
    if (OpenStrong(*key, TSealedKind::Base, changed)) std::abort();
    return 0;
}
