#include "storage/LogFile.h"

#include "platform/TextUtils.h"
#include "platform/UserInterface.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "storage/SafeFile.h"
#include "storage/StrongBox.h"
#include "storage/TextCoDec.h"
#include "texts/FixedTexts.h"
#include "texts/LanguageTexts.h"

#include <QBuffer>
#include <QIODevice>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace orvisto {

namespace {

constexpr size_t kCountSize = 4;
constexpr size_t kShortTextSize = 10;

static_assert(sizeof(TLog::kHeader) - 1 == TLog::kHeaderSize);

// The whole file behind fd, read to its end; a read error keeps what came before it, which the
// reader then treats like a file cut short.
std::string readToEnd(int fd) {
    std::string out;
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(chunk, size_t(n));
    }
    return out;
}

// Little-endian fields over a byte string, independent of the host's byte order. Every read says
// whether the field was there whole; nothing is read past the end.
class TByteReader {
public:
    explicit TByteReader(std::string_view bytes) : bytes(bytes) {}

    size_t Remaining() const { return bytes.size() - pos; }
    bool Bytes(size_t n, std::string_view& out) {
        if (Remaining() < n) return false;
        out = bytes.substr(pos, n);
        pos += n;
        return true;
    }
    bool U8(uint8_t& out) {
        std::string_view b;
        if (!Bytes(1, b)) return false;
        out = uint8_t(b[0]);
        return true;
    }
    bool U32(uint32_t& out) {
        std::string_view b;
        if (!Bytes(4, b)) return false;
        out = 0;
        for (int i = 3; i >= 0; --i) out = (out << 8) | uint8_t(b[size_t(i)]);
        return true;
    }
    bool I32(int32_t& out) {
        uint32_t u;
        if (!U32(u)) return false;
        out = int32_t(u);
        return true;
    }
    bool F64(double& out) {
        std::string_view b;
        if (!Bytes(8, b)) return false;
        uint64_t u = 0;
        for (int i = 7; i >= 0; --i) u = (u << 8) | uint8_t(b[size_t(i)]);
        out = std::bit_cast<double>(u);
        return true;
    }
    // A 32-bit length followed by that many bytes. A negative length, or one beyond the end of
    // the file, is damage: the field cannot be read whole.
    bool LongText(std::string& out) {
        int32_t length;
        if (!I32(length) || length < 0) return false;
        std::string_view b;
        if (!Bytes(size_t(length), b)) return false;
        out.assign(b);
        return true;
    }
    // A length byte and ten bytes of characters; the bytes beyond the length are kept as they are.
    bool ShortText(uint8_t& length, char (&chars)[kShortTextSize]) {
        std::string_view b;
        if (!U8(length) || !Bytes(kShortTextSize, b)) return false;
        length = std::min<uint8_t>(length, kShortTextSize);
        std::memcpy(chars, b.data(), kShortTextSize);
        return true;
    }

private:
    std::string_view bytes;
    size_t pos = 0;
};

void putU8(std::string& out, uint8_t v) {
    out.push_back(char(v));
}
void putU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
}
void putI32(std::string& out, int32_t v) {
    putU32(out, uint32_t(v));
}
void putF64(std::string& out, double v) {
    const uint64_t u = std::bit_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i) out.push_back(char((u >> (8 * i)) & 0xff));
}
void putShortText(std::string& out, uint8_t length, const char (&chars)[kShortTextSize]) {
    putU8(out, std::min<uint8_t>(length, kShortTextSize));
    out.append(chars, kShortTextSize);
}
void putLongText(std::string& out, const std::string& text) {
    putI32(out, int32_t(text.size()));
    out.append(text);
}

int64_t entrySize(const TLogEntry& e) {
    return int64_t(TLog::kEntryFixedSize) + int64_t(e.ContactName.size()) + int64_t(e.RecordName.size());
}

// The length of a text of `length` bytes as the cipher writes it: blocks of 8, groups of 3 written
// as 4 characters, two digits in front; an empty text stays empty.
int64_t cipheredLength(size_t length) {
    if (length == 0) return 0;
    const int64_t blocks = int64_t((length + 7) / 8 * 8);
    return 2 + (blocks + 2) / 3 * 4;
}

// The entry's size in a file written with (or without) a key.
int64_t entrySizeOnDisk(const TLogEntry& e, bool ciphered) {
    if (!ciphered) return entrySize(e);
    return int64_t(TLog::kEntryFixedSize) + cipheredLength(e.ContactName.size()) +
           cipheredLength(e.RecordName.size());
}

