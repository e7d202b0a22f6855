/*
 * Pairs the labels and messages of the exporter's interface with a lookup key and a built-in
 * English wording, and turns such a pair into finished text. A caller passes a constant to
 * TabText, which fetches the wording through FixedText and then fills the placeholders one after
 * another. The list near the end gathers the constants for code that walks through them.
 * Placeholder names are shared between wordings, so %BaseFile% can also stand for a workbook, and
 * %Date% stands for a count.
 */
#pragma once
// The exporter's texts. It speaks the interface language of the catalogue's settings; a language
// file without these keys, or no language at all, shows the exporter's own English.

#include "texts/FixedTexts.h"

#include <string>
#include <string_view>

namespace orvisto::tabulor {

// Being inline, each constant is one object shared by the source files that include this header.
inline constexpr TFixedText kTabBaseFileLabel{"TabulorBaseFile", "Base file:"};
inline constexpr TFixedText kTabAddGroup{"TabulorAddInfoGroup", "Additional Info export method"};
inline constexpr TFixedText kTabAddNone{"TabulorAddInfoNone", "No export"};
inline constexpr TFixedText kTabAddSingle{"TabulorAddInfoSingle", "Export in single cell"};
inline constexpr TFixedText kTabAddVertical{"TabulorAddInfoVertical", "Export in vertical cells"};
inline constexpr TFixedText kTabCellFilling{"TabulorCellFilling", "Cell filling"};
inline constexpr TFixedText kTabBorders{"TabulorBorders", "Borders"};
inline constexpr TFixedText kTabExport{"TabulorExport", "Export"};
inline constexpr TFixedText kTabExit{"TabulorExit", "Exit"};
inline constexpr TFixedText kTabSortBy{"TabulorSortBy", "Sorting by"};
inline constexpr TFixedText kTabChooseBase{"TabulorChooseBase", "Base file"};
inline constexpr TFixedText kTabBaseFilter{"TabulorBaseFilter", "Orvisto 2 files (*.ovb)"};
inline constexpr TFixedText kTabPassword{"TabulorPassword",
                                         "The base is encrypted. Password of \"%BaseFile%\":"};
inline constexpr TFixedText kTabSaveWorkbook{"TabulorSaveWorkbook", "Save workbook"};
inline constexpr TFixedText kTabWorkbookFilter{"TabulorWorkbookFilter", "Excel workbooks (*.xlsx)"};
inline constexpr TFixedText kTabFileNotFound{"TabulorFileNotFound", "File \"%BaseFile%\" not found."};
inline constexpr TFixedText kTabFileNotRead{"TabulorFileNotRead",
                                            "File \"%BaseFile%\" cannot be read: %Text%."};
inline constexpr TFixedText kTabWrongBase{"TabulorWrongBase", "Wrong base"};
inline constexpr TFixedText kTabStrongNoPassword{
    "TabulorStrongNoPassword",
    "Export impossible. The base is encrypted (strong protection) and no password was given"};
inline constexpr TFixedText kTabStrongWrongPassword{"TabulorStrongWrongPassword",
                                                    "Wrong password or damaged file"};
inline constexpr TFixedText kTabProtected{"TabulorProtected",
                                          "Export impossible. The base is protected by the password"};
inline constexpr TFixedText kTabWrongVersion{"TabulorWrongVersion", "Incorrect version of base"};
// Lower case without a full stop, so that it fits as the %Text% of a sentence like
// kTabWriteFailed, which brings its own full stop.
inline constexpr TFixedText kTabNotWritten{"TabulorNotWritten", "the workbook could not be written"};
inline constexpr TFixedText kTabReplacesBase{"TabulorReplacesBase",
                                             "The workbook cannot replace the base file \"%BaseFile%\"."};
inline constexpr TFixedText kTabWriteFailed{"TabulorWriteFailed",
                                            "The workbook \"%BaseFile%\" could not be written: %Text%."};
inline constexpr TFixedText kTabDone{"TabulorDone", "Export completed."};
// The singular has its number written out and no placeholder, so a count passed with it has
// nothing to fill.
inline constexpr TFixedText kTabCutOne{
    "TabulorCutOneCell", "1 cell was longer than a spreadsheet cell can hold and was cut at 32,767 "
                         "characters, ending in \"…\"."};
// The count goes in through %Date%: with "3" the English text begins "3 cells were longer".
inline constexpr TFixedText kTabCutMany{
    "TabulorCutCells", "%Date% cells were longer than a spreadsheet cell can hold and were cut at "
                       "32,767 characters, ending in \"…\"."};
inline constexpr TFixedText kTabNotOpened{"TabulorNotOpened", "No program could open \"%BaseFile%\"."};
// Also shaped as a %Text% fragment, but with a count of its own: TabText has to fill that first,
// and the result can then be passed as a reason.
inline constexpr TFixedText kTabSheetRows{"TabulorSheetRows", "a worksheet holds at most %Date% rows"};

// Repeats by hand the constants declared above. Nothing ties the two together at compile time, so
// a new constant has to be entered here as well, or code that walks the list misses it.
inline constexpr TFixedText kTabulorTexts[] = {
    kTabBaseFileLabel, kTabAddGroup,     kTabAddNone,          kTabAddSingle,
    kTabAddVertical,   kTabCellFilling,  kTabBorders,          kTabExport,
    kTabExit,          kTabSortBy,       kTabChooseBase,       kTabBaseFilter,
    kTabPassword,      kTabSaveWorkbook, kTabWorkbookFilter,   kTabFileNotFound,
    kTabFileNotRead,   kTabWrongBase,    kTabStrongNoPassword, kTabStrongWrongPassword,
    kTabProtected,     kTabWrongVersion, kTabNotWritten,       kTabReplacesBase,
    kTabWriteFailed,   kTabDone,         kTabCutOne,           kTabCutMany,
    kTabNotOpened,     kTabSheetRows};

// The text with its placeholders filled: %BaseFile% a file, %Date% a count, %Text% a reason.
inline std::string TabText(const TFixedText& fixed, std::string_view file = {}, std::string_view count = {},
                           std::string_view reason = {}) {
    // An argument left out arrives as an empty view, so the caller has to supply a value for each
    // placeholder its text contains.
    std::string text = FixedText(fixed);
    text = ReplacePlaceholder(text, "%BaseFile%", file);
    text = ReplacePlaceholder(text, "%Date%", count);
    return ReplacePlaceholder(text, "%Text%", reason);
}

} // namespace orvisto::tabulor
