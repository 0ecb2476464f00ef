// Where the entities of a drawing live: CAD_ENTITY::operator new and delete.
//
// Each thread carves the entities it makes from a slab of its own, one after
// another (no search, no per-block header); a freed entity leaves its place
// unused until the whole slab is free, which is how a drawing's entities go:
// all together when the drawing is dropped. A slab is aligned to its size,
// so an entity finds its slab from its own address, whatever thread frees it.
//
// A slab is a huge page: a drawing of hundreds of thousands of entities
// then costs a few dozen page faults, not one per 4 KB. A thread that ends
// with its slab part-carved parks it for the next thread to go on carving:
// reading a drawing runs each round of its parts on threads of their own,
// and each would otherwise leave most of a huge page unused.
#include "Ordaline/CadModel.h"
#include "platform/HugePages.h"
#include "platform/Sanitizers.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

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

constexpr std::size_t kSlabBytes = platform::kHugePageBytes;
// A slab with less room left than this is retired rather than parked.
constexpr std::size_t kParkedRoomLeast = std::size_t{64} << 10;
// The most slabs parked at once: one per thread reading side by side.
constexpr std::size_t kMostParked = 16;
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

// Where a carver stands in its slab.
struct CarvingState {
    Slab* slab = nullptr;
    char* next = nullptr;
    char* end = nullptr;
    std::int64_t carved = 0;
};

// The slabs ended threads left part-carved. Never destroyed: threads may
// end after the program's statics are gone.
class ParkedSlabs {
public:
    static ParkedSlabs& Get() {
        static auto* parked = new ParkedSlabs;
        return *parked;
    }
    bool Park(const CarvingState& state) {
        std::lock_guard lock(m_mutex);
        if (m_slabs.size() >= kMostParked) return false;
        m_slabs.push_back(state);
        return true;
    }
    bool Take(CarvingState& state) {
        std::lock_guard lock(m_mutex);
        if (m_slabs.empty()) return false;
        state = m_slabs.back();
        m_slabs.pop_back();
        return true;
    }

private:
    ParkedSlabs() { m_slabs.reserve(kMostParked); }
    std::mutex m_mutex;
    std::vector<CarvingState> m_slabs;
};

class Carver {
public:
    Carver() = default;
    Carver(const Carver&) = delete;
    Carver& operator=(const Carver&) = delete;
    ~Carver() {
        if (m_slab && static_cast<std::size_t>(m_end - m_next) >= kParkedRoomLeast &&
            ParkedSlabs::Get().Park({m_slab, m_next, m_end, m_carved}))
            return;
        Retire();
    }

    void* Take(std::size_t size) {
        while (static_cast<std::size_t>(m_end - m_next) < size) Refill();
        void* p = m_next;
        m_next += size;
        ++m_carved;
        ORDALINE_UNPOISON(p, size);
        return p;
    }

private:
    void Refill() {
        Retire();
        CarvingState parked;
        if (ParkedSlabs::Get().Take(parked)) {
            m_slab = parked.slab;
            m_next = parked.next;
            m_end = parked.end;
            m_carved = parked.carved;
            return;
        }
        // Heap memory (not a mapping of its own), so that the leak checker
        // follows what the entities point to.
        void* memory = std::aligned_alloc(kSlabBytes, kSlabBytes);
        if (!memory) throw std::bad_alloc();
        platform::AdviseHugePages(memory, kSlabBytes);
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