void setShortText(std::string_view text, uint8_t& length, char (&chars)[kShortTextSize]) {
    text = text.substr(0, kShortTextSize);
    std::memset(chars, 0, kShortTextSize);
    if (!text.empty()) std::memcpy(chars, text.data(), text.size()); // an empty view may have no data
    length = uint8_t(text.size());
}

// The stored number of a short text; 0 when it is not a number.
int32_t numberOf(std::string_view text) {
    return ParseInteger(text).value_or(0);
}

// Day numbers of 1 January 0001 and 31 December 9999: the dates a four-digit year can show.
constexpr int64_t kFirstDay = -693593;
constexpr int64_t kLastDay = 2958465;

} // namespace

TLog::TLog() {
    LogReadOnly = true;
}

TLog::TLog(const std::string& fileName, bool readOnly, TUserInterface* ui, const std::string& modeFrom,
           std::shared_ptr<const TStrongKey> strongKey)
    : LogFileName(fileName), StrongKey(std::move(strongKey)), LogReadOnly(readOnly), ui(ui),
      modeFrom(modeFrom) {
    int fd = -1;
    if (readOnly) {
        fd = ::open(LogFileName.c_str(), O_RDONLY | O_CLOEXEC);
    } else if (PathExists(LogFileName)) {
        fd = ::open(LogFileName.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            fd = ::open(LogFileName.c_str(), O_RDONLY | O_CLOEXEC);
            LogReadOnly = true;
        }
    } else {
        // A new base gets its empty log at once, which also tells whether the log can be written.
        fd = ::open(LogFileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            LogReadOnly = true;
            return;
        }
        // Who may read the log is who may read the base.
        if (!modeFrom.empty()) TakeModeOf(fd, modeFrom);
        ::close(fd);
        return;
    }
    if (fd < 0) return;
    std::string bytes = readToEnd(fd);
    ::close(fd);
    if (StrongKey && !bytes.empty()) {
        if (std::optional<std::string> plain = OpenStrong(*StrongKey, TSealedKind::Log, bytes)) {
            LoadFromBytes(*plain);
            WipeString(*plain);
        } else if (LooksStrong(bytes)) {
            LogEntries.clear();
            LogDamaged = true; // kept aside, as it is, at the next write-out
        } else {
            // A log in the clear beside a strong base: read, and sealed at the next write-out.
            LoadFromBytes(bytes);
            LogModified = !LogEntries.empty() || LogDamaged;
        }
        WipeString(bytes);
        return;
    }
    LoadFromBytes(bytes);
}

void TLog::ReadFrom(QIODevice& device) {
    const QByteArray bytes = device.readAll();
    LoadFromBytes(std::string_view(bytes.constData(), size_t(bytes.size())));
}

void TLog::LoadFromBytes(std::string_view bytes) {
    LogEntries.clear();
    // Anything but an empty file or a whole log is damage, until the reading below ends well.
    LogDamaged = !bytes.empty();
    TByteReader in(bytes);
    std::string_view header;
    if (!in.Bytes(kHeaderSize, header) || header != std::string_view(kHeader, kHeaderSize)) return;
    int32_t count;
    if (!in.I32(count) || count < 0) return;
    // The count may be damaged: no more entries are made room for than the bytes could hold.
    LogEntries.reserve(std::min(size_t(count), in.Remaining() / kEntryFixedSize));
    for (int32_t i = 0; i < count; ++i) {
        TLogEntry e;
        int32_t storedSize;
        const bool whole = in.I32(storedSize) && in.U8(e.Action) && in.F64(e.When) && in.U8(e.WhenParts) &&
                           in.ShortText(e.ContactNoLength, e.ContactNo) && in.LongText(e.ContactName) &&
                           in.ShortText(e.RecordNoLength, e.RecordNo) && in.LongText(e.RecordName);
        if (!whole) return;
        e.EntrySize = int32_t(entrySize(e));
        LogEntries.push_back(std::move(e));
    }
    LogDamaged = in.Remaining() != 0;
}

void TLog::ApplyKey(const std::string& key) {
    Key = key;
    if (Key.empty()) return;
    for (TLogEntry& e : LogEntries) {
        e.ContactName = TextCoDec::decode(e.ContactName, Key);
        e.RecordName = TextCoDec::decode(e.RecordName, Key);
        e.EntrySize = int32_t(entrySize(e));
    }
}

