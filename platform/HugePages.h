// Large blocks of fresh memory backed by huge pages where the system gives
// them (transparent huge pages, "madvise" or "always"): touching a fresh
// block then costs a page fault per 2 MB rather than one per 4 KB, which on
// a large drawing is most of the time its reading takes. Where the system
// gives none, the memory is the same memory in small pages.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace platform {

inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// Asks for huge pages behind the whole huge pages inside [p, p + bytes),
// before they are first touched.
void AdviseHugePages(void* p, std::size_t bytes) noexcept;

// A mapping of its own (not the heap's: its pages can be given back one by
// one) of `bytes` rounded up to whole huge pages, starting on a huge-page
// boundary, asked for in huge pages; null when there is no memory for it.
// Given back with UnmapHuge (the same `bytes`).
void* MapHuge(std::size_t bytes) noexcept;
void UnmapHuge(void* p, std::size_t bytes) noexcept;

// An allocator that asks for huge pages behind a block of a huge page or
// more (heap memory all the same, which the leak checker follows); smaller
// blocks are std::allocator's. For the large arrays a drawing's read, index
// and paint fill at once.
template <class T>
struct HugePageAllocator {
    using value_type = T;
    HugePageAllocator() = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U>&) noexcept {}

    static std::size_t Rounded(std::size_t bytes) { return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes; }
    T* allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T) / 2)
            throw std::bad_array_new_length();
        if (n * sizeof(T) < kHugePageBytes)
            return std::allocator<T>().allocate(n);
        void* p = std::aligned_alloc(kHugePageBytes, Rounded(n * sizeof(T)));
        if (!p)
            throw std::bad_alloc();
        AdviseHugePages(p, Rounded(n * sizeof(T)));
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n * sizeof(T) < kHugePageBytes)
            std::allocator<T>().deallocate(p, n);
        else
            std::free(p);
    }
    template <class U>
    bool operator==(const HugePageAllocator<U>&) const noexcept { return true; }
};

template <class T>
using HugePageVector = std::vector<T, HugePageAllocator<T>>;

}  // namespace platform
