#include "storage/MyIniFiles.h"

#include "platform/Paths.h"
#include "platform/TextUtils.h"
#include "platform/UserInterface.h"
#include "storage/SafeFile.h"
#include "storage/TextCoDec.h"

#include <QFile>
#include <QIODevice>

#include <cerrno>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvisto {

namespace {

bool pathExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Reads the whole file behind fd into a buffer that is not zero-filled first. False when fewer
// bytes than its size could be read.
bool readAll(int fd, std::unique_ptr<char[]>& out, size_t& size) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    if (st.st_size < 0 || uint64_t(st.st_size) >= 0x7fffffffu) return false;  // lines address 31 bits
    size = size_t(st.st_size);
    out.reset(new char[size + 1]);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, out.get() + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    return got == size;
}

// Finds the end of the line at p (the next CR or LF, or end) and its first "=" before that end
// (null when none), sixteen bytes at a time where the processor allows.
const char* findLineEnd(const char* p, const char* end, const char*& firstEquals) {
    firstEquals = nullptr;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i eq = _mm_set1_epi8('=');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned breaks = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
        unsigned equalSigns = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, eq)));
        if (breaks) {
            const unsigned at = unsigned(__builtin_ctz(breaks));
            equalSigns &= (1u << at) - 1;
            if (!firstEquals && equalSigns) firstEquals = p + __builtin_ctz(equalSigns);
            return p + at;
        }
        if (!firstEquals && equalSigns) firstEquals = p + __builtin_ctz(equalSigns);
        p += 16;
    }
#endif
    while (p < end && *p != '\r' && *p != '\n') {
        if (*p == '=' && !firstEquals) firstEquals = p;
        ++p;
    }
    return p;
}

