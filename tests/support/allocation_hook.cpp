/*
 * Replaces the global operator new and delete so that tests can count allocations or make them
 * fail. Each form of new passes through watch before it reaches the C library, and the guard
 * classes only switch the shared atomics that watch reads.
 */
#include "allocation_hook.hpp"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

// With this threshold no ordinary request is large enough to be refused.
constexpr std::size_t NOTHING_REFUSED = std::numeric_limits<std::size_t>::max();

// Shared by all threads, as operator new may run on any of them; atomics also keep watch from
// allocating itself.
std::atomic<std::size_t> smallest_refused{NOTHING_REFUSED};
std::atomic<std::size_t> refused_count{0};
std::atomic<bool> counting{false};
std::atomic<std::size_t> counted{0};

// Counts the allocation when asked to, then refuses it when asked to.
void watch(std::size_t size) {
    // Counting comes first, so a refused request is still in the count.
    if (counting.load(std::memory_order_relaxed)) {
        counted.fetch_add(1, std::memory_order_relaxed);
    }
    if (size >= smallest_refused.load(std::memory_order_relaxed)) {
        refused_count.fetch_add(1, std::memory_order_relaxed);
        throw std::bad_alloc();
    }
}

void* allocate(std::size_t size) {
    watch(size);
    // malloc may return null for zero bytes, while operator new must return a usable pointer, so
    // an empty request asks for one byte.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

// The size is rounded up to the alignment where aligned_alloc is used: 20 bytes at alignment 16
// become (20 + 15) / 16 * 16 = 32.
void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
    watch(size);
    const auto align = static_cast<std::size_t>(alignment);
#if defined(_WIN32)
    // Windows' C library has no aligned_alloc; its own aligned blocks have their own free.
    if (void* memory = _aligned_malloc(size == 0 ? 1 : size, align)) {
        return memory;
    }
#else
    // aligned_alloc wants a size that is a multiple of the alignment.
    if (void* memory = std::aligned_alloc(align, (size + align - 1) / align * align)) {
        return memory;
    }
#endif
    throw std::bad_alloc();
}

// Must match the allocator in allocate_aligned, as Windows keeps aligned blocks apart from those
// of malloc.
void free_aligned(void* memory) {
#if defined(_WIN32)
    _aligned_free(memory);
#else
    std::free(memory);
#endif
}

}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocate_aligned(size, alignment);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
// The size is not needed, since free finds it from the block.
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept {
    free_aligned(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
    free_aligned(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    free_aligned(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
    free_aligned(memory);
}

namespace quillmere::test {

RefusedAllocations::RefusedAllocations(std::size_t smallest) {
    // The count is cleared before the threshold is set, so it covers only refusals under this
    // guard.
    refused_count.store(0);
    smallest_refused.store(smallest);
}

RefusedAllocations::~RefusedAllocations() {
    smallest_refused.store(NOTHING_REFUSED);
}

std::size_t RefusedAllocations::refused() const {
    return refused_count.load();
}

CountedAllocations::CountedAllocations() {
    // Cleared before counting is switched on, so earlier allocations are left out.
    counted.store(0);
    counting.store(true);
}

CountedAllocations::~CountedAllocations() {
    counting.store(false);
}

std::size_t CountedAllocations::count() const {
    return counted.load();
}

}  // namespace quillmere::test
