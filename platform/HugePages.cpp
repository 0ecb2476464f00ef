#include "platform/HugePages.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace platform {

void AdviseHugePages(void* p, std::size_t bytes) noexcept
{
    const auto begin = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t first = (begin + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    const std::uintptr_t last = (begin + bytes) / kHugePageBytes * kHugePageBytes;
    if (last > first)
        (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void* MapHuge(std::size_t bytes) noexcept
{
    if (bytes == 0)
        return nullptr;
    // Mapped a huge page longer, then cut to the boundary: only whole huge
    // pages can be backed by one.
    const std::size_t mapped = bytes + kHugePageBytes;
    void* memory = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return nullptr;
    const auto at = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t begin = (at + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    if (begin > at)
        ::munmap(memory, begin - at);
    const std::uintptr_t end = at + mapped, used = begin + bytes;
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t tail = (used + page - 1) / page * page;
    if (end > tail)
        ::munmap(reinterpret_cast<void*>(tail), end - tail);
    AdviseHugePages(reinterpret_cast<void*>(begin), bytes);
    return reinterpret_cast<void*>(begin);
}

void UnmapHuge(void* p, std::size_t bytes) noexcept
{
    if (p)
        ::munmap(p, bytes);
}

}  // namespace platform
