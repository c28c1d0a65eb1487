#include "common/standard_error.hpp"

#include <cstdio>

namespace quillmere {

void write_standard_error(std::string_view record) {
    std::fwrite(record.data(), 1, record.size(), stderr);
    std::fflush(stderr);
}

}  // namespace quillmere
