/*
 * Routes the replaced global new and delete through allocate and release, which keep two
 * process-wide counters that AllocationCounter reads. One follows blocks still alive, the other
 * only grows, so it also shows blocks taken and freed again between two readings.
 */
#include "tests/longrun/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Replaces the global operator new and delete of the test executable. They
// stay thin wrappers of malloc and free, so ASan and valgrind still see
// every block.

namespace {

// Constant-initialised, so allocations made by other static initialisers are counted too. Relaxed
// order is enough, as no other data is published through the counters.
std::atomic<long> liveCount{0};
std::atomic<long> callCount{0};

void *allocate(std::size_t size) {
    // malloc(0) may return null, which would pass for a failure here; new must give a real block
    // even for size 0.
    void *block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    liveCount.fetch_add(1, std::memory_order_relaxed);
    callCount.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void release(void *block) noexcept {
    // Deleting null is legal and was never counted, so it must not lower liveCount.
    if (!block) return;
    liveCount.fetch_sub(1, std::memory_order_relaxed);
    std::free(block);
}

}  // namespace

long AllocationCounter::live() { return liveCount.load(std::memory_order_relaxed); }
long AllocationCounter::calls() { return callCount.load(std::memory_order_relaxed); }

void *operator new(std::size_t size) { return allocate(size); }
void *operator new[](std::size_t size) { return allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    // An exception leaving a noexcept function would end the program, so failure becomes null
    // here.
    try {
        return allocate(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void *block) noexcept { release(block); }
void operator delete[](void *block) noexcept { release(block); }
void operator delete(void *block, std::size_t) noexcept { release(block); }
void operator delete[](void *block, std::size_t) noexcept { release(block); }
void operator delete(void *block, const std::nothrow_t &) noexcept { release(block); }
void operator delete[](void *block, const std::nothrow_t &) noexcept { release(block); }
