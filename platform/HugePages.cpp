/*
 * Maps and releases memory in whole huge pages, aligned so that the kernel can back it with them.
 * MapHuge maps too much, trims to the boundary and then advises; UnmapHuge repeats its rounding,
 * so it needs the same byte count.
 */
#include "platform/HugePages.h"

#include <cstdint>

#include <sys/mman.h>

namespace platform {

void AdviseHugePages(void* p, std::size_t bytes) noexcept
{
    const auto begin = reinterpret_cast<std::uintptr_t>(p);
    // The start rounds up and the end down, so memory outside the block stays unadvised: 4 MB
    // starting at 1 MB advises only 2 to 4 MB.
    const std::uintptr_t first = (begin + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    const std::uintptr_t last = (begin + bytes) / kHugePageBytes * kHugePageBytes;
    if (last > first)
        (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void* MapHuge(std::size_t bytes) noexcept
{
    if (bytes == 0)
        return nullptr;
    // Whole huge pages (a part of one would be thousands of small ones),
    // mapped a huge page longer, then cut to the boundary.
    bytes = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    // mmap aligns only to small pages: a 2 MB request landing at 5 MB spans 5 to 9 and keeps 6 to
    // 8.
    const std::size_t mapped = bytes + kHugePageBytes;
    void* memory = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return nullptr;
    const auto at = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t begin = (at + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    if (begin > at)
        ::munmap(memory, begin - at);
    const std::uintptr_t end = at + mapped, used = begin + bytes;
    if (end > used)
        ::munmap(reinterpret_cast<void*>(used), end - used);
    AdviseHugePages(reinterpret_cast<void*>(begin), bytes);
    return reinterpret_cast<void*>(begin);
}

void UnmapHuge(void* p, std::size_t bytes) noexcept
{
    if (p)
        ::munmap(p, (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes);
}

}  // namespace platform
