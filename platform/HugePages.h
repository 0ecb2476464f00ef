// Large blocks of fresh memory backed by huge pages where the system gives
// them (transparent huge pages, "madvise" or "always"): touching a fresh
// block then costs a page fault per 2 MB rather than one per 4 KB, which on
// a large drawing is most of the time its reading takes. Where the system
// gives none, the memory is the same memory in small pages.
#pragma once

#include <cstddef>

namespace platform {

inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// Asks for huge pages behind the whole huge pages inside [p, p + bytes),
// before they are first touched.
void AdviseHugePages(void* p, std::size_t bytes) noexcept;

// A mapping of its own (not the heap's: its pages can be given back one by
// one) of `bytes`, starting on a huge-page boundary, asked for in huge
// pages; null when there is no memory for it. Given back with UnmapHuge.
void* MapHuge(std::size_t bytes) noexcept;
void UnmapHuge(void* p, std::size_t bytes) noexcept;

}  // namespace platform
