#include "storage/IniStore_p.h"

#include "platform/Concurrency.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"
#include "platform/TextUtils.h"
#include "platform/UserInterface.h"
#include "storage/SafeFile.h"
#include "storage/StrongBox.h"
#include "storage/TextCoDec.h"
#include "texts/FixedTexts.h"

#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <latch>
#include <limits>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace orvisto {

namespace {

// Line breaks after the file's bytes, so that the parser can load 64 bytes at any line start.
constexpr size_t kBufferPadding = 64;

// Reads bytes [from, to) of the file behind fd to the same place of out. False when fewer could
// be read (the file shrank, or a read failed).
bool readRange(int fd, char* out, size_t from, size_t to) {
    while (from < to) {
        const ssize_t n = ::pread(fd, out + from, to - from, off_t(from));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        from += size_t(n);
    }
    return true;
}

// An ASCII key without blanks at its ends and without "=" is matched the cheap way when the
// line's start is ASCII too: the usual line is "Key=value".
bool isPlainAsciiKey(std::string_view key) {
    if (key.empty() || key.front() <= 32 || key.back() <= 32) return false; // also rejects bytes >= 0x80
    for (const char c : key)
        if (c == '=' || static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Whether a name part is plain ASCII without blanks at its ends: then it can equal an ASCII key
// only byte for byte (case aside), so a different length settles it.
bool isPlainAsciiName(std::string_view name) {
    if (name.empty() || static_cast<unsigned char>(name.front()) <= 32 ||
        static_cast<unsigned char>(name.back()) <= 32)
        return false;
    for (const char c : name)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// The line's name part (before its first "=", at eq), trimmed, equals key. plainName: the name
// part is plain ASCII without blanks at its ends (isPlainAsciiName).
bool nameMatches(std::string_view text, size_t eq, bool plainName, std::string_view key, bool plainAsciiKey) {
    if (eq > text.size()) return false; // no "="
    // Two plain ASCII names are equal only with the same length and letters.
    if (plainAsciiKey && plainName) return eq == key.size() && AsciiSameText(text.data(), key.data(), eq);
    return SameText(TrimView(text.substr(0, eq)), key);
}

} // namespace

void TIniStore::Open(bool readOnly) {
    const std::string& FileName = file.FileName;
    bool& ReadOnly = file.ReadOnly;
    int fd = -1;
    if (PathExists(FileName)) {
        // Only a regular file is opened: a FIFO or a device would block the reads, or, empty,
        // be taken for an empty file and deleted. Anything else is an empty document, never written.
        if (readOnly) {
            fd = OpenRegularFile(FileName, O_RDONLY);
            ReadOnly = true;
        } else {
            fd = OpenRegularFile(FileName, O_RDWR);
            if (fd < 0) {
                fd = OpenRegularFile(FileName, O_RDONLY);
                ReadOnly = true;
            }
        }
        if (fd < 0) return; // neither open succeeded: an empty document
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
    struct stat st;
    // Line positions are 31 bits: a file of 2 GB or more is treated as unreadable.
    if (::fstat(fd, &st) != 0 || st.st_size < 0 || uint64_t(st.st_size) >= 0x7fffffffu) {
        ::close(fd);
        return;
    }
    bufferSize = size_t(st.st_size);
    if (bufferSize == 0) {
        ::close(fd);
        ::unlink(FileName.c_str());
        return;
    }
    // A strong container is kept as read, unparsed and never written over, until its key opens it.
    char magic[kStrongMagicSize];
    if (bufferSize >= kStrongMagicSize && readRange(fd, magic, 0, kStrongMagicSize) &&
        LooksStrong(std::string_view(magic, kStrongMagicSize))) {
        sealed.resize(bufferSize);
        // Read short, it keeps only the magic line: it is still a container, and fails to open.
        if (!readRange(fd, sealed.data(), 0, bufferSize)) sealed.assign(magic, kStrongMagicSize);
        ::close(fd);
        bufferSize = 0;
        sealedWritable = !ReadOnly;
        ReadOnly = true;
        return;
    }
    // Not zero-filled first: every byte is read from the file.
    buffer = AllocateBuffer(bufferSize + kBufferPadding);
    std::memset(buffer.get() + bufferSize, '\n', kBufferPadding);
    const bool complete =
        Parse([this, fd](size_t from, size_t to) { return readRange(fd, buffer.get(), from, to); });
    ::close(fd);
    if (!complete) {
        Clear();
        buffer.reset();
        bufferSize = 0;
    }
}

TIniStore::~TIniStore() {
    if (file.StrongKey && buffer) WipeBytes(buffer.get(), bufferSize);
}

bool TIniStore::Unseal(std::shared_ptr<const TStrongKey> key) {
    if (sealed.empty() || !key) return false;
    const size_t size = StrongPlainSize(sealed.size());
    // Deciphered straight into the store's buffer: the plain text lies nowhere else.
    TBuffer plain = AllocateBuffer(size + kBufferPadding);
    if (!OpenStrong(*key, TSealedKind::Base, sealed, plain.get())) return false;
    buffer = std::move(plain);
    bufferSize = size;
    std::memset(buffer.get() + bufferSize, '\n', kBufferPadding);
    Parse();
    std::string().swap(sealed);
    file.ReadOnly = !sealedWritable;
    file.Key.clear();
    file.StrongKey = std::move(key);
    return true;
}

std::string_view TIniStore::PaddedBytes() const {
    return buffer ? std::string_view(buffer.get(), bufferSize + kBufferPadding) : std::string_view();
}

void TIniStore::LoadFromBytes(std::string bytes) {
    if (journal) journal->broken = true;
    bufferSize = bytes.size();
    buffer = AllocateBuffer(bufferSize + kBufferPadding);
    std::memcpy(buffer.get(), bytes.data(), bufferSize);
    std::memset(buffer.get() + bufferSize, '\n', kBufferPadding);
    Parse();
}

void TIniStore::SkipByteOrderMark() {
    if (bufferSize >= 3 && std::memcmp(buffer.get(), "\xEF\xBB\xBF", 3) == 0)
        std::memset(buffer.get(), '\n', 3);
}

bool TIniStore::LastLineComplete() const {
    for (size_t i = bufferSize; i > 0; --i) {
        const auto c = static_cast<unsigned char>(buffer.get()[i - 1]);
        // Every write-out ends its lines in CR LF: a last CR without its LF was cut between them.
        if (c == '\n') return true;
        if (c == '\r') return false;
        if (c > 32) return false;
    }
    return true;
}

bool TIniStore::Parse(const std::function<bool(size_t, size_t)>& read) {
    Sections.clear();
    SectionLines.clear();
    ownedText.clear();
    InvalidateSectionIndex();
    SectionCursor = KeyCursor = 0;
    file.Modified = false;
    const char* const base = buffer.get();
    const char* const end = base + bufferSize;
    // A stored line takes at least three bytes ("a=" and a break), the last one two, so a range
    // that starts a line holds at most this many.
    auto mostLines = [](size_t bytes) { return bytes / 3 + 2; };
    Sections.reserve(bufferSize / 128 + 8);
    SectionLines.reserve(bufferSize / 128 + 8);

    // A large file is read and parsed on two threads. Reading, the threads take parts of the file
    // in turn. Parsing, the parts start where sections do, so that no line and no section is cut;
    // the calling thread takes them from the front and the other from the back, so that a thread
    // held up leaves more of them to the other. The front parts' lines fill the line block from
    // its start, the back parts' lines a second stretch beyond the most the front could need, in
    // the order they were parsed: sections refer to their lines by index, so neither the gap nor
    // the order of the parts within the stretch matters.
    if (bufferSize >= file.Speed.parallelParseBytes) {
        constexpr size_t kParts = 16;
        const size_t backFirst = mostLines(bufferSize) + 2 * kParts;
        flatLines.Reset(2 * backFirst, true);

        std::atomic<size_t> nextRead{0};
        std::atomic<bool> readFailed{false};
        std::latch readsDone(2);
        // Reads the parts that come this thread's way; whether every part of the file was read.
        auto readParts = [&] {
            try {
                for (size_t p; (p = nextRead.fetch_add(1, std::memory_order_relaxed)) < kParts;)
                    if (read && !read(bufferSize * p / kParts, bufferSize * (p + 1) / kParts))
                        readFailed = true;
            } catch (...) {
                readFailed = true;
                readsDone.count_down();
                throw;
            }
            readsDone.arrive_and_wait();
            return !readFailed;
        };
        // Part p is [splits[p], splits[p + 1]); one that holds no section start is empty.
        const char* splits[kParts + 1];
        std::latch splitsKnown(1);
        std::mutex claims;
        size_t front = 0, back = kParts; // the parts not yet taken
        auto claim = [&](bool fromFront) {
            std::lock_guard lock(claims);
            if (front == back) return kParts;
            return fromFront ? front++ : --back;
        };

        size_t frontCount = 0;
        auto fromFront = [&] {
            if (!readParts()) return;
            // Only now: the mark's bytes may lie in a part the other thread read.
            SkipByteOrderMark();
            splits[0] = base;
            for (size_t p = 1; p < kParts; ++p) {
                const char* start = SectionStartAfter(base + bufferSize * p / kParts);
                splits[p] = start ? std::max(start, splits[p - 1]) : end;
            }
            splits[kParts] = end;
            splitsKnown.count_down();
            for (size_t p; (p = claim(true)) < kParts;)
                frontCount += ParseRange(splits[p], splits[p + 1], flatLines.data() + frontCount,
                                         uint32_t(frontCount), Sections, SectionLines);
        };
        struct TBackPart {
            bool taken = false;
            TSectionNames sections;
            TSectionLineList lines;
        };
        std::vector<TBackPart> backParts(kParts);
        size_t backCount = 0;
        auto fromBack = [&] {
            if (!readParts()) return;
            splitsKnown.wait();
            for (size_t p; (p = claim(false)) < kParts;) {
                TBackPart& part = backParts[p];
                part.taken = true;
                const size_t bytes = size_t(splits[p + 1] - splits[p]);
                part.sections.reserve(bytes / 128 + 8);
                part.lines.reserve(bytes / 128 + 8);
                backCount += ParseRange(splits[p], splits[p + 1], flatLines.data() + backFirst + backCount,
                                        uint32_t(backFirst + backCount), part.sections, part.lines);
            }
        };
        if (RunTogether(fromFront, fromBack)) {
            if (readFailed) return false;
            // The back parts follow the front ones in the file, in the order of their numbers.
            for (TBackPart& part : backParts) {
                if (!part.taken) continue;
                for (std::string& name : part.sections) Sections.push_back(std::move(name));
                for (TSectionLines& lines : part.lines) SectionLines.push_back(std::move(lines));
            }
            flatLines.SetSize(backCount != 0 ? backFirst + backCount : frontCount);
            return true;
        }
        // No thread to be had: one part after all.
    }
    flatLines.Reset(mostLines(bufferSize) + 2);
    if (read && !read(0, bufferSize)) return false;
    SkipByteOrderMark();
    flatLines.SetSize(ParseRange(base, end, flatLines.data(), 0, Sections, SectionLines));
    return true;
}

const char* TIniStore::SectionStartAfter(const char* from) const {
    // The first line that starts after from and is a section header, or null.
    const char* const end = buffer.get() + bufferSize;
    const char* p = from;
    while (p < end && *p != '\r' && *p != '\n') ++p;
    while (p < end) {
        while (p < end && (*p == '\r' || *p == '\n')) ++p;
        const char* q = p;
        while (q < end && *q != '\r' && *q != '\n') ++q;
        const std::string_view line = TrimView(std::string_view(p, size_t(q - p)));
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') return p;
        p = q;
    }
    return nullptr;
}

namespace {

// Bit i set: byte i of the 64 at p is a CR or LF, an "=", a byte of 0x80 or above.
struct TBlockMasks {
    uint64_t breaks, equalSigns, highBytes;
};

// The baseline: 16 bytes a step.
struct TNarrowScan {
    static inline __attribute__((always_inline)) TBlockMasks Masks(const char* p) {
        TBlockMasks m{0, 0, 0};
#if defined(__SSE2__)
        const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), eqs = _mm_set1_epi8('=');
        for (int i = 0; i < 4; ++i) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
            m.breaks |= uint64_t(uint32_t(
                            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)))))
                        << (16 * i);
            m.equalSigns |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, eqs)))) << (16 * i);
            m.highBytes |= uint64_t(uint32_t(_mm_movemask_epi8(v))) << (16 * i);
        }
