#include "storage/MyIniFiles.h"

#include "platform/Paths.h"
#include "platform/TextUtils.h"
#include "platform/UserInterface.h"
#include "storage/SafeFile.h"
#include "storage/TextCoDec.h"

#include <QFile>
#include <QIODevice>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvisto {

namespace {

// The name part of a line: the text before its first "=" (the whole line when it has none).
std::string_view namePart(std::string_view line) {
    const size_t eq = line.find('=');
    return eq == std::string_view::npos ? line : line.substr(0, eq);
}

bool hasEquals(std::string_view line) { return line.find('=') != std::string_view::npos; }

bool pathExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Reads the whole file behind fd. False when fewer bytes than its size could be read.
bool readAll(int fd, std::string& out) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    if (st.st_size < 0 || uint64_t(st.st_size) >= 0x7fffffffu) return false;  // lines address 31 bits
    out.resize(size_t(st.st_size));
    size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    return got == out.size();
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
    const bool complete = readAll(fd, buffer);
    ::close(fd);
    if (!complete) {
        buffer.clear();
        return;
    }
    if (buffer.empty()) {
        ::unlink(FileName.c_str());
        return;
    }
    Parse();
}

TIniFile::~TIniFile() { UpdateFile(); }

void TIniFile::LoadFromBytes(std::string bytes) {
    buffer = std::move(bytes);
    Parse();
}

void TIniFile::Parse() {
    Sections.clear();
    SectionLines.clear();
    ownedText.clear();
    InvalidateSectionIndex();
    SectionCursor = KeyCursor = 0;

    // First pass: all lines into one flat list, so that each section's list is allocated once.
    std::vector<TLine> flat;
    std::vector<size_t> firstLine;  // per section, index into flat
    flat.reserve(buffer.size() / 24 + 16);

    const char* const base = buffer.data();
    const size_t size = buffer.size();
    size_t pos = 0;
    while (pos < size) {
        // Skip the run of line breaks, then take one line.
        while (pos < size && (base[pos] == '\r' || base[pos] == '\n')) ++pos;
        size_t end = pos;
        while (end < size && base[end] != '\r' && base[end] != '\n') ++end;
        std::string_view line = TrimView(std::string_view(base + pos, end - pos));
        pos = end;
        if (line.size() <= 1 || line.front() == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            if (line.size() > 2) {
                Sections.emplace_back(line.substr(1, line.size() - 2));
                firstLine.push_back(flat.size());
            }
            continue;
        }
        if (Sections.empty() || !hasEquals(line)) continue;
        flat.push_back(TLine{uint32_t(line.data() - base), uint32_t(line.size())});
    }

    SectionLines.resize(Sections.size());
    for (size_t s = 0; s < Sections.size(); ++s) {
        const size_t from = firstLine[s];
        const size_t to = s + 1 < Sections.size() ? firstLine[s + 1] : flat.size();
        SectionLines[s].assign(flat.begin() + long(from), flat.begin() + long(to));
    }
    Modified = false;
}

void TIniFile::SetLine(TLine& line, std::string text) {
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
    const size_t index = Sections.size() - 1;
    if (sectionIndexValid) sectionIndex.try_emplace(UpperText(name), uint32_t(index));
    return index;
}

int TIniFile::FindSection(std::string_view name) const {
    if (!sectionIndexValid) {
        sectionIndex.clear();
        sectionIndex.reserve(Sections.size());
        for (size_t i = 0; i < Sections.size(); ++i)
            if (!Sections[i].empty()) sectionIndex.try_emplace(UpperText(Sections[i]), uint32_t(i));
        sectionIndexValid = true;
    }
    if (name.empty()) return -1;  // an erased section has no name to be found by
    const auto it = sectionIndex.find(UpperText(name));
    return it == sectionIndex.end() ? -1 : int(it->second);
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
    const auto& lines = SectionLines[found];
    const size_t lineCount = lines.size();
    if (lineCount == 0) return defaultValue;
    const size_t lineStart = KeyCursor < lineCount ? KeyCursor : 0;
    for (size_t n = 0, j = lineStart; n < lineCount; ++n, j = j + 1 == lineCount ? 0 : j + 1) {
        const std::string_view text = LineText(lines[j]);
        const size_t eq = text.find('=');
        if (eq == std::string_view::npos) continue;
        if (SameText(TrimView(text.substr(0, eq)), key)) {
            KeyCursor = j;
            return text.substr(eq + 1);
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
    int s = FindSection(section);
    if (s < 0) s = int(AppendSection(section));
    auto& lines = SectionLines[size_t(s)];
    for (auto& line : lines) {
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
    lines.emplace_back();
    SetLine(lines.back(), std::move(added));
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
    Sections[size_t(s)].clear();
    SectionLines[size_t(s)].clear();
    InvalidateSectionIndex();
    Modified = true;
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    const int s = FindSection(section);
    if (s < 0) return;
    for (auto& line : SectionLines[size_t(s)]) {
        const std::string_view text = LineText(line);
        if (hasEquals(text) && SameText(namePart(text), key)) {
            // The empty line keeps its place, so the key cursor still points where it did.
            if (line.len & kOwned) ownedText[line.pos].clear();
            else line = TLine{};
            return;
        }
    }
}

void TIniFile::RenameSection(std::string_view oldName, std::string_view newName) {
    const int s = FindSection(oldName);
    if (s < 0) return;
    Sections[size_t(s)] = std::string(newName);
    InvalidateSectionIndex();
}

void TIniFile::RenameKey(std::string_view section, std::string_view oldKey, std::string_view newKey) {
    const int s = FindSection(section);
    if (s < 0) return;
    for (auto& line : SectionLines[size_t(s)]) {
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
    ownedText.clear();
    InvalidateSectionIndex();
}

void TIniFile::ApplyKey(const std::string& key) {
    Key = key;
    if (Key.empty()) return;
    for (size_t s = 0; s < Sections.size(); ++s) {
        if (SectionLines[s].empty() || SameText(Sections[s], ExemptSection)) continue;
        for (auto& line : SectionLines[s]) {
            if (line.len & kOwned) {
                std::string& text = ownedText[line.pos];
                const size_t eq = text.find('=');
                if (eq == std::string::npos) continue;
                const size_t valueLen = TextCoDec::decodeInPlace(text.data() + eq + 1, text.size() - eq - 1, Key);
                text.resize(eq + 1 + valueLen);
            } else {
                char* text = buffer.data() + line.pos;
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
    out.reserve(Preamble.size() + buffer.size() + buffer.size() / (Key.empty() ? 8 : 2) + 1024);
    out.append(Preamble);
    for (size_t s = 0; s < Sections.size(); ++s) {
        const auto& lines = SectionLines[s];
        if (Sections[s].empty() || lines.empty()) continue;
        out.append("[").append(Sections[s]).append("]\r\n");
        const bool cipher = !Key.empty() && !SameText(Sections[s], ExemptSection);
        for (const auto& line : lines) {
            const std::string_view text = LineText(line);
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
        if (!LineText(lines.back()).empty()) out.append("\r\n");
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
