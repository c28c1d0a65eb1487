#include "common/kept_until_exit.hpp"

#include <utility>
#include <vector>

namespace quillmere {

void keep_until_exit(std::shared_ptr<void> object) {
    // Made once and never destroyed, so that the process's exit releases nothing in it either.
    static auto* const kept = new std::vector<std::shared_ptr<void>>();
    kept->push_back(std::move(object));
}

}  // namespace quillmere
