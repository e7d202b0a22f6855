#pragma once
// The text cipher of base files: a keyed transformation in 8-byte blocks followed by a printable
// 6-bit encoding. Its three tables are part of the file format and must never change.

#include <string>
#include <string_view>

namespace orvisto::TextCoDec {

std::string encode(std::string_view text, std::string_view key);
std::string decode(std::string_view text, std::string_view key);

// Appends the encoding of text to out (no intermediate copy; for write-out).
void encodeAppend(std::string_view text, std::string_view key, std::string& out);
// The key walk of a key, built once for deciphering many values with it.
class TKeyPattern {
public:
    explicit TKeyPattern(std::string_view key);
    bool empty() const { return period == 0; }

private:
    friend size_t decodeInPlace(char* data, size_t len, const TKeyPattern& key);
    std::string pattern; // pattern[i]: the key character that data character i is combined with
    size_t period = 0;
};

// Decodes data[0..len) over itself (the plain text is never longer) and returns the new length.
// A text not in ciphered form is left as it is.
size_t decodeInPlace(char* data, size_t len, std::string_view key);
size_t decodeInPlace(char* data, size_t len, const TKeyPattern& key);

// The tables, exposed for the tests that pin them.
extern const unsigned char kByteOrder[8];
extern const unsigned char kBitRotation[8];
extern const char kCharTable[65];

} // namespace orvisto::TextCoDec
