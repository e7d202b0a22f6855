#pragma once
// The program's few fixed texts. Each has a language key; a language file that lacks the key shows
// the fixed wording. Values in a language file are trimmed, so a text that is followed by a value
// ("Write error to file " + name) is kept here without its trailing blank and the caller adds it.

#include "texts/LanguageTexts.h"

#include <string>

namespace orvisto {

struct TFixedText {
    const char* key;
    const char* text;
};

inline constexpr TFixedText kWriteErrorText{"WriteErrorToFile", "Write error to file"};
inline constexpr TFixedText kHelpNotFoundText{"HelpFileNotFound", "Help file not found"};
inline constexpr TFixedText kVersionText{"AboutVersion", "Version 2.01"};
inline constexpr TFixedText kReportPageText{"ReportPage", "Page:"};
inline constexpr TFixedText kReportCreatedText{"ReportCreated", "Created:"};
inline constexpr TFixedText kReportTitleText{"ReportTitle", "Orvistocatalog report"};
inline constexpr TFixedText kBaseFileFilterText{"BaseFileFilter", "Orvistocatalog (*.ovb)"};
inline constexpr TFixedText kAllFilesFilterText{"AllFilesFilter", "All files (*)"};
// The picture dialog's filter, before the list of the formats the platform reads.
inline constexpr TFixedText kPictureFilterText{"PictureFileFilter", "Pictures"};
// The name a new base starts with, and the built-in carrier of files kept on a disc.
inline constexpr TFixedText kNewBaseNameText{"NewBaseName", "New base"};
inline constexpr TFixedText kOnHddCarrierText{"CarrierOnHdd", "On HDD"};
// The titles of the skin preview's sample rows.
inline constexpr TFixedText kSkinSampleTexts[] = {{"SkinSample1", "CD Name"},
                                                  {"SkinSample2", "Disco Clips"},
                                                  {"SkinSample3", "Music Collection"},
                                                  {"SkinSample4", "Rock Clips"},
                                                  {"SkinSample5", "Rock Opera"}};

inline std::string FixedText(const TFixedText& fixed) {
    return LangTextOr(fixed.key, fixed.text);
}

} // namespace orvisto