#else
        for (int i = 0; i < 64; ++i) {
            const auto c = static_cast<unsigned char>(p[i]);
            m.breaks |= uint64_t(c == '\r' || c == '\n') << i;
            m.equalSigns |= uint64_t(c == '=') << i;
            m.highBytes |= uint64_t(c >= 0x80) << i;
        }
#endif
        return m;
    }
};

#if defined(__x86_64__) && defined(__GNUC__)
#define ORVISTO_WIDE_SCAN 1
#define ORVISTO_WIDE_TARGET "avx2,bmi,bmi2,popcnt"
// With AVX2: 32 bytes a step. Only ever inlined into ParseRangeWide, which has the same target.
struct TWideScan {
    static inline __attribute__((target(ORVISTO_WIDE_TARGET))) TBlockMasks Masks(const char* p) {
        const __m256i cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n'), eqs = _mm256_set1_epi8('=');
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const uint64_t breaksLo = uint32_t(
            _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(lo, cr), _mm256_cmpeq_epi8(lo, lf))));
        const uint64_t breaksHi = uint32_t(
            _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(hi, cr), _mm256_cmpeq_epi8(hi, lf))));
        const uint64_t eqsLo = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, eqs)));
        const uint64_t eqsHi = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, eqs)));
        const uint64_t highLo = uint32_t(_mm256_movemask_epi8(lo)),
                       highHi = uint32_t(_mm256_movemask_epi8(hi));
        return {breaksLo | breaksHi << 32, eqsLo | eqsHi << 32, highLo | highHi << 32};
    }
};

bool hasWideScan() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
               __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    }();
    return has;
}
#endif

// Bits 0 .. n-1 (n below 64).
inline uint64_t bitsBelow(unsigned n) {
    return (uint64_t(1) << n) - 1;
}

} // namespace

size_t TIniStore::ParseRange(const char* begin, const char* end, TLine* firstOut, uint32_t firstIndex,
                             TSectionNames& sections, TSectionLineList& sectionLines) {
#if ORVISTO_WIDE_SCAN
    if (file.Speed.wideScan && hasWideScan())
        return ParseRangeWide(begin, end, firstOut, firstIndex, sections, sectionLines);
#endif
    return ParseRangeWith<TNarrowScan>(begin, end, firstOut, firstIndex, sections, sectionLines);
}

