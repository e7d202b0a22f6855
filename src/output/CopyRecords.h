#pragma once
// Copying records of one open base into another: the column mapping with its compatibility rules,
// then the records appended to the target as new records with their description lines, pictures
// and dictionary texts (entries the target lacks are added to its dictionary).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvisto {

class TBase;
class TCatalogue;
class TClock;
class TMainWindowPort;
class TRecordList;
class TUserInterface;

// The mapping dialog's state for one source and one target base.
class TCopyToDialog {
public:
    TCopyToDialog(const TBase& source, const TBase& target);

    // Per source column (storage order): the target columns offered (-1: do not copy) and the chosen
    // entry of that list (-1: nothing chosen; the first entry when the list is not empty).
    std::vector<std::vector<int>> Candidates;
    std::vector<int> Chosen;
    // Filled by Accept: the target column of each source column, or -1.
    std::vector<int> ColumnMap;

    std::string Caption() const;
    std::string TargetLabel() const;
    std::string SourceColumnName(int column) const;
    // The text of a candidate: a blank for -1, else the target column's name.
    std::string CandidateText(int candidate) const;
    // OK: false after "MessageNoCopyToOne" when two columns go to one target column.
    bool Accept(TUserInterface& ui);

    const TBase& source;
    const TBase& target;
};

// A dictionary text or carrier name as copying matches it: upper case, blanks removed.
std::string FoldedText(std::string_view text);

// The target column types offered for a source column type.
bool CanCopyColumn(int sourceType, int targetType);

struct TCopyContext {
    TCatalogue& catalogue;
    TRecordList& list;
    TMainWindowPort& window;
    TUserInterface& ui;
    const TClock& clock;
    // The mapping dialog; true when closed with OK.
    std::function<bool(TCopyToDialog&)> askMapping;
};

// Copies the marked records (or the current one) of base source into base target. The number
// of records copied.
int CopyRecordsTo(TCopyContext& c, int source, int target);

} // namespace orvisto
