#pragma once

#include <cstddef>

// Watching and refusing heap allocations. allocation_hook.cpp replaces the global operator new
// and delete, so it is compiled only into the test executables that use it. Both watches see
// every operator new, on any thread, while they are alive; one of each kind at a time.
namespace quillmere::test {

// A failure to get memory, on demand: while alive, every operator new of at least
// `smallest_refused` bytes throws std::bad_alloc, as an exhausted heap would. A threshold of 0
// forbids allocating at all.
class RefusedAllocations {
  public:
    explicit RefusedAllocations(std::size_t smallest_refused);
    ~RefusedAllocations();
    RefusedAllocations(const RefusedAllocations&) = delete;
    RefusedAllocations& operator=(const RefusedAllocations&) = delete;

    // How many allocations were refused so far.
    [[nodiscard]] std::size_t refused() const;
};

// Counts the allocations made while alive, for code that must not allocate once warm.
class CountedAllocations {
  public:
    CountedAllocations();
    ~CountedAllocations();
    CountedAllocations(const CountedAllocations&) = delete;
    CountedAllocations& operator=(const CountedAllocations&) = delete;

    // How many allocations were made so far, refused ones included.
    [[nodiscard]] std::size_t count() const;
};

}  // namespace quillmere::test