// An ASCII key without blanks at its ends and without "=" is matched the cheap way when the
// line's start is ASCII too: the usual line is "Key=value".
bool isPlainAsciiKey(std::string_view key) {
    if (key.empty() || key.front() <= 32 || key.back() <= 32) return false;  // also rejects bytes >= 0x80
    for (const char c : key)
        if (c == '=' || static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Whether a name part is plain ASCII without blanks at its ends: then it can equal an ASCII key
// only byte for byte (case aside), so a different length settles it.
bool isPlainAsciiName(std::string_view name) {
    if (name.empty() || static_cast<unsigned char>(name.front()) <= 32 || static_cast<unsigned char>(name.back()) <= 32)
        return false;
    for (const char c : name)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

bool asciiSameText(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// The line's name part (before its first "=", at eq), trimmed, equals key.
bool nameMatches(std::string_view text, size_t eq, std::string_view key, bool plainAsciiKey) {
    if (eq > text.size()) return false;  // no "="
    const std::string_view name = text.substr(0, eq);
    if (plainAsciiKey) {
        const size_t k = key.size();
        if (eq == k) {
            if (std::memcmp(text.data(), key.data(), k) == 0) return true;  // the usual case: the same spelling
            if (isPlainAsciiName(name)) return asciiSameText(text.data(), key.data(), k);
        } else if (isPlainAsciiName(name)) {
            return false;
        }
    }
    return SameText(TrimView(name), key);
}

}  // namespace

TIniFile::TIniFile() { ReadOnly = true; }

TIniFile::TIniFile(const std::string& fileName, bool readOnly, TUserInterface* ui)
    : FileName(ResolveInProgramFolder(fileName)), ui(ui) {
    int fd = -1;
    if (pathExists(FileName)) {
        if (readOnly) {
            fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
            ReadOnly = true;
        } else {
            fd = ::open(FileName.c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0) {
                fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
                ReadOnly = true;
            }
        }
        if (fd < 0) return;  // neither open succeeded: an empty document
    } else {
        if (readOnly) {
            ReadOnly = true;
            return;
        }
        // Creating the file tells whether it can be written; being empty, it is deleted again below.
        fd = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            ReadOnly = true;
            return;
        }
    }
    const bool complete = readAll(fd, buffer, bufferSize);
    ::close(fd);
    if (!complete) {
        buffer.reset();
        bufferSize = 0;
        return;
    }
    if (bufferSize == 0) {
        ::unlink(FileName.c_str());
        return;
    }
    Parse();
}

TIniFile::~TIniFile() { UpdateFile(); }

void TIniFile::LoadFromBytes(std::string bytes) {
    bufferSize = bytes.size();
    buffer.reset(new char[bufferSize + 1]);
    std::memcpy(buffer.get(), bytes.data(), bufferSize);
    Parse();
}

void TIniFile::Parse() {
    Sections.clear();
    SectionLines.clear();
    flatLines.clear();
    ownedText.clear();
    InvalidateSectionIndex();
    SectionCursor = KeyCursor = 0;
    flatLines.reserve(bufferSize / 16 + 16);

    const char* const base = buffer.get();
    const char* p = base;
    const char* const end = base + bufferSize;
    auto closeSection = [&] {
        if (!SectionLines.empty()) SectionLines.back().count = uint32_t(flatLines.size() - SectionLines.back().first);
    };
    while (p < end) {
        // Skip the run of line breaks, then take the line up to the next CR or LF.
        while (p < end && (*p == '\r' || *p == '\n')) ++p;
        if (p == end) break;
        const char* firstEquals;
        const char* q = findLineEnd(p, end, firstEquals);
        const std::string_view line = TrimView(std::string_view(p, size_t(q - p)));
        p = q;
        if (line.size() <= 1 || line.front() == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            if (line.size() > 2) {
                closeSection();
                Sections.emplace_back(line.substr(1, line.size() - 2));
                SectionLines.emplace_back();
                SectionLines.back().first = uint32_t(flatLines.size());
            }
            continue;
        }
        if (Sections.empty() || !firstEquals) continue;
        flatLines.push_back(TLine{uint32_t(line.data() - base), uint32_t(line.size()), uint32_t(firstEquals - line.data())});
    }
    closeSection();
    Modified = false;
}

void TIniFile::SetLine(TLine& line, std::string text) {
    const size_t eq = text.find('=');
    line.eq = eq == std::string::npos ? kNoEquals : uint32_t(eq);
    if (line.len & kOwned) {
        ownedText[line.pos] = std::move(text);
        return;
    }
    ownedText.push_back(std::move(text));
    line.pos = uint32_t(ownedText.size() - 1);
    line.len = kOwned;
}

size_t TIniFile::AppendSection(std::string_view name) {
    Sections.emplace_back(name);
    SectionLines.emplace_back();
    SectionLines.back().first = uint32_t(flatLines.size());
    const size_t index = Sections.size() - 1;
    if (sectionIndexValid) sectionIndex.try_emplace(UpperText(name), uint32_t(index));
    return index;
}

int TIniFile::FindSection(std::string_view name) const {
    if (name.empty()) return -1;  // an erased section has no name to be found by
    if (sectionIndexValid) {
        const auto it = sectionIndex.find(UpperText(name));
        return it == sectionIndex.end() ? -1 : int(it->second);
    }
    for (size_t i = 0; i < Sections.size(); ++i)
        if (SameText(Sections[i], name)) return int(i);
    return -1;
}

int TIniFile::FirstSectionForWrite(std::string_view name) {
    // Writes search from the first section; an index keeps many writes into a large base cheap.
    if (!sectionIndexValid) {
        sectionIndex.clear();
        sectionIndex.reserve(Sections.size());
        for (size_t i = 0; i < Sections.size(); ++i)
            if (!Sections[i].empty()) sectionIndex.try_emplace(UpperText(Sections[i]), uint32_t(i));
        sectionIndexValid = true;
    }
    return FindSection(name);
}

void TIniFile::IndexForget(size_t s) {
    // Section s loses its name: the next section of that name, if any, becomes the first one.
    if (!sectionIndexValid) return;
    const std::string upper = UpperText(Sections[s]);
    const auto it = sectionIndex.find(upper);
    if (it == sectionIndex.end() || it->second != uint32_t(s)) return;
    sectionIndex.erase(it);
    for (size_t i = s + 1; i < Sections.size(); ++i)
        if (SameText(Sections[i], Sections[s])) {
            sectionIndex.emplace(upper, uint32_t(i));
            break;
        }
}

std::string_view TIniFile::ReadView(std::string_view section, std::string_view key, std::string_view defaultValue) {
    const size_t count = Sections.size();
    if (count == 0) return defaultValue;
    // Search from the cursor forward, wrapping round, each section at most once.
    const size_t start = SectionCursor < count ? SectionCursor : 0;
    size_t found = count;
    for (size_t n = 0, i = start; n < count; ++n, i = i + 1 == count ? 0 : i + 1) {
        if (SameText(Sections[i], section)) {
            found = i;
            break;
        }
    }
    if (found == count) return defaultValue;
    if (found != SectionCursor) {
        SectionCursor = found;
        KeyCursor = 0;
    }
    const size_t lineCount = SectionLines[found].size();
    if (lineCount == 0) return defaultValue;
    const size_t lineStart = KeyCursor < lineCount ? KeyCursor : 0;
    const bool plainKey = isPlainAsciiKey(key);
    for (size_t n = 0, j = lineStart; n < lineCount; ++n, j = j + 1 == lineCount ? 0 : j + 1) {
        const TLine& line = LineAt(found, j);
        const std::string_view text = LineText(line);
        if (nameMatches(text, line.eq, key, plainKey)) {
            KeyCursor = j;
            return text.substr(line.eq + 1);
        }
    }
    return defaultValue;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) {
    return std::string(ReadView(section, key, defaultValue));
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) {
    return ParseInteger(ReadView(section, key, {})).value_or(defaultValue);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    Modified = true;
    int s = FirstSectionForWrite(section);
    if (s < 0) s = int(AppendSection(section));
    const size_t lineCount = SectionLines[size_t(s)].size();
    for (size_t j = 0; j < lineCount; ++j) {
        TLine& line = LineAt(size_t(s), j);
        const std::string_view text = LineText(line);
        const size_t eq = text.find('=');
        if (eq == std::string_view::npos) continue;
        if (SameText(text.substr(0, eq), key)) {
            std::string updated;
            updated.reserve(eq + 1 + value.size());
            updated.append(text.substr(0, eq + 1)).append(value);
            SetLine(line, std::move(updated));
            return;
        }
    }
    std::string added;
    added.reserve(key.size() + 1 + value.size());
    added.append(key).append("=").append(value);
    auto& extra = SectionLines[size_t(s)].extra;
    extra.emplace_back();
    SetLine(extra.back(), std::move(added));
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::EraseSection(std::string_view section) {
    const int s = FindSection(section);
    if (s < 0) return;
    IndexForget(size_t(s));
    Sections[size_t(s)].clear();
    ClearLines(size_t(s));
    Modified = true;
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    const int s = FindSection(section);
    if (s < 0) return;
    const size_t lineCount = SectionLines[size_t(s)].size();
    for (size_t j = 0; j < lineCount; ++j) {
        TLine& line = LineAt(size_t(s), j);
        const std::string_view text = LineText(line);
        const size_t eq = text.find('=');
        if (eq != std::string_view::npos && SameText(text.substr(0, eq), key)) {
            // The empty line keeps its place, so the key cursor still points where it did.
            if (line.len & kOwned) ownedText[line.pos].clear();
            else line = TLine{};
            line.eq = kNoEquals;
            return;
        }
    }
}

void TIniFile::RenameSection(std::string_view oldName, std::string_view newName) {
    const int s = FindSection(oldName);
    if (s < 0) return;
    IndexForget(size_t(s));
    Sections[size_t(s)] = std::string(newName);
    if (sectionIndexValid && !newName.empty()) {
        auto [it, added] = sectionIndex.try_emplace(UpperText(newName), uint32_t(s));
        if (!added && it->second > uint32_t(s)) it->second = uint32_t(s);
    }
}

void TIniFile::RenameKey(std::string_view section, std::string_view oldKey, std::string_view newKey) {
    const int s = FindSection(section);
    if (s < 0) return;
    const size_t lineCount = SectionLines[size_t(s)].size();
    for (size_t j = 0; j < lineCount; ++j) {
        TLine& line = LineAt(size_t(s), j);
        const std::string_view text = LineText(line);
        const size_t eq = text.find('=');
        if (eq == std::string_view::npos) continue;
        if (SameText(text.substr(0, eq), oldKey)) {
            std::string renamed(newKey);
            renamed.append(text.substr(eq));
            SetLine(line, std::move(renamed));
            return;
        }
    }
}

void TIniFile::Clear() {
    Sections.clear();
    SectionLines.clear();
    flatLines.clear();
    ownedText.clear();
    InvalidateSectionIndex();
}

void TIniFile::ApplyKey(const std::string& key) {
    Key = key;
    if (Key.empty()) return;
    for (size_t s = 0; s < Sections.size(); ++s) {
        const size_t lineCount = SectionLines[s].size();
        if (lineCount == 0 || SameText(Sections[s], ExemptSection)) continue;
        for (size_t j = 0; j < lineCount; ++j) {
            TLine& line = LineAt(s, j);
            if (line.len & kOwned) {
                std::string& text = ownedText[line.pos];
                const size_t eq = text.find('=');
                if (eq == std::string::npos) continue;
                const size_t valueLen = TextCoDec::decodeInPlace(text.data() + eq + 1, text.size() - eq - 1, Key);
                text.resize(eq + 1 + valueLen);
            } else {
                char* text = buffer.get() + line.pos;
                const void* eqp = std::memchr(text, '=', line.len);
                if (!eqp) continue;
                const size_t eq = size_t(static_cast<const char*>(eqp) - text);
                // Deciphered in place: the plain value is never longer than the ciphered one.
                line.len = uint32_t(eq + 1 + TextCoDec::decodeInPlace(text + eq + 1, line.len - eq - 1, Key));
            }
        }
    }
}

void TIniFile::SetKey(const std::string& key) {
    Key = key;
    Modified = true;
}

std::string TIniFile::Serialize() const {
    std::string out;
    // Ciphered values are about 4/3 of the plain ones.
    out.reserve(Preamble.size() + bufferSize + bufferSize / (Key.empty() ? 8 : 2) + 1024);
    out.append(Preamble);
    for (size_t s = 0; s < Sections.size(); ++s) {
        const size_t lineCount = SectionLines[s].size();
        if (Sections[s].empty() || lineCount == 0) continue;
        out.append("[").append(Sections[s]).append("]\r\n");
        const bool cipher = !Key.empty() && !SameText(Sections[s], ExemptSection);
        for (size_t j = 0; j < lineCount; ++j) {
            const std::string_view text = LineText(LineAt(s, j));
            if (text.empty()) continue;
            const size_t eq = cipher ? text.find('=') : std::string_view::npos;
            if (eq == std::string_view::npos) {
                out.append(text);
            } else {
                out.append(text.substr(0, eq + 1));
                TextCoDec::encodeAppend(text.substr(eq + 1), Key, out);
            }
            out.append("\r\n");
        }
        if (!LineText(LineAt(s, lineCount - 1)).empty()) out.append("\r\n");
    }
    return out;
}

bool TIniFile::WriteTo(QIODevice& device) const {
    const std::string bytes = Serialize();
    constexpr size_t kChunk = 1 << 20;
    for (size_t pos = 0; pos < bytes.size(); pos += kChunk) {
        const size_t n = std::min(kChunk, bytes.size() - pos);
        if (device.write(bytes.data() + pos, qint64(n)) != qint64(n)) return false;
    }
    return true;
}

bool TIniFile::ReportWriteError() {
    if (ui) ui->ShowMessage("Write error to file " + FileName);
    return false;
}

bool TIniFile::UpdateFile() {
    if (Sections.empty()) Modified = false;
    if (!Modified || ReadOnly) return true;
    if (!WriteFileAtomically(FileName, [this](QIODevice& device) { return WriteTo(device); }))
        return ReportWriteError();
    return true;
}

}  // namespace orvisto