#if ORVISTO_WIDE_SCAN
// The same work compiled for processors with AVX2 and BMI: everything it calls is inlined into it,
// the masks with 32 bytes a step and the bit scans with single instructions.
__attribute__((flatten, target(ORVISTO_WIDE_TARGET))) size_t
TIniStore::ParseRangeWide(const char* begin, const char* end, TLine* firstOut, uint32_t firstIndex,
                          TSectionNames& sections, TSectionLineList& sectionLines) {
    return ParseRangeWith<TWideScan>(begin, end, firstOut, firstIndex, sections, sectionLines);
}
#endif

template <class TScan>
size_t TIniStore::ParseRangeWith(const char* begin, const char* end, TLine* firstOut, uint32_t firstIndex,
                                 TSectionNames& sections, TSectionLineList& sectionLines) {
    const char* const base = buffer.get();
    TLine* out = firstOut;
    bool inSection = false;
    auto closeSection = [&] {
        if (inSection)
            sectionLines.back().count = uint32_t(firstIndex + (out - firstOut) - sectionLines.back().first);
    };
    // One line [b, e) with its first "=" (null when none) and whether a byte of 0x80 or above comes
    // before that "=".
    auto takeLine = [&](const char* b, const char* e, const char* firstEquals, bool highName)
        __attribute__((always_inline)) {
        if (static_cast<unsigned char>(*b) <= 32 || static_cast<unsigned char>(e[-1]) <= 32) {
            // Trimming never removes an "=", so firstEquals stays where it is.
            while (b < e && static_cast<unsigned char>(*b) <= 32) ++b;
            while (e > b && static_cast<unsigned char>(e[-1]) <= 32) --e;
        }
        const size_t len = size_t(e - b);
        if (len <= 1 || *b == ';') return;
        if (*b == '[' && e[-1] == ']') {
            if (len > 2) {
                closeSection();
                sections.emplace_back(b + 1, len - 2);
                sectionLines.emplace_back().first = uint32_t(firstIndex + (out - firstOut));
                inSection = true;
            }
            return;
        }
        if (!firstEquals || !inSection) return;
        // The line is trimmed, so its name part starts with a byte above 32 unless it is empty.
        const bool plainName =
            !highName && firstEquals > b && static_cast<unsigned char>(firstEquals[-1]) > 32;
        *out++ = TLine{uint32_t(b - base), uint32_t(len),
                       uint32_t(firstEquals - b) | (plainName ? kPlainName : 0u)};
    };

    // The range is taken 64 bytes at a time (the buffer is padded with line breaks, so a block may
    // run past the range's end; bytes from the end on count as breaks). A line starts at a byte
    // that is no break after one that is, and ends at the next break; a line running on past a
    // block is carried into the next one.
    const char* open = nullptr;       // start of the line carried over, or null
    const char* openEquals = nullptr; // its first "=" so far
    bool openHigh = false;            // a byte of 0x80 or above before that "=" (or so far)
    uint64_t breakBefore = 1;         // the byte before the block is a break (or the range's start)
    for (const char* block = begin; block < end; block += 64) {
        TBlockMasks m = TScan::Masks(block);
        if (end - block < 64) m.breaks |= ~bitsBelow(unsigned(end - block));
        const uint64_t shifted = (m.breaks << 1) | breakBefore;
        uint64_t starts = ~m.breaks & shifted;
        uint64_t ends = m.breaks & ~shifted;
        breakBefore = m.breaks >> 63;

        if (open) {
            if (!ends) {
                // The line runs on through this block too.
                if (!openEquals) {
                    if (m.equalSigns) {
                        const unsigned eq = unsigned(__builtin_ctzll(m.equalSigns));
                        openEquals = block + eq;
                        openHigh |= (m.highBytes & bitsBelow(eq)) != 0;
                    } else {
                        openHigh |= m.highBytes != 0;
                    }
                }
                continue;
            }
            const unsigned stop = unsigned(__builtin_ctzll(ends));
            ends &= ends - 1;
            if (!openEquals) {
                const uint64_t equalsBefore = m.equalSigns & bitsBelow(stop);
                if (equalsBefore) {
                    const unsigned eq = unsigned(__builtin_ctzll(equalsBefore));
                    openEquals = block + eq;
                    openHigh |= (m.highBytes & bitsBelow(eq)) != 0;
                }
            }
            takeLine(open, block + stop, openEquals, openHigh);
            open = nullptr;
        }
        while (starts) {
            const unsigned start = unsigned(__builtin_ctzll(starts));
            starts &= starts - 1;
            const uint64_t fromStart = ~bitsBelow(start);
            if (!ends) {
                // The line runs on past this block.
                open = block + start;
                const uint64_t equalsAfter = m.equalSigns & fromStart;
                if (equalsAfter) {
                    const unsigned eq = unsigned(__builtin_ctzll(equalsAfter));
                    openEquals = block + eq;
                    openHigh = (m.highBytes & fromStart & bitsBelow(eq)) != 0;
                } else {
                    openEquals = nullptr;
                    openHigh = (m.highBytes & fromStart) != 0;
                }
                break;
            }
            const unsigned stop = unsigned(__builtin_ctzll(ends));
            ends &= ends - 1;
            const uint64_t inLine = fromStart & bitsBelow(stop);
            const uint64_t equalsIn = m.equalSigns & inLine;
            if (equalsIn) {
                const unsigned eq = unsigned(__builtin_ctzll(equalsIn));
                takeLine(block + start, block + stop, block + eq,
                         (m.highBytes & inLine & bitsBelow(eq)) != 0);
            } else {
                takeLine(block + start, block + stop, nullptr, false);
            }
        }
    }
    // A line still open ran into the range's end (only the file's last line can: the padding).
    if (open) takeLine(open, end, openEquals, openHigh);
    closeSection();
    return size_t(out - firstOut);
}

void TIniStore::SetLine(TLine& line, std::string text) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos)
        line.eq = kNoEquals;
    else
        line.eq = uint32_t(eq) | (isPlainAsciiName(std::string_view(text).substr(0, eq)) ? kPlainName : 0u);
    if (line.len & kOwned) {
        ownedText[line.pos] = std::move(text);
        return;
    }
    ownedText.push_back(std::move(text));
    line.pos = uint32_t(ownedText.size() - 1);
    line.len = kOwned;
}

size_t TIniStore::AppendSection(std::string_view name) {
    Sections.emplace_back(name);
    SectionLines.emplace_back();
    SectionLines.back().first = uint32_t(flatLines.size());
    const size_t index = Sections.size() - 1;
    if (sectionIndexValid) IndexAdd(name, uint32_t(index));
    return index;
}

namespace {

// A hash of the name's upper case, so that names equal case aside hash alike.
uint64_t NameHash(std::string_view name) {
    char upper[64];
    if (name.size() <= sizeof upper && IsAscii(name)) {
        for (size_t i = 0; i < name.size(); ++i) {
            const char c = name[i];
            upper[i] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        }
        return std::hash<std::string_view>()(std::string_view(upper, name.size()));
    }
    return std::hash<std::string_view>()(UpperText(name));
}

} // namespace

const TIniStore::TIndexSlot* TIniStore::IndexFind(std::string_view name, uint64_t hash) const {
    if (sectionIndex.empty()) return nullptr;
    const size_t mask = sectionIndex.size() - 1;
    const uint32_t tag = uint32_t(hash >> 32);
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const TIndexSlot& slot = sectionIndex[i];
        if (slot.section == kFreeSlot) return nullptr;
        if (slot.section != kErasedSlot && slot.tag == tag && SameText(Sections[slot.section], name))
            return &slot;
    }
}

