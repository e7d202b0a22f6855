// The language file reader and LangText on whatever bytes a language file may hold.
#include "texts/LanguageTexts.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    orvisto::ReadLanguageHeaderFromBytes(bytes);
    orvisto::LoadLanguageFromBytes(bytes);
    for (const char* key : {"MenuBase", "MessageDebtRequest", "LanguageName"})
        orvisto::LangText(key, "%BaseFile%.ovb", "\r\nAir,\r\nU2", "%User% %RecName%", "01.02.2003");
    for (const orvisto::TLanguageEntry& entry : orvisto::LanguageTexts().Entries())
        orvisto::LangText(entry.key, "b", "Ёлк", "u", "d");
    return 0;
}
