#pragma once
// Taking the entries of a dictionary, or the contacts, over from another base file into the
// dictionary editor's rows. The source file is only read; the new entries live in the editor until
// its OK writes them (Cancel drops them, as with every other edit there).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvisto {

class TBase;
class TClock;
class TDictEditor;
class TUserInterface;

// The small window that picks one of the source's dictionaries. The dictionary editor's window
// implements it with a real window; tests use TScriptedDictChoice.
class TDictChoice {
public:
    virtual ~TDictChoice() = default;
    // names: the source's dictionaries in order, the first one proposed. The chosen position,
    // nullopt when cancelled.
    virtual std::optional<int> ChooseSourceDictionary(const std::vector<std::string>& names) = 0;
};

class TScriptedDictChoice : public TDictChoice {
public:
    std::function<std::optional<int>(const std::vector<std::string>&)> onChoose;
    std::vector<std::vector<std::string>> shown; // the names of every showing

    std::optional<int> ChooseSourceDictionary(const std::vector<std::string>& names) override {
        shown.push_back(names);
        return onChoose ? onChoose(names) : std::nullopt;
    }
};

// Two entry texts are the same entry when they are equal without any blanks, upper-cased.
std::string SameEntryKey(std::string_view text);

// The import button: the file through the port's open dialog (starting in the folder of the base
// the editor shows), the source's checks and the choice of its dictionary; the new entries are
// appended to the editor's rows and "MessageImportedRecords" reports their count. The count, or -1
// when the import ended before anything was compared (cancelled or refused).
int ImportEntries(TDictEditor& editor, TUserInterface& ui, TDictChoice& choice, const TClock& clock);

} // namespace orvisto