TIniStore::TIndexSlot& TIniStore::IndexAdd(std::string_view name, uint32_t section) {
    const uint64_t hash = NameHash(name);
    if (const TIndexSlot* known = IndexFind(name, hash)) {
        if (known->section != section) duplicateNames = true;
        return const_cast<TIndexSlot&>(*known);
    }
    if ((indexFilled + 1) * 2 > sectionIndex.size())
        IndexRebuild(std::max<size_t>(64, sectionIndex.size() * 2));
    const size_t mask = sectionIndex.size() - 1;
    size_t i = hash & mask;
    while (sectionIndex[i].section != kFreeSlot && sectionIndex[i].section != kErasedSlot) i = (i + 1) & mask;
    if (sectionIndex[i].section == kFreeSlot) ++indexFilled;
    sectionIndex[i] = {uint32_t(hash >> 32), section};
    return sectionIndex[i];
}

void TIniStore::IndexRebuild(size_t slotCount) {
    std::vector<TIndexSlot, TLargeAllocator<TIndexSlot>> old(slotCount);
    old.swap(sectionIndex);
    indexFilled = 0;
    const size_t mask = sectionIndex.size() - 1;
    for (const TIndexSlot& slot : old) {
        if (slot.section == kFreeSlot || slot.section == kErasedSlot) continue;
        const uint64_t hash = NameHash(Sections[slot.section]);
        size_t i = hash & mask;
        while (sectionIndex[i].section != kFreeSlot) i = (i + 1) & mask;
        sectionIndex[i] = slot;
        ++indexFilled;
    }
}

int TIniStore::FindSection(std::string_view name) const {
    if (name.empty()) return -1; // an erased section has no name to be found by
    if (sectionIndexValid) {
        const TIndexSlot* slot = IndexFind(name, NameHash(name));
        return slot ? int(slot->section) : -1;
    }
    for (size_t i = 0; i < Sections.size(); ++i)
        if (SameText(Sections[i], name)) return int(i);
    return -1;
}

int TIniStore::FirstSectionForWrite(std::string_view name) {
    // Writes search from the first section; an index keeps many writes into a large base cheap.
    if (!sectionIndexValid) {
        size_t slotCount = 64;
        while (slotCount < 2 * Sections.size() + 2) slotCount *= 2;
        sectionIndex.assign(slotCount, TIndexSlot());
        indexFilled = 0;
        duplicateNames = false;
        for (size_t i = 0; i < Sections.size(); ++i)
            if (!Sections[i].empty()) IndexAdd(Sections[i], uint32_t(i));
        sectionIndexValid = true;
    }
    return FindSection(name);
}

void TIniStore::IndexForget(size_t s) {
    // Section s loses its name: the next section of that name, if any, becomes the first one.
    if (!sectionIndexValid) return;
    if (Sections[s].empty()) return;
    const TIndexSlot* slot = IndexFind(Sections[s], NameHash(Sections[s]));
    if (!slot || slot->section != uint32_t(s)) return;
    // The slot stays taken (erased), so that the searches for other names still pass it.
    const_cast<TIndexSlot*>(slot)->section = kErasedSlot;
    // Only a document with two sections of one name has another to look for.
    if (!duplicateNames) return;
    for (size_t i = s + 1; i < Sections.size(); ++i)
        if (SameText(Sections[i], Sections[s])) {
            IndexAdd(Sections[i], uint32_t(i));
            break;
        }
}

const TIniStore::TLine* TIniStore::FindLine(TCursorRef c, std::string_view section,
                                            std::string_view key) const {
    const size_t count = Sections.size();
    if (count == 0) return nullptr;
    // Search from the cursor forward, wrapping round, each section at most once. Reading in file
    // order meets the cursor's own section nearly every time.
    size_t found = c.section;
    const std::string* cursorName = c.section < count ? &Sections[c.section] : nullptr;
    if (!cursorName || cursorName->size() != section.size() ||
        !SameBytes(cursorName->data(), section.data(), section.size())) {
        const size_t start = c.section < count ? c.section : 0;
        found = count;
        // Reading in file order, the section is the one after the cursor's, spelled the same.
        const size_t after = start + 1;
        if (after < count && Sections[after].size() == section.size() &&
            SameBytes(Sections[after].data(), section.data(), section.size()) &&
            !SameText(Sections[start], section)) {
            c.section = after;
            c.key = 0;
            return FindKeyInSection(c.key, after, key);
        }
        for (size_t n = 0, i = start; n < count; ++n, i = i + 1 == count ? 0 : i + 1) {
            if (SameText(Sections[i], section)) {
                found = i;
                break;
            }
        }
        if (found == count) return nullptr;
        if (found != c.section) {
            c.section = found;
            c.key = 0;
        }
    }
    return FindKeyInSection(c.key, found, key);
}

const TIniStore::TLine* TIniStore::FindKeyInSection(size_t& keyCursor, size_t found,
                                                    std::string_view key) const {
    const TSectionLines& lines = SectionLines.data()[found];
    const size_t lineCount = lines.size();
    if (lineCount == 0) return nullptr;
    const size_t lineStart = keyCursor < lineCount ? keyCursor : 0;
    const size_t k = key.size();

    // Reading in file order: the key is that of the cursor's line (read again) or of the next one.
    // A plain name spelled exactly as the key settles a line with one compare of eq and the bytes.
    if (k < kPlainName) {
        // Both indexes are below lineCount.
        auto lineAt = [&](size_t j) -> const TLine& {
            return j < lines.count ? flatLines.data()[lines.first + j] : lines.extra.data()[j - lines.count];
        };
        const uint32_t plainEq = kPlainName | uint32_t(k);
        const TLine& first = lineAt(lineStart);
        if (first.eq == plainEq && SameBytes(LineData(first), key.data(), k)) {
            keyCursor = lineStart;
            return &first;
        }
        const size_t next = lineStart + 1 == lineCount ? 0 : lineStart + 1;
        const TLine& second = lineAt(next);
        if (next != lineStart && second.eq == plainEq && SameBytes(LineData(second), key.data(), k)) {
            // The key equals a plain name, so it is plain too. The search starts at the cursor's
            // line: the next one is the answer only when that one does not match.
            const bool firstMatches =
                (first.eq & kPlainName) ? first.eq == plainEq && AsciiSameText(LineData(first), key.data(), k)
                                        : nameMatches(LineText(first), EqualsAt(first), false, key, true);
            keyCursor = firstMatches ? lineStart : next;
            return firstMatches ? &first : &second;
        }
    }

    const bool plainKey = isPlainAsciiKey(key);
    const uint32_t plainEq = plainKey && k < kPlainName ? kPlainName | uint32_t(k) : 0;
    for (size_t n = 0, j = lineStart; n < lineCount; ++n, j = j + 1 == lineCount ? 0 : j + 1) {
        const TLine& line = LineAt(found, j);
        // A plain name of another length than a plain key is not it.
        if (plainEq && (line.eq & kPlainName) && line.eq != plainEq) continue;
        if (nameMatches(LineText(line), EqualsAt(line), (line.eq & kPlainName) != 0, key, plainKey)) {
            keyCursor = j;
            return &line;
        }
    }
    return nullptr;
}

void TIniStore::AddKey(TKeyList& list, std::string_view key, std::string_view defaultValue) {
    const std::string_view k = key;
    const bool plain = k.size() < kPlainName && isPlainAsciiKey(k);
    const bool differs =
        plain && !list.keys.empty() && list.plainEq.back() != 0 &&
        (list.keys.back().size() != k.size() || !AsciiSameText(list.keys.back().data(), k.data(), k.size()));
    list.keys.emplace_back(k);
    list.defaults.emplace_back(defaultValue);
    list.plainEq.push_back(plain ? kPlainName | uint32_t(k.size()) : 0u);
    list.notPrevious.push_back(differs ? 1 : 0);
}

