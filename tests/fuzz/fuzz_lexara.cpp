// The language editor on whatever bytes a master and a translation may hold (split at the first NUL
// byte): loading both, saving, and loading the saved file again gives back every translation.
#include "lexara/LanguageEditor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Stands in for the person at the editor: file choices come back empty and questions get Cancel,
// so no run can stop to wait for input.
class TSilentUser : public orvisto::lexara::TLexaraUserInterface {
public:
    std::optional<std::string> ChooseFileToOpen() override { return std::nullopt; }
    std::optional<std::string> ChooseFileToSave() override { return std::nullopt; }
    void ShowMessage(const std::string&) override {}
    orvisto::lexara::TCloseAnswer AskYesNoCancel(const std::string&) override {
        return orvisto::lexara::TCloseAnswer::Cancel;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvisto::lexara;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const size_t split = bytes.find('\0');
    // Without a NUL the same bytes serve as master and translation. With "ab\0cd" the master is
    // "ab" and the translation "cd"; the first NUL belongs to neither, and later ones stay in the
    // translation.
    const std::string_view master = split == std::string_view::npos ? bytes : bytes.substr(0, split);
    const std::string_view translation = split == std::string_view::npos ? bytes : bytes.substr(split + 1);

    TSilentUser user;
    TLanguageEditor first(user);
    first.LoadEntries(master, true);
    first.LoadEntries(translation, false);
    const std::string saved = TranslationFileBytes(first.NewName(), first.NewCredit(), first.Entries());

    // The second editor gets the same master first, so that the entries of both can be compared
    // index by index.
    TLanguageEditor second(user);
    second.LoadEntries(master, true);
    second.LoadEntries(saved, false);
    if (second.Entries().size() != first.Entries().size()) std::abort();
    for (size_t i = 0; i < first.Entries().size(); ++i)
        if (second.Entries()[i].NewText != AsOneLine(first.Entries()[i].NewText)) std::abort();
    for (size_t i = 0; i < first.Entries().size(); ++i) {
        // Nothing is compared here; painting and fitting just have to finish on whatever text came
        // in. The measure counts one unit per byte, so 50 means fifty bytes.
        const TEntryCellPaint paint = EntryCellPaint(first.Entries(), i + 1, 1, i % 2 == 0, true);
        FitEntryText(paint.text, 50, [](std::string_view text) { return int(text.size()); });
    }
    return 0;
}