bool TLog::WriteTo(QIODevice& device) const {
    std::string out;
    const bool ciphered = !Key.empty();
    size_t total = kHeaderSize + kCountSize;
    for (const TLogEntry& e : LogEntries) total += size_t(entrySizeOnDisk(e, ciphered));
    out.reserve(total);
    out.append(kHeader, kHeaderSize);
    putI32(out, int32_t(LogEntries.size()));
    auto onDisk = [&](const std::string& text) { return ciphered ? TextCoDec::encode(text, Key) : text; };
    for (const TLogEntry& e : LogEntries) {
        putI32(out, int32_t(entrySizeOnDisk(e, ciphered)));
        putU8(out, e.Action);
        putF64(out, e.When);
        putU8(out, e.WhenParts);
        putShortText(out, e.ContactNoLength, e.ContactNo);
        putLongText(out, onDisk(e.ContactName));
        putShortText(out, e.RecordNoLength, e.RecordNo);
        putLongText(out, onDisk(e.RecordName));
    }
    size_t written = 0;
    while (written < out.size()) {
        const qint64 n = device.write(out.data() + written, qint64(out.size() - written));
        if (n <= 0) return false;
        written += size_t(n);
    }
    return true;
}

bool TLog::AddEntry(uint8_t action, uint8_t whenParts, const TBase& base, std::string_view recordName,
                    std::string_view recordKey, std::string_view contactNo, double when) {
    if (LogReadOnly) return false;
    LogModified = true;
    TLogEntry e;
    e.Action = action;
    e.When = when;
    e.WhenParts = whenParts;
    setShortText(contactNo, e.ContactNoLength, e.ContactNo);
    const auto contact = ParseInteger(contactNo);
    if (contact && *contact >= 1 && size_t(*contact) < base.contacts.size())
        e.ContactName = base.contacts[size_t(*contact)].name;
    setShortText(recordKey, e.RecordNoLength, e.RecordNo);
    e.RecordName = recordName;
    e.EntrySize = int32_t(entrySize(e));
    LogEntries.push_back(std::move(e));
    return true;
}

bool TLog::ReportWriteError(const std::string& fileName) const {
    if (ui) ui->ShowMessage(FixedText(kWriteErrorText) + " " + fileName, TMessageKind::Error);
    return false;
}