void TIniStore::ReadKeysWith(TCursorRef c, std::string_view section, const TKeyList& list,
                             std::string_view* values) const {
    const size_t n = list.size();
    if (n == 0) return;
    const size_t count = Sections.size();
    auto spelledAs = [&](size_t i) {
        const std::string& name = Sections.data()[i];
        return name.size() == section.size() && SameBytes(name.data(), section.data(), section.size());
    };
    // Whether the key cursor's line has a plain name that is the previous key, case aside: then a
    // key that can never equal that one is looked for on the next line first, and found there
    // when the section is read in its own order.
    bool exactAtCursor = false;
    size_t s = c.section;
    if (s < count &&
        (spelledAs(s) || (s + 1 < count && spelledAs(s + 1) && !SameText(Sections[s], section)))) {
        // The cursor's section, or (reading in file order) the next one: the search would find
        // exactly that one, as in ReadView.
        if (!spelledAs(s)) {
            c.section = ++s;
            c.key = 0;
        }
        if (!KeyAtCursor(c.key, SectionLines[s], list.keys[0], values[0], exactAtCursor)) {
            exactAtCursor = false;
            const TLine* line = FindKeyInSection(c.key, s, list.keys[0]);
            values[0] = line ? ValueOf(*line) : std::string_view(list.defaults[0]);
        }
    } else {
        if (!FindAtCursor(c, section, list.keys[0], values[0])) {
            const TLine* line = FindLine(c, section, list.keys[0]);
            values[0] = line ? ValueOf(*line) : std::string_view(list.defaults[0]);
        }
        // Found, the section is now the cursor's: each later read of it would find it there
        // again, so only its lines are searched. Not found, no later read finds it either.
        s = c.section;
        if (s >= count || !SameText(Sections[s], section)) {
            for (size_t i = 1; i < n; ++i) values[i] = list.defaults[i];
            return;
        }
        const TSectionLines& lines = SectionLines[s];
        const size_t j = c.key;
        const TLine* const line = flatLines.data() + lines.first + j;
        exactAtCursor = j < lines.count && list.plainEq[0] != 0 && line->eq == list.plainEq[0] &&
                        !(line->len & kOwned) &&
                        values[0].data() == buffer.get() + line->pos + list.keys[0].size() + 1 &&
                        SameBytes(buffer.get() + line->pos, list.keys[0].data(), list.keys[0].size());
    }
    const TSectionLines& lines = SectionLines[s];
    const TLine* const flat = flatLines.data() + lines.first;
    const char* const bytes = buffer.get();
    const std::string* const keys = list.keys.data();
    const std::string* const defaults = list.defaults.data();
    const uint32_t* const plainEq = list.plainEq.data();
    const uint8_t* const notPrevious = list.notPrevious.data();
    for (size_t i = 1; i < n; ++i) {
        const std::string_view key(keys[i]);
        if (exactAtCursor && notPrevious[i]) {
            const size_t j = c.key + 1;
            if (j < lines.count) {
                const TLine& line = flat[j];
                // Plain names and keys are the same exactly when their ASCII upper cases are.
                if (line.eq == plainEq[i] && !(line.len & kOwned) &&
                    AsciiSameText(bytes + line.pos, key.data(), key.size())) {
                    c.key = j;
                    values[i] =
                        std::string_view(bytes + line.pos + key.size() + 1, line.len - key.size() - 1);
                    continue;
                }
            }
        }
        if (KeyAtCursor(c.key, lines, key, values[i], exactAtCursor)) continue;
        exactAtCursor = false;
        const TLine* line = FindKeyInSection(c.key, s, key);
        values[i] = line ? ValueOf(*line) : std::string_view(defaults[i]);
    }
}

TIniStore::TLine* TIniStore::FindLineForWrite(std::string_view section, std::string_view key, int& s) {
    s = FirstSectionForWrite(section);
    if (s < 0) return nullptr;
    const size_t lineCount = SectionLines[size_t(s)].size();
    for (size_t j = 0; j < lineCount; ++j) {
        TLine& line = LineAt(size_t(s), j);
        const std::string_view text = LineText(line);
        const size_t eq = text.find('=');
        if (eq != std::string_view::npos && SameText(text.substr(0, eq), key)) return &line;
    }
    return nullptr;
}

namespace {

// The value as the parser reads it back: the line is trimmed of bytes of 32 and below at its end,
// and a line break would end it and start a line of its own (another key, or a section header).
void appendStoredValue(std::string& out, std::string_view value) {
    while (!value.empty() && static_cast<unsigned char>(value.back()) <= 32) value.remove_suffix(1);
    const size_t at = out.size();
    out.append(value);
    for (size_t i = at; i < out.size(); ++i)
        if (out[i] == '\r' || out[i] == '\n') out[i] = ' ';
}

} // namespace

void TIniStore::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    file.Modified = true;
    int s;
    TLine* const line = FindLineForWrite(section, key, s);
    if (s < 0) s = int(AppendSection(section));
    Touch(size_t(s));
    if (line) {
        // The stored spelling of the key survives: everything up to its first "=" is kept.
        const std::string_view text = LineText(*line);
        const size_t eq = text.find('=');
        std::string updated;
        updated.reserve(eq + 1 + value.size());
        updated.append(text.substr(0, eq + 1));
        appendStoredValue(updated, value);
        SetLine(*line, std::move(updated));
        return;
    }
    std::string added;
    added.reserve(key.size() + 1 + value.size());
    added.append(key).append("=");
    appendStoredValue(added, value);
    auto& extra = SectionLines[size_t(s)].extra;
    extra.emplace_back();
    SetLine(extra.back(), std::move(added));
}

void TIniStore::EraseSection(std::string_view section) {
    // A write: found through the index, so erasing many records is no scan per record.
    const int s = FirstSectionForWrite(section);
    if (s < 0) return;
    Touch(size_t(s));
    IndexForget(size_t(s));
    Sections[size_t(s)].clear();
    ClearLines(size_t(s));
    file.Modified = true;
}

void TIniStore::WriteSection(std::string_view section, TIniFile::TNewSection&& lines) {
    EraseSection(section);
    if (lines.lines.empty()) return;
    file.Modified = true;
    int s = FirstSectionForWrite(section);
    if (s >= 0) {
        // Another section of that name follows (a damaged file): WriteString would write into it,
        // and so does this, key by key.
        for (const std::string& line : lines.lines) {
            const size_t eq = line.find('=');
            WriteString(section, std::string_view(line).substr(0, eq), std::string_view(line).substr(eq + 1));
        }
        return;
    }
    s = int(AppendSection(section));
    auto& extra = SectionLines[size_t(s)].extra;
    extra.reserve(lines.lines.size());
    for (std::string& line : lines.lines) {
        extra.emplace_back();
        SetLine(extra.back(), std::move(line));
    }
}

void TIniStore::DeleteKey(std::string_view section, std::string_view key) {
    int s;
    TLine* const line = FindLineForWrite(section, key, s);
    if (!line) return;
    Touch(size_t(s));
    file.Modified = true;
    // The empty line keeps its place, so the key cursor still points where it did.
    if (line->len & kOwned)
        ownedText[line->pos].clear();
    else
        *line = TLine{};
    line->eq = kNoEquals;
}

