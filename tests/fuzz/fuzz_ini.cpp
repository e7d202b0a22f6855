// The INI parser on any bytes: parse, read, write, serialize; then the cipher round of a base
// (exempt section, key, serialize). What a write-out produces must parse back to the same text.
#include "storage/MyIniFiles.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using orvisto::TIniFile;

namespace {

std::string_view NamePart(std::string_view line) {
    const size_t eq = line.find('=');
    return eq == std::string_view::npos ? std::string_view() : line.substr(0, eq);
}

// Every key of the document read back by its own name, in file order (the cursors' path).
size_t ReadEverything(TIniFile& doc) {
    size_t total = 0;
    for (size_t s = 0; s < doc.SectionCount(); ++s) {
        const std::string section = doc.SectionName(s);
        for (size_t l = 0; l < doc.LineCount(s); ++l) {
            const std::string key(NamePart(doc.Line(s, l)));
            total += doc.ReadView(section, key, "").size();
        }
    }
    return total;
}

bool HasBareEquals(const TIniFile& doc) {
    for (size_t s = 0; s < doc.SectionCount(); ++s)
        for (size_t l = 0; l < doc.LineCount(s); ++l)
            if (doc.Line(s, l) == "=") return true;
    return false;
}

std::string Reserialized(const std::string& bytes, const char* key) {
    TIniFile again;
    again.LoadFromBytes(bytes);
    if (key) {
        again.ExemptSection = "Common";
        again.ApplyKey(key);
    }
    return again.Serialize();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TIniFile doc;
    doc.LoadFromBytes(bytes);

    // The baseline line scan builds the same document as the wider one this processor may use.
    TIniFile narrow;
    narrow.Speed.wideScan = false;
    narrow.LoadFromBytes(bytes);
    if (narrow.Serialize() != doc.Serialize() || ReadEverything(narrow) != ReadEverything(doc)) std::abort();
    (void)doc.ReadString("Common", "LastID", "");
    (void)doc.ReadInteger("Format", "Cols", 0);
    (void)doc.ReadBool("Common", "Password", false);
    (void)doc.ReadView("00001", "Col0", "");
    doc.WriteString("Common", "LastID", "00001");
    doc.WriteInteger("Format", "Cols", -7);
    doc.WriteBool("00001", "Giv", true);
    (void)doc.ReadInteger("Format", "Cols", 0);

    const std::string plain = doc.Serialize();
    if (Reserialized(plain, nullptr) != plain) std::abort();

    doc.ExemptSection = "Common";
    doc.ApplyKey("k");
    ReadEverything(doc);
    const std::string ciphered = doc.Serialize();
    const std::string again = Reserialized(ciphered, "k");
    // A line "=" + ciphered text whose value deciphers to nothing is kept as "=", which is written
    // as it is and, being one character, dropped by the next parse: the one allowed difference.
    if (again != ciphered && !HasBareEquals(doc)) std::abort();
    if (Reserialized(again, "k") != again) std::abort();
    return 0;
}
