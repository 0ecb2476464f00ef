// Where the entities of a drawing live: CAD_ENTITY::operator new and delete.
//
// Each thread carves the entities it makes from a slab of its own, one after
// another (no search, no per-block header); a freed entity leaves its place
// unused until the whole slab is free, which is how a drawing's entities go:
// all together when the drawing is dropped. A slab is aligned to its size,
// so an entity finds its slab from its own address, whatever thread frees it.
#include "Ordaline/CadModel.h"
#include "platform/Sanitizers.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#if BREVANTA_ASAN
#include <sanitizer/asan_interface.h>
// The sanitizer sees a freed entity, and the unused rest of a slab, as it
// sees freed heap memory.
#define ORDALINE_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define ORDALINE_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define ORDALINE_POISON(p, n) ((void)(p), (void)(n))
#define ORDALINE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr std::size_t kSlabBytes = std::size_t{256} << 10;
// Every entity class is far smaller; anything larger goes to the heap.
constexpr std::size_t kLargestCarved = 1024;
constexpr std::size_t kGrain = alignof(std::max_align_t);

std::size_t Carved(std::size_t size) { return (size + kGrain - 1) / kGrain * kGrain; }

// The head of a slab, on a cache line of its own.
struct alignas(64) Slab {
    // While a thread carves the slab: minus the entities freed (never above
    // 0). Once it has retired the slab: the entities carved, minus those
    // freed. Whoever brings it to 0 after the retirement frees the slab.
    std::atomic<std::int64_t> live{0};
};
static_assert(kSlabBytes % alignof(Slab) == 0 && sizeof(Slab) % kGrain == 0);

void FreeSlab(Slab* slab) {
    ORDALINE_UNPOISON(slab, kSlabBytes);
    slab->~Slab();
    std::free(slab);
}

Slab* SlabOf(void* entity) {
    return reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(entity) & ~(std::uintptr_t{kSlabBytes} - 1));
}

class Carver {
public:
    Carver() = default;
    Carver(const Carver&) = delete;
    Carver& operator=(const Carver&) = delete;
    ~Carver() { Retire(); }

    void* Take(std::size_t size) {
        if (static_cast<std::size_t>(m_end - m_next) < size) Refill();
        void* p = m_next;
        m_next += size;
        ++m_carved;
        ORDALINE_UNPOISON(p, size);
        return p;
    }

private:
    void Refill() {
        Retire();
        // Heap memory (not a mapping of its own), so that the leak checker
        // follows what the entities point to.
        void* memory = std::aligned_alloc(kSlabBytes, kSlabBytes);
        if (!memory) throw std::bad_alloc();
        m_slab = new (memory) Slab;
        m_next = static_cast<char*>(memory) + sizeof(Slab);
        m_end = static_cast<char*>(memory) + kSlabBytes;
        ORDALINE_POISON(m_next, static_cast<std::size_t>(m_end - m_next));
    }
    void Retire() {
        if (!m_slab) return;
        if (m_slab->live.fetch_add(m_carved, std::memory_order_acq_rel) + m_carved == 0) FreeSlab(m_slab);
        m_slab = nullptr;
        m_next = m_end = nullptr;
        m_carved = 0;
    }

    Slab* m_slab = nullptr;
    char* m_next = nullptr;
    char* m_end = nullptr;
    std::int64_t m_carved = 0;
};

thread_local Carver t_carver;

}  // namespace

void* CAD_ENTITY::operator new(std::size_t size) {
    if (size > kLargestCarved) return ::operator new(size);
    return t_carver.Take(Carved(size));
}

void CAD_ENTITY::operator delete(void* p, std::size_t size) noexcept {
    if (!p) return;
    if (size > kLargestCarved) {
        ::operator delete(p);
        return;
    }
    ORDALINE_POISON(p, Carved(size));
    Slab* slab = SlabOf(p);
    if (slab->live.fetch_sub(1, std::memory_order_acq_rel) == 1) FreeSlab(slab);
}
