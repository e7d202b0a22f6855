#pragma once
// Memory for large arrays: a base of 100,000 records needs tens of megabytes for its file, lines,
// rows and sort keys. Taken in pieces of 4 KB, the page faults alone cost more than the parsing;
// blocks of a megabyte or more are therefore mapped on their own, in whole huge pages (2 MB, on
// huge-page boundaries) and marked for huge pages where the system offers them. Smaller blocks
// come from the heap as usual.

#include <cstddef>
#include <new>

namespace orvisto {

// A block of at least size bytes; throws std::bad_alloc when there is no memory. A sparse block
// is an upper bound of which only a part will be touched: only its address space is taken, and
// memory only for the pages touched.
void* AllocateLarge(size_t size, bool sparse = false);
// Gives back a block of AllocateLarge; size is the one asked for.
void FreeLarge(void* p, size_t size) noexcept;

// The allocator of standard containers whose arrays grow large (the rows of a base, the section
// list of a document, sort keys).
template <typename T> struct TLargeAllocator {
    using value_type = T;
    TLargeAllocator() = default;
    template <typename U> TLargeAllocator(const TLargeAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        if (n > size_t(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(AllocateLarge(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { FreeLarge(p, n * sizeof(T)); }
    template <typename U> bool operator==(const TLargeAllocator<U>&) const noexcept { return true; }
};

} // namespace orvisto