bool TLog::CopyDamagedAside() {
    // An earlier copy is never replaced: it may hold what this one has lost.
    const std::string copy = DamagedCopyName();
    if (PathExists(copy)) return true;
    const int fd = ::open(LogFileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return !PathExists(LogFileName); // gone meanwhile: nothing left to keep
    const std::string bytes = readToEnd(fd);
    ::close(fd);
    const bool copied = WriteFileAtomically(
        copy,
        [&](QIODevice& device) {
            return device.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
        },
        LogFileName);
    if (!copied) return ReportWriteError(copy);
    if (ui) ui->ShowMessage(LangTextOfCopy("MessageLogDamaged", LogFileName, copy), TMessageKind::Warning);
    return true;
}

bool TLog::WriteFile() {
    if (StrongKey) {
        QBuffer plain;
        plain.open(QIODevice::WriteOnly);
        if (!WriteTo(plain)) return ReportWriteError(LogFileName);
        const std::string sealed =
            SealStrong(*StrongKey, TSealedKind::Log,
                       std::string_view(plain.buffer().constData(), size_t(plain.buffer().size())));
        WipeBytes(plain.buffer().data(), size_t(plain.buffer().size()));
        if (!WriteFileAtomically(
                LogFileName,
                [&sealed](QIODevice& device) {
                    return device.write(sealed.data(), qint64(sealed.size())) == qint64(sealed.size());
                },
                modeFrom))
            return ReportWriteError(LogFileName);
        return true;
    }
    if (!WriteFileAtomically(
            LogFileName, [this](QIODevice& device) { return WriteTo(device); }, modeFrom))
        return ReportWriteError(LogFileName);
    return true;
}

bool TLog::Rewrite() {
    if (LogReadOnly) return true;
    if (LogDamaged && !CopyDamagedAside()) return false;
    LogDamaged = false;
    LogModified = true; // written once more at the closing, with what is added meanwhile
    return WriteFile();
}

bool TLog::WriteOut() {
    if (LogModified && !LogReadOnly) {
        if (SizeLimit > 0) {
            // The oldest entries go first: keep the longest run of newest entries that fits.
            const bool ciphered = !Key.empty();
            int64_t size = int64_t(kHeaderSize + kCountSize) + (StrongKey ? int64_t(kStrongOverhead) : 0);
            for (const TLogEntry& e : LogEntries) size += entrySizeOnDisk(e, ciphered);
            size_t drop = 0;
            while (drop < LogEntries.size() && size > SizeLimit)
                size -= entrySizeOnDisk(LogEntries[drop++], ciphered);
            LogEntries.erase(LogEntries.begin(), LogEntries.begin() + ptrdiff_t(drop));
        }
        // A failed write leaves the old log as it was and keeps the entries for the next try.
        if (LogDamaged && !CopyDamagedAside()) return false;
        LogDamaged = false;
        if (!WriteFile()) return false;
    }
    LogEntries.clear();
    LogEntries.shrink_to_fit();
    // Written once: a second call must not replace the file with an empty log.
    LogModified = false;
    rowIndex = TRowIndex();
    return true;
}

std::string TLog::EntryTimeText(int i) const {
    const TLogEntry& e = LogEntries[size_t(i)];
    // A stamp that is no date a four-digit year can show (damaged file) shows nothing.
    if (!std::isfinite(e.When) || std::fabs(e.When) > double(kLastDay) + 2) return {};
    // Day and time of day as the stamp's own platform counts them: the whole days, and the fraction
    // (taken without its sign before day 0) as the time of that day. The time is rounded to the
    // millisecond, so a minute stored as a double that lies just below it still shows as itself.
    int64_t day = int64_t(std::trunc(e.When));
    int64_t ms = std::llround(std::fabs(e.When - double(day)) * 86400000.0);
    if (ms >= 86400000) {
        ms -= 86400000;
        ++day;
    }
    if (day < kFirstDay || day > kLastDay) return {};
    const bool showDate = e.WhenParts & wpDate;
    const bool showTime = e.WhenParts & wpTime;
    std::string text;
    char part[32];
    if (showDate) {
        const QDate date = DateOfDayNumber(day);
        std::snprintf(part, sizeof part, "%d-%02d-%04d", date.day(), date.month(), date.year());
        text += part;
    }
    if (showDate && showTime) text += ", ";
    if (showTime) {
        const int minutes = int(ms / 60000);
        std::snprintf(part, sizeof part, "%02d:%02d", minutes / 60, minutes % 60);
        text += part;
    }
    return text;
}

std::string TLog::EntryContactName(int i, const TBase& base) const {
    const TLogEntry& e = LogEntries[size_t(i)];
    const int32_t n = numberOf(e.ContactNoText());
    if (n == 0) return {};
    std::string name;
    if (n > 0 && size_t(n) < base.contacts.size()) name = base.contacts[size_t(n)].name;
    return name.empty() ? e.ContactName : name;
}

std::string TLog::EntryRecordName(int i, const TBase& base) const {
    const TLogEntry& e = LogEntries[size_t(i)];
    const int32_t n = numberOf(e.RecordNoText());
    if (n == 0) return {};
    std::string name;
    const ptrdiff_t row = FindRecord(base, n);
    if (row >= 0) {
        const TRow& r = base.base[size_t(row)];
        auto slot = [&r](size_t s) { return s < r.size() ? r[s] : std::string_view(); };
        name = MergeNames(slot(rfFirstColumn), slot(rfFirstColumn + 1));
    }
    return name.empty() ? e.RecordName : name;
}

ptrdiff_t TLog::FindRecord(const TBase& base, int32_t number) const {
    const std::string key = RecordKey(number);
    auto isAt = [&](size_t row) {
        return row < base.base.size() && base.base[row].size() > size_t(rfKey) &&
               base.base[row][rfKey] == key;
    };
    const bool current =
        rowIndex.base == &base && rowIndex.rows == base.base.size() && rowIndex.lastId == base.lastId;
    if (current) {
        const auto it = rowIndex.rowOf.find(number);
        if (it == rowIndex.rowOf.end()) return -1;
        if (isAt(it->second)) return ptrdiff_t(it->second);
    }
    // The rows were changed, sorted or belong to another base: index them again.
    rowIndex.base = &base;
    rowIndex.rows = base.base.size();
    rowIndex.lastId = base.lastId;
    rowIndex.rowOf.clear();
    rowIndex.rowOf.reserve(base.base.size());
    for (size_t row = 0; row < base.base.size(); ++row) {
        if (base.base[row].size() <= size_t(rfKey)) continue;
        const std::string_view rowKey = base.base[row][rfKey];
        const auto rowNumber = ParseInteger(rowKey);
        // Only a key in the form RecordKey gives can match; the first such row wins.
        if (rowNumber && rowKey == RecordKey(*rowNumber)) rowIndex.rowOf.emplace(*rowNumber, row);
    }
    const auto it = rowIndex.rowOf.find(number);
    return it == rowIndex.rowOf.end() ? -1 : ptrdiff_t(it->second);
}

} // namespace orvisto
