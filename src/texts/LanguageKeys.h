#pragma once
// Every language key the program asks for, in one list: the test of the shipped language files
// checks each of them against every file.

#include <string>
#include <vector>

namespace orvisto {

// The interface and message keys, numbered families expanded. The two header keys (LanguageName,
// Copyright) are not in the list; ReadLanguageHeader checks them.
const std::vector<std::string>& RequiredLanguageKeys();

} // namespace orvisto