void TIniStore::RenameSection(std::string_view oldName, std::string_view newName) {
    const int s = FindSection(oldName);
    if (s < 0) return;
    Touch(size_t(s));
    file.Modified = true;
    IndexForget(size_t(s));
    Sections[size_t(s)] = std::string(newName);
    if (sectionIndexValid && !newName.empty()) {
        TIndexSlot& slot = IndexAdd(newName, uint32_t(s));
        if (slot.section > uint32_t(s)) slot.section = uint32_t(s);
    }
}

void TIniStore::RenameKey(std::string_view section, std::string_view oldKey, std::string_view newKey) {
    int s;
    TLine* const line = FindLineForWrite(section, oldKey, s);
    if (!line) return;
    Touch(size_t(s));
    file.Modified = true;
    const std::string_view text = LineText(*line);
    std::string renamed(newKey);
    renamed.append(text.substr(text.find('=')));
    SetLine(*line, std::move(renamed));
}

namespace {

// The upper case under which names are compared (SameText), into out; ASCII without allocation
// once out has grown.
void foldName(std::string_view name, std::string& out) {
    if (!IsAscii(name)) {
        out = UpperText(name);
        return;
    }
    out.assign(name);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
}

uint64_t lengthBit(size_t n) {
    return uint64_t(1) << (n < 63 ? n : 63);
}

} // namespace

void TIniFile::TKeyChanges::Add(std::string_view oldKey, std::string_view newKey, bool erase) {
    std::string folded;
    foldName(oldKey, folded);
    // A second change of the same old key would find no line left: the first one stands.
    if (!byFoldedKey.emplace(folded, uint32_t(newKeys.size())).second) return;
    // A folded key that is not ASCII is never the upper case of an ASCII name.
    if (IsAscii(folded) && !folded.empty()) {
        lengths |= lengthBit(folded.size());
        const auto last = static_cast<unsigned char>(folded.back());
        lastBytes[last >> 6] |= uint64_t(1) << (last & 63);
    }
    foldedKeys.push_back(std::move(folded));
    newKeys.emplace_back(newKey);
    erases.push_back(erase ? 1 : 0);
}

void TIniFile::TKeyChanges::Rename(std::string_view oldKey, std::string_view newKey) {
    Add(oldKey, newKey, false);
}

void TIniFile::TKeyChanges::Delete(std::string_view oldKey) {
    Add(oldKey, {}, true);
}

int TIniFile::TKeyChanges::Find(std::string_view name, std::string& folded) const {
    if (name.empty()) return -1;
    if (IsAscii(name)) {
        // Most names of a record are no key to change: their length or last letter tells.
        if (!(lengths & lengthBit(name.size()))) return -1;
        auto last = static_cast<unsigned char>(name.back());
        if (last >= 'a' && last <= 'z') last = static_cast<unsigned char>(last - 'a' + 'A');
        if (!(lastBytes[last >> 6] & (uint64_t(1) << (last & 63)))) return -1;
        if (foldedKeys.size() <= 16) {
            for (size_t c = 0; c < foldedKeys.size(); ++c)
                if (foldedKeys[c].size() == name.size() &&
                    AsciiSameText(foldedKeys[c].data(), name.data(), name.size()))
                    return int(c);
            return -1;
        }
    }
    // A name of other letters may fold onto an ASCII key ("ıd" onto "ID"), changing its length.
    foldName(name, folded);
    const auto found = byFoldedKey.find(folded);
    return found == byFoldedKey.end() ? -1 : int(found->second);
}

void TIniStore::ChangeKeys(std::string_view section, const TIniFile::TKeyChanges& changes) {
    if (changes.empty()) return;
    const int s = FirstSectionForWrite(section);
    if (s < 0) return;
    // Which changes have found their line: each takes only the first line of its old key.
    const size_t count = changes.newKeys.size();
    uint64_t doneSmall = 0;
    std::vector<uint8_t> doneLarge(count > 64 ? count : 0);
    auto takeOnce = [&](size_t c) {
        if (count > 64) return !std::exchange(doneLarge[c], uint8_t(1));
        const uint64_t bit = uint64_t(1) << c;
        const bool first = !(doneSmall & bit);
        doneSmall |= bit;
        return first;
    };
    std::string folded;
    const size_t lineCount = SectionLines[size_t(s)].size();
    for (size_t j = 0; j < lineCount; ++j) {
        TLine& line = LineAt(size_t(s), j);
        if (line.eq == kNoEquals) continue;
        const std::string_view text = LineText(line);
        const size_t eq = EqualsAt(line);
        const int found = changes.Find(text.substr(0, eq), folded);
        if (found < 0 || !takeOnce(size_t(found))) continue;
        Touch(size_t(s));
        file.Modified = true;
        const size_t c = size_t(found);
        if (changes.erases[c]) {
            // The empty line keeps its place, as DeleteKey leaves it.
            if (line.len & kOwned)
                ownedText[line.pos].clear();
            else
                line = TLine{};
            line.eq = kNoEquals;
            continue;
        }
        const std::string& newKey = changes.newKeys[c];
        if (newKey.size() == eq) {
            // A name of the same length is written over the old one where the line lies (the
            // buffer holds plain text already), so the line stays one of the file's.
            char* name = (line.len & kOwned) ? ownedText[line.pos].data() : buffer.get() + line.pos;
            std::memcpy(name, newKey.data(), eq);
            line.eq = uint32_t(eq) | (isPlainAsciiName(newKey) ? kPlainName : 0u);
            continue;
        }
        std::string renamed;
        renamed.reserve(newKey.size() + text.size() - eq);
        renamed.append(newKey).append(text.substr(eq));
        SetLine(line, std::move(renamed));
    }
}

void TIniStore::Clear() {
    if (journal) journal->broken = true;
    Sections.clear();
    SectionLines.clear();
    flatLines.clear();
    ownedText.clear();
    InvalidateSectionIndex();
}

void TIniStore::ApplyKey(const std::string& key) {
    file.Key = key;
    if (key.empty()) return;
    // A large document is deciphered on two threads, in runs of sections with about as many lines
    // each that the threads take in turn (so one held up leaves more of them to the other); each
    // line is deciphered by one of them.
    const size_t count = Sections.size();
    if (bufferSize >= file.Speed.parallelParseBytes && count > 1) {
        constexpr size_t kRuns = 32;
        size_t lines = 0;
        for (size_t s = 0; s < count; ++s) lines += SectionLines[s].size();
        size_t runStart[kRuns + 1];
        runStart[0] = 0;
        size_t s = 0, seen = 0;
        for (size_t r = 1; r < kRuns; ++r) {
            while (s < count && seen < lines * r / kRuns) seen += SectionLines[s++].size();
            runStart[r] = s;
        }
        runStart[kRuns] = count;
        TakeInTurn(kRuns, [&](size_t r, size_t) { DecipherSections(runStart[r], runStart[r + 1]); });
        return;
    }
    DecipherSections(0, count);
}

void TIniStore::DecipherSections(size_t from, size_t to) {
    const TextCoDec::TKeyPattern key(file.Key);
    for (size_t s = from; s < to; ++s) {
        const size_t lineCount = SectionLines[s].size();
        if (lineCount == 0 || SameText(Sections[s], file.ExemptSection)) continue;
        for (size_t j = 0; j < lineCount; ++j) {
            TLine& line = LineAt(s, j);
            if (line.len & kOwned) {
                std::string& text = ownedText[line.pos];
                const size_t eq = text.find('=');
                if (eq == std::string::npos) continue;
                const size_t valueLen =
                    TextCoDec::decodeInPlace(text.data() + eq + 1, text.size() - eq - 1, key);
                text.resize(eq + 1 + valueLen);
            } else {
                if (line.eq == kNoEquals) continue;
                char* text = buffer.get() + line.pos;
                const size_t eq = EqualsAt(line);
                // Deciphered in place: the plain value is never longer than the ciphered one.
                line.len = uint32_t(eq + 1 + TextCoDec::decodeInPlace(text + eq + 1, line.len - eq - 1, key));
            }
        }
    }
}

