#pragma once
// Wildcard matching of a whole value against a pattern: "*" stands for any run of characters, "?" for
// exactly one character (a Unicode code point), case ignored by upper-casing both sides. There is no
// escape: a literal "*" or "?" in a value is matched only by a wildcard.

#include <string>
#include <string_view>

namespace orvisto {

// The upper-cased code points of a UTF-8 text, as UpperText would upper-case it, written into out.
// out's capacity is reused, so a pass over many values allocates only while the buffer grows; texts
// of Latin, Greek, Cyrillic and the other two-byte scripts are mapped per code point without Qt.
void UpperCodePoints(std::string_view text, std::u32string& out);

// A pattern prepared once and matched against many values. Matching takes at most
// O(value length * pattern length) steps and no recursion, whatever the stars.
class TWildPattern {
public:
    TWildPattern() = default;
    explicit TWildPattern(std::string_view pattern);

    // value must already be upper-cased (UpperCodePoints).
    bool Matches(std::u32string_view upperValue) const;
    // Upper-cases value into scratch first.
    bool Matches(std::string_view value, std::u32string& scratch) const;

private:
    // The upper-cased pattern with runs of stars inside it folded into one. A pattern ending in two or
    // more stars keeps the rule that those stars cannot match an empty rest of the value: that ending
    // is held as "?*".
    std::u32string tokens;
};

// True when the upper-cased value matches the upper-cased pattern as a whole. A trailing single "*"
// matches any rest of the value, the empty one included; a trailing run of two or more stars needs at
// least one character ("a**" matches "abc" but not "a"). An empty pattern matches only the empty value.
bool WildMatch(std::string_view value, std::string_view pattern);

} // namespace orvisto
