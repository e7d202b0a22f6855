#pragma once
// The base file's value forms, signature and password check value, in one home for opening, base
// setup, the password command, the dictionary import and the spreadsheet exporter.

#include <QDate>

#include <cstdint>
#include <string>
#include <string_view>

namespace orvisto {

class TIniFile;
class TClock;

// ---- Product text and signature key -------------------------------------------------------------

// The product text the signature is built from. Its value comes from the settings (key "ProductText"
// of section "Base"), with kDefaultProductText when the setting is absent.
extern const char kDefaultProductText[];
const std::string& ProductText();
void SetProductText(std::string text); // empty restores the default
// The product text with its characters (code points) in reverse order, built when needed.
std::string SignatureKey();

// ---- Day numbers and dates -----------------------------------------------------------------------

// Whole days since 30 December 1899 (day 0); 1 January 2000 is 36526.
int32_t DayNumber(const QDate& date);
QDate DateOfDayNumber(int64_t day);
// "dd.mm.yyyy", as messages and the signature show dates.
std::string DottedDateText(int32_t day);
// The stored forms of date and time columns: "dd-mm-yyyy" and "hh:mm".
std::string DateColumnText(const QDate& date);
std::string TimeColumnText(int hour, int minute);

// ---- Value forms -----------------------------------------------------------------------------------

// An integer value: signed decimal; missing or malformed gives the default.
int32_t IntegerValue(std::string_view text, int32_t defaultValue);
// A yes/no value: "1" or "0" written; any integer other than 0 reads as yes.
inline const char* YesNoText(bool yes) {
    return yes ? "1" : "0";
}
bool YesNoValue(std::string_view text, bool defaultValue);
// The record key: the record number left-padded with "0" to five digits; also the section name.
std::string RecordKey(int32_t recordNumber);
// "LastID" may be stored plain ("12") or as a record key ("00012"); both mean 12.
inline int32_t LastIdValue(std::string_view text) {
    return IntegerValue(text, 0);
}

// ---- Column types ----------------------------------------------------------------------------------

enum TColumnType : int32_t {
    ctName1 = 0,
    ctName2 = 1,
    ctCarrier = 2,
    ctText = 5,
    ctDigits = 6,
    ctTime = 7,
    ctDate = 8,
    ctBool = 9,
    ctSingleBase = 30,
    ctMultiBase = 40,
};
inline bool IsDictColumn(int32_t code) {
    return code > 30;
}
inline bool IsSingleChoice(int32_t code) {
    return code > 30 && code / 10 == 3;
}
inline bool IsMultiChoice(int32_t code) {
    return code > 30 && code / 10 == 4;
}
inline int32_t DictOfColumn(int32_t code) {
    return code % 10;
}
// A carrier cell: list index (from 1) * 64 + number (1 to 63); number 0 means no carrier.
inline int32_t CarrierList(int32_t value) {
    return value / 64;
}
inline int32_t CarrierNumber(int32_t value) {
    return value % 64;
}

// ---- Signature and password check value ------------------------------------------------------------

// "CreateDate" as the signature uses it: today when the key is missing.
int32_t SignatureCreateDay(TIniFile& ini, const TClock& clock);
// "CreateDate" as the password check value uses it: day 0 when the key is missing.
int32_t CheckValueCreateDay(TIniFile& ini);

// The ciphered signature; an empty read-only password makes the signature of a base without one.
std::string MakeSignature(int32_t createDay, std::string_view readOnlyPassword);

struct TSignatureCheck {
    bool valid = false;
    std::string readOnlyPassword; // the rest after the fixed beginning and its blank
};
TSignatureCheck CheckSignature(std::string_view storedSignature, int32_t createDay);

// ---- Telling a base file from others ---------------------------------------------------------------

// The largest file taken for a base (a base of 1,000,000 records is about 270 MB).
constexpr int64_t kLargestBaseFile = int64_t(1) << 30;
// How far into a file a section header must come for it to be read as a base.
constexpr size_t kFirstSectionWithin = 64 * 1024;

enum class TBaseFileStart {
    Readable,   // may be a base: read it whole
    TooLarge,   // larger than kLargestBaseFile
    NoSections, // no section header in its first kFirstSectionWithin bytes (zeros, a foreign file)
    Strong,     // a strong container (StrongBox.h): the base's text lies enciphered inside it
};
// Looks at the size and the first bytes of a file before it is read whole. A file that cannot be
// opened is Readable: the reading then finds it empty. Anything but a regular file has NoSections.
TBaseFileStart CheckBaseFileStart(const std::string& path);

// Of a full-password base whose check value is missing: the typed password deciphers "Format" as
// the program writes it (a column count of 3 to 63, the fixed types of the first three columns).
bool FormatDeciphers(TIniFile& ini, std::string_view password);

// The base is protected by a full password and its document holds the key: then nothing of it
// may reach a file in plain (its log is enciphered with the key, its filters are not remembered).
bool HasFullPassword(TIniFile& ini);
// The base's document is sealed under a strong key: nothing of it may reach a file in plain.
bool HasStrongProtection(const TIniFile& ini);

// The plain password check value: product text, blank, date text, blank, product text.
std::string PlainCheckValue(int32_t createDay);
// The stored "Summ" value (ciphered with the password, as on disk) matches the typed password.
bool CheckValueMatches(std::string_view storedCiphered, std::string_view password, int32_t createDay);

} // namespace orvisto
