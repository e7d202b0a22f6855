#include "storage/BaseFormat.h"

#include "platform/Clock.h"
#include "platform/RegularFile.h"
#include "platform/TextUtils.h"
#include "storage/BaseFile.h"
#include "storage/MyIniFiles.h"
#include "storage/StrongBox.h"
#include "storage/TextCoDec.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvisto {

const char kDefaultProductText[] = "Orvisto Disc Catalogue 2";

namespace {
// QDate's Julian day of 30 December 1899, day 0 of the base files.
constexpr int64_t kDayZeroJulian = 2415019;

// The one shared copy, built on first use. Changing it changes every signature and check value
// computed afterwards, so those made under another text no longer match.
std::string& productText() {
    static std::string text = kDefaultProductText;
    return text;
}
} // namespace

const std::string& ProductText() {
    return productText();
}

void SetProductText(std::string text) {
    productText() = text.empty() ? std::string(kDefaultProductText) : std::move(text);
}

std::string SignatureKey() {
    // Reversed by characters, not bytes, so a product text in any script gives a valid UTF-8 key.
    QString text = QString::fromStdString(ProductText());
    const QList<uint> codePoints = text.toUcs4();
    QList<uint> reversed(codePoints.rbegin(), codePoints.rend());
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(reversed.constData()), reversed.size())
        .toStdString();
}

// Example: 15 March 2023 has Julian day 2460019, giving 2460019 - 2415019 = 45000.
int32_t DayNumber(const QDate& date) {
    return int32_t(date.toJulianDay() - kDayZeroJulian);
}

QDate DateOfDayNumber(int64_t day) {
    return QDate::fromJulianDay(day + kDayZeroJulian);
}

std::string DottedDateText(int32_t day) {
    const QDate date = DateOfDayNumber(day);
    char text[32];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", date.day(), date.month(), date.year());
    return text;
}

std::string DateColumnText(const QDate& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.day(), date.month(), date.year());
    return text;
}

std::string TimeColumnText(int hour, int minute) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
    return text;
}

int32_t IntegerValue(std::string_view text, int32_t defaultValue) {
    return ParseInteger(text).value_or(defaultValue);
}

// Any number but 0 means yes; text that does not parse gives the default.
bool YesNoValue(std::string_view text, bool defaultValue) {
    return IntegerValue(text, defaultValue ? 1 : 0) != 0;
}

// Padded to at least five digits: 7 gives "00007", while 123456 keeps all six.
std::string RecordKey(int32_t recordNumber) {
    char text[16];
    std::snprintf(text, sizeof text, "%05d", recordNumber);
    return text;
}

// Without a stored date this falls back to today, whereas CheckValueCreateDay falls back to day 0,
// so the two are not interchangeable.
int32_t SignatureCreateDay(TIniFile& ini, const TClock& clock) {
    return ini.ReadInteger(BaseKey::Common, BaseKey::CreateDate, DayNumber(clock.Today()));
}

int32_t CheckValueCreateDay(TIniFile& ini) {
    return ini.ReadInteger(BaseKey::Common, BaseKey::CreateDate, 0);
}

namespace {
std::string signatureBeginning(int32_t createDay) {
    return DottedDateText(createDay) + " " + ProductText();
}
} // namespace

// Day 45000 with the password "abc" gives the plain text "15.03.2023 Orvisto Disc Catalogue 2 abc"
// under the default product text; CheckSignature relies on this layout.
std::string MakeSignature(int32_t createDay, std::string_view readOnlyPassword) {
    std::string plain = signatureBeginning(createDay);
    if (!readOnlyPassword.empty()) plain.append(" ").append(readOnlyPassword);
    return TextCoDec::encode(plain, SignatureKey());
}

TSignatureCheck CheckSignature(std::string_view storedSignature, int32_t createDay) {
    TSignatureCheck result;
    const std::string decoded = TextCoDec::decode(storedSignature, SignatureKey());
    const std::string beginning = signatureBeginning(createDay);
    if (decoded.compare(0, beginning.size(), beginning) != 0) return result;
    result.valid = true;
    // The 1 is the separating space. With a beginning of 35 bytes the password starts at byte 36,
    // and shorter text leaves it empty.
    if (decoded.size() > beginning.size() + 1) result.readOnlyPassword = decoded.substr(beginning.size() + 1);
    return result;
}

std::string PlainCheckValue(int32_t createDay) {
    return ProductText() + " " + DottedDateText(createDay) + " " + ProductText();
}

// The password serves only as the key: it fits when the deciphered text equals the expected one in
// full.
bool CheckValueMatches(std::string_view storedCiphered, std::string_view password, int32_t createDay) {
    return TextCoDec::decode(storedCiphered, password) == PlainCheckValue(createDay);
}

TBaseFileStart CheckBaseFileStart(const std::string& path) {
    const int fd = OpenRegularFile(path);
    // A FIFO, a device, a socket or a folder is no base (and a FIFO would block every read); any
    // other failure is left to the opening to report.
    if (fd < 0) return IsSpecialFile(path) ? TBaseFileStart::NoSections : TBaseFileStart::Readable;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return TBaseFileStart::Readable;
    }
    if (int64_t(st.st_size) > kLargestBaseFile) {
        ::close(fd);
        return TBaseFileStart::TooLarge;
    }
    std::string head(std::min<size_t>(kFirstSectionWithin, size_t(st.st_size)), '\0');
    size_t got = 0;
    while (got < head.size()) {
        const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    ::close(fd);
    head.resize(got);
    if (LooksStrong(head)) return TBaseFileStart::Strong;
    // A header line as the parser takes one: trimmed, "[" name "]" with a name. The last line may be
    // cut by the limit, so only whole lines count unless the file ends within it.
    const bool whole = got == size_t(st.st_size);
    size_t at = 0;
    while (at < head.size()) {
        size_t end = head.find_first_of("\r\n", at);
        if (end == std::string::npos) {
            if (!whole) break;
            end = head.size();
        }
        const std::string_view line = TrimView(std::string_view(head).substr(at, end - at));
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') return TBaseFileStart::Readable;
        at = end + 1;
    }
    return TBaseFileStart::NoSections;
}

// Tries a password on the known shape of "Format": 3 to 63 columns, the first three of types 0, 1
// and 2. The count must parse before it is dereferenced, so that test stays first.
bool FormatDeciphers(TIniFile& ini, std::string_view password) {
    auto plain = [&](std::string_view key) {
        return TextCoDec::decode(ini.ReadView(BaseKey::Format, key, ""), password);
    };
    const auto cols = ParseInteger(plain(BaseKey::Cols));
    return cols && *cols >= 3 && *cols <= 63 && plain(ColumnKey(0)) == "0" && plain(ColumnKey(1)) == "1" &&
           plain(ColumnKey(2)) == "2";
}

bool HasStrongProtection(const TIniFile& ini) {
    return ini.StrongKey != nullptr;
}

// The flag alone is not enough: the document must also hold a key.
bool HasFullPassword(TIniFile& ini) {
    return !ini.Key.empty() && ini.ReadBool(BaseKey::Common, BaseKey::Password, false);
}

} // namespace orvisto
