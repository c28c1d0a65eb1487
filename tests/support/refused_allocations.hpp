#pragma once

#include <cstddef>

// A failure to get memory, on demand: while a RefusedAllocations is alive, every operator new of
// at least `smallest_refused` bytes, on any thread, throws std::bad_alloc as an exhausted heap
// would. refused_allocations.cpp replaces the global operator new for this, so it is compiled only
// into the test executables that use it.
namespace quillmere::test {

class RefusedAllocations {
  public:
    explicit RefusedAllocations(std::size_t smallest_refused);
    ~RefusedAllocations();
    RefusedAllocations(const RefusedAllocations&) = delete;
    RefusedAllocations& operator=(const RefusedAllocations&) = delete;

    // How many allocations were refused so far.
    [[nodiscard]] std::size_t refused() const;
};

}  // namespace quillmere::test
