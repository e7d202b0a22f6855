#include "platform/LargeMemory.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace orvisto {

namespace {

constexpr size_t kLargeBlock = size_t(1) << 20;
constexpr size_t kHugePage = size_t(2) << 20;

size_t MappedSize(size_t size) {
    return (size + kHugePage - 1) / kHugePage * kHugePage;
}

} // namespace

void* AllocateLarge(size_t size, bool sparse) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (size >= kLargeBlock) {
        const size_t mapped = MappedSize(size);
        // One huge page more than needed, so the block can start on a huge-page boundary; the
        // rest is given back at once.
        const int flags = MAP_PRIVATE | MAP_ANONYMOUS | (sparse ? MAP_NORESERVE : 0);
        void* p = ::mmap(nullptr, mapped + kHugePage, PROT_READ | PROT_WRITE, flags, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        char* const raw = static_cast<char*>(p);
        char* const start = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(raw) + kHugePage - 1) &
                                                    ~uintptr_t(kHugePage - 1));
        if (start != raw) ::munmap(raw, size_t(start - raw));
        char* const end = start + mapped;
        char* const rawEnd = raw + mapped + kHugePage;
        if (rawEnd != end) ::munmap(end, size_t(rawEnd - end));
        ::madvise(start, mapped, MADV_HUGEPAGE); // only advice: without huge pages the block still works
        return start;
    }
#endif
    (void)sparse;
    return ::operator new(size);
}

void FreeLarge(void* p, size_t size) noexcept {
    if (!p) return;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (size >= kLargeBlock) {
        ::munmap(p, MappedSize(size));
        return;
    }
#endif
    ::operator delete(p);
}

} // namespace orvisto