bool TIniStore::SerializeInChunks(const std::function<bool(std::string&)>& flush, size_t chunk) const {
    const std::string& Key = file.Key;
    std::string out;
    // Ciphered values are about 4/3 of the plain ones.
    const size_t estimate = file.Preamble.size() + bufferSize + bufferSize / (Key.empty() ? 8 : 2) + 1024;
    out.reserve(std::min(chunk, estimate) + 4096);
    out.append(file.Preamble);
    for (size_t s = 0; s < Sections.size(); ++s) {
        const size_t lineCount = SectionLines[s].size();
        if (Sections[s].empty() || lineCount == 0) continue;
        out.append("[").append(Sections[s]).append("]\r\n");
        const bool cipher = !Key.empty() && !SameText(Sections[s], file.ExemptSection);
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
        if (out.size() >= chunk) {
            if (!flush(out)) return false;
            out.clear();
        }
    }
    return out.empty() || flush(out);
}

bool TIniStore::WriteTo(QIODevice& device) const {
    // Written in pieces of about 1 MB, so a large base is never held twice in memory.
    return SerializeInChunks(
        [&device](std::string& part) {
            return device.write(part.data(), qint64(part.size())) == qint64(part.size());
        },
        size_t(1) << 20);
}

bool TIniStore::WriteSealedTo(QIODevice& device, const TStrongKey& key) const {
    // The text is made in pieces, each enciphered in place and written at once under a fresh
    // nonce, so the plain text is never held whole a second time and the disk starts on the first
    // pieces while the rest are made.
    TStrongSealer sealer(key, TSealedKind::Base);
    auto* file = dynamic_cast<QFileDevice*>(&device);
    const int fd = file ? file->handle() : -1;
    qint64 offset = 0;
    auto put = [&](const char* bytes, size_t size) {
        if (device.write(bytes, qint64(size)) != qint64(size)) return false;
        if (fd >= 0 && size >= 4096) {
            file->flush();
            ::sync_file_range(fd, offset, off_t(size), SYNC_FILE_RANGE_WRITE);
        }
        offset += qint64(size);
        return true;
    };
    auto finish = [&] {
        const auto tag = sealer.Finish();
        return put(reinterpret_cast<const char*>(tag.data()), tag.size());
    };
    if (!put(sealer.Header().data(), sealer.Header().size())) return false;
    constexpr size_t kPiece = size_t(1) << 20;

    // This thread makes and enciphers the pieces while a second one adds them to the tag and
    // writes them, a few pieces behind at most.
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::string> waiting;
    // Pieces written go back to the maker, so a few buffers serve the whole text.
    std::vector<std::string> spare;
    bool made = false, failed = false;
    bool serialized = true, written = true;
    uint64_t enciphered = 0;
    const bool together = RunTogether(
        [&] {
            serialized = SerializeInChunks(
                [&](std::string& part) {
                    sealer.Encipher(part.data(), part.size(), enciphered);
                    enciphered += part.size();
                    std::unique_lock<std::mutex> hold(lock);
                    changed.wait(hold, [&] { return waiting.size() < 4 || failed; });
                    if (failed) return false;
                    waiting.push_back(std::move(part));
                    if (!spare.empty()) {
                        part = std::move(spare.back());
                        spare.pop_back();
                    } else {
                        part = std::string();
                        part.reserve(kPiece + 4096);
                    }
                    part.clear();
                    changed.notify_all();
                    return true;
                },
                kPiece);
            const std::lock_guard<std::mutex> hold(lock);
            made = true;
            changed.notify_all();
        },
        [&] {
            for (;;) {
                std::string piece;
                {
                    std::unique_lock<std::mutex> hold(lock);
                    changed.wait(hold, [&] { return !waiting.empty() || made; });
                    if (waiting.empty()) break;
                    piece = std::move(waiting.front());
                    waiting.pop_front();
                    changed.notify_all();
                }
                sealer.Authenticate(piece.data(), piece.size());
                const bool ok = put(piece.data(), piece.size());
                const std::lock_guard<std::mutex> hold(lock);
                spare.push_back(std::move(piece));
                if (!ok) {
                    failed = true;
                    written = false;
                    changed.notify_all();
                    return;
                }
            }
        });
    if (!together) {
        return SerializeInChunks(
                   [&](std::string& part) {
                       sealer.Seal(part.data(), part.size());
                       return put(part.data(), part.size());
                   },
                   kPiece) &&
               finish();
    }
    return serialized && written && finish();
}

bool TIniStore::ReportWriteError() {
    if (ui) ui->ShowMessage(FixedText(kWriteErrorText) + " " + file.FileName, TMessageKind::Error);
    return false;
}

bool TIniStore::UpdateFile() {
    if (Sections.empty()) file.Modified = false;
    if (!file.Modified || file.ReadOnly) return true;
    if (file.StrongKey) {
        const bool written = WriteFileAtomically(
            file.FileName, [this](QIODevice& device) { return WriteSealedTo(device, *file.StrongKey); });
        return written || ReportWriteError();
    }
    if (!WriteFileAtomically(file.FileName, [this](QIODevice& device) { return WriteTo(device); }))
        return ReportWriteError();
    return true;
}

void TIniStore::TouchFirst(size_t s) {
    journal->touched[s] = 1;
    journal->before.push_back(SectionState(s));
}

TIniFile::TSectionState TIniStore::SectionState(size_t s) const {
    TIniFile::TSectionState state;
    state.index = uint32_t(s);
    if (s >= Sections.size()) {
        state.text = "\n";
        return state;
    }
    const size_t count = SectionLines[s].size();
    state.lineCount = uint32_t(count);
    size_t bytes = Sections[s].size() + 1 + count;
    for (size_t j = 0; j < count; ++j) bytes += LineText(LineAt(s, j)).size();
    state.text.reserve(bytes);
    state.text.append(Sections[s]).push_back('\n');
    for (size_t j = 0; j < count; ++j) state.text.append(LineText(LineAt(s, j))).push_back('\n');
    return state;
}

bool TIniStore::SameSection(const TIniFile::TSectionState& state) const {
    const size_t s = state.index;
    if (!state.Taken()) return false;
    if (s >= Sections.size()) return state.lineCount == 0 && state.Name().empty();
    const std::string_view text = state.text;
    const std::string& name = Sections[s];
    const size_t count = SectionLines[s].size();
    if (count != state.lineCount || text.size() <= name.size() || text.compare(0, name.size(), name) != 0 ||
        text[name.size()] != '\n')
        return false;
    size_t from = name.size() + 1;
    for (size_t j = 0; j < count; ++j) {
        const std::string_view line = LineText(LineAt(s, j));
        if (from + line.size() >= text.size() || text.compare(from, line.size(), line) != 0 ||
            text[from + line.size()] != '\n')
            return false;
        from += line.size() + 1;
    }
    return from == text.size();
}

