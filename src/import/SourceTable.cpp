/*
 * Reads dates, times and digit strings as lists write them, and names the message for each reading
 * error. The parsers accept or refuse a text as a whole and change nothing. The import uses the
 * same ones to guess a column's kind and to convert its cells, so loosening one affects both.
 */
#include "import/SourceTable.h"

#include "platform/TextUtils.h"

#include <array>

namespace orvisto {

const char* SourceErrorKey(TSourceError error) {
    switch (error) {
    case TSourceError::None:
        return "";
    case TSourceError::CannotRead:
        return "MessageImportCannotRead";
    case TSourceError::TooLarge:
        return "MessageImportTooLarge";
    case TSourceError::Empty:
        return "MessageImportEmpty";
    case TSourceError::NotWorkbook:
        return "MessageImportNotWorkbook";
    case TSourceError::UnsafeZip:
        return "MessageImportUnsafeZip";
    case TSourceError::DtdRefused:
        return "MessageImportDtd";
    case TSourceError::BadXml:
        return "MessageImportBadXml";
    }
    // Reached only by a value outside the enumeration.
    return "MessageImportCannotRead";
}

namespace {

// Splits text into up to three runs of digits separated by one of the given marks; the rest after a
// blank or "T" (a time) is ignored when allowTail.
bool ThreeNumbers(std::string_view text, std::array<int, 3>& parts, std::array<size_t, 3>& widths,
                  char& mark) {
    size_t i = 0;
    mark = 0;
    for (int p = 0; p < 3; ++p) {
        const size_t start = i;
        int value = 0;
        // Stopping at four digits rules out overflow; a fifth digit then stands where a mark or
        // the end must be, and the text fails.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 4)
            value = value * 10 + (text[i++] - '0');
        if (i == start) return false;
        parts[size_t(p)] = value;
        widths[size_t(p)] = i - start;
        if (p == 2) break;
        if (i >= text.size()) return false;
        const char c = text[i];
        if (c != '.' && c != '-' && c != '/') return false;
        // Both marks must be the same: "2024-01.03" is no date.
        if (mark && c != mark) return false;
        mark = c;
        ++i;
    }
    // What follows the blank or "T" is not checked.
    return i == text.size() || text[i] == ' ' || text[i] == 'T';
}

} // namespace

std::optional<QDate> SourceDate(std::string_view text) {
    text = TrimView(text);
    std::array<int, 3> n{};
    std::array<size_t, 3> w{};
    char mark = 0;
    if (!ThreeNumbers(text, n, w, mark)) return std::nullopt;
    QDate date;
    // The widths, not the values, tell the two orders apart. A two-digit year as in "03-01-24"
    // fits neither and is refused.
    if (w[0] == 4 && w[1] <= 2 && w[2] <= 2) {
        date = QDate(n[0], n[1], n[2]);
    } else if (w[0] <= 2 && w[1] <= 2 && w[2] == 4) {
        // A time after a day-first date is not a form lists use.
        const size_t end = text.find_first_of(" T");
        if (end != std::string_view::npos) return std::nullopt;
        date = QDate(n[2], n[1], n[0]);
    } else {
        return std::nullopt;
    }
    // Catches well-formed texts that name no day, such as "30.2.2024".
    if (!date.isValid()) return std::nullopt;
    return date;
}

std::optional<std::pair<int, int>> SourceTime(std::string_view text) {
    text = TrimView(text);
    size_t i = 0;
    // Reads on from i and moves it past the digits; -1 means there were none, which differs from a
    // real 0.
    auto number = [&](size_t most) {
        const size_t start = i;
        int v = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < most)
            v = v * 10 + (text[i++] - '0');
        return i == start ? -1 : v;
    };
    const int hour = number(2);
    if (hour < 0 || i >= text.size() || text[i] != ':') return std::nullopt;
    ++i;
    const size_t minuteStart = i;
    const int minute = number(2);
    // Minutes need both digits: "9:05" gives 9 and 5, "9:5" is refused.
    if (minute < 0 || i - minuteStart != 2) return std::nullopt;
    if (i < text.size()) {
        if (text[i] != ':') return std::nullopt;
        ++i;
        const size_t secondStart = i;
        const int second = number(2);
        // Seconds must be valid and end the text, though they are not returned.
        if (second < 0 || second > 59 || i - secondStart != 2 || i != text.size()) return std::nullopt;
    }
    if (hour > 23 || minute > 59) return std::nullopt;
    return std::make_pair(hour, minute);
}

bool AllDigits(std::string_view text) {
    // Without this, an empty text would pass the loop and count as digits.
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

} // namespace orvisto