void TIniStore::RestoreSection(const TIniFile::TSectionState& state) {
    const size_t s = state.index;
    while (Sections.size() <= s) {
        Sections.emplace_back();
        SectionLines.emplace_back();
        SectionLines.back().first = uint32_t(flatLines.size());
    }
    file.Modified = true;
    IndexForget(s);
    const std::string_view name = state.Name();
    Sections[s] = std::string(name);
    if (sectionIndexValid && !name.empty()) {
        TIndexSlot& slot = IndexAdd(name, uint32_t(s));
        if (slot.section > uint32_t(s)) slot.section = uint32_t(s);
    }
    // The section's own texts are reused, so undoing and redoing a step again and again does not
    // pile up lines nobody reads.
    std::vector<uint32_t> reusable;
    for (size_t j = 0; j < SectionLines[s].size(); ++j)
        if (const TLine& line = LineAt(s, j); line.len & kOwned) reusable.push_back(line.pos);
    ClearLines(s);
    auto& extra = SectionLines[s].extra;
    extra.reserve(state.lineCount);
    const std::string_view text = state.text;
    size_t from = state.Name().size() + 1;
    for (uint32_t j = 0; j < state.lineCount && from <= text.size(); ++j) {
        size_t end = text.find('\n', from);
        if (end == std::string_view::npos) end = text.size();
        extra.emplace_back();
        if (j < reusable.size()) extra.back() = TLine{reusable[j], kOwned, kNoEquals};
        SetLine(extra.back(), std::string(text.substr(from, end - from)));
        from = end + 1;
    }
    for (size_t j = state.lineCount; j < reusable.size(); ++j) std::string().swap(ownedText[reusable[j]]);
    SectionCursor = 0;
    KeyCursor = 0;
}

std::string_view TIniFile::TSectionState::Name() const {
    const size_t end = text.find('\n');
    return std::string_view(text).substr(0, end == std::string::npos ? text.size() : end);
}

std::string_view TIniFile::TSectionState::LineAt(size_t j) const {
    size_t from = text.find('\n');
    for (size_t k = 0; k < j && from != std::string::npos; ++k) from = text.find('\n', from + 1);
    if (from == std::string::npos) return {};
    const size_t end = text.find('\n', from + 1);
    return std::string_view(text).substr(from + 1, (end == std::string::npos ? text.size() : end) - from - 1);
}

// ---- TIniFile: the store's operations --------------------------------------------------------------

TIniFile::TIniFile() : store(std::make_unique<TIniStore>(*this, nullptr)) {
    ReadOnly = true;
}

TIniFile::TIniFile(const std::string& fileName, bool readOnly, TUserInterface* ui, const TSpeedOptions& speed)
    : FileName(ResolveInProgramFolder(fileName)), Speed(speed),
      store(std::make_unique<TIniStore>(*this, ui)) {
    store->Open(readOnly);
}

TIniFile::~TIniFile() {
    UpdateFile();
}

void TIniFile::LoadFromBytes(std::string bytes) {
    store->LoadFromBytes(std::move(bytes));
}

bool TIniFile::LastLineComplete() const {
    return store->LastLineComplete();
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) {
    return std::string(store->ReadView(section, key, defaultValue));
}

std::string_view TIniFile::ReadView(std::string_view section, std::string_view key,
                                    std::string_view defaultValue) {
    return store->ReadView(section, key, defaultValue);
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) {
    return ParseInteger(store->ReadView(section, key, {})).value_or(defaultValue);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

TIniFile::TReadCursor TIniFile::Cursor() const {
    return {store->SectionCursor, store->KeyCursor};
}

void TIniFile::SetCursor(const TReadCursor& cursor) {
    store->SectionCursor = cursor.section;
    store->KeyCursor = cursor.key;
}

void TIniFile::TKeyList::Add(std::string_view key, std::string_view defaultValue) {
    TIniStore::AddKey(*this, key, defaultValue);
}

void TIniFile::ReadKeys(std::string_view section, const TKeyList& keys, std::string_view* values) {
    store->ReadKeys(section, keys, values);
}

void TIniFile::ReadKeys(TReadCursor& cursor, std::string_view section, const TKeyList& keys,
                        std::string_view* values) const {
    store->ReadKeys(cursor, section, keys, values);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    store->WriteString(section, key, value);
}

void TIniFile::StoreValue(std::string& out, std::string_view value) {
    out.clear();
    appendStoredValue(out, value);
}

std::string TIniFile::StoredValue(std::string_view value) {
    std::string out;
    appendStoredValue(out, value);
    return out;
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::EraseSection(std::string_view section) {
    store->EraseSection(section);
}

void TIniFile::TNewSection::Add(std::string_view key, std::string_view value) {
    std::string line;
    line.reserve(key.size() + 1 + value.size());
    line.append(key).append("=");
    appendStoredValue(line, value);
    lines.push_back(std::move(line));
}

void TIniFile::TNewSection::AddInteger(std::string_view key, int32_t value) {
    Add(key, std::to_string(value));
}

void TIniFile::WriteSection(std::string_view section, TNewSection lines) {
    store->WriteSection(section, std::move(lines));
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    store->DeleteKey(section, key);
}

void TIniFile::RenameSection(std::string_view oldName, std::string_view newName) {
    store->RenameSection(oldName, newName);
}

void TIniFile::RenameKey(std::string_view section, std::string_view oldKey, std::string_view newKey) {
    store->RenameKey(section, oldKey, newKey);
}

void TIniFile::ChangeKeys(std::string_view section, const TKeyChanges& changes) {
    store->ChangeKeys(section, changes);
}

void TIniFile::StartJournal(TSectionJournal* journal) {
    if (journal) {
        journal->sectionsAtStart = store->SectionCount();
        journal->touched.assign(journal->sectionsAtStart, 0);
        journal->before.clear();
        journal->broken = false;
    }
    store->StartJournal(journal);
}

TIniFile::TSectionState TIniFile::SectionState(size_t section) const {
    return store->SectionState(section);
}

bool TIniFile::SameSection(const TSectionState& state) const {
    return store->SameSection(state);
}

void TIniFile::RestoreSection(const TSectionState& state) {
    store->RestoreSection(state);
}

void TIniFile::Clear() {
    store->Clear();
    // The container read is given up for a new document: the file may be written again.
    if (!store->sealed.empty()) {
        std::string().swap(store->sealed);
        ReadOnly = !store->sealedWritable;
    }
}

bool TIniFile::Sealed() const {
    return !store->sealed.empty();
}

std::string_view TIniFile::SealedBytes() const {
    return store->sealed;
}

bool TIniFile::Unseal(std::shared_ptr<const TStrongKey> key) {
    return store->Unseal(std::move(key));
}

void TIniFile::ApplyKey(const std::string& key) {
    store->ApplyKey(key);
}

void TIniFile::SetKey(const std::string& key) {
    Key = key;
    Modified = true;
}

bool TIniFile::UpdateFile() {
    return store->UpdateFile();
}

std::string TIniFile::Serialize() const {
    std::string all;
    store->SerializeInChunks(
        [&all](std::string& part) {
            all.append(part);
            return true;
        },
        std::numeric_limits<size_t>::max());
    return all;
}

bool TIniFile::WriteTo(QIODevice& device) const {
    return store->WriteTo(device);
}

size_t TIniFile::SectionCount() const {
    return store->SectionCount();
}

const std::string& TIniFile::SectionName(size_t i) const {
    return store->SectionName(i);
}

size_t TIniFile::LineCount(size_t section) const {
    return store->LineCount(section);
}

std::string_view TIniFile::Line(size_t section, size_t line) const {
    return store->Line(section, line);
}

int TIniFile::FindSection(std::string_view name) const {
    return store->FindSection(name);
}

} // namespace orvisto
